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

#include "zones/BorderSetting.h"
#include "zones/CountDiagnosis.h"
#include "zones/CountVerdict.h"

namespace Orvo::Count {

struct CountResult {
    std::string file;
    bool counted = false;
    std::vector<std::string> failures;  // the boxes shown for this file, "caption: text"
    // What the user should know about a counted file ("caption: text"):
    // only the first of its frames was counted, say.
    std::vector<std::string> notes;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t zones = 0;
    std::uint8_t blackThreshold = 0;                  // the border rule counted with
    bool automaticBorders = false;                    // counted with --black-threshold auto
    std::optional<Tessel::CountVerdict> verdict;      // every count has one
    std::optional<Tessel::CountDiagnosis> diagnosis;  // when asked for
    std::optional<std::uint64_t> bridges;             // gaps closed, with --close-gaps
    // A threshold under which the count was found clean, when the exact
    // rule's was doubtful for near-black pixels (with the diagnosis only).
    std::optional<std::uint8_t> suggestedThreshold;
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

    // The diagnosis in words, after the verdict (and, with --close-gaps,
    // "N gaps closed by bridges"): "check: count may be
    // wrong: 3 near-black pixels not taken as borders; 3 near-black pixels
    // that are not borders (lines may leak: try --black-threshold auto);
    // ..."; empty without a diagnosis.
    std::string DiagnosisText() const;

    // The verdict in words: "count looks right" or "count may be wrong: "
    // and its doubts joined by ", "; empty without a verdict.
    std::string VerdictText() const;

    // The line for standard error of a doubtful count when neither JSON nor
    // the diagnosis was asked for: "FILE: count may be wrong: ...\n"; empty
    // otherwise.
    std::string FormatDoubt() const;

    // The lines for standard error, each with its line feed: the failures of
    // a file not counted, the notes of a counted one.
    std::string FormatFailures() const;

    // text as a JSON string, quotes included.
    static std::string JsonString(std::string_view text);
};

}  // namespace Orvo::Count
