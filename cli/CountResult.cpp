// Output lines of halvora-count, plain and JSON.
#include "cli/CountResult.h"

#include <cstdio>

#include "cli/NameText.h"
#include "error/TextConversion.h"

namespace Orvo::Count {

namespace {

std::string Milliseconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string Share(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", share);
    return text;
}

}  // namespace

std::string CountResult::DiagnosisText() const {
    if (!diagnosis) {
        return {};
    }
    const Tessel::CountDiagnosis& d = *diagnosis;
    auto plural = [](std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text =
        "check: " + plural(d.nearBlackPixels, "near-black pixel that is not a border",
                           "near-black pixels that are not borders");
    if (d.nearBlackPixels != 0) {
        text += " (lines may leak: try --black-threshold " +
                std::to_string(Tessel::CountDiagnosis::NearBlackLimit) + ")";
    }
    text += "; " + plural(d.oneCellZones, "one-cell zone", "one-cell zones");
    text += "; " + plural(d.edgeZones, "zone touches", "zones touch") + " the edge";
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
        if (!counted) {
            return {};
        }
        const std::string name = NameText::Escaped(file);
        std::string line = name + "\t" + std::to_string(zones);
        if (diagnosis) {
            line += "\n" + name + "\t" + DiagnosisText();
        }
        return line;
    }
    std::string line = "{\"file\":" + JsonString(NameText::Readable(file));
    if (!counted) {
        std::string error;
        for (const std::string& failure : failures) {
            error += (error.empty() ? "" : "\n") + failure;
        }
        return line + ",\"error\":" + JsonString(error) + "}";
    }
    line += ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
            ",\"zones\":" + std::to_string(zones) +
            ",\"black_threshold\":" + std::to_string(blackThreshold);
    if (diagnosis) {
        const Tessel::CountDiagnosis& d = *diagnosis;
        line += ",\"near_black_pixels\":" + std::to_string(d.nearBlackPixels) +
                ",\"one_cell_zones\":" + std::to_string(d.oneCellZones) +
                ",\"edge_zones\":" + std::to_string(d.edgeZones) +
                ",\"largest_zone\":" + std::to_string(d.largestZone) +
                ",\"largest_zone_cells\":" + std::to_string(d.largestZoneCells) +
                ",\"largest_zone_share\":" + Share(d.largestZoneShare) +
                ",\"suggested_black_threshold\":" +
                (d.nearBlackPixels != 0 ? std::to_string(Tessel::CountDiagnosis::NearBlackLimit)
                                        : std::string("null"));
    }
    line += ",\"load_ms\":" + Milliseconds(loadMs) + ",\"count_ms\":" + Milliseconds(countMs) +
            ",\"colour_ms\":" + Milliseconds(colourMs);
    if (adjacencyMs) {
        line += ",\"adjacency_ms\":" + Milliseconds(*adjacencyMs);
    }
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

std::string CountResult::FormatFailures() const {
    std::string lines;
    if (counted) {
        return lines;
    }
    const std::string name = NameText::Escaped(file);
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
