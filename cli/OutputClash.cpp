// Output clashes: one set of the inputs, one of the outputs so far.
#include "cli/OutputClash.h"

#include "cli/FileIdentity.h"
#include "cli/NameText.h"

namespace Orvo::Count {

// Compares by file identity, not by spelling. Inputs are looked up first, so an output that
// matches both an input and an earlier output is reported as overwriting the input.
std::string OutputClash::Find(const std::vector<std::string>& inputs,
                              const std::vector<PlannedOutput>& outputs) {
    FileIdentity::Set read;
    for (const std::string& input : inputs) {
        read.Add(FileIdentity::Of(input), input);
    }
    FileIdentity::Set written;
    for (const PlannedOutput& output : outputs) {
        const FileIdentity identity = FileIdentity::Of(output.path);
        const std::string named = output.option + " " + NameText::Escaped(output.path);
        if (auto input = read.Find(identity)) {
            return named + " would overwrite the input " + NameText::Escaped(*input);
        }
        if (auto other = written.Find(identity)) {
            return named + " is the same file as " + *other;
        }
        // Added only after both lookups, or the output would clash with itself. The stored text
        // carries option and path, so the message names both sides.
        written.Add(identity, named);
    }
    return {};
}

}  // namespace Orvo::Count
