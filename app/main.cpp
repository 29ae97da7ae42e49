// The viewer's entry point: the command line, the application object, the
// message boxes through Qt (always shown from this thread), the main window,
// the event loop. An exception that escapes all of it is shown in an error
// box before the program ends.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/ApplicationSetup.h"
#include "app/DisplayProbe.h"
#include "app/MainWindow.h"
#include "app/QtMessagePresenter.h"
#include "app/ViewerCommandLine.h"
#include "app/ViewerLanguage.h"
#include "app/ViewerSettings.h"
#include "app/WindowThreadPresenter.h"
#include "error/Exception.h"
#include "error/MessageBox.h"
#include "error/ToolkitException.h"

namespace {
const std::u16string ProgramCaption = u"Halvora";

constexpr int UsageErrorStatus = 2;
constexpr int NoDisplayStatus = 3;

// Makes the main window the parent of every box while it lives, and gives
// the boxes no parent again before the window is gone, so a box shown after
// it (an escaped exception) never refers to a destroyed window.
class BoxParent {
public:
    explicit BoxParent(QWidget* window) {
        Orvo::Error::SetMessagePresenter(WindowThreadPresenter(QtMessagePresenter(window)));
    }
    ~BoxParent() { Orvo::Error::SetMessagePresenter(WindowThreadPresenter(QtMessagePresenter())); }
    BoxParent(const BoxParent&) = delete;
    BoxParent& operator=(const BoxParent&) = delete;
};

std::vector<std::string> ArgumentsOf(int argc, char* argv[]) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// Help and version, printed without a display; answers true when one was.
bool PrintedHelpOrVersion(const ViewerCommandLine& line) {
    if (line.action == ViewerCommandLine::Action::Help) {
        std::fputs(ViewerCommandLine::HelpText().c_str(), stdout);
        return true;
    }
    if (line.action == ViewerCommandLine::Action::Version) {
        std::fputs(ViewerCommandLine::VersionText().c_str(), stdout);
        return true;
    }
    return false;
}
}  // namespace

int main(int argc, char* argv[]) {
    if (PrintedHelpOrVersion(ViewerCommandLine::Parse(ArgumentsOf(argc, argv)))) {
        return 0;
    }
    if (const std::string reason = ProbeDisplay(); !reason.empty()) {
        std::fprintf(stderr, "halvora: %s\n", reason.c_str());
        return NoDisplayStatus;
    }

    QApplication application(argc, argv);
    // What is left once Qt has taken its own options.
    std::vector<std::string> rest;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        rest.push_back(arguments[i].toStdString());
    }
    const ViewerCommandLine line = ViewerCommandLine::Parse(rest);
    if (PrintedHelpOrVersion(line)) {
        return 0;
    }
    if (line.action == ViewerCommandLine::Action::UsageError) {
        std::fprintf(stderr, "halvora: %s (see halvora --help)\n", line.error.c_str());
        return UsageErrorStatus;
    }

    Orvo::Error::SetMessagePresenter(WindowThreadPresenter(QtMessagePresenter()));
    try {
        // The user's folders, recent files, colour and language from the last run.
        auto settings = std::make_unique<ViewerSettings>();
        const QString code =
            line.language.empty() ? settings->GetLanguage() : QString::fromStdString(line.language);
        // A language this version does not know (written by another) is Turkish.
        const ViewerLanguage language = LanguageOfCode(code).value_or(ViewerLanguage::Turkish);
        PrepareApplication(application, language);
        if (CurrentLanguage() != language) {
            std::fprintf(stderr,
                         "halvora: the %s translation could not be loaded; Turkish is shown\n",
                         qPrintable(LanguageCode(language)));
        }
        THalvora Halvora;
        BoxParent boxParent(&Halvora);
        Halvora.UseSettings(std::move(settings));
        if (!line.file.empty()) {
            Halvora.SetStartupFile(QFileInfo(QString::fromStdString(line.file)).absoluteFilePath());
        }
        Halvora.show();
        QApplication::exec();
    } catch (const Orvo::Error::Exception& error) {
        Orvo::Error::ShowErrorBox(error.GetMessage(), error.GetCaption());
    } catch (const Orvo::Error::ToolkitException& error) {
        Orvo::Error::ShowErrorBox(error.Message(), ProgramCaption);
    } catch (const std::exception& error) {
        Orvo::Error::ShowErrorBox(std::string(error.what()), ProgramCaption);
    } catch (...) {
        Orvo::Error::ShowErrorBox(std::u16string(), ProgramCaption);
    }
    return 0;
}
