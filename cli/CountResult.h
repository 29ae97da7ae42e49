// Orvo::Count::CountResult: what one file gave, and its line of output.
//
// The plain line is "FILE<TAB>ZONES". The JSON line is one object with the
// file name, size, zone count and the milliseconds of each stage; a failed
// file gives {"file": ..., "error": ...}. Strings are escaped as JSON asks
// (quotes, backslashes, control characters); other text is kept as UTF-8, a
// byte that is not UTF-8 becoming U+FFFD.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Orvo::Count {

struct CountResult {
    std::string file;
    bool counted = false;
    std::string error;  // the boxes shown for this file, "caption: text" each
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t zones = 0;
    double loadMs = 0;
    double mapMs = 0;
    double countMs = 0;
    std::optional<double> writeMs;  // when a picture was written
    std::optional<double> statsMs;  // when statistics were written
    std::string output;             // the picture written, if any

    // The line for standard output, without the line feed; empty for a failed
    // file in plain mode.
    std::string FormatLine(bool json) const;

    // text as a JSON string, quotes included.
    static std::string JsonString(std::string_view text);
};

}  // namespace Orvo::Count
