// Orvo::Count::StatisticsFile: the --stats CSV of a whole run.
//
// One header row, then one row per zone of every counted file, in input
// order and, within a file, in counting order:
//
//   file,zone,first_x,first_y,area,min_x,min_y,max_x,max_y,red,green,blue
//
// The file name is an RFC 4180 field of its readable text (NameText). The
// rows go to an AtomicFile: the CSV appears at its path only when Commit
// succeeds. After the first failure nothing more is written, and the failure
// text names the path and the system's reason.
#pragma once

#include <cstdint>
#include <string>

#include "map/MapCell.h"
#include "output/AtomicFile.h"

namespace Orvo::Count {

class StatisticsFile {
public:
    explicit StatisticsFile(const std::string& path);

    // Prepares the temporary file and writes the header.
    bool Open();
    // Appends the zones of one counted map; zones receives their number.
    bool Append(const std::string& input, const Tessel::MapCell* cells, std::int32_t width,
                std::int32_t height, std::uint64_t& zones);
    bool Commit();

    bool IsFailed() const { return file.GetFailure().IsFailed(); }
    // "cannot write the zone statistics to PATH: reason", as UTF-8.
    std::string FailureText() const;

private:
    bool WriteText(std::string& text);

    Output::AtomicFile file;
};

}  // namespace Orvo::Count
