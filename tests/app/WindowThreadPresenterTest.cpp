// Boxes asked for on a worker thread: shown on the window's thread, the
// worker waiting for the answer; a worker whose work is cancelled stops
// waiting, and a box not yet shown is never shown.
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "app/OpenWorkMonitor.h"
#include "app/WindowThreadPresenter.h"
#include "error/MessageBox.h"
#include "error/WorkProgress.h"

namespace Code = Orvo::Error::ButtonCode;

class WindowThreadPresenterTest : public QObject {
    Q_OBJECT

private slots:
    void workerWaitsForTheAnswerGivenOnTheWindowsThread_data();
    void workerWaitsForTheAnswerGivenOnTheWindowsThread();
    void cancelledWorkStopsWaitingAndTheBoxIsNotShown_data();
    void cancelledWorkStopsWaitingAndTheBoxIsNotShown();
    void windowsOwnThreadIsAnsweredAtOnce();
};

void WindowThreadPresenterTest::workerWaitsForTheAnswerGivenOnTheWindowsThread_data() {
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<int>("answer");
    QTest::newRow("information box") << 0x50040u << Code::Ok;
    QTest::newRow("question answered Yes") << 0x124u << Code::Yes;
}

void WindowThreadPresenterTest::workerWaitsForTheAnswerGivenOnTheWindowsThread() {
    QFETCH(unsigned int, flags);
    QFETCH(int, answer);
    QThread* shownOn = nullptr;
    unsigned int shownFlags = 0;
    const WindowThreadPresenter presenter(
        [&](const std::u16string&, const std::u16string&, unsigned int boxFlags) {
            shownOn = QThread::currentThread();
            shownFlags = boxFlags;
            return answer;
        });
    OpenWorkMonitor monitor;
    std::atomic<int> got{0};
    std::thread worker([&] {
        const Orvo::Error::ScopedWorkMonitor scope(&monitor);
        got = presenter(u"metin", u"başlık", flags);
    });
    QTRY_VERIFY(got != 0);
    worker.join();
    QCOMPARE(got.load(), answer);
    QCOMPARE(shownOn, QThread::currentThread());
    QCOMPARE(shownFlags, flags);
}

void WindowThreadPresenterTest::cancelledWorkStopsWaitingAndTheBoxIsNotShown_data() {
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<int>("unanswered");
    QTest::newRow("information box: OK") << 0x50040u << Code::Ok;
    QTest::newRow("question: No") << 0x124u << Code::No;
}

// The window's thread runs no event meanwhile (it might be waiting for the
// worker to end): only the cancel can end the worker's wait.
void WindowThreadPresenterTest::cancelledWorkStopsWaitingAndTheBoxIsNotShown() {
    QFETCH(unsigned int, flags);
    QFETCH(int, unanswered);
    int shown = 0;
    const WindowThreadPresenter presenter(
        [&](const std::u16string&, const std::u16string&, unsigned int) {
            ++shown;
            return Code::Yes;
        });
    OpenWorkMonitor monitor;
    std::atomic<bool> asking{false};
    std::atomic<int> got{0};
    std::thread worker([&] {
        const Orvo::Error::ScopedWorkMonitor scope(&monitor);
        asking = true;
        got = presenter(u"metin", u"başlık", flags);
    });
    while (!asking) {
        std::this_thread::yield();
    }
    monitor.Cancel();
    worker.join();
    QCOMPARE(got.load(), unanswered);
    QCoreApplication::processEvents();  // the request, if it was posted, arrives now
    QCOMPARE(shown, 0);

    // Once cancelled, a worker asks nothing more.
    std::thread late([&] {
        const Orvo::Error::ScopedWorkMonitor scope(&monitor);
        got = presenter(u"metin", u"başlık", flags);
    });
    late.join();
    QCoreApplication::processEvents();
    QCOMPARE(shown, 0);
}

void WindowThreadPresenterTest::windowsOwnThreadIsAnsweredAtOnce() {
    QThread* shownOn = nullptr;
    const WindowThreadPresenter presenter(
        [&](const std::u16string&, const std::u16string&, unsigned int) {
            shownOn = QThread::currentThread();
            return Code::No;
        });
    QCOMPARE(presenter(u"metin", u"başlık", 0x124u), Code::No);
    QCOMPARE(shownOn, QThread::currentThread());
}

int RunWindowThreadPresenterTest(int argc, char* argv[]) {
    WindowThreadPresenterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowThreadPresenterTest.moc"
