// Orvo::Count::StatisticsFile: the --stats CSV of a whole run.
//
// One header row, then one row per zone of every counted file, in input
// order and, within a file, in counting order:
//
//   file,zone,first_x,first_y,area,min_x,min_y,max_x,max_y,red,green,blue
//
// The file name is an RFC 4180 field of its readable text (NameText). The
// file appears whole or not at all (RunCsvFile).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/RunCsvFile.h"
#include "cli/ZoneStatistics.h"

namespace Orvo::Count {

class StatisticsFile : public RunCsvFile {
public:
    explicit StatisticsFile(const std::string& path);

    // Calls visit for every zone of one counted map, in counting order, and
    // answers their number (ZoneStatistics::ForEachZone, say).
    using ZoneSource = std::function<std::uint64_t(const ZoneStatistics::Visitor& visit)>;

    // Appends the zones of one counted map; zones receives their number.
    bool Append(const std::string& input, const ZoneSource& forEachZone, std::uint64_t& zones);
};

}  // namespace Orvo::Count
