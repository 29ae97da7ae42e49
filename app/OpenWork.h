// OpenWork: the work of an open beside the window: its worker thread, its
// progress bar, its cancel, and the hand-over of what the worker made to the
// window's thread.
//
//   Start(job, end)   runs job on a new worker thread, with the progress bar
//                     and the cancel button shown and the cursor busy
//   Post(show)        from the worker: show runs on the window's thread,
//                     behind everything posted before (boxes included); it is
//                     dropped once the user has cancelled
//   Cancel()          asks the job to stop at its next row or poll
//   Stop()            cancels and waits for the thread (the window's end)
//
// One work at a time: callers check IsWorking() first. The worker installs
// its OpenWorkMonitor for the job (Error::ScopedWorkMonitor), so the core's
// reports move the bar and the core's polls see the cancel. When the job has
// returned (or been cancelled) the end posted last runs on the window's
// thread: the thread is joined, end is told whether the user cancelled, the
// bar and the button go, then Finished(). Opening, the save of the processed
// map, the save of the zones and the switch of colours all run this way.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <thread>

class QAction;
class QProgressBar;
class QStatusBar;
class QTimer;
class QToolButton;
class QWidget;
class OpenWorkMonitor;

class OpenWork final : public QObject {
    Q_OBJECT

public:
    // Adds the progress bar and the cancel button, hidden, to the right of
    // what the bar holds; the cancel's action (Escape) is the owner's, the
    // window whose cursor is busy while work runs.
    OpenWork(QWidget* owner, QStatusBar* bar);
    // Stop().
    ~OpenWork() override;

    bool IsWorking() const;
    void Start(std::function<void()> job, std::function<void(bool cancelled)> end);
    void Post(std::function<void()> show);
    void Cancel();
    void Stop();
    // Reads the worker's progress into the bar (also as each posted status
    // text is shown, so the bar never lags behind the text).
    void RefreshProgress();

signals:
    // Each time the bar shows a new value (0 to OpenWorkMonitor::ProgressEnd).
    void ProgressChanged(int value);
    // As the bar and the button are shown or hidden; IsWorking() already
    // says the same.
    void WorkingChanged(bool working);
    // After a work's end has run and its bar has gone.
    void Finished();

private:
    void Finish();
    void ShowWorking(bool working);

    QWidget* window = nullptr;
    QProgressBar* progressBar = nullptr;
    QToolButton* cancelButton = nullptr;
    QAction* cancelAction = nullptr;
    QTimer* progressTimer = nullptr;

    // The running work: its thread and its monitor; cancelRequested (window's
    // thread only) makes the window ignore what the worker posts afterwards.
    std::thread worker;
    std::shared_ptr<OpenWorkMonitor> monitor;
    std::function<void(bool cancelled)> workEnd;
    bool cancelRequested = false;
};
