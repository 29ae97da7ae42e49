// Orvo::Count::OutputNames: where the processed picture of each input goes.
//
// With a folder, an input "maps/north.png" gives "DIR/north.zones.png". A
// name that is one of the inputs, or that an earlier input of the same run
// already got, becomes "north-2.zones.png", "north-3.zones.png", ... so no
// input and no earlier output is ever overwritten. Paths are compared after
// resolving ".", ".." and symbolic links.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Orvo::Count {

class OutputNames {
public:
    OutputNames(const std::vector<std::string>& inputs, std::filesystem::path folder);

    // The output path for one input (called once per input, in order).
    std::string NameFor(const std::string& input);

    // True when the two paths name the same file (or would, once created).
    static bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

private:
    static std::filesystem::path Resolved(const std::filesystem::path& path);

    std::filesystem::path folder;
    std::set<std::filesystem::path> taken;
};

}  // namespace Orvo::Count
