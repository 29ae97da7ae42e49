// The run's zone statistics: rows made as text, a block at a time.
#include "cli/StatisticsFile.h"

#include "cli/CountTexts.h"
#include "cli/NameText.h"
#include "output/ZoneStatisticsCsv.h"

namespace Orvo::Count {

StatisticsFile::StatisticsFile(const std::string& path)
    : RunCsvFile(path, Output::ZoneStatisticsCsv::Header(), CountTexts::StatisticsContents) {}

bool StatisticsFile::Append(const std::string& input, const ZoneSource& forEachZone,
                            std::uint64_t& zones) {
    // Set before the early return, so a run that has already failed reports no zones.
    zones = 0;
    if (IsFailed()) {
        return false;
    }
    const std::string name = NameText::CsvField(input) + ",";
    std::string text;
    bool written = true;
    zones = forEachZone([&](const ZoneRecord& zone) {
        // After a failed block the source's walk goes on, but no more rows are built; zones still
        // receives the full number.
        if (!written) {
            return;
        }
        text += name;
        Output::ZoneStatisticsCsv::AppendZone(text, zone, ',');
        written = Add(text);
    });
    // The text lives only for this call, so the rows short of a full block are written here.
    return written && Flush(text);
}

}  // namespace Orvo::Count
