// Output names: the input's stem, ".zones.png", and a number where needed.
#include "cli/OutputNames.h"

#include <system_error>

namespace Orvo::Count {

namespace fs = std::filesystem;

OutputNames::OutputNames(const std::vector<std::string>& inputs, fs::path folder)
    : folder(std::move(folder)) {
    for (const std::string& input : inputs) {
        taken.insert(Resolved(input));
    }
}

std::string OutputNames::NameFor(const std::string& input) {
    std::string stem = fs::path(input).stem().string();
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
        fs::path candidate = folder / name;
        if (taken.insert(Resolved(candidate)).second) {
            return candidate.string();
        }
    }
}

bool OutputNames::IsSameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error)) {
        return true;
    }
    return Resolved(a) == Resolved(b);
}

fs::path OutputNames::Resolved(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path, error).lexically_normal() : resolved;
}

}  // namespace Orvo::Count
