// The open command's work beside the window: the window answers while a
// decoder is held at its gate; progress rises to its end and goes; boxes and
// status texts keep their order on a large map; cancel (Escape, the button,
// during loading or processing) stops the decoder and leaves the cleared,
// released state; closing with Yes during work ends it; files named for the
// first show, dropped files and the command line lead into the same work;
// and OpenWork alone: its hand-over in order, and a cancel's drop.
#include <signal.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "WindowTestSupport.h"
#include "app/MainWindow.h"
#include "app/MapView.h"
#include "app/OpenWork.h"
#include "app/OpenWorkMonitor.h"
#include "app/PictureFiles.h"
#include "app/ViewerCommandLine.h"
#include "app/WindowThreadPresenter.h"
#include "error/WorkProgress.h"
#include "graphics/Image.h"

using HalvoraTest::RecordedBox;
using HalvoraTest::StatusTexts;
using HalvoraTest::WindowThreadRecorder;

namespace {
constexpr QRgb White = 0xFFFFFFFF;
constexpr unsigned int InformationFlags = 0x50040;

const QString Ready = QStringLiteral("Sistem hazır. Dosya menüsünden harita dosyası açınız.");
const QString Loading = QStringLiteral("Harita resmi yükleniyor...");
const QString Loaded = QStringLiteral("Harita resmi yüklendi.");
const QString Processing = QStringLiteral("Harita işleniyor...");
const QString Displaying = QStringLiteral("Harita görüntüleniyor...");
const QString Cancelled = QStringLiteral("Harita açma işlemi iptal edildi.");
const RecordedBox AboutBox{u"Tasarım ve Programlama : Halvora geliştiricileri", u"Hakkında",
                           InformationFlags};

QString Displayed(int count) {
    return QStringLiteral("Harita görüntülendi. Haritada %1 alan var.").arg(count);
}

QString SamplePath(const char* name) {
    return QStringLiteral(HALVORA_SAMPLES_DIR "/") + QString::fromLatin1(name);
}

QImage WhiteView() {
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(White);
    return image;
}

// Holds every decoding at a gate (GatedDecoder.cpp) while it lives.
class DecoderGate {
public:
    DecoderGate() {
        qputenv("HALVORA_DECODER_GATE", folder.path().toLocal8Bit());
        Orvo::Graphics::SetImageDecoderPath(HALVORA_GATED_DECODER);
        // Long enough that only a cancel can end a held decoding in a test.
        Orvo::Graphics::SetImageDecodeTimeLimit(std::chrono::seconds(60));
    }
    ~DecoderGate() {
        Open();
        qunsetenv("HALVORA_DECODER_GATE");
        Orvo::Graphics::SetImageDecoderPath("");
        Orvo::Graphics::SetImageDecodeTimeLimit(std::chrono::seconds(10));
    }
    DecoderGate(const DecoderGate&) = delete;
    DecoderGate& operator=(const DecoderGate&) = delete;

    // The held decoder's process id once it waits at the gate; 0 before.
    pid_t HeldDecoder() const {
        QFile file(folder.filePath(QStringLiteral("pid")));
        if (!file.open(QIODevice::ReadOnly)) {
            return 0;
        }
        return static_cast<pid_t>(file.readAll().trimmed().toLong());
    }
    void Open() {
        QFile file(folder.filePath(QStringLiteral("open")));
        file.open(QIODevice::WriteOnly);
    }

private:
    QTemporaryDir folder;
};

// True once the process has ended and been collected.
bool IsGone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// A grid map: black lines every `step` pixels, (width / step) x (height /
// step) zones.
QString WriteGridMap(const QTemporaryDir& folder, int width, int height, int step) {
    QImage map(width, height, QImage::Format_RGB32);
    map.fill(White);
    QPainter painter(&map);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int x = step - 1; x < width; x += step) {
        painter.drawRect(x, 0, 1, height);
    }
    for (int y = step - 1; y < height; y += step) {
        painter.drawRect(0, y, width, 1);
    }
    painter.end();
    const QString path = folder.filePath(QStringLiteral("izgara.png"));
    return map.save(path) ? path : QString();
}
}  // namespace

class OpenWorkTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAnswersWhileTheDecoderIsHeld();
    void largeMapKeepsItsOrderAndProgressRisesToTheEnd();
    void barMovesWhileTheDecoderDecodes();
    void cancelStopsTheWorkAndLeavesTheViewCleared_data();
    void cancelStopsTheWorkAndLeavesTheViewCleared();
    void closingWithYesDuringWorkEnds();
    void fileNamedForTheFirstShowOpens();
    void droppedFileOpens();
    void dropChoosesThePicture_data();
    void dropChoosesThePicture();
    void commandLine_data();
    void commandLine();
    void workHandsOverInOrderOnTheWindowsThreadThenEnds();
    void cancelledWorkDropsWhatItPostsAfterwards();

private:
    void StartOpen(const QString& path);
    QAction* Action(const char* name) const;
    template <typename Widget>
    Widget* Child(const char* name) const {
        auto* child = window->findChild<Widget*>(QString::fromLatin1(name));
        Q_ASSERT(child != nullptr);
        return child;
    }

    std::unique_ptr<THalvora> window;
    int chooserCalls = 0;
};

void OpenWorkTest::init() {
    window = std::make_unique<THalvora>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    chooserCalls = 0;
}

void OpenWorkTest::cleanup() {
    window.reset();
}

// Starts an open of the file through Aç and returns at once.
void OpenWorkTest::StartOpen(const QString& path) {
    const std::u16string chosen = path.toStdU16String();
    window->SetFileChooser([this, chosen] {
        ++chooserCalls;
        return chosen;
    });
    Action("MainMenuOpenFile")->trigger();
}

QAction* OpenWorkTest::Action(const char* name) const {
    return Child<QAction>(name);
}

void OpenWorkTest::windowAnswersWhileTheDecoderIsHeld() {
    DecoderGate gate;
    WindowThreadRecorder presenter;
    QSignalSpy status(window.get(), &THalvora::StatusTextChanged);
    auto* progress = Child<QProgressBar>("WorkProgress");
    auto* cancel = Child<QToolButton>("CancelButton");
    QCOMPARE(Action("MainMenuOpenFile")->shortcut(), QKeySequence(QKeySequence::Open));
    QVERIFY(!progress->isVisible());

    StartOpen(SamplePath("harita_12_bolge.png"));
    QTRY_VERIFY(gate.HeldDecoder() != 0);
    QVERIFY(window->IsWorking());
    QTRY_COMPARE(window->GetStatusText(), Loading);
    QVERIFY(progress->isVisible());
    QVERIFY(cancel->isVisible());
    QCOMPARE(window->cursor().shape(), Qt::BusyCursor);
    QVERIFY(!Action("MainMenuOpenFile")->isEnabled());
    QVERIFY(Action("CancelWork")->isEnabled());

    // The event loop runs: a timer fires, the About box opens and closes, a
    // second open (Aç's shortcut) is refused without asking for a file.
    QTimer timer;
    QSignalSpy fired(&timer, &QTimer::timeout);
    timer.start(1);
    QVERIFY(fired.wait(5000));
    Action("MainMenuAboutAbout")->trigger();
    QCOMPARE(presenter.boxes, std::vector<RecordedBox>({AboutBox}));
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    Action("MainMenuOpenFile")->trigger();
    QCOMPARE(chooserCalls, 1);
    QVERIFY(window->IsWorking());

    gate.Open();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(presenter.boxes,
             std::vector<RecordedBox>(
                 {AboutBox, {u"Haritada 12 bölge var.", u"Harita İşleme", InformationFlags}}));
    QCOMPARE(StatusTexts(status),
             QStringList({Loading, Loaded, Processing, Displaying, Displaying, Displayed(12)}));
    QVERIFY(!progress->isVisible());
    QVERIFY(!cancel->isVisible());
    QVERIFY(window->cursor().shape() != Qt::BusyCursor);
    QVERIFY(Action("MainMenuOpenFile")->isEnabled());
    QVERIFY(!Action("CancelWork")->isEnabled());
    QVERIFY(window->GetMapViewPort()->GetImage().pixel(235, 119) != White);

    // Idle again: Ctrl+O asks for a file.
    window->SetFileChooser([this] {
        ++chooserCalls;
        return std::u16string();
    });
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(chooserCalls, 2);
}

// A 6-megapixel map: the count box comes while "Harita görüntüleniyor..."
// stands and the bar is part-way; the bar rises without falling back, reaches
// its end, and goes.
void OpenWorkTest::largeMapKeepsItsOrderAndProgressRisesToTheEnd() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = WriteGridMap(folder, 3000, 2000, 100);
    QVERIFY(!path.isEmpty());

    auto* progress = Child<QProgressBar>("WorkProgress");
    std::vector<RecordedBox> boxes;
    QStringList statusAtBox;
    QList<int> progressAtBox;
    const auto previous = Orvo::Error::SetMessagePresenter(WindowThreadPresenter(
        [&](const std::u16string& text, const std::u16string& caption, unsigned int flags) {
            boxes.push_back({text, caption, flags});
            statusAtBox << window->GetStatusText();
            progressAtBox << (progress->isVisible() ? progress->value() : -1);
            return Orvo::Error::ButtonCode::Ok;
        }));
    QSignalSpy status(window.get(), &THalvora::StatusTextChanged);
    QSignalSpy values(window.get(), &THalvora::ProgressChanged);
    StartOpen(path);
    const bool ended = HalvoraTest::WaitUntilIdle(*window);
    Orvo::Error::SetMessagePresenter(previous);
    QVERIFY(ended);

    QCOMPARE(boxes, std::vector<RecordedBox>(
                        {{u"Haritada 600 bölge var.", u"Harita İşleme", InformationFlags}}));
    QCOMPARE(StatusTexts(status),
             QStringList({Loading, Loaded, Processing, Displaying, Displaying, Displayed(600)}));
    QCOMPARE(statusAtBox, QStringList({Displaying}));
    QCOMPARE(progressAtBox.size(), 1);
    QVERIFY2(progressAtBox[0] > 0 && progressAtBox[0] < OpenWorkMonitor::ProgressEnd,
             qPrintable(QString::number(progressAtBox[0])));

    QList<int> seen;
    for (const QList<QVariant>& arguments : values) {
        seen << arguments.at(0).toInt();
    }
    QVERIFY(seen.size() >= 3);
    QCOMPARE(seen.front(), 0);
    QCOMPARE(seen.back(), OpenWorkMonitor::ProgressEnd);
    for (qsizetype i = 1; i < seen.size(); ++i) {
        QVERIFY2(seen[i] > seen[i - 1], qPrintable(QString::number(seen[i])));
    }
    QVERIFY(!progress->isVisible());
    // 3000 x 2000 drawn 1080 x 720 from x = 100: a zone's colour, not white.
    QVERIFY(window->GetMapViewPort()->GetImage().pixel(140, 20) != White);
}

// The decoder says it has read half the file and is held there: the bar
// stands inside the decoding's share, past the file's reading, while the
// status still says the map is loading; let go, the open ends as usual.
void OpenWorkTest::barMovesWhileTheDecoderDecodes() {
    auto* progress = Child<QProgressBar>("WorkProgress");
    qputenv("HALVORA_DECODER_GATE_PROGRESS", "1");
    DecoderGate gate;
    const auto previous = Orvo::Error::SetMessagePresenter(
        WindowThreadPresenter([](const std::u16string&, const std::u16string&, unsigned int) {
            return Orvo::Error::ButtonCode::Ok;
        }));
    const auto restore = qScopeGuard([&] {
        gate.Open();
        Orvo::Error::SetMessagePresenter(previous);
        qunsetenv("HALVORA_DECODER_GATE_PROGRESS");
    });
    StartOpen(SamplePath("harita_12_bolge.png"));
    QTRY_VERIFY(gate.HeldDecoder() != 0);
    // The reading of the file ends at 5% of the bar, the decoding at 35%.
    QTRY_VERIFY2(progress->value() > 50, qPrintable(QString::number(progress->value())));
    QVERIFY2(progress->value() < 350, qPrintable(QString::number(progress->value())));
    QCOMPARE(window->GetStatusText(), Loading);

    gate.Open();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(window->GetStatusText(), Displayed(12));
    QVERIFY(!progress->isVisible());
}

void OpenWorkTest::cancelStopsTheWorkAndLeavesTheViewCleared_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("when");
    QTest::newRow("Escape while decoding") << "escape" << Loading;
    QTest::newRow("İptal while decoding") << "button" << Loading;
    QTest::newRow("Escape while processing") << "escape" << Processing;
}

// A map opened before; then an open cancelled at the given status: the held
// decoder is killed, no box is shown, and the view is cleared, image, map and
// counter released, the status says the open was cancelled.
void OpenWorkTest::cancelStopsTheWorkAndLeavesTheViewCleared() {
    QFETCH(QString, how);
    QFETCH(QString, when);
    WindowThreadRecorder presenter;
    StartOpen(SamplePath("harita_halkalar.gif"));
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QVERIFY(window->GetImage() != nullptr);
    presenter.boxes.clear();

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString large = WriteGridMap(folder, 3000, 2000, 100);
    QSignalSpy status(window.get(), &THalvora::StatusTextChanged);
    auto stop = [this, how] {
        if (how == QLatin1String("escape")) {
            QTest::keyClick(window.get(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(Child<QToolButton>("CancelButton"), Qt::LeftButton);
        }
    };
    pid_t decoder = 0;
    if (when == Loading) {
        DecoderGate gate;
        StartOpen(large);
        QTRY_VERIFY((decoder = gate.HeldDecoder()) != 0);
        QTRY_COMPARE(window->GetStatusText(), Loading);
        stop();
        // Only the cancel can end the held decoder: its gate stays shut.
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsWorking(), 20000);
        QVERIFY(IsGone(decoder));
    } else {
        // Cancelled as soon as processing is shown, from the window's thread.
        const auto connection = QObject::connect(window.get(), &THalvora::StatusTextChanged,
                                                 window.get(), [stop, when](const QString& text) {
                                                     if (text == when) {
                                                         stop();
                                                     }
                                                 });
        StartOpen(large);
        const bool ended = HalvoraTest::WaitUntilIdle(*window);
        QObject::disconnect(connection);
        QVERIFY(ended);
    }

    QVERIFY(presenter.boxes.empty());
    const QStringList texts = StatusTexts(status);
    QCOMPARE(texts.last(), Cancelled);
    QVERIFY(texts.contains(when));
    QVERIFY(!texts.contains(Displaying));
    QCOMPARE(window->GetStatusText(), Cancelled);
    QCOMPARE(window->GetMapViewPort()->GetImage(), WhiteView());
    QCOMPARE(window->GetImage(), nullptr);
    QCOMPARE(window->GetMap(), nullptr);
    QCOMPARE(window->GetZoneCounter(), nullptr);
    QVERIFY(!Child<QProgressBar>("WorkProgress")->isVisible());
    QVERIFY(window->cursor().shape() != Qt::BusyCursor);
    QVERIFY(Action("MainMenuOpenFile")->isEnabled());

    // The next open works as ever.
    StartOpen(SamplePath("harita_12_bolge.png"));
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(window->GetStatusText(), Displayed(12));
}

void OpenWorkTest::closingWithYesDuringWorkEnds() {
    DecoderGate gate;
    WindowThreadRecorder presenter(Orvo::Error::ButtonCode::Yes);
    StartOpen(SamplePath("harita_buyuk_3840x2160.png"));
    pid_t decoder = 0;
    QTRY_VERIFY((decoder = gate.HeldDecoder()) != 0);

    QVERIFY(window->windowHandle()->close());
    QVERIFY(!window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window->IsWorking(), 20000);
    QVERIFY(IsGone(decoder));
    QCOMPARE(presenter.boxes,
             std::vector<RecordedBox>(
                 {{u"Programı sonlandırmak istediğinizden emin misiniz?", u"Çıkış?", 0x124}}));
    QCOMPARE(window->GetImage(), nullptr);
    window.reset();  // the window's end after a cancelled open
}

void OpenWorkTest::fileNamedForTheFirstShowOpens() {
    window.reset();
    WindowThreadRecorder presenter;
    THalvora shown;
    QSignalSpy status(&shown, &THalvora::StatusTextChanged);
    shown.SetStartupFile(SamplePath("harita_capraz_sinirlar.bmp"));
    QVERIFY(!shown.IsWorking());
    shown.show();
    QTRY_VERIFY(status.count() >= 2);
    QVERIFY(HalvoraTest::WaitUntilIdle(shown));
    QCOMPARE(StatusTexts(status), QStringList({Ready, Loading, Loaded, Processing, Displaying,
                                               Displaying, Displayed(110)}));
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
}

void OpenWorkTest::droppedFileOpens() {
    WindowThreadRecorder presenter;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(SamplePath("harita_halkalar.gif"))});
    // A file manager offers a move as well (proposed with Shift held); the
    // window takes a copy all the same.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(640, 360), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(window.get(), &enter);
    QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(640, 360), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(window.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QVERIFY(window->IsWorking());
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(window->GetStatusText(), Displayed(33));
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
}

void OpenWorkTest::dropChoosesThePicture_data() {
    QTest::addColumn<QStringList>("dropped");  // relative to a folder; "/" ends a folder
    QTest::addColumn<QString>("chosen");
    QTest::newRow("one picture") << QStringList{"a.png"} << "a.png";
    QTest::newRow("one file of any name") << QStringList{"notes.txt"} << "notes.txt";
    QTest::newRow("a folder: its first picture by name") << QStringList{"maps/"} << "maps/B.GIF";
    QTest::newRow("several: the first picture")
        << QStringList{"notes.txt", "maps/", "c.tiff", "a.png"} << "c.tiff";
    QTest::newRow("several without a picture") << QStringList{"notes.txt", "maps/"} << "";
    QTest::newRow("a folder without a picture") << QStringList{"empty/"} << "";
    QTest::newRow("a file that is not there") << QStringList{"gone.png"} << "";
}

void OpenWorkTest::dropChoosesThePicture() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, chosen);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QDir root(folder.path());
    QVERIFY(root.mkpath(QStringLiteral("maps")) && root.mkpath(QStringLiteral("empty")));
    for (const char* name : {"a.png", "notes.txt", "c.tiff", "maps/a.txt", "maps/B.GIF",
                             "maps/c.png", "empty/read.me"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QList<QUrl> urls;
    for (const QString& name : dropped) {
        urls << QUrl::fromLocalFile(root.filePath(name));
    }
    const QString expected = chosen.isEmpty() ? QString() : root.filePath(chosen);
    QCOMPARE(ChooseDroppedPicture(urls), expected);
}

void OpenWorkTest::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("language");
    using Action = ViewerCommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << int(Action::Run) << ""
                             << "";
    QTest::newRow("a file") << QStringList{"map.png"} << int(Action::Run) << "map.png"
                            << "";
    QTest::newRow("a file after --") << QStringList{"--", "-x.png"} << int(Action::Run) << "-x.png"
                                     << "";
    QTest::newRow("help") << QStringList{"map.png", "--help"} << int(Action::Help) << "map.png"
                          << "";
    QTest::newRow("help wins over an error") << QStringList{"-q", "-h"} << int(Action::Help) << ""
                                             << "";
    QTest::newRow("version") << QStringList{"--version"} << int(Action::Version) << ""
                             << "";
    QTest::newRow("unknown option") << QStringList{"-q"} << int(Action::UsageError) << ""
                                    << "";
    QTest::newRow("two files") << QStringList{"a.png", "b.png"} << int(Action::UsageError)
                               << "a.png"
                               << "";
    QTest::newRow("language, then a file")
        << QStringList{"--language", "en", "map.png"} << int(Action::Run) << "map.png"
        << "en";
    QTest::newRow("language with =")
        << QStringList{"map.png", "--language=tr"} << int(Action::Run) << "map.png"
        << "tr";
    QTest::newRow("unknown language")
        << QStringList{"--language", "de"} << int(Action::UsageError) << ""
        << "";
    QTest::newRow("language without a value")
        << QStringList{"map.png", "--language"} << int(Action::UsageError) << "map.png"
        << "";
    QTest::newRow("language code not taken as the file")
        << QStringList{"--language", "en"} << int(Action::Run) << ""
        << "en";
    QTest::newRow("a file named --language after --")
        << QStringList{"--", "--language"} << int(Action::Run) << "--language"
        << "";
}

void OpenWorkTest::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(QString, language);
    std::vector<std::string> given;
    for (const QString& argument : arguments) {
        given.push_back(argument.toStdString());
    }
    const ViewerCommandLine line = ViewerCommandLine::Parse(given);
    QCOMPARE(int(line.action), action);
    QCOMPARE(QString::fromStdString(line.file), file);
    QCOMPARE(QString::fromStdString(line.language), language);
    QCOMPARE(line.error.empty(), line.action != ViewerCommandLine::Action::UsageError);
}

// OpenWork alone, on a bare window: what the worker posts is shown on the
// window's thread in the order posted, then the end, told there was no
// cancel; the bar is shown only meanwhile.
void OpenWorkTest::workHandsOverInOrderOnTheWindowsThreadThenEnds() {
    QWidget owner;
    auto* bar = new QStatusBar(&owner);
    OpenWork work(&owner, bar);
    auto* progress = owner.findChild<QProgressBar*>(QStringLiteral("WorkProgress"));
    QVERIFY(progress != nullptr && progress->isHidden());
    QSignalSpy finished(&work, &OpenWork::Finished);
    QThread* const windowThread = QThread::currentThread();
    QStringList seen;
    bool onWindowThread = true;
    work.Start(
        [&] {
            for (int step = 1; step <= 3; ++step) {
                work.Post([&, step] {
                    onWindowThread = onWindowThread && QThread::currentThread() == windowThread;
                    seen << QString::number(step);
                });
            }
        },
        [&](bool cancelled) {
            onWindowThread = onWindowThread && QThread::currentThread() == windowThread;
            seen << (cancelled ? QStringLiteral("cancelled") : QStringLiteral("ended"));
        });
    QVERIFY(work.IsWorking());
    QVERIFY(!progress->isHidden());
    QVERIFY(finished.wait(10000));
    QCOMPARE(seen, QStringList({"1", "2", "3", "ended"}));
    QVERIFY(onWindowThread);
    QVERIFY(!work.IsWorking());
    QVERIFY(progress->isHidden());
}

// A cancel reaches the job through its monitor; what the job posts after it
// is dropped, and the end is told of the cancel.
void OpenWorkTest::cancelledWorkDropsWhatItPostsAfterwards() {
    QWidget owner;
    auto* bar = new QStatusBar(&owner);
    OpenWork work(&owner, bar);
    QSignalSpy finished(&work, &OpenWork::Finished);
    std::atomic<bool> started{false};
    QStringList seen;
    work.Start(
        [&] {
            started = true;
            while (!Orvo::Error::IsWorkCancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            work.Post([&] { seen << QStringLiteral("posted after the cancel"); });
        },
        [&](bool cancelled) {
            seen << (cancelled ? QStringLiteral("cancelled") : QStringLiteral("ended"));
        });
    QTRY_VERIFY(started);
    work.Cancel();
    QVERIFY(finished.wait(10000));
    QCOMPARE(seen, QStringList({"cancelled"}));
    QVERIFY(!work.IsWorking());
}

int RunOpenWorkTest(int argc, char* argv[]) {
    OpenWorkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "OpenWorkTest.moc"
