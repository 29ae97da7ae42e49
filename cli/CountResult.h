// Orvo::Count::CountResult: what one file gave, and its line of output.
//
// The plain line is "FILE<TAB>ZONES", the name escaped (NameText::Escaped).
// The JSON line is one object with the file name, size, zone count and the
// milliseconds of each stage; a failed file gives {"file": ..., "error": ...}
// with its boxes joined by line feeds. Strings are escaped as JSON asks
// (quotes, backslashes, control characters); names are their readable text,
// a byte that is not UTF-8 written as \xHH, and other text is kept as UTF-8,
// a byte that is not UTF-8 becoming U+FFFD. Each failure also gives a line for
// standard error: the escaped name, ": ", then the box's "caption: text"
// with its line breaks folded into "; ".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvo::Count {

struct CountResult {
    std::string file;
    bool counted = false;
    std::vector<std::string> failures;  // the boxes shown for this file, "caption: text"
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

    // The lines for standard error, each with its line feed; empty for a
    // counted file.
    std::string FormatFailures() const;

    // text as a JSON string, quotes included.
    static std::string JsonString(std::string_view text);
};

}  // namespace Orvo::Count
