// Orvo::Count::CountResult: what one file gave, and its line of output.
//
// The plain line is "FILE<TAB>ZONES", the name escaped (NameText::Escaped);
// with the diagnosis asked for, a second line "FILE<TAB>check: ..." tells it
// in words. The JSON line is one object with the file name, size, zone count,
// the diagnosis when there is one and the milliseconds of each stage; a
// failed file gives {"file": ..., "error": ...}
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

#include "zones/CountDiagnosis.h"

namespace Orvo::Count {

struct CountResult {
    std::string file;
    bool counted = false;
    std::vector<std::string> failures;  // the boxes shown for this file, "caption: text"
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t zones = 0;
    std::uint8_t blackThreshold = 0;                  // the border rule counted with
    std::optional<Tessel::CountDiagnosis> diagnosis;  // when asked for
    double loadMs = 0;
    double countMs = 0;                 // labelling the zones
    double colourMs = 0;                // the zones' colours
    std::optional<double> adjacencyMs;  // when the zone adjacency was needed
    std::optional<double> writeMs;      // when a picture was written
    std::optional<double> labelsMs;     // when the label image was written
    std::optional<double> polygonsMs;   // when the zones' outlines were written
    std::optional<double> statsMs;      // when statistics (or the adjacency) were written
    std::string output;                 // the picture written, if any

    // The line for standard output, without the line feed; empty for a failed
    // file in plain mode. In plain mode with a diagnosis, two lines.
    std::string FormatLine(bool json) const;

    // The diagnosis in words: "check: 3 near-black pixels that are not
    // borders (try --black-threshold 32); ..."; empty without one.
    std::string DiagnosisText() const;

    // The lines for standard error, each with its line feed; empty for a
    // counted file.
    std::string FormatFailures() const;

    // text as a JSON string, quotes included.
    static std::string JsonString(std::string_view text);
};

}  // namespace Orvo::Count
