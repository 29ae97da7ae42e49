// The viewer's entry point: the application object, the message boxes through
// Qt, the main window, the event loop. An exception that escapes all of it is
// shown in an error box before the program ends.
#include <QApplication>
#include <exception>
#include <string>

#include "app/ApplicationSetup.h"
#include "app/MainWindow.h"
#include "app/QtMessagePresenter.h"
#include "error/Exception.h"
#include "error/MessageBox.h"
#include "error/ToolkitException.h"

namespace {
const std::u16string ProgramCaption = u"Halvora";

// Makes the main window the parent of every box while it lives, and gives
// the boxes no parent again before the window is gone, so a box shown after
// it (an escaped exception) never refers to a destroyed window.
class BoxParent {
public:
    explicit BoxParent(QWidget* window) {
        Orvo::Error::SetMessagePresenter(QtMessagePresenter(window));
    }
    ~BoxParent() { Orvo::Error::SetMessagePresenter(QtMessagePresenter()); }
    BoxParent(const BoxParent&) = delete;
    BoxParent& operator=(const BoxParent&) = delete;
};
}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    Orvo::Error::SetMessagePresenter(QtMessagePresenter());
    try {
        PrepareApplication(application);
        THalvora Halvora;
        BoxParent boxParent(&Halvora);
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
