// The viewer's tests in one program: its first argument names the suite to
// run (Language, MainWindow, MapView, MapViewing, OpenWork, QtMessagePresenter,
// ViewerSettings, ViewZoom, WindowThreadPresenter or ZoneInspection); the rest
// go to Qt Test.
// The application is prepared as the viewer prepares it (style, font,
// Turkish button texts).
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/ApplicationSetup.h"

int RunLanguageTest(int argc, char* argv[]);
int RunMainWindowTest(int argc, char* argv[]);
int RunMapViewTest(int argc, char* argv[]);
int RunMapViewingTest(int argc, char* argv[]);
int RunOpenWorkTest(int argc, char* argv[]);
int RunQtMessagePresenterTest(int argc, char* argv[]);
int RunViewerSettingsTest(int argc, char* argv[]);
int RunViewZoomTest(int argc, char* argv[]);
int RunWindowThreadPresenterTest(int argc, char* argv[]);
int RunZoneInspectionTest(int argc, char* argv[]);
int RunZoneListViewTest(int argc, char* argv[]);

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    PrepareApplication(application);
    // Closing a test's window must never end the application.
    QApplication::setQuitOnLastWindowClosed(false);

    struct Suite {
        const char* name;
        int (*run)(int, char*[]);
    };
    const Suite suites[] = {{"Language", RunLanguageTest},
                            {"MainWindow", RunMainWindowTest},
                            {"MapView", RunMapViewTest},
                            {"MapViewing", RunMapViewingTest},
                            {"OpenWork", RunOpenWorkTest},
                            {"QtMessagePresenter", RunQtMessagePresenterTest},
                            {"ViewerSettings", RunViewerSettingsTest},
                            {"ViewZoom", RunViewZoomTest},
                            {"WindowThreadPresenter", RunWindowThreadPresenterTest},
                            {"ZoneInspection", RunZoneInspectionTest},
                            {"ZoneListView", RunZoneListViewTest}};
    const char* wanted = argc > 1 ? argv[1] : "";
    std::vector<char*> rest = {argv[0]};
    for (int i = 2; i < argc; ++i) {
        rest.push_back(argv[i]);
    }
    int failures = 0;
    bool found = false;
    for (const Suite& suite : suites) {
        if (*wanted == '\0' || std::strcmp(wanted, suite.name) == 0) {
            found = true;
            failures += suite.run(static_cast<int>(rest.size()), rest.data());
        }
    }
    if (!found) {
        std::fprintf(stderr, "unknown suite %s\n", wanted);
        return 2;
    }
    return failures;
}
