/*
 * Copies both texts at construction and returns further copies, so a caller's string outlives the
 * exception it came from.
 */
#include "error/Exception.h"

namespace Orvo::Error {

Exception::Exception(const std::u16string& messageText, const std::u16string& captionText)
    : message(messageText), caption(captionText) {}

std::u16string Exception::GetMessage() const {
    return message;
}

std::u16string Exception::GetCaption() const {
    return caption;
}

}  // namespace Orvo::Error
