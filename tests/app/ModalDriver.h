// ModalDriver: acts on the modal windows (message boxes, the file dialog)
// that a test opens, from inside their own event loops.
//
// Every 10 ms the driver hands the active modal widget, if any, to the test's
// step. A watchdog rejects any modal still open after a few seconds, so a
// step that fails to close its window makes the test fail fast instead of
// hanging until ctest's timeout.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace HalvoraTest {

class ModalDriver {
public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalDriver(Step onModal, int watchdog = 8000)
        : step(std::move(onModal)), watchdogMilliseconds(watchdog) {
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.setInterval(10);
        clock.start();
        timer.start();
    }

    // True when the watchdog had to close a modal window.
    bool TimedOut() const { return timedOut; }

private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        if (clock.elapsed() > watchdogMilliseconds) {
            timedOut = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
            return;
        }
        step(modal);
    }

    Step step;
    int watchdogMilliseconds;
    bool timedOut = false;
    QTimer timer;
    QElapsedTimer clock;
};

}  // namespace HalvoraTest
