// ViewerCommandLine: see ViewerCommandLine.h.
#include "app/ViewerCommandLine.h"

namespace {
// Reads the arguments once, left to right, into a ViewerCommandLine, and supplies the help and
// version texts. Two flags carry state from one argument to the next: whether options have ended,
// and whether a language code is due. The first error is kept while the scan goes on, because a
// later request for help or the version still replaces it.
const std::string LanguageOption = "--language";
constexpr const char* LanguageChoices = "tr or en";

// The same codes are spelled out in LanguageChoices and HelpText, so a new one has to be added
// there too.
bool IsLanguageCode(const std::string& code) {
    return code == "tr" || code == "en";
}
}  // namespace

ViewerCommandLine ViewerCommandLine::Parse(const std::vector<std::string>& arguments) {
    ViewerCommandLine line;
    bool optionsEnded = false;
    bool languageNext = false;
    for (const std::string& argument : arguments) {
        // Tested before anything else, so the argument after --language is its value even if it
        // starts with a dash.
        if (languageNext) {
            languageNext = false;
            if (line.action == Action::UsageError) {
                continue;
            }
            if (!IsLanguageCode(argument)) {
                line.action = Action::UsageError;
                line.error = "unknown language '" + argument + "' (" + LanguageChoices + ")";
            } else {
                line.language = argument;
            }
            continue;
        }
        // Comes before the error check, so that in "--bad -- --help" the last word is not taken as
        // a request for help.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            // Keeps the file and language read so far, drops any error and leaves the remaining
            // arguments unread.
            return {Action::Help, line.file, {}, line.language};
        }
        if (!optionsEnded && argument == "--version") {
            return {Action::Version, line.file, {}, line.language};
        }
        if (line.action == Action::UsageError) {
            continue;  // look on for --help and --version
        }
        if (!optionsEnded && argument == LanguageOption) {
            languageNext = true;
            continue;
        }
        if (!optionsEnded && argument.starts_with(LanguageOption + "=")) {
            // The option has 10 characters and the equals sign one more, so "--language=en" is cut
            // at 11 and gives "en"; "--language=" gives an empty code, which is refused.
            const std::string code = argument.substr(LanguageOption.size() + 1);
            if (!IsLanguageCode(code)) {
                line.action = Action::UsageError;
                line.error = "unknown language '" + code + "' (" + LanguageChoices + ")";
            } else {
                line.language = code;
            }
            continue;
        }
        // A lone "-" is too short to be an option and passes as a file name, as does "-map.png"
        // after "--".
        if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            line.action = Action::UsageError;
            line.error = "unknown option " + argument;
        } else if (!line.file.empty()) {
            line.action = Action::UsageError;
            line.error = "one file at a time (open the others from the window)";
        } else if (argument.empty()) {
            // An empty name has to be refused, since an empty file field means that none was
            // given.
            line.action = Action::UsageError;
            line.error = "an empty file name";
        } else {
            line.file = argument;
        }
    }
    // The flag is still set only when --language was the last argument, with no code after it.
    if (languageNext && line.action != Action::UsageError) {
        line.action = Action::UsageError;
        line.error = LanguageOption + " needs a language (" + LanguageChoices + ")";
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
  --language L   show the window in language L: tr (Turkish, the default)
                 or en (English), for this run; Görünüm > Dil / Language
                 chooses the language of every later start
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
