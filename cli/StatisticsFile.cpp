// The run's CSV: rows are made as text and handed to the atomic file in
// blocks of about a mebibyte.
#include "cli/StatisticsFile.h"

#include <charconv>

#include "cli/CountTexts.h"
#include "cli/NameText.h"
#include "cli/ZoneStatistics.h"
#include "error/TextConversion.h"

namespace Orvo::Count {

StatisticsFile::StatisticsFile(const std::string& path) : file(path) {}

bool StatisticsFile::WriteText(std::string& text) {
    const bool written = file.Write(text.data(), text.size());
    text.clear();
    return written;
}

bool StatisticsFile::Open() {
    std::string header = "file,zone,first_x,first_y,area,min_x,min_y,max_x,max_y,red,green,blue\n";
    return file.Open() && WriteText(header);
}

bool StatisticsFile::Append(const std::string& input, const Tessel::MapCell* cells,
                            std::int32_t width, std::int32_t height, std::uint64_t& zones) {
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
    zones = ZoneStatistics::ForEachZone(cells, width, height, [&](const ZoneRecord& zone) {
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
        if (text.size() >= (std::size_t{1} << 20)) {
            written = WriteText(text);
        }
    });
    return written && WriteText(text);
}

bool StatisticsFile::Commit() {
    return file.Commit();
}

std::string StatisticsFile::FailureText() const {
    return Error::ToUtf8(CountTexts::CannotWriteStats) + NameText::Readable(file.GetTarget()) +
           ": " + file.GetFailure().Reason();
}

}  // namespace Orvo::Count
