// The files of a fuzz corpus folder, for the replays that make test runs:
// listed in name order, and read whole.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace HalvoraFuzz {

// The regular files in folder (and, when deep, in the folders below it), in
// name order.
inline std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& folder,
                                                      bool deep) {
    std::vector<std::filesystem::path> files;
    auto add = [&files](const std::filesystem::directory_entry& entry) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    };
    if (deep) {
        std::for_each(std::filesystem::recursive_directory_iterator(folder),
                      std::filesystem::recursive_directory_iterator(), add);
    } else {
        std::for_each(std::filesystem::directory_iterator(folder),
                      std::filesystem::directory_iterator(), add);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A corpus file's bytes.
inline std::string CorpusBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace HalvoraFuzz
