// Orvo::Count::ProgressLine: on a terminal, one line on standard error that
// says how many files are done of how many, and which one is being counted.
//
// It is redrawn in place (carriage return, erase to the end of the line),
// cut to the terminal's width, and erased by Clear before anything else is
// written and at the end. When standard error is not a terminal it writes
// nothing at all, so redirected output holds only records and failures.
#pragma once

#include <cstddef>
#include <string>

namespace Orvo::Count {

class ProgressLine {
public:
    explicit ProgressLine(std::size_t files);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Show(std::size_t done, const std::string& file);
    void Clear();

private:
    void Put(const std::string& text);

    std::size_t total;
    bool enabled;
    bool shown = false;
};

}  // namespace Orvo::Count
