// The viewer's event loop during a large open: the longest gap between two
// turns of the window's event handling, and the time from Aç to the count box
// and to the end of the work.
//
//   viewer_event_gap [--size N] [--runs R] [--map FILE] [--tick MS]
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
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/ApplicationSetup.h"
#include "app/MainWindow.h"
#include "app/WindowThreadPresenter.h"
#include "bench/ZoneMapGenerator.h"
#include "error/MessageBox.h"

namespace {

QString MakeMap(int size) {
    const QString path =
        QDir::temp().filePath(QStringLiteral("halvora-event-gap-%1.png").arg(size));
    if (QFile::exists(path)) {
        return path;
    }
    HalvoraBench::ZoneMapGenerator generator;
    const HalvoraBench::ZoneMap map = generator.Voronoi(size, size, 50);
    // B, G, R, A bytes are a little-endian ARGB32 word.
    const QImage image(map.pixels.data(), map.width, map.height, map.width * 4,
                       QImage::Format_ARGB32);
    const QString partial = path + QStringLiteral(".part");
    if (!image.save(partial, "PNG") || !QFile::rename(partial, path)) {
        return {};
    }
    return path;
}

}  // namespace

int main(int argc, char* argv[]) {
    int size = 8000;
    int runs = 3;
    int tick = 1;
    QString map;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) {
            size = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--tick") == 0) {
            tick = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--map") == 0) {
            map = QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    PrepareApplication(application);
    QApplication::setQuitOnLastWindowClosed(false);
    if (map.isEmpty()) {
        map = MakeMap(size);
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
    auto* open = window.findChild<QAction*>(QStringLiteral("MainMenuOpenFile"));

    std::printf("map %s\n", qPrintable(map));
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
        clock.restart();
        lastTick = 0;
        open->trigger();
        if (window.IsWorking()) {
            QEventLoop untilFinished;
            QObject::connect(&window, &THalvora::WorkFinished, &untilFinished, &QEventLoop::quit);
            untilFinished.exec();
        }
        const qint64 endAt = clock.nsecsElapsed();
        ticker.stop();
        QObject::disconnect(phase);
        std::printf(
            "run %d: longest event gap %.1f ms (during \"%s\"), Aç to count box %.0f ms, Aç to "
            "end %.0f ms; %s\n",
            run + 1, tick > 0 ? (longestGap - tick * 1000000) / 1e6 : 0.0, qPrintable(gapDuring),
            countBoxAt / 1e6, endAt / 1e6, qPrintable(window.GetStatusText()));
        if (std::getenv("HALVORA_BENCH_PHASES") != nullptr) {
            std::printf("  phases%s\n", qPrintable(phases));
        }
        std::fflush(stdout);
    }
    return 0;
}
