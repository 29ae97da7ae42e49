// The run's zone statistics: rows made as text, a block at a time.
#include "cli/StatisticsFile.h"

#include <charconv>

#include "cli/CountTexts.h"
#include "cli/NameText.h"

namespace Orvo::Count {

StatisticsFile::StatisticsFile(const std::string& path)
    : RunCsvFile(path, "file,zone,first_x,first_y,area,min_x,min_y,max_x,max_y,red,green,blue",
                 CountTexts::StatisticsContents) {}

bool StatisticsFile::Append(const std::string& input, const ZoneSource& forEachZone,
                            std::uint64_t& zones) {
    zones = 0;
    if (IsFailed()) {
        return false;
    }
    const std::string name = NameText::CsvField(input) + ",";
    std::string text;
    bool written = true;
    auto put = [&text](auto value, char after) {
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
        text += after;
    };
    zones = forEachZone([&](const ZoneRecord& zone) {
        if (!written) {
            return;
        }
        text += name;
        put(zone.zone, ',');
        put(zone.firstX, ',');
        put(zone.firstY, ',');
        put(zone.area, ',');
        put(zone.minX, ',');
        put(zone.minY, ',');
        put(zone.maxX, ',');
        put(zone.maxY, ',');
        put(unsigned(zone.color.red), ',');
        put(unsigned(zone.color.green), ',');
        put(unsigned(zone.color.blue), '\n');
        written = Add(text);
    });
    return written && Flush(text);
}

}  // namespace Orvo::Count
