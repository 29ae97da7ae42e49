// The main window as a user meets it: its layout, the open command with every
// status text and box in order, the pixels of the view, failures, cancelling,
// closing, and the real open dialog. Boxes are recorded; files are chosen by a
// stub, except in the dialog test.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

#include "ModalDriver.h"
#include "WindowTestSupport.h"
#include "app/MainWindow.h"
#include "app/MapView.h"
#include "app/WindowThreadPresenter.h"
#include "error/MessageBox.h"
#include "graphics/Image.h"

using HalvoraTest::RecordedBox;
using RecordingPresenter = HalvoraTest::WindowThreadRecorder;

namespace {
// Plays a user at the main window and compares what that user would see: status texts in order,
// boxes with their flags, and single pixels of the view. Each test gets a fresh window from init,
// and most steps go through Open, which replaces the file chooser, triggers the real menu action
// and waits until the window is idle. A recorder has to be in place before an action that raises a
// box, because nobody is there to answer a real one. Expected pixel positions follow from scaling
// a map to fit 1280 x 720 and centring it. The two tests of the real dialog act on it through a
// driver while it is open.
constexpr QRgb White = 0xFFFFFFFF;
// The top byte is full alpha, which QImage::pixel reports for RGB32 images; without it no
// comparison would match.
constexpr QRgb Black = 0xFF000000;
// Shared by the zone count, the "no zones" and the about boxes.
constexpr unsigned int InformationFlags = 0x50040;

const QString Ready = QStringLiteral("Sistem hazır. Dosya menüsünden harita dosyası açınız.");
const QString Loading = QStringLiteral("Harita resmi yükleniyor...");
const QString Loaded = QStringLiteral("Harita resmi yüklendi.");
const QString Processing = QStringLiteral("Harita işleniyor...");
const QString Displaying = QStringLiteral("Harita görüntüleniyor...");

// Displayed(12) ends in "Haritada 12 alan var."; the box for the same map says "bölge", so the two
// texts cannot share a helper.
QString Displayed(int count) {
    return QStringLiteral("Harita görüntülendi. Haritada %1 alan var.").arg(count);
}

// The folder macro must be a string literal, because it is joined to the slash at compile time.
QString SamplePath(const char* name) {
    return QStringLiteral(HALVORA_SAMPLES_DIR "/") + QString::fromLatin1(name);
}

QStringList Texts(const QSignalSpy& spy) {
    return HalvoraTest::StatusTexts(spy);
}

// The view without a map. QImage equality covers size and format as well as the pixels, so all
// three must match the view's image.
QImage WhiteView() {
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(White);
    return image;
}
}  // namespace

// Qt Test calls init and cleanup around each test and around each row of a table-driven one, so no
// row sees the window of another.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutMatchesTheForm();
    void openDialogIsPrepared();
    void openingTheTwelveZoneSampleReportsAndDrawsIt();
    void everySampleOpens_data();
    void everySampleOpens();
    void mapWithoutZonesStillDisplays();
    void thinMapsDisplay_data();
    void thinMapsDisplay();
    void cancellingChangesNothing();
    void unreadableFileStopsAfterTheImageBox_data();
    void unreadableFileStopsAfterTheImageBox();
    void secondOpenClearsTheView();
    void closingAsksFirst_data();
    void closingAsksFirst();
    void aboutBox();
    void realOpenDialogListsAndOpensTheSamples();
    void typedNameLeavesNoCompletionPopupBehind();

private:
    // Opens the file as if chosen in the dialog and waits for the work to end.
    bool Open(const QString& path);
    QAction* Action(const char* name) const;
    // Returned by value, so a test can keep a picture from before an action and compare it with a
    // later one.
    QImage View() const { return window->GetMapViewPort()->GetImage(); }

    std::unique_ptr<THalvora> window;
};

// Waits until the window system has exposed the window, so that position, size and closing are
// tested on a window that is really shown.
void MainWindowTest::init() {
    window = std::make_unique<THalvora>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Runs after failed tests too. Destroying a widget sends it no close event, so this does not go
// through the exit question.
void MainWindowTest::cleanup() {
    window.reset();
}

// The result says that the window became idle, not that the file loaded: tests with unreadable
// files expect true as well. An empty path stands for a cancelled dialog.
bool MainWindowTest::Open(const QString& path) {
    const std::u16string chosen = path.toStdU16String();
    window->SetFileChooser([chosen] { return chosen; });
    Action("MainMenuOpenFile")->trigger();
    return HalvoraTest::WaitUntilIdle(*window);
}

// The search by object name covers the whole tree below the window, so entries inside menus are
// found too.
QAction* MainWindowTest::Action(const char* name) const {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    Q_ASSERT(action != nullptr);
    return action;
}

void MainWindowTest::layoutMatchesTheForm() {
    QCOMPARE(window->windowTitle(), QStringLiteral("Halvora"));
    QCOMPARE(window->GetStatusText(), Ready);

    // Fixed client area 1279 x 739 under the menu: the view's 720 rows and a
    // 19-pixel status bar without a size grip; no maximise button.
    const int menuHeight = window->menuBar()->height();
    QCOMPARE(window->size(), QSize(1279, menuHeight + 739));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(window->centralWidget()->size(), QSize(1279, 720));
    auto* view = window->findChild<MapView*>(QStringLiteral("MapViewPort"));
    QCOMPARE(view, window->GetMapViewPort());
    // The view is 1280 wide inside a client area of 1279, so its last column lies beyond the
    // window's right edge. The pixel tests read the view's image and can still reach x = 1279.
    QCOMPARE(view->geometry(), QRect(0, 0, 1280, 720));
    // Tells Qt that the view paints all of its pixels itself, so the background is not erased
    // before each paint.
    QVERIFY(view->testAttribute(Qt::WA_OpaquePaintEvent));
    QCOMPARE(View(), WhiteView());
    auto* statusBar = window->findChild<QStatusBar*>(QStringLiteral("MainWindowStatusBar"));
    QVERIFY(statusBar != nullptr);
    QCOMPARE(statusBar->height(), 19);
    QVERIFY(!statusBar->isSizeGripEnabled());
    QCOMPARE(statusBar->y(), menuHeight + 720);

    // Centred on the screen.
    const QRect available = window->screen()->availableGeometry();
    // Retried because a window manager may place the window some time after it is shown. The
    // tolerance of 2 allows for rounding when odd and even sizes are halved.
    QTRY_VERIFY((window->frameGeometry().center() - available.center()).manhattanLength() <= 2);

    // The menu, item by item: the documented items in their order, the
    // viewer's own after them.
    QStringList bar;
    for (QAction* action : window->menuBar()->actions()) {
        // Joining object name and text pins both: the name by which the tests find an entry and
        // the text the user reads.
        bar << action->menu()->objectName() + QLatin1Char('=') + action->text();
    }
    QCOMPARE(bar,
             QStringList({"MainMenuFile=Dosya", "MainMenuAbout=Hakkında", "MainMenuView=Görünüm"}));
    QStringList file;
    for (QAction* action : window->findChild<QMenu*>(QStringLiteral("MainMenuFile"))->actions()) {
        // Separators have no text of their own and are written as "-", which keeps their place in
        // the order under test.
        file << action->objectName() + QLatin1Char('=') +
                    (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    QCOMPARE(file, QStringList({"MainMenuOpenFile=Aç", "N1=-", "MainMenuExitProgram=Kapat", "N2=-",
                                "MainMenuSaveMap=İşlenmiş haritayı kaydet...",
                                "MainMenuSaveZoneVectors=Bölgeleri vektör olarak kaydet...",
                                "MainMenuRecentFiles=Son açılanlar"}));
    const auto about = window->findChild<QMenu*>(QStringLiteral("MainMenuAbout"))->actions();
    QCOMPARE(about.size(), 1);
    QCOMPARE(about.front()->objectName(), QStringLiteral("MainMenuAboutAbout"));
    QCOMPARE(about.front()->text(), QStringLiteral("Hakkında"));

    const QFont font = window->font();
    // The order matters: Qt takes the first family that is installed.
    QCOMPARE(font.families(), QStringList({"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"}));
    QCOMPARE(font.pointSize(), 8);
}

// Checks the dialog object without showing it; it exists as soon as the window does.
void MainWindowTest::openDialogIsPrepared() {
    auto* dialog = window->findChild<QFileDialog*>(QStringLiteral("MainWindowOpenPictureDialog"));
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Lütfen bir resim dosyası seçiniz"));
    QCOMPARE(QString::fromStdU16String(THalvora::GetProgramDirectory()),
             QCoreApplication::applicationDirPath());
    QCOMPARE(dialog->directory().absolutePath(), QCoreApplication::applicationDirPath());
    QCOMPARE(dialog->nameFilters(),
             QStringList({"All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff)"}));
}

void MainWindowTest::openingTheTwelveZoneSampleReportsAndDrawsIt() {
    QSignalSpy status(window.get(), &THalvora::StatusTextChanged);
    std::vector<RecordedBox> boxes;
    QStringList statusAtBox;
    // Used in place of the recorder because this test also needs the status text at the moment the
    // box is up. The lambda refers to locals of this function, so it must not stay installed after
    // the function ends.
    const auto previous = Orvo::Error::SetMessagePresenter(WindowThreadPresenter(
        [&](const std::u16string& text, const std::u16string& caption, unsigned int flags) {
            boxes.push_back({text, caption, flags});
            statusAtBox << window->GetStatusText();
            return Orvo::Error::ButtonCode::Ok;
        }));
    QVERIFY(Open(SamplePath("harita_12_bolge.png")));
    // The former presenter returns before the comparisons, because a failing one would leave the
    // function at once.
    Orvo::Error::SetMessagePresenter(previous);

    // The spy keeps every emitted signal, so the repeated display text counts twice and the order
    // of all six is fixed.
    QCOMPARE(Texts(status),
             QStringList({Loading, Loaded, Processing, Displaying, Displaying, Displayed(12)}));
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes[0],
             (RecordedBox{u"Haritada 12 bölge var.", u"Harita İşleme", InformationFlags}));
    // While the box is up the status still says that the map is being displayed; the final text
    // with the count comes after it.
    QCOMPARE(statusAtBox, QStringList({Displaying}));
    QCOMPARE(window->GetStatusText(), Displayed(12));

    QVERIFY(window->GetImage() != nullptr);
    QCOMPARE(window->GetImage()->GetWidth(), 600);
    QCOMPARE(window->GetImage()->GetHeight(), 400);
    QVERIFY(window->GetMap() != nullptr);
    QVERIFY(window->GetZoneCounter() != nullptr);

    // 600 x 400 scaled by 1.8 to 1080 x 720, centred at x = 100. The map's
    // black frame is black, the margins white, each zone one colour.
    const QImage view = View();
    // One pixel into the map is 1 / 1.8 = 0.6 source pixels, well inside the sample's black frame
    // of four.
    QCOMPARE(view.pixel(101, 360), Black);
    QCOMPARE(view.pixel(1178, 2), Black);
    QCOMPARE(view.pixel(50, 360), White);
    // Columns 99 and 1180 are the last and the first margin columns beside the map, which covers
    // 100 to 1179.
    QCOMPARE(view.pixel(99, 0), White);
    QCOMPARE(view.pixel(1180, 719), White);
    // (235 - 100) / 1.8 = 75 and 119 / 1.8 = 66, the middle of the top left zone. The second point
    // maps to (70, 60) in the same zone and must have the same colour.
    const QRgb firstZone = view.pixel(235, 119);
    QVERIFY(firstZone != White && firstZone != Black);
    QCOMPARE(view.pixel(226, 108), firstZone);
    // (1045 - 100) / 1.8 = 525 and 599 / 1.8 = 333, the middle of the bottom right zone.
    const QRgb lastZone = view.pixel(1045, 599);
    QVERIFY(lastZone != White && lastZone != Black);
    QVERIFY(lastZone != firstZone);
}

void MainWindowTest::everySampleOpens_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("zones");
    // Half of what the scaled width leaves free. For 640 x 480 the height limits the scale to 1.5,
    // so the map is 960 wide and (1280 - 960) / 2 = 160.
    QTest::addColumn<int>("left");  // width of the left margin
    // Counts from the samples' generator, which labels the zones on its own.
    QTest::newRow("png 12") << SamplePath("harita_12_bolge.png") << 12 << 100;
    QTest::newRow("bmp diagonal") << SamplePath("harita_capraz_sinirlar.bmp") << 110 << 160;
    // Four rings of eight sectors and the undivided disc in the centre: 4 x 8 + 1 = 33.
    QTest::newRow("gif rings") << SamplePath("harita_halkalar.gif") << 33 << 280;
    // The drawing has 80 x 45 = 3600 seeds, but the count is of connected pixel groups, so the two
    // numbers need not agree. Scaled by a third, the map fills the view and leaves no margin.
    QTest::newRow("png 3840x2160") << SamplePath("harita_buyuk_3840x2160.png") << 3606 << 0;
}

void MainWindowTest::everySampleOpens() {
    QFETCH(QString, file);
    QFETCH(int, zones);
    QFETCH(int, left);
    RecordingPresenter presenter;
    QVERIFY(Open(file));
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].text),
             QStringLiteral("Haritada %1 bölge var.").arg(zones));
    QCOMPARE(window->GetStatusText(), Displayed(zones));
    const QImage view = View();
    // A drawn pixel at the margin's width and a white one just before it fix the left edge
    // exactly: for 280, column 279 is white and 280 is not.
    QVERIFY(view.pixel(left, 360) != White);
    // A map that fills the width has no margin columns to look at, and left - 1 would lie outside
    // the image.
    if (left > 0) {
        QCOMPARE(view.pixel(left - 1, 360), White);
        QCOMPARE(view.pixel(1279, 360), White);
    }
}

// A map with no zones is not a failure: the box has its own wording, but the flags and the six
// status texts are those of any other map, ending with a count of 0.
void MainWindowTest::mapWithoutZonesStillDisplays() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage black(40, 30, QImage::Format_RGB32);
    black.fill(Black);
    const QString path = folder.filePath(QStringLiteral("siyah.png"));
    QVERIFY(black.save(path));

    RecordingPresenter presenter;
    QSignalSpy status(window.get(), &THalvora::StatusTextChanged);
    QVERIFY(Open(path));
    QCOMPARE(presenter.boxes, std::vector<RecordedBox>({{u"Haritada hiçbir bölge saptanamadı!",
                                                         u"Harita İşleme", InformationFlags}}));
    QCOMPARE(Texts(status),
             QStringList({Loading, Loaded, Processing, Displaying, Displaying, Displayed(0)}));
    // 40 x 30 scaled by 24 to 960 x 720 at x = 160: all border, all black.
    const QImage view = View();
    QCOMPARE(view.pixel(640, 360), Black);
    QCOMPARE(view.pixel(160, 0), Black);
    QCOMPARE(view.pixel(159, 0), White);
}

void MainWindowTest::thinMapsDisplay_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("column");  // drawn as one column (else as one row)
    // The scale is 720 / 800 = 0.9, so the fitted width is 0.9 pixels. The next row gives 10 x 720
    // / 7300 = 0.99, and the last 1280 / 1400 = 0.91 for the height.
    QTest::newRow("1 x 800") << QSize(1, 800) << true;
    QTest::newRow("10 x 7300") << QSize(10, 7300) << true;
    QTest::newRow("1400 x 1") << QSize(1400, 1) << false;
}

// A map so thin that its fit is narrower than a pixel is drawn one pixel
// wide and reported as shown; nothing else is drawn.
void MainWindowTest::thinMapsDisplay() {
    QFETCH(QSize, size);
    QFETCH(bool, column);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage thin(size, QImage::Format_RGB32);
    thin.fill(White);
    const QString path = folder.filePath(QStringLiteral("ince.png"));
    QVERIFY(thin.save(path));

    RecordingPresenter presenter;
    QSignalSpy status(window.get(), &THalvora::StatusTextChanged);
    QVERIFY(Open(path));
    QCOMPARE(
        presenter.boxes,
        std::vector<RecordedBox>({{u"Haritada 1 bölge var.", u"Harita İşleme", InformationFlags}}));
    QCOMPARE(Texts(status),
             QStringList({Loading, Loaded, Processing, Displaying, Displaying, Displayed(1)}));
    const QImage view = View();
    int drawn = 0;
    // Walks across the middle of the view at a right angle to the line, 1280 steps for a column or
    // 720 for a row. A count of 0 would mean that the map vanished, more than 1 that it was drawn
    // too thick.
    for (int i = 0; i < (column ? 1280 : 720); ++i) {
        drawn += (column ? view.pixel(i, 360) : view.pixel(640, i)) != White ? 1 : 0;
    }
    QCOMPARE(drawn, 1);
}

// A map is opened first so that there is something a cancelled dialog could damage.
void MainWindowTest::cancellingChangesNothing() {
    RecordingPresenter presenter;
    QVERIFY(Open(SamplePath("harita_12_bolge.png")));
    const QImage before = View();
    const auto* image = window->GetImage();
    const auto* map = window->GetMap();
    const auto* counter = window->GetZoneCounter();
    presenter.boxes.clear();

    // Created after the first open, so it counts just the signals of the cancelled one.
    QSignalSpy status(window.get(), &THalvora::StatusTextChanged);
    QVERIFY(Open(QString()));
    QVERIFY(presenter.boxes.empty());
    QCOMPARE(status.count(), 0);
    QCOMPARE(window->GetStatusText(), Displayed(12));
    QCOMPARE(View(), before);
    // Addresses are compared, not contents: the same objects must still be there, not equal ones
    // loaded again.
    QCOMPARE(window->GetImage(), image);
    QCOMPARE(window->GetMap(), map);
    QCOMPARE(window->GetZoneCounter(), counter);
}

void MainWindowTest::unreadableFileStopsAfterTheImageBox_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::newRow("garbage png") << "bozuk.png" << QByteArray("this is no picture at all") << true;
    QTest::newRow("empty file") << "bos.png" << QByteArray() << true;
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. The 16 bytes are the 8-byte PNG signature, a 4-byte length and the chunk name, so
    // the header's data is absent.
    QTest::newRow("truncated png")
        << "kesik.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true;
    // With create false the content is not used and the path names nothing.
    QTest::newRow("missing file") << "yok.png" << QByteArray() << false;
    QTest::newRow("unknown format") << "notlar.txt" << QByteArray("some words") << true;
}

// A file that cannot be decoded is explained by the image's own box; the open
// command then stops: no second box, the status stays at loading, the view
// stays cleared, and the previous file's image, map and counter are kept
// until a file loads.
void MainWindowTest::unreadableFileStopsAfterTheImageBox() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    if (create) {
        // The file object ends with this block, which closes and flushes the file before the
        // viewer reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    RecordingPresenter presenter;
    // A good map comes first, so that the kept image, map and counter are real objects and the
    // cleared view can be told from one that was never drawn on.
    QVERIFY(Open(SamplePath("harita_12_bolge.png")));
    const auto* image = window->GetImage();
    const auto* map = window->GetMap();
    const auto* counter = window->GetZoneCounter();
    presenter.boxes.clear();

    QSignalSpy status(window.get(), &THalvora::StatusTextChanged);
    QVERIFY(Open(path));
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(presenter.boxes[0].caption, std::u16string(u"Resim Yükleme Hatası"));
    QCOMPARE(presenter.boxes[0].flags, HalvoraTest::ErrorBoxFlags);
    // Nothing follows the first status text, which shows that the command stopped before
    // processing.
    QCOMPARE(Texts(status), QStringList({Loading}));
    QCOMPARE(window->GetStatusText(), Loading);
    // The view is already blank although the window still holds the earlier image, so the two are
    // not in step after a failure.
    QCOMPARE(View(), WhiteView());
    QCOMPARE(window->GetImage(), image);
    QCOMPARE(window->GetMap(), map);
    QCOMPARE(window->GetZoneCounter(), counter);

    // The next file that loads replaces all three.
    presenter.boxes.clear();
    // Shows that a failed open leaves the window able to load the next file.
    QVERIFY(Open(SamplePath("harita_halkalar.gif")));
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(window->GetStatusText(), Displayed(33));
    QCOMPARE(window->GetImage()->GetWidth(), 480);
}

void MainWindowTest::secondOpenClearsTheView() {
    RecordingPresenter presenter;
    QVERIFY(Open(SamplePath("harita_12_bolge.png")));
    // Kept just to compare addresses; it must not be followed once the second open has replaced
    // the image.
    const auto* firstImage = window->GetImage();
    // x = 130 is inside the first map (drawn from x = 100) ...
    QVERIFY(View().pixel(130, 360) != White);

    QVERIFY(Open(SamplePath("harita_capraz_sinirlar.bmp")));
    // ... and in the left margin of the second (drawn 960 wide from x = 160).
    const QImage view = View();
    // The second map covers columns 160 to 1119, so these six points are the ends of both margins
    // and two places where the first map was drawn.
    for (int x : {0, 100, 130, 159, 1120, 1279}) {
        QCOMPARE(view.pixel(x, 360), White);
    }
    // The sample draws a line wherever x + y is divisible by 80, and at the corner the sum is 0.
    QCOMPARE(view.pixel(160, 0), Black);  // the second map's corner is a border
    QCOMPARE(window->GetStatusText(), Displayed(110));
    QVERIFY(window->GetImage() != firstImage);
    QCOMPARE(window->GetImage()->GetWidth(), 640);
}

// Both ways out are tried with both answers, because they must ask the same question and obey it
// alike.
void MainWindowTest::closingAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("title bar, No") << Orvo::Error::ButtonCode::No << false;
    QTest::newRow("title bar, Yes") << Orvo::Error::ButtonCode::Yes << false;
    QTest::newRow("Kapat, No") << Orvo::Error::ButtonCode::No << true;
    QTest::newRow("Kapat, Yes") << Orvo::Error::ButtonCode::Yes << true;
}

void MainWindowTest::closingAsksFirst() {
    QFETCH(int, answer);
    QFETCH(bool, fromMenu);
    RecordingPresenter presenter;
    QVERIFY(Open(SamplePath("harita_12_bolge.png")));
    const auto* image = window->GetImage();
    const QImage before = View();
    presenter.boxes.clear();
    // Set after the map is open, so that it answers the exit question.
    presenter.answer = answer;

    const bool yes = answer == Orvo::Error::ButtonCode::Yes;
    if (fromMenu) {
        Action("MainMenuExitProgram")->trigger();
    } else {
        // Closing the platform window takes the route of the title bar's button. The call returns
        // whether the window really closed, so it must agree with the answer.
        QCOMPARE(window->windowHandle()->close(), yes);
    }
    QCOMPARE(presenter.boxes,
             std::vector<RecordedBox>(
                 {{u"Programı sonlandırmak istediğinizden emin misiniz?", u"Çıkış?", 0x124}}));
    // The test owns the window object, so it can still be asked after Yes has closed it.
    QCOMPARE(window->isVisible(), !yes);
    // After No the window must be as it was, down to the image's address and the pixels.
    if (!yes) {
        QCOMPARE(window->GetImage(), image);
        QCOMPARE(View(), before);
        QCOMPARE(window->GetStatusText(), Displayed(12));
    }
}

void MainWindowTest::aboutBox() {
    RecordingPresenter presenter;
    Action("MainMenuAboutAbout")->trigger();
    QCOMPARE(presenter.boxes,
             std::vector<RecordedBox>({{u"Tasarım ve Programlama : Halvora geliştiricileri",
                                        u"Hakkında", InformationFlags}}));
    // The about box leaves the status line alone.
    QCOMPARE(window->GetStatusText(), Ready);
}

// The real dialog: it opens in the program's folder, where the sample maps
// are copied, lists them under the filter's label, and opens the one typed.
void MainWindowTest::realOpenDialogListsAndOpensTheSamples() {
    // No chooser is set on the fresh window, so the menu action brings up the real dialog.
    RecordingPresenter presenter;
    QString title;
    QString folder;
    QString filter;
    QStringList listed;
    bool typed = false;
    HalvoraTest::ModalDriver driver([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // The handler is called again and again while a modal widget is up; once the name is typed
        // it must not touch the dialog any more.
        if (dialog == nullptr || typed) {
            return;
        }
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        // This object name and the two used below belong to the widgets of Qt's own file dialog,
        // so the lookups depend on that dialog and not a native one.
        filter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        // The file list fills from a worker thread: read it until the sample
        // shows, then type its name.
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        // Emptied on each call, so that after the last one the list holds a single reading without
        // duplicates.
        listed.clear();
        // The model covers more than the folder shown; the rows wanted are those below the view's
        // root.
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            listed << list->model()->index(row, 0, root).data().toString();
        }
        if (!listed.contains(QStringLiteral("harita_12_bolge.png"))) {
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QStringLiteral("harita_12_bolge.png"));
        QTest::keyClick(name, Qt::Key_Return);
        typed = true;
    });
    Action("MainMenuOpenFile")->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));

    // Checked before the collected values, which could be empty or incomplete after a timeout.
    QVERIFY(!driver.TimedOut());
    QCOMPARE(title, QStringLiteral("Lütfen bir resim dosyası seçiniz"));
    QCOMPARE(folder, QCoreApplication::applicationDirPath());
    QCOMPARE(filter,
             QStringLiteral("All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff)"));
    for (const char* sample : {"harita_12_bolge.png", "harita_capraz_sinirlar.bmp",
                               "harita_halkalar.gif", "harita_buyuk_3840x2160.png"}) {
        QVERIFY2(listed.contains(QString::fromLatin1(sample)), sample);
    }
    // The executables beside them are not pictures and are not listed.
    QVERIFY2(!listed.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
             qPrintable(listed.join(QLatin1Char(' '))));
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(presenter.boxes[0].text, std::u16string(u"Haritada 12 bölge var."));
    QCOMPARE(window->GetStatusText(), Displayed(12));
}

// A name typed into the dialog shows the completer's popup; Return opens the
// picture, and the popup must go with the dialog, or the next Escape or click
// would only close it.
void MainWindowTest::typedNameLeavesNoCompletionPopupBehind() {
    RecordingPresenter presenter;
    QList<QCompleter*> completers;
    bool popupSeen = false;
    bool typed = false;
    HalvoraTest::ModalDriver driver([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr || typed) {
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The pointers are used after the dialog has closed, so they need the dialog object to
        // outlive its showing.
        completers = dialog->findChildren<QCompleter*>();
        for (QCompleter* completer : completers) {
            // Once true it stays true, so later calls go on to the Return key.
            popupSeen = popupSeen || completer->popup()->isVisible();
        }
        if (!popupSeen) {
            name->clear();
            // Sent as key presses because setText alone does not make the completer open its
            // popup. The text is typed afresh on each call until the popup is seen.
            QTest::keyClicks(name, QStringLiteral("harita_1"));
            return;
        }
        name->setText(QStringLiteral("harita_12_bolge.png"));
        // Return is pressed after the popup has been seen, which is the situation under test.
        QTest::keyClick(name, Qt::Key_Return);
        typed = true;
    });
    Action("MainMenuOpenFile")->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));

    QVERIFY(!driver.TimedOut());
    // Without this the loop below would also pass when no popup had ever opened.
    QVERIFY(popupSeen);
    for (QCompleter* completer : completers) {
        QVERIFY(!completer->popup()->isVisible());
    }
    QCOMPARE(window->GetStatusText(), Displayed(12));
}

// Returns 0 when all tests pass; the main program sums these results over the suites it runs.
int RunMainWindowTest(int argc, char* argv[]) {
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
