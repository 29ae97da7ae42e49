// Orvo::Count::BridgesFile: the --bridges CSV of a whole run.
//
// One header row, then one row per bridge of every counted file (the gaps
// closed by --close-gaps, GapBridges.h), in input order and, within a file,
// in the order the bridges were made:
//
//   file,x1,y1,x2,y2,zone_a,zone_b
//
// (x1, y1) and (x2, y2) are the bridge's first and last pixel, zone_a and
// zone_b the zones on its two sides as counted with the bridges (zone_a <
// zone_b; 0 for a side without a zone). The file name is an RFC 4180 field
// of its readable text (NameText). The file appears whole or not at all
// (RunCsvFile).
#pragma once

#include <string>
#include <vector>

#include "cli/RunCsvFile.h"
#include "zones/GapBridges.h"

namespace Orvo::Count {

class BridgesFile : public RunCsvFile {
public:
    explicit BridgesFile(const std::string& path);

    // Appends the bridges of one counted map.
    bool Append(const std::string& input, const std::vector<Tessel::GapBridge>& bridges);
};

}  // namespace Orvo::Count
