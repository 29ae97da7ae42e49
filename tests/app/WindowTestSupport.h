// What the window's tests share: boxes recorded on the window's thread, as the
// viewer shows them, and waiting for an open's work to end.
#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "app/MainWindow.h"
#include "app/WindowThreadPresenter.h"
#include "error/MessageBox.h"
#include "support/DrawnMaps.h"
#include "support/RecordingPresenter.h"

namespace HalvoraTest {

// A RecordingPresenter reached through WindowThreadPresenter, as the viewer's
// Qt boxes are: every box is recorded on the window's thread, the worker
// waiting for its answer.
class WindowThreadRecorder : public RecordingPresenter {
public:
    explicit WindowThreadRecorder(int button = Orvo::Error::ButtonCode::Ok)
        : RecordingPresenter(button) {
        recorder = Orvo::Error::SetMessagePresenter({});
        Orvo::Error::SetMessagePresenter(WindowThreadPresenter(recorder));
    }
    ~WindowThreadRecorder() { Orvo::Error::SetMessagePresenter(recorder); }
    WindowThreadRecorder(const WindowThreadRecorder&) = delete;
    WindowThreadRecorder& operator=(const WindowThreadRecorder&) = delete;

private:
    Orvo::Error::MessagePresenter recorder;
};

// Runs the event loop until the window's open has ended (at most a minute,
// for the sanitizer builds); answers whether it did.
inline bool WaitUntilIdle(const THalvora& window) {
    QDeadlineTimer deadline(60000);
    while (window.IsWorking() && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    return !window.IsWorking();
}

// A map drawn as text (support/DrawnMaps.h: '#' black, '+' dark grey, any
// other character light) as a picture to save and open.
inline QImage DrawnImage(const std::vector<std::string>& rows) {
    const Picture picture = Draw(rows);
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Orvo::Graphics::Color color = picture.At(x, y);
            image.setPixel(x, y, qRgb(color.red, color.green, color.blue));
        }
    }
    return image;
}

// The texts a StatusTextChanged spy has seen, in order.
inline QStringList StatusTexts(const QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& arguments : spy) {
        texts << arguments.at(0).toString();
    }
    return texts;
}

}  // namespace HalvoraTest
