#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "error/SystemReason.h"
#include "error/TextConversion.h"

namespace {

using Orvo::Error::SystemReasonText;

// The causes a user meets most often read in Turkish whatever the locale;
// the system's text is kept for the rest so that no detail is lost.
TEST(SystemReasonTest, CommonCausesInTurkishTheRestInTheSystemsWords) {
    struct Case {
        int errorNumber;
        std::u16string expected;
    };
    const Case cases[] = {
        {0, u""},
        {ENOENT, u"Böyle bir dosya ya da klasör yok"},
        {EACCES, u"Erişim izni yok"},
        {EPERM, u"Erişim izni yok"},
        {ENOSPC, u"Diskte yer kalmadı"},
        {EDQUOT, u"Diskte yer kalmadı"},
        {ENOMEM, u"Yeterli bellek yok"},
        {EFBIG, u"Dosya çok büyük"},
        {ENAMETOOLONG, u"Dosya adı çok uzun"},
        {EXDEV, Orvo::Error::FromUtf8(std::strerror(EXDEV))},
        {EIO, Orvo::Error::FromUtf8(std::strerror(EIO))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemReasonText(c.errorNumber), c.expected) << "errno " << c.errorNumber;
    }
}

}  // namespace
