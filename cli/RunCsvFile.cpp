// A run's CSV over an atomic file, written in blocks.
#include "cli/RunCsvFile.h"

#include <utility>

#include "cli/CountTexts.h"
#include "cli/NameText.h"
#include "error/TextConversion.h"

namespace Orvo::Count {

namespace {

constexpr std::size_t BlockBytes = std::size_t{1} << 20;

}  // namespace

RunCsvFile::RunCsvFile(const std::string& path, std::string headerRow, std::u16string what)
    : file(path), header(std::move(headerRow)), contents(std::move(what)) {}

// The header goes straight to Flush, since Add would leave so short a text unwritten.
bool RunCsvFile::Open() {
    std::string text = header + "\n";
    return file.Open() && Flush(text);
}

// A text of 1048575 bytes stays with the caller and answers true, and one of 1048576 is written.
bool RunCsvFile::Add(std::string& text) {
    return text.size() < BlockBytes || Flush(text);
}

bool RunCsvFile::Flush(std::string& text) {
    // The text is cleared even when the write fails, so unwritable rows do not pile up in memory.
    const bool written = !IsFailed() && file.Write(text.data(), text.size());
    text.clear();
    return written;
}

// Commit does not see rows still held in a caller's text; those must be flushed first.
bool RunCsvFile::Commit() {
    return file.Commit();
}

std::string RunCsvFile::FailureText() const {
    return Error::ToUtf8(CountTexts::CannotWriteThe + contents + u" to ") +
           NameText::Readable(file.GetTarget()) + ": " + file.GetFailure().Reason();
}

}  // namespace Orvo::Count
