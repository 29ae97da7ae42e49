// ViewerCommandLine: the command line of the viewer halvora.
//
//   halvora [FILE]      opens FILE (if given) as soon as the window is shown
//   halvora --language L [FILE]
//                       the same in language L (tr or en) for this run
//   halvora --help      prints the usage and ends
//   halvora --version   prints the version and ends
//
// Qt's own options (-platform, -style, ...) are taken out by the application
// object; Parse is given what is left. Help and version win over any error,
// so they work before the application (and its display) exists.
#pragma once

#include <string>
#include <vector>

struct ViewerCommandLine {
    enum class Action { Run, Help, Version, UsageError };

    Action action = Action::Run;
    std::string file;      // empty: none
    std::string error;     // the reason of a usage error, one line
    std::string language;  // "tr" or "en" from --language; empty: none given

    // Reads the arguments after the program's name.
    static ViewerCommandLine Parse(const std::vector<std::string>& arguments);

    static std::string HelpText();
    static std::string VersionText();
};
