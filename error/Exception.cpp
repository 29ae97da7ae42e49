#include "error/Exception.h"

namespace Orvo::Error {

Exception::Exception(const std::u16string& message, const std::u16string& caption)
    : message(message), caption(caption) {}

std::u16string Exception::GetMessage() const {
    return message;
}

std::u16string Exception::GetCaption() const {
    return caption;
}

}  // namespace Orvo::Error
