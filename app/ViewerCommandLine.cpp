// ViewerCommandLine: see ViewerCommandLine.h.
#include "app/ViewerCommandLine.h"

ViewerCommandLine ViewerCommandLine::Parse(const std::vector<std::string>& arguments) {
    ViewerCommandLine line;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            return {Action::Help, line.file, {}};
        }
        if (!optionsEnded && argument == "--version") {
            return {Action::Version, line.file, {}};
        }
        if (line.action == Action::UsageError) {
            continue;  // look on for --help and --version
        }
        if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            line.action = Action::UsageError;
            line.error = "unknown option " + argument;
        } else if (!line.file.empty()) {
            line.action = Action::UsageError;
            line.error = "one file at a time (open the others from the window)";
        } else if (argument.empty()) {
            line.action = Action::UsageError;
            line.error = "an empty file name";
        } else {
            line.file = argument;
        }
    }
    return line;
}

std::string ViewerCommandLine::HelpText() {
    return R"(Usage: halvora [FILE]

Halvora shows zone maps: pictures whose black pixels (red, green and blue all
0) draw the borders between zones. It paints every zone in its own colour,
counts the zones and shows the count.

With FILE, the window opens that picture as soon as it appears, as if it had
been chosen with Dosya > Aç (Ctrl+O). Pictures can also be dropped on the
window. While a picture is worked on, Esc or the İptal button stop it.

Options:
  -h, --help     show this text
  --version      show the version
  --             everything after this is the file name

Qt's own options (-platform NAME, -style NAME, ...) are accepted as well.

Exit status: 0 after the window was closed, 2 for a usage error, 3 when the
display (DISPLAY) cannot be reached.
)";
}

std::string ViewerCommandLine::VersionText() {
    return std::string("halvora ") + HALVORA_VERSION + "\n";
}
