// Orvo::Count::AdjacencyFile: the --adjacency CSV of a whole run.
//
// One header row, then one row per pair of neighbouring zones of every
// counted file, in input order and, within a file, by the first zone, then
// the second (ZoneAdjacency's order):
//
//   file,zone,neighbour,border_cells
//
// zone < neighbour, both numbered as the count numbers them; border_cells is
// the length of their shared border, the number of border cells that have
// both among their eight neighbours. The file name is an RFC 4180 field of
// its readable text (NameText). The file appears whole or not at all
// (RunCsvFile).
#pragma once

#include <string>

#include "cli/RunCsvFile.h"
#include "zones/ZoneAdjacency.h"

namespace Orvo::Count {

class AdjacencyFile : public RunCsvFile {
public:
    explicit AdjacencyFile(const std::string& path);

    // Appends the pairs of one counted map.
    bool Append(const std::string& input, const Tessel::ZoneAdjacency& adjacency);
};

}  // namespace Orvo::Count
