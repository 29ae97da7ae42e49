// Orvo::Count::RunCsvFile: a CSV that collects rows from every file of a run
// (the zone statistics, the zone adjacency).
//
// One header row, then the rows handed over, in blocks of about a mebibyte,
// to an AtomicFile: the CSV appears at its path only when Commit succeeds.
// After the first failure nothing more is written, and the failure text names
// what the file holds, its path and the system's reason.
#pragma once

#include <string>

#include "output/AtomicFile.h"

namespace Orvo::Count {

class RunCsvFile {
public:
    // what: what the file holds, for the failure text ("zone statistics").
    RunCsvFile(const std::string& path, std::string headerRow, std::u16string what);

    // Prepares the temporary file and writes the header.
    bool Open();
    bool Commit();

    bool IsFailed() const { return file.GetFailure().IsFailed(); }
    // "cannot write the CONTENTS to PATH: reason", as UTF-8.
    std::string FailureText() const;

protected:
    // Appends rows kept in text once it holds a block; Flush writes the rest.
    // Both clear what they wrote and answer false once anything failed.
    bool Add(std::string& text);
    bool Flush(std::string& text);

private:
    Output::AtomicFile file;
    std::string header;
    std::u16string contents;
};

}  // namespace Orvo::Count
