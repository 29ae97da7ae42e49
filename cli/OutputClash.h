// Orvo::Count::OutputClash: the check, before anything is read, that no
// output of a run names an input or another output.
//
// Every output (--output, each --output-dir target, --stats) is compared with
// every input and with the outputs before it by FileIdentity: the same
// device and inode for files that exist (so links count), the same resolved
// path for files that do not exist yet.
//
// Contents:
//   PlannedOutput   an output the run will write, with the option that names it
//   OutputClash     the check
#pragma once

#include <string>
#include <vector>

namespace Orvo::Count {

struct PlannedOutput {
    std::string option;  // "--output", "--output-dir", "--stats"
    std::string path;
};

class OutputClash {
public:
    // Answers the usage error for the first clash, or an empty text.
    static std::string Find(const std::vector<std::string>& inputs,
                            const std::vector<PlannedOutput>& outputs);
};

}  // namespace Orvo::Count
