// Conversions between the program's wide texts (UTF-16) and UTF-8, the form
// the file system, FreeImage and the terminal take.
#pragma once

#include <string>
#include <string_view>

namespace Orvo::Error {

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. A byte that does not start a valid sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// Decimal digits of a signed 32-bit number, as "%d" writes it.
std::u16string ToDecimalText(int value);

}  // namespace Orvo::Error
