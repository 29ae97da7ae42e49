// The progress line: isatty once, the width at each redraw (the window may
// change), the name escaped and stripped of control characters.
#include "cli/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/NameText.h"

namespace Orvo::Count {

ProgressLine::ProgressLine(std::size_t files) : total(files), enabled(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Put(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) {
            enabled = false;  // a terminal that refuses gets no more progress
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void ProgressLine::Show(std::size_t done, const std::string& file) {
    if (!enabled) {
        return;
    }
    winsize size{};
    const std::size_t columns =
        ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col : 80;
    std::string text = "halvora-count: " + std::to_string(done) + "/" + std::to_string(total) +
                       " done; " + NameText::Escaped(file);
    // Cut to columns - 1 characters (UTF-8 continuation bytes take no
    // column), control characters shown as '?'.
    std::string line = "\r\033[K";
    std::size_t used = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool continuation = (byte & 0xC0) == 0x80;
        if (!continuation && ++used >= columns) {
            break;
        }
        line += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    Put(line);
    shown = true;
}

void ProgressLine::Clear() {
    if (enabled && shown) {
        Put("\r\033[K");
    }
    shown = false;
}

}  // namespace Orvo::Count
