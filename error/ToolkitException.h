// Orvo::Error::ToolkitException: the GUI toolkit's own error.
//
// The viewer throws it when the toolkit cannot do what was asked (for instance
// a view that cannot be drawn on). The third handler of the handler convention
// catches it and shows its message under the operation's caption.
#pragma once

#include <string>

namespace Orvo::Error {

class ToolkitException {
public:
    explicit ToolkitException(std::u16string text = {}) : message(std::move(text)) {}

    const std::u16string& Message() const { return message; }

private:
    std::u16string message;
};

}  // namespace Orvo::Error
