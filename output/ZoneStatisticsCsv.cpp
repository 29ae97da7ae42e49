// The zone statistics' rows as text (see ZoneStatisticsCsv.h).
#include "output/ZoneStatisticsCsv.h"

#include <array>
#include <charconv>

namespace Orvo::Output::ZoneStatisticsCsv {

namespace {

// Turns zone statistics into delimited text: column names, rows and quoted fields. The order here
// must match the order of the Put calls in AppendZone, since nothing else ties a name to its
// value.
constexpr std::array<std::string_view, 11> Columns = {"zone",  "first_x", "first_y", "area",
                                                      "min_x", "min_y",   "max_x",   "max_y",
                                                      "red",   "green",   "blue"};

// to_chars writes no terminator, so the returned end pointer bounds the append. 24 characters hold
// any 64-bit integer: at most 20, sign included.
template <typename Number>
void Put(std::string& text, Number value, char after) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    text += after;
}

}  // namespace

std::string ZoneColumns(char separator) {
    std::string text;
    for (const std::string_view column : Columns) {
        // Empty text marks the first column, which works because the first name is not empty.
        if (!text.empty()) {
            text += separator;
        }
        text += column;
    }
    return text;
}

std::string Header() {
    return "file," + ZoneColumns(',');
}

// The last field ends with a line feed in place of the separator, so rows can be appended one
// after another.
void AppendZone(std::string& text, const ZoneStatisticsRow& zone, char separator) {
    Put(text, zone.zone, separator);
    Put(text, zone.firstX, separator);
    Put(text, zone.firstY, separator);
    Put(text, zone.area, separator);
    Put(text, zone.minX, separator);
    Put(text, zone.minY, separator);
    Put(text, zone.maxX, separator);
    Put(text, zone.maxY, separator);
    Put(text, unsigned{zone.color.red}, separator);
    Put(text, unsigned{zone.color.green}, separator);
    Put(text, unsigned{zone.color.blue}, '\n');
}

// Only a comma counts as a separator here, whatever AppendZone is given. The text a"b becomes
// "a""b", and empty text stays empty without quotes.
std::string QuotedField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

}  // namespace Orvo::Output::ZoneStatisticsCsv
