// Why a system call failed, in the viewer's language. The causes a user meets
// most often have Turkish words of their own; the rest keep the system's text,
// which under a C locale is English, rather than lose the detail.
#pragma once

#include <string>

namespace Orvo::Error {

// The reason for the errno value errorNumber; empty for 0.
std::u16string SystemReasonText(int errorNumber);

}  // namespace Orvo::Error
