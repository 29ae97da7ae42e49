// The viewer's event loop during a large open: the longest gap between two
// turns of the window's event handling, and the time from Aç to the count box
// and to the end of the work.
//
//   viewer_event_gap [--size N] [--runs R] [--map FILE] [--tick MS]
//                    [--kind grid] [--inspect] [--command open|distinct|save]
//                    [--cancel-after MS]
//
// Makes a Voronoi zone map of N x N pixels (8000 by default: 64 megapixels,
// 50 zones) as a PNG file in the temporary folder, unless --map names one,
// then opens it R times (3 by default) in the viewer's window on Qt's
// offscreen platform, exactly as Dosya > Aç does once the dialog answers. The
// count box is answered at once, on the window's thread, as the viewer shows
// its boxes. A timer of MS milliseconds (1 by default) runs throughout: the
// longest interval between two of its ticks, less the interval itself, is the
// longest time the window did not handle its events. The ticks cost processor
// time of their own (a turn of the event loop each): --tick 0 runs without
// them, to time Aç to the count box alone. Prints one line per run.
//
// --kind grid makes the grid map instead (every third row and column black:
// 7.1 million zones at 8000 x 8000). --inspect then checks a count by eye
// after each open, as a user would: Görünüm > Bölge listesi, the list sorted
// by cells rising, then falling (a click on the Hücre header each), then by
// colour (a click on Renk), a row chosen in the middle of the list (its zone
// centred in the view), a click on the map, and n. Each step runs on the
// window's thread followed by its repaints; its time is printed with the
// longest event gap over the steps and the list's bytes per zone.
//
// --command distinct opens the map once, unmeasured, then measures Görünüm >
// "Komşu bölgeleri farklı renklendir" switched on, off, on... once per run (the
// first switch on computes the colours, later ones reuse them); --command
// save measures Dosya > "İşlenmiş haritayı kaydet..." to a PNG file in the
// temporary folder (removed after each run).
//
// --cancel-after MS presses the window's İptal that many milliseconds after
// the command and prints how long the work took to end after it, with the
// process's resident memory then and its peak.
//
// Every run also follows the progress bar (the window's ProgressChanged):
// the longest time its value stood still between the command and the end of
// the work, with the value and the status text of that time. With
// HALVORA_BENCH_PROGRESS=1 each value is printed with its time.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/ApplicationSetup.h"
#include "app/MainWindow.h"
#include "app/MapView.h"
#include "app/WindowThreadPresenter.h"
#include "app/ZoneInspection.h"
#include "app/ZoneListDock.h"
#include "app/ZoneListModel.h"
#include "app/ZoneListView.h"
#include "bench/ZoneMapGenerator.h"
#include "error/MessageBox.h"

namespace {

QString MakeMap(int size, const std::string& kind) {
    const QString path = QDir::temp().filePath(
        QStringLiteral("halvora-event-gap-%1%2.png")
            .arg(size)
            .arg(kind == "voronoi" ? QString() : "-" + QString::fromStdString(kind)));
    if (QFile::exists(path)) {
        return path;
    }
    HalvoraBench::ZoneMapGenerator generator;
    const HalvoraBench::ZoneMap map = generator.Make(kind, size, size, 50);
    // B, G, R, A bytes are a little-endian ARGB32 word.
    const QImage image(map.pixels.data(), map.width, map.height, map.width * 4,
                       QImage::Format_ARGB32);
    const QString partial = path + QStringLiteral(".part");
    if (!image.save(partial, "PNG") || !QFile::rename(partial, path)) {
        return {};
    }
    return path;
}

// The process's resident bytes (/proc/self/statm), 0 when unknown.
double ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 : 0.0;
}

// The process's peak resident memory (VmHWM) in bytes; 0 when unknown.
double PeakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0;
        }
    }
    return 0.0;
}

// Runs one step of checking the count, then the window's events (its
// repaints); answers its time on the window's thread in milliseconds, and in
// done the time until the list's worker has finished with it too.
template <typename Step>
double Timed(ZoneListModel& model, Step&& step, double& done) {
    QElapsedTimer timer;
    timer.start();
    step();
    QApplication::processEvents();
    const double answered = timer.nsecsElapsed() / 1e6;
    while (model.IsBusy()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::processEvents();
    done = timer.nsecsElapsed() / 1e6;
    return answered;
}

// The zone list, a sort, a chosen row, a click and n on the displayed map.
void Inspect(THalvora& window, const qint64& longestGap, int tick) {
    ZoneInspection* inspection = window.GetZoneInspection();
    ZoneListModel& model = *inspection->GetModel();
    ZoneListView* table = inspection->GetDock()->GetTable();
    auto* list = window.findChild<QAction*>(QStringLiteral("MainMenuZoneList"));
    double done[7] = {};
    const double residentBefore = ResidentBytes();
    const double opened = Timed(
        model, [&] { list->trigger(); }, done[0]);
    const double sortedUp = Timed(
        model,
        [&] {
            table->horizontalHeader()->setSortIndicator(ZoneListModel::CellsColumn,
                                                        Qt::AscendingOrder);
        },
        done[1]);
    const double sortedDown = Timed(
        model,
        [&] {
            table->horizontalHeader()->setSortIndicator(ZoneListModel::CellsColumn,
                                                        Qt::DescendingOrder);
        },
        done[2]);
    const double sortedByColour = Timed(
        model,
        [&] {
            table->horizontalHeader()->setSortIndicator(ZoneListModel::ColourColumn,
                                                        Qt::AscendingOrder);
        },
        done[6]);
    const int middle = model.rowCount() / 2;
    const double chosen = Timed(
        model, [&] { table->setCurrentIndex(model.index(middle, ZoneListModel::ZoneColumn)); },
        done[3]);
    const double clicked = Timed(
        model,
        [&] {
            QTest::mouseClick(window.GetMapViewPort(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(640, 360));
        },
        done[4]);
    const std::uint32_t clickedZone = inspection->GetSelectedZone();
    const double stepped = Timed(
        model, [&] { QTest::keyClick(&window, Qt::Key_N); }, done[5]);
    // The boxes, and the order while the list is sorted; and what the
    // process grew by (the table view's own bytes per row included).
    const double bytes =
        static_cast<double>(model.GetBoxes().GetMemoryBytes()) + 4.0 * model.GetShownCount();
    const double grown = ResidentBytes() - residentBefore;
    std::printf(
        "  inspect %u zones, window's thread (until done): list opened %.1f (%.1f) ms, sorted by "
        "cells rising %.1f (%.1f) ms, falling %.1f (%.1f) ms, by colour %.1f (%.1f) ms, row chosen "
        "%.1f ms, map clicked "
        "%.1f ms (zone %u), n %.1f ms; longest event gap %.1f ms; list %.1f bytes per zone, "
        "process grew %.1f bytes per zone\n",
        model.GetZoneCount(), opened, done[0], sortedUp, done[1], sortedDown, done[2],
        sortedByColour, done[6], chosen, clicked, clickedZone, stepped,
        tick > 0 ? (longestGap - tick * 1000000) / 1e6 : 0.0,
        bytes / std::max<double>(model.GetZoneCount(), 1.0),
        grown / std::max<double>(model.GetZoneCount(), 1.0));
    std::fflush(stdout);
    list->trigger();  // closed again for the next open
    table->horizontalHeader()->setSortIndicator(ZoneListModel::ZoneColumn, Qt::AscendingOrder);
    while (model.IsBusy()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The progress bar's values over one command: when each was shown.
struct ProgressTimeline {
    struct Step {
        qint64 at;  // nanoseconds from the command
        int value;
        QString status;
    };
    std::vector<Step> steps;

    // The longest still period up to `end`, from the command (value 0) on.
    struct Still {
        qint64 nanoseconds = 0;
        qint64 from = 0;
        int value = 0;
        QString status;
    };
    Still Longest(qint64 end, const QString& firstStatus) const {
        Still longest;
        Step previous{0, 0, firstStatus};
        auto consider = [&](const Step& from, qint64 to) {
            if (to - from.at > longest.nanoseconds) {
                longest = {to - from.at, from.at, from.value, from.status};
            }
        };
        for (const Step& step : steps) {
            if (step.value == previous.value) {
                continue;
            }
            consider(previous, step.at);
            previous = step;
        }
        consider(previous, end);
        return longest;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    int size = 8000;
    int runs = 3;
    int tick = 1;
    QString map;
    std::string kind = "voronoi";
    std::string command = "open";
    bool inspect = false;
    int cancelAfter = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--inspect") == 0) {
            inspect = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        if (std::strcmp(argv[i], "--kind") == 0) {
            kind = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0) {
            size = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--tick") == 0) {
            tick = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--map") == 0) {
            map = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--cancel-after") == 0) {
            cancelAfter = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--command") == 0) {
            command = argv[++i];
        }
    }
    if (command != "open" && command != "distinct" && command != "save") {
        std::fprintf(stderr, "viewer_event_gap: --command is open, distinct or save, not %s\n",
                     command.c_str());
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    PrepareApplication(application);
    QApplication::setQuitOnLastWindowClosed(false);
    if (map.isEmpty()) {
        map = MakeMap(size, kind);
    }
    if (map.isEmpty()) {
        std::fprintf(stderr, "viewer_event_gap: cannot write the map\n");
        return 1;
    }

    QElapsedTimer clock;
    qint64 countBoxAt = -1;
    Orvo::Error::SetMessagePresenter(
        WindowThreadPresenter([&](const std::u16string&, const std::u16string&, unsigned int) {
            if (countBoxAt < 0) {
                countBoxAt = clock.nsecsElapsed();
            }
            return Orvo::Error::ButtonCode::Ok;
        }));

    THalvora window;
    window.show();
    const std::u16string file = map.toStdU16String();
    window.SetFileChooser([file] { return file; });
    const QString saved = QDir::temp().filePath(QStringLiteral("halvora-event-gap-saved.png"));
    window.SetSaveFileChooser([saved] { return saved; });
    auto* open = window.findChild<QAction*>(QStringLiteral("MainMenuOpenFile"));
    auto* distinct = window.findChild<QAction*>(QStringLiteral("MainMenuDistinctColours"));
    auto* save = window.findChild<QAction*>(QStringLiteral("MainMenuSaveMap"));
    auto untilFinished = [&window] {
        if (window.IsWorking()) {
            QEventLoop loop;
            QObject::connect(&window, &THalvora::WorkFinished, &loop, &QEventLoop::quit);
            loop.exec();
        }
    };

    std::printf("map %s\n", qPrintable(map));
    if (command != "open") {
        open->trigger();
        untilFinished();
        if (!save->isEnabled()) {
            std::fprintf(stderr, "viewer_event_gap: the map was not displayed: %s\n",
                         qPrintable(window.GetStatusText()));
            return 1;
        }
        std::printf("opened: %s\n", qPrintable(window.GetStatusText()));
    }
    for (int run = 0; run < runs; ++run) {
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(std::max(tick, 1));
        qint64 lastTick = -1;
        qint64 longestGap = 0;
        QString gapDuring;  // the status text when the longest gap ended
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (lastTick >= 0 && now - lastTick > longestGap) {
                longestGap = now - lastTick;
                gapDuring = window.GetStatusText();
            }
            lastTick = now;
        });
        clock.start();
        if (tick > 0) {
            ticker.start();
        }
        // The ticker's first ticks, so that a gap from the first moment on is seen.
        {
            QEventLoop settle;
            QTimer::singleShot(100, &settle, &QEventLoop::quit);
            settle.exec();
        }
        countBoxAt = -1;
        QString phases;  // each status text with the time it was shown
        const auto phase =
            QObject::connect(&window, &THalvora::StatusTextChanged, [&](const QString& text) {
                phases += QStringLiteral(" | %1 ms %2").arg(clock.elapsed()).arg(text);
            });
        ProgressTimeline progress;
        const auto moved = QObject::connect(&window, &THalvora::ProgressChanged, [&](int value) {
            progress.steps.push_back({clock.nsecsElapsed(), value, window.GetStatusText()});
        });
        const QString statusBefore = window.GetStatusText();
        clock.restart();
        lastTick = 0;
        QString what = QString::fromStdString(command);
        qint64 cancelledAt = -1;
        double residentAtCancel = 0.0;
        if (cancelAfter >= 0) {
            QTimer::singleShot(cancelAfter, &window, [&] {
                if (window.IsWorking()) {
                    residentAtCancel = ResidentBytes();
                    cancelledAt = clock.nsecsElapsed();
                    window.findChild<QAction*>(QStringLiteral("CancelWork"))->trigger();
                }
            });
        }
        if (command == "open") {
            open->trigger();
        } else if (command == "distinct") {
            distinct->trigger();
            what = distinct->isChecked() ? QStringLiteral("distinct on")
                                         : QStringLiteral("distinct off");
        } else {
            save->trigger();
        }
        untilFinished();
        const qint64 endAt = clock.nsecsElapsed();
        QObject::disconnect(moved);
        if (inspect) {
            longestGap = 0;
            Inspect(window, longestGap, tick);
        }
        ticker.stop();
        QObject::disconnect(phase);
        const ProgressTimeline::Still still = progress.Longest(endAt, statusBefore);
        std::printf(
            "run %d (%s): longest event gap %.1f ms (during \"%s\"), command to count box %.0f "
            "ms, command to end %.0f ms; bar still at most %.0f ms (at %d from %.0f ms, \"%s\"); "
            "%s\n",
            run + 1, qPrintable(what), tick > 0 ? (longestGap - tick * 1000000) / 1e6 : 0.0,
            qPrintable(gapDuring), countBoxAt / 1e6, endAt / 1e6, still.nanoseconds / 1e6,
            still.value, still.from / 1e6, qPrintable(still.status),
            qPrintable(window.GetStatusText()));
        if (cancelledAt >= 0) {
            std::printf(
                "  cancelled at %.0f ms (%.0f MB resident): work ended %.0f ms later, "
                "%.0f MB resident then, peak %.0f MB\n",
                cancelledAt / 1e6, residentAtCancel / 1e6, (endAt - cancelledAt) / 1e6,
                ResidentBytes() / 1e6, PeakResidentBytes() / 1e6);
        }
        if (std::getenv("HALVORA_BENCH_PHASES") != nullptr) {
            std::printf("  phases%s\n", qPrintable(phases));
        }
        if (std::getenv("HALVORA_BENCH_PROGRESS") != nullptr) {
            std::printf("  progress");
            for (const ProgressTimeline::Step& step : progress.steps) {
                std::printf(" %.0f:%d", step.at / 1e6, step.value);
            }
            std::printf("\n");
        }
        std::fflush(stdout);
        if (command == "save" && !QFile::remove(saved)) {
            std::fprintf(stderr, "viewer_event_gap: the save wrote no file: %s\n",
                         qPrintable(window.GetStatusText()));
            return 1;
        }
    }
    return 0;
}
