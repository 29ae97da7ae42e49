// Orvo::Error::Exception: the one error type the program throws.
//
// It carries the text of a message box and its caption. An operation throws it
// inside its own handled body (see Handlers.h) and catches it there at once, so
// it never leaves the operation that raised it.
#pragma once

#include <string>

namespace Orvo::Error {

class Exception {
public:
    Exception(const std::u16string& message, const std::u16string& caption);

    std::u16string GetMessage() const;
    std::u16string GetCaption() const;

private:
    std::u16string message;
    std::u16string caption;
};

}  // namespace Orvo::Error
