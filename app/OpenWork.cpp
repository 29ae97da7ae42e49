// OpenWork: the worker thread, the progress bar and the cancel of a work
// beside the window (see OpenWork.h).
#include "app/OpenWork.h"

#include <QAction>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "app/OpenWorkMonitor.h"
#include "app/ViewerTexts.h"
#include "error/WorkProgress.h"

namespace {

// The progress bar and the cancel button beside the status text.
constexpr int ProgressWidth = 240;
constexpr int ProgressHeight = 13;
constexpr int CancelHeight = 17;
// How often the progress bar reads the worker's progress while work runs.
constexpr int ProgressRefreshMilliseconds = 40;

using Texts = ViewerTexts::Window;

}  // namespace

OpenWork::OpenWork(QWidget* owner, QStatusBar* bar) : QObject(owner), window(owner) {
    setObjectName(QStringLiteral("OpenWork"));
    progressBar = new QProgressBar(bar);
    progressBar->setObjectName(QStringLiteral("WorkProgress"));
    progressBar->setRange(0, OpenWorkMonitor::ProgressEnd);
    progressBar->setTextVisible(false);
    progressBar->setFixedSize(ProgressWidth, ProgressHeight);

    cancelAction = new QAction(Texts::tr(Texts::CancelButton), owner);
    cancelAction->setObjectName(QStringLiteral("CancelWork"));
    cancelAction->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelAction->setShortcutContext(Qt::WindowShortcut);
    cancelAction->setToolTip(Texts::tr(Texts::CancelTip));
    cancelAction->setEnabled(false);
    owner->addAction(cancelAction);
    connect(cancelAction, &QAction::triggered, this, [this] { Cancel(); });
    cancelButton = new QToolButton(bar);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    cancelButton->setDefaultAction(cancelAction);
    cancelButton->setFixedHeight(CancelHeight);
    cancelButton->setCursor(Qt::ArrowCursor);

    bar->addPermanentWidget(progressBar);
    bar->addPermanentWidget(cancelButton);
    progressBar->hide();
    cancelButton->hide();
    progressTimer = new QTimer(this);
    progressTimer->setInterval(ProgressRefreshMilliseconds);
    connect(progressTimer, &QTimer::timeout, this, [this] { RefreshProgress(); });
}

OpenWork::~OpenWork() {
    Stop();
}

bool OpenWork::IsWorking() const {
    return worker.joinable();
}

void OpenWork::Start(std::function<void()> job, std::function<void(bool cancelled)> end) {
    workEnd = std::move(end);
    auto work = std::make_shared<OpenWorkMonitor>();
    worker = std::thread([this, job = std::move(job), work] {
        {
            const Orvo::Error::ScopedWorkMonitor scope(work.get());
            try {
                job();
            } catch (const Orvo::Error::WorkCancelled&) {
                // Ended by the job's end, told of the cancel.
            }
        }
        // Behind everything posted before, and never dropped.
        QMetaObject::invokeMethod(
            this, [this] { Finish(); }, Qt::QueuedConnection);
    });
    monitor = std::move(work);
    cancelRequested = false;
    ShowWorking(true);
}

void OpenWork::Finish() {
    if (worker.joinable()) {
        worker.join();
    }
    if (const auto end = std::move(workEnd)) {
        end(cancelRequested);
    }
    ShowWorking(false);
    monitor.reset();
    emit Finished();
}

// Queued behind everything the worker posted before, boxes included; dropped
// once the user has cancelled the work (the cancelled state is shown instead).
void OpenWork::Post(std::function<void()> show) {
    QMetaObject::invokeMethod(
        this,
        [this, show = std::move(show)] {
            if (!cancelRequested) {
                show();
            }
        },
        Qt::QueuedConnection);
}

void OpenWork::Cancel() {
    if (!IsWorking() || cancelRequested) {
        return;
    }
    cancelRequested = true;
    monitor->Cancel();
    cancelAction->setEnabled(false);
}

// A worker waiting for a box gives up once cancelled, so this never waits on
// the window's own thread.
void OpenWork::Stop() {
    if (worker.joinable()) {
        monitor->Cancel();
        worker.join();
    }
}

void OpenWork::ShowWorking(bool working) {
    emit WorkingChanged(working);
    cancelAction->setEnabled(working);
    progressBar->setValue(0);
    progressBar->setVisible(working);
    cancelButton->setVisible(working);
    if (working) {
        window->setCursor(Qt::BusyCursor);
        progressTimer->start();
        emit ProgressChanged(0);
    } else {
        progressTimer->stop();
        window->unsetCursor();
    }
}

void OpenWork::RefreshProgress() {
    if (!monitor || cancelRequested) {
        return;
    }
    const int value = monitor->GetProgress();
    if (value != progressBar->value()) {
        progressBar->setValue(value);
        emit ProgressChanged(value);
    }
}
