// SystemReason: see SystemReason.h.
#include "error/SystemReason.h"

#include <cerrno>
#include <cstring>

#include "error/TextConversion.h"

namespace Orvo::Error {

// Cases with the same remedy for the user share one text. The default copies strerror's text into
// a new string at once, since a later strerror call may overwrite its buffer; bytes that are not
// UTF-8 become U+FFFD.
std::u16string SystemReasonText(int errorNumber) {
    switch (errorNumber) {
        case 0:
            return {};
        case ENOENT:
            return u"Böyle bir dosya ya da klasör yok";
        case EACCES:
        case EPERM:
            return u"Erişim izni yok";
        case ENOSPC:
        case EDQUOT:
            return u"Diskte yer kalmadı";
        case ENOMEM:
            return u"Yeterli bellek yok";
        case EFBIG:
            return u"Dosya çok büyük";
        case ENAMETOOLONG:
            return u"Dosya adı çok uzun";
        default:
            return FromUtf8(std::strerror(errorNumber));
    }
}

}  // namespace Orvo::Error
