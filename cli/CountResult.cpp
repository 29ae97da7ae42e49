// Output lines of halvora-count, plain and JSON.
#include "cli/CountResult.h"

#include <cstdio>

#include "cli/NameText.h"
#include "error/TextConversion.h"

namespace Orvo::Count {

namespace {

// Three decimals at all times, so 12.5 gives "12.500". The text goes into the JSON line without
// quotes, as a number.
std::string Milliseconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The share stays a fraction here, 0.25 giving "0.250000", while the texts in words multiply it by
// 100 and show a percentage.
std::string Share(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", share);
    return text;
}

}  // namespace

// The text carries neither the file name nor a line feed, because both FormatDoubt and
// DiagnosisText build it into a longer line. Doubts keep the order they have in the verdict.
std::string CountResult::VerdictText() const {
    if (!verdict) {
        return {};
    }
    if (!verdict->IsDoubtful()) {
        return "count looks right";
    }
    auto plural = [](std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = "count may be wrong: ";
    bool first = true;
    for (const Tessel::CountDoubt& doubt : verdict->doubts) {
        text += first ? "" : ", ";
        first = false;
        // The figure is a double that holds a count for the first three reasons but a fraction for
        // LargestZone. A share of 0.42 would be cut to 0 by this cast, so that case reads
        // doubt.figure itself and leaves n alone.
        const auto n = static_cast<std::uint64_t>(doubt.figure);
        using Reason = Tessel::CountDoubt::Reason;
        switch (doubt.reason) {
            case Reason::NearBlackPixels:
                text += plural(n, "dark pixel not taken as a border",
                               "dark pixels not taken as borders");
                break;
            case Reason::LineEnds:
                text += plural(n, "border line ends in the open", "border lines end in the open");
                break;
            case Reason::Specks:
                text += plural(n, "speck of at most 3 cells counted as a zone",
                               "specks of at most 3 cells counted as zones");
                break;
            case Reason::LargestZone: {
                char share[32];
                // A figure of 0.4237 is shown as "42.4".
                std::snprintf(share, sizeof share, "%.1f", 100.0 * doubt.figure);
                text += std::string("one zone holds ") + share + "% of a blurred picture";
                break;
            }
        }
    }
    return text;
}

std::string CountResult::FormatDoubt() const {
    // Nothing here looks at the output mode or at the diagnosis: the caller must ask for this line
    // only when neither JSON nor the diagnosis already tells the verdict. Unlike FormatLine, the
    // result brings its own line feed.
    if (!counted || !verdict || !verdict->IsDoubtful()) {
        return {};
    }
    return NameText::Escaped(file) + ": " + VerdictText() + "\n";
}

std::string CountResult::DiagnosisText() const {
    if (!diagnosis) {
        return {};
    }
    const Tessel::CountDiagnosis& d = *diagnosis;
    auto plural = [](std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = "check: ";
    if (verdict) {
        text += VerdictText() + "; ";
    }
    if (bridges) {
        text += plural(*bridges, "gap", "gaps") + " closed by bridges; ";
    }
    text += plural(d.nearBlackPixels, "near-black pixel that is not a border",
                   "near-black pixels that are not borders");
    // The advice appears only when there are near-black pixels. It names the suggested threshold
    // if one was found and "auto" otherwise. to_string widens the 8-bit value to int, so 12 is
    // written as "12" and not as a character.
    if (d.nearBlackPixels != 0) {
        text += " (lines may leak: try --black-threshold " +
                (suggestedThreshold ? std::to_string(*suggestedThreshold) : std::string("auto")) +
                ")";
    }
    text += "; " + plural(d.oneCellZones, "one-cell zone", "one-cell zones");
    text += "; " + plural(d.edgeZones, "zone touches", "zones touch") + " the edge";
    // Zone number 0 stands for no largest zone, and the whole clause is then left out. The JSON
    // record still writes the three largest-zone fields in that case.
    if (d.largestZone != 0) {
        char share[32];
        std::snprintf(share, sizeof share, "%.1f", 100.0 * d.largestZoneShare);
        text += "; the largest zone, " + std::to_string(d.largestZone) + ", has " +
                plural(d.largestZoneCells, "cell", "cells") + " (" + share + "% of the picture)";
    }
    return text;
}

std::string CountResult::FormatLine(bool json) const {
    if (!json) {
        // A failed file leaves no trace on standard output in plain mode; its failures are told by
        // FormatFailures alone.
        if (!counted) {
            return {};
        }
        const std::string name = NameText::Escaped(file);
        std::string line = name + "\t" + std::to_string(zones);
        // The name is repeated so that each of the two lines can be read by itself as a
        // tab-separated record. Only the line feed between them is written here; the caller ends
        // the last one.
        if (diagnosis) {
            line += "\n" + name + "\t" + DiagnosisText();
        }
        return line;
    }
    // The readable name is used and not the escaped one, because JsonString adds its own escapes.
    // With both, one backslash in a name would come out as four instead of two.
    std::string line = "{\"file\":" + JsonString(NameText::Readable(file));
    // The object is closed here for a failed file, so a reader finds either "error" or the count's
    // fields, never both.
    if (!counted) {
        std::string error;
        for (const std::string& failure : failures) {
            error += (error.empty() ? "" : "\n") + failure;
        }
        return line + ",\"error\":" + JsonString(error) + "}";
    }
    // The automatic rule is tested first and wins whatever the threshold is: automatic with 0
    // gives "auto", 0 alone "exact", and 40 alone "threshold". The threshold is written next to it
    // in every case.
    line += ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
            ",\"zones\":" + std::to_string(zones) + ",\"border_rule\":\"" +
            (automaticBorders      ? "auto"
             : blackThreshold == 0 ? "exact"
                                   : "threshold") +
            "\",\"black_threshold\":" + std::to_string(blackThreshold);
    if (verdict) {
        line += std::string(",\"doubtful\":") + (verdict->IsDoubtful() ? "true" : "false") +
                ",\"doubts\":[";
        bool first = true;
        for (const Tessel::CountDoubt& doubt : verdict->doubts) {
            char figure[32];
            // The reason decides how the figure is to be read: a fraction with six decimals for
            // LargestZone, a whole number for the others, so 3.0 is written as 3. The name of the
            // reason goes in without JsonString and so must hold nothing that needs escaping.
            if (doubt.reason == Tessel::CountDoubt::Reason::LargestZone) {
                std::snprintf(figure, sizeof figure, "%.6f", doubt.figure);
            } else {
                std::snprintf(figure, sizeof figure, "%.0f", doubt.figure);
            }
            line += std::string(first ? "" : ",") + "{\"reason\":\"" + doubt.Name() +
                    "\",\"figure\":" + figure + "}";
            first = false;
        }
        line += "]";
    }
    // An absent value leaves the key out, while a value of 0 is written, so "no gap was closed"
    // differs from "bridges were not counted".
    if (bridges) {
        line += ",\"bridges\":" + std::to_string(*bridges);
    }
    if (diagnosis) {
        const Tessel::CountDiagnosis& d = *diagnosis;
        line += ",\"near_black_pixels\":" + std::to_string(d.nearBlackPixels) +
                ",\"one_cell_zones\":" + std::to_string(d.oneCellZones) +
                ",\"edge_zones\":" + std::to_string(d.edgeZones) +
                ",\"largest_zone\":" + std::to_string(d.largestZone) +
                ",\"largest_zone_cells\":" + std::to_string(d.largestZoneCells) +
                ",\"largest_zone_share\":" + Share(d.largestZoneShare) +
                ",\"suggested_black_threshold\":" +
                (suggestedThreshold ? std::to_string(*suggestedThreshold) : std::string("null"));
    }
    line += ",\"load_ms\":" + Milliseconds(loadMs) + ",\"count_ms\":" + Milliseconds(countMs) +
            ",\"colour_ms\":" + Milliseconds(colourMs);
    // The stages from here on are optional: one that did not run has no key, where the three times
    // above are written even when 0.
    if (adjacencyMs) {
        line += ",\"adjacency_ms\":" + Milliseconds(*adjacencyMs);
    }
    // The output name is tied to the time of writing: without writeMs it is not told, even if
    // output is set.
    if (writeMs) {
        line += ",\"write_ms\":" + Milliseconds(*writeMs) +
                ",\"output\":" + JsonString(NameText::Readable(output));
    }
    if (labelsMs) {
        line += ",\"labels_ms\":" + Milliseconds(*labelsMs);
    }
    if (polygonsMs) {
        line += ",\"polygons_ms\":" + Milliseconds(*polygonsMs);
    }
    if (statsMs) {
        line += ",\"stats_ms\":" + Milliseconds(*statsMs);
    }
    return line + "}";
}

// The counted flag chooses the list: notes for a counted file, failures for the others. The two
// are not mixed, and an empty list gives an empty text.
std::string CountResult::FormatFailures() const {
    std::string lines;
    const std::string name = NameText::Escaped(file);
    if (counted) {
        for (const std::string& note : notes) {
            lines += name + ": " + NameText::FoldLines(note) + "\n";
        }
        return lines;
    }
    for (const std::string& failure : failures) {
        lines += name + ": " + NameText::FoldLines(failure) + "\n";
    }
    return lines;
}

std::string CountResult::JsonString(std::string_view text) {
    // Round trip through UTF-16 so that the result is valid UTF-8.
    std::string valid = Error::ToUtf8(Error::FromUtf8(text));
    std::string out = "\"";
    for (char c : valid) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                  unsigned(static_cast<unsigned char>(c)));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace Orvo::Count
