// File names as record text: one UTF-8 check, the escapes on top of it.
#include "cli/NameText.h"

#include <cstdint>

#include "output/ZoneStatisticsCsv.h"

namespace Orvo::Count::NameText {

namespace {

// The length of the valid UTF-8 sequence that starts text[at], or 0 when the
// byte there does not start one (overlong forms, surrogates and values above
// U+10FFFF are not valid).
std::size_t ValidSequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    // Only the second byte has a narrowed range.
    if (byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void AppendHex(std::string& out, std::uint8_t byte) {
    constexpr char Digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += Digits[byte >> 4];
    out += Digits[byte & 15];
}

// Readable text, with escapes for the four characters when escape is set.
std::string Convert(std::string_view name, bool escape) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = ValidSequence(name, at);
        if (length == 0) {
            AppendHex(out, static_cast<std::uint8_t>(name[at]));
            ++at;
            continue;
        }
        const char c = name[at];
        if (escape && length == 1 && (c == '\\' || c == '\t' || c == '\n' || c == '\r')) {
            out += '\\';
            out += c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : 'r';
        } else {
            out.append(name.substr(at, length));
        }
        at += length;
    }
    return out;
}

}  // namespace

std::string Readable(std::string_view name) {
    return Convert(name, false);
}

std::string Escaped(std::string_view name) {
    return Convert(name, true);
}

std::string CsvField(std::string_view name) {
    return Output::ZoneStatisticsCsv::QuotedField(Readable(name));
}

std::string FoldLines(std::string_view text) {
    std::string out;
    bool inBreak = false;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!inBreak) {
                out += "; ";
            }
            inBreak = true;
            continue;
        }
        inBreak = false;
        out += c;
    }
    return out;
}

}  // namespace Orvo::Count::NameText
