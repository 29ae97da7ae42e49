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

}  // namespace

std::string CountResult::FormatLine(bool json) const {
    if (!json) {
        return counted ? NameText::Escaped(file) + "\t" + std::to_string(zones) : std::string();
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
            ",\"zones\":" + std::to_string(zones) + ",\"load_ms\":" + Milliseconds(loadMs) +
            ",\"map_ms\":" + Milliseconds(mapMs) + ",\"count_ms\":" + Milliseconds(countMs);
    if (writeMs) {
        line += ",\"write_ms\":" + Milliseconds(*writeMs) +
                ",\"output\":" + JsonString(NameText::Readable(output));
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
