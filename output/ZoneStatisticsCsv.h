// Orvo::Output::ZoneStatisticsCsv: the zone statistics as text, one row per
// zone, shared by every writer of them (the count tool's --stats file, the
// viewer's zone list when it is saved or copied):
//
//   file,zone,first_x,first_y,area,min_x,min_y,max_x,max_y,red,green,blue
//
// Numbers in decimal; the file is a field the caller has made (CsvField for
// a CSV). The same row with another separator and no file is the list's
// copied text.
//
// Contents:
//   ZoneStatisticsRow           one zone's row
//   ZoneColumns, Header         the columns and the header line
//   AppendZone, QuotedField     a row and a field as text
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/Color.h"

namespace Orvo::Output {

// One zone of a labelled map.
struct ZoneStatisticsRow {
    std::int32_t zone = 0;  // 1 for the first zone counted
    std::int32_t firstX = 0;
    std::int32_t firstY = 0;
    std::uint64_t area = 0;  // cells
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
    Graphics::Color color;  // the zone's colour
};

namespace ZoneStatisticsCsv {

// The names of the columns after "file", separated by `separator`.
std::string ZoneColumns(char separator);
// The CSV header: "file," and the zone columns.
std::string Header();
// Appends the zone's fields, separated by `separator`, and a line feed.
void AppendZone(std::string& text, const ZoneStatisticsRow& zone, char separator);
// Text as an RFC 4180 field: quoted, quotes doubled, when it holds a comma,
// a quote, CR or LF.
std::string QuotedField(std::string_view text);

}  // namespace ZoneStatisticsCsv

}  // namespace Orvo::Output
