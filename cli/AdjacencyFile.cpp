// The run's zone adjacency: rows made as text, a block at a time.
#include "cli/AdjacencyFile.h"

#include <charconv>

#include "cli/CountTexts.h"
#include "cli/NameText.h"

namespace Orvo::Count {

// Turns each zone pair of a map into a CSV row in one growing string, offers that string to
// RunCsvFile after every row and flushes it at the end. A failure ends the call with false.
AdjacencyFile::AdjacencyFile(const std::string& path)
    : RunCsvFile(path, "file,zone,neighbour,border_cells", CountTexts::AdjacencyContents) {}

bool AdjacencyFile::Append(const std::string& input, const Tessel::ZoneAdjacency& adjacency) {
    if (IsFailed()) {
        return false;
    }
    const std::string name = NameText::CsvField(input) + ",";
    std::string text;
    auto put = [&text](auto value, char after) {
        // A 64-bit integer takes at most 20 characters, so to_chars cannot run out of room here.
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
        text += after;
    };
    for (const Tessel::ZonePair& pair : adjacency.GetPairs()) {
        text += name;
        put(pair.first, ',');
        put(pair.second, ',');
        put(pair.borderCells, '\n');
        if (!Add(text)) {
            return false;
        }
    }
    return Flush(text);
}

}  // namespace Orvo::Count
