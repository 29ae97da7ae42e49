// What the viewer keeps between runs: each window here is one run, its
// settings a file in a temporary folder.
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ModalDriver.h"
#include "WindowTestSupport.h"
#include "app/MainWindow.h"
#include "app/ViewerSettings.h"

using RecordingPresenter = HalvoraTest::WindowThreadRecorder;

namespace {
// Runs the viewer's window several times over one settings file and checks what a later run takes
// up from an earlier one. A run ends when its window is destroyed, so tests put the first run in a
// block of its own and build the second after it. Pictures are opened either through a replaced
// file chooser or by driving the real dialog, and both wait for the window to be idle before
// anything is compared. Each test starts with a new folder, so nothing carries over between tests.
QString Displayed(int count) {
    return QStringLiteral("Harita görüntülendi. Haritada %1 alan var.").arg(count);
}

QAction* ActionOf(const THalvora& window, const char* name) {
    auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
    Q_ASSERT(action != nullptr);
    return action;
}

// The entries of Dosya > Son açılanlar as the user sees them when it opens.
QList<QAction*> RecentEntries(const THalvora& window) {
    // The submenu and its action share this object name; the type asked for tells them apart.
    auto* menu = window.findChild<QMenu*>(QStringLiteral("MainMenuRecentFiles"));
    Q_ASSERT(menu != nullptr);
    // Emitted by hand, the signal runs its slots without a popup that would have to be closed.
    emit menu->aboutToShow();
    return menu->actions();
}
}  // namespace

class ViewerSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this by its name before each test function.
    void init();
    void recentFilesKeepTheLastEightMostRecentFirst();
    void aNewRunStartsWithWhatTheLastOneChose();
    void theOpenDialogStartsWhereThePictureWasChosen();
    void withoutSettingsTheWindowKeepsNothing();

private:
    std::unique_ptr<THalvora> Run();
    bool Open(THalvora& window, const QString& path);

    // Replacing it in init deletes the previous test's folder with its files.
    std::unique_ptr<QTemporaryDir> folder;
    QString settingsFile;
};

void ViewerSettingsTest::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    settingsFile = folder->filePath(QStringLiteral("halvora.conf"));
    // Three small maps of our own in the temporary folder, so a test can
    // remove one.
    for (const char* name : {"bir.png", "iki.bmp", "uc.png"}) {
        QImage map(40, 20, QImage::Format_RGB32);
        map.fill(Qt::white);
        // The black column x = 20 leaves 20 white columns on its left and 19 on its right, hence
        // Displayed(2) below.
        for (int y = 0; y < 20; ++y) {
            map.setPixel(20, y, 0xFF000000);  // two zones
        }
        QVERIFY(map.save(folder->filePath(QString::fromLatin1(name))));
    }
}

std::unique_ptr<THalvora> ViewerSettingsTest::Run() {
    auto window = std::make_unique<THalvora>();
    window->UseSettings(std::make_unique<ViewerSettings>(settingsFile));
    window->show();
    return window;
}

// True means that the work ended in time, not that the picture was opened.
bool ViewerSettingsTest::Open(THalvora& window, const QString& path) {
    const std::u16string chosen = path.toStdU16String();
    // The path is captured by value because the chooser stays with the window after this method
    // returns.
    window.SetFileChooser([chosen] { return chosen; });
    ActionOf(window, "MainMenuOpenFile")->trigger();
    return HalvoraTest::WaitUntilIdle(window);
}

void ViewerSettingsTest::recentFilesKeepTheLastEightMostRecentFirst() {
    {
        ViewerSettings kept(settingsFile);
        for (int i = 1; i <= 10; ++i) {
            kept.AddRecentFile(QStringLiteral("/maps/%1.png").arg(i));
        }
        kept.AddRecentFile(QStringLiteral("/maps/5.png"));  // again: to the front, once
    }
    const ViewerSettings again(settingsFile);
    // Ten adds leave 10 down to 3. Moving 5 to the front keeps eight entries; added as a second 5,
    // it would have pushed 3 out.
    QCOMPARE(again.GetRecentFiles(),
             QStringList({"/maps/5.png", "/maps/10.png", "/maps/9.png", "/maps/8.png",
                          "/maps/7.png", "/maps/6.png", "/maps/4.png", "/maps/3.png"}));
}

void ViewerSettingsTest::aNewRunStartsWithWhatTheLastOneChose() {
    // Declared before the windows so that it outlives them; message boxes are recorded and
    // answered instead of waiting for a user.
    RecordingPresenter presenter;
    const QString first = folder->filePath(QStringLiteral("bir.png"));
    const QString second = folder->filePath(QStringLiteral("iki.bmp"));
    {
        auto window = Run();
        QVERIFY(!ActionOf(*window, "MainMenuRecentFiles")->isEnabled());
        QVERIFY(Open(*window, first));
        QVERIFY(Open(*window, second));
        ActionOf(*window, "MainMenuDistinctColours")->trigger();
        QVERIFY(HalvoraTest::WaitUntilIdle(*window));
        QVERIFY(ActionOf(*window, "MainMenuDistinctColours")->isChecked());
    }

    auto window = Run();
    QVERIFY(ActionOf(*window, "MainMenuDistinctColours")->isChecked());
    QVERIFY(ActionOf(*window, "MainMenuRecentFiles")->isEnabled());
    QList<QAction*> entries = RecentEntries(*window);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), second);
    QCOMPARE(entries[1]->text(), first);

    // An entry opens its file; one whose file has gone is offered no more.
    entries[1]->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(window->GetStatusText(), Displayed(2));
    QVERIFY(QFile::remove(second));
    entries = RecentEntries(*window);
    // The missing file still counts, as a disabled entry. Opening the first picture from the menu
    // has moved it to the front.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), first);
    QVERIFY(entries[0]->isEnabled());
    QCOMPARE(entries[1]->text(), second);
    QVERIFY(!entries[1]->isEnabled());
}

void ViewerSettingsTest::theOpenDialogStartsWhereThePictureWasChosen() {
    RecordingPresenter presenter;
    const QString picture = folder->filePath(QStringLiteral("uc.png"));
    QString startFolder;
    auto typeAndOpen = [&](THalvora& window) {
        startFolder.clear();
        // The driver must exist before the action is triggered, since the modal dialog holds up
        // that call until it closes.
        HalvoraTest::ModalDriver driver([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // A filled startFolder marks the dialog as already answered, so a repeated call types
            // nothing more.
            if (dialog == nullptr || !startFolder.isEmpty()) {
                return;
            }
            startFolder = dialog->directory().absolutePath();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // A full path is typed, so the dialog's current folder does not matter.
            name->setText(picture);
            QTest::keyClick(name, Qt::Key_Return);
        });
        ActionOf(window, "MainMenuOpenFile")->trigger();
        return HalvoraTest::WaitUntilIdle(window) && !driver.TimedOut();
    };
    {
        auto window = Run();
        QVERIFY(typeAndOpen(*window));
        // With no picture chosen before, the dialog starts in the program's own folder.
        QCOMPARE(startFolder, QCoreApplication::applicationDirPath());
        QCOMPARE(window->GetStatusText(), Displayed(2));
    }
    auto window = Run();
    QVERIFY(typeAndOpen(*window));
    QCOMPARE(startFolder, QDir(folder->path()).absolutePath());
}

void ViewerSettingsTest::withoutSettingsTheWindowKeepsNothing() {
    RecordingPresenter presenter;
    {
        // The file is filled first, so a window that read it would show the checked action and an
        // entry.
        ViewerSettings kept(settingsFile);
        kept.SetDistinctColours(true);
        kept.AddRecentFile(folder->filePath(QStringLiteral("bir.png")));
    }
    THalvora window;
    window.show();
    QVERIFY(!ActionOf(window, "MainMenuDistinctColours")->isChecked());
    QVERIFY(!ActionOf(window, "MainMenuRecentFiles")->isEnabled());
    QVERIFY(Open(window, folder->filePath(QStringLiteral("iki.bmp"))));
    QVERIFY(RecentEntries(window).isEmpty());
    // Still one entry: opening iki.bmp wrote nothing to the file.
    QCOMPARE(ViewerSettings(settingsFile).GetRecentFiles().size(), 1);
}

int RunViewerSettingsTest(int argc, char* argv[]) {
    ViewerSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ViewerSettingsTest.moc"
