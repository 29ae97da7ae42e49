// The run's bridges: rows made as text, a block at a time.
#include "cli/BridgesFile.h"

#include <charconv>

#include "cli/CountTexts.h"
#include "cli/NameText.h"

namespace Orvo::Count {

// Writes one map's gap bridges as CSV rows: each is added to one string, which goes to RunCsvFile
// after every row and is flushed at the end. An earlier failure, or one on the way, makes Append
// answer false.
BridgesFile::BridgesFile(const std::string& path)
    : RunCsvFile(path, "file,x1,y1,x2,y2,zone_a,zone_b", CountTexts::BridgesContents) {}

bool BridgesFile::Append(const std::string& input, const std::vector<Tessel::GapBridge>& bridges) {
    if (IsFailed()) {
        return false;
    }
    const std::string name = NameText::CsvField(input) + ",";
    std::string text;
    auto put = [&text](auto value, char after) {
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
        text += after;
    };
    for (const Tessel::GapBridge& bridge : bridges) {
        text += name;
        put(bridge.x1, ',');
        put(bridge.y1, ',');
        put(bridge.x2, ',');
        put(bridge.y2, ',');
        put(bridge.zoneA, ',');
        put(bridge.zoneB, '\n');
        if (!Add(text)) {
            return false;
        }
    }
    // With no bridges the loop adds nothing and Flush gets an empty text.
    return Flush(text);
}

}  // namespace Orvo::Count
