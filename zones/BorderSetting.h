// Orvo::Tessel::BorderSetting: the border rule a count is asked to use, as
// the user chose it: exactly black (the default), a threshold, or dark lines
// found automatically (DarkLines.h).
#pragma once

#include <cstdint>
#include <string>

#include "zones/BorderRule.h"

namespace Orvo::Tessel {

struct BorderSetting {
    // Ignored when automatic.
    std::uint8_t threshold = 0;
    bool automatic = false;

    // The rule of one pixel taken alone: the threshold's; for the automatic
    // choice exactly black, which it always takes as border too.
    BorderRule PixelRule() const { return BorderRule{automatic ? std::uint8_t{0} : threshold}; }
    bool IsExact() const { return !automatic && threshold == 0; }
    // "exact", "threshold" or "auto".
    const char* Kind() const { return automatic ? "auto" : threshold == 0 ? "exact" : "threshold"; }

    friend bool operator==(const BorderSetting&, const BorderSetting&) = default;
};

}  // namespace Orvo::Tessel
