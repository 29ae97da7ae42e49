// Output names: the input's stem, ".zones.png", and a number where needed.
#include "cli/OutputNames.h"

namespace Orvo::Count {

namespace fs = std::filesystem;

// Every input is marked as taken before the first name is given, so an early output cannot land on
// an input that comes later in the list.
OutputNames::OutputNames(const std::vector<std::string>& inputs, fs::path outputFolder)
    : folder(std::move(outputFolder)) {
    for (const std::string& input : inputs) {
        taken.Add(FileIdentity::Of(input), input);
    }
}

std::string OutputNames::NameFor(const std::string& input) {
    std::string stem = fs::path(input).stem().string();
    // A path such as "maps/" has no file name and so an empty stem.
    if (stem.empty()) {
        stem = "map";
    }
    for (int number = 1;; ++number) {
        std::string name = stem;
        if (number > 1) {
            name += '-';
            name += std::to_string(number);
        }
        name += ".zones.png";
        const std::string candidate = (folder / name).string();
        const FileIdentity identity = FileIdentity::Of(candidate);
        if (!taken.Find(identity)) {
            // Reserving the name makes each call use one up: a second call for the same input
            // would get the next number.
            taken.Add(identity, candidate);
            return candidate;
        }
    }
}

}  // namespace Orvo::Count
