// Orvo::Count::OutputNames: where the processed picture of each input goes.
//
// With a folder, an input "maps/north.png" gives "DIR/north.zones.png". A
// name that is one of the inputs, or that an earlier input of the same run
// already got, becomes "north-2.zones.png", "north-3.zones.png", ... so no
// input and no earlier output is ever overwritten. Files are compared by
// FileIdentity (device and inode, or the resolved path of a file yet to be).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/FileIdentity.h"

namespace Orvo::Count {

class OutputNames {
public:
    OutputNames(const std::vector<std::string>& inputs, std::filesystem::path folder);

    // The output path for one input (called once per input, in order).
    std::string NameFor(const std::string& input);

private:
    std::filesystem::path folder;
    FileIdentity::Set taken;
};

}  // namespace Orvo::Count
