// WindowThreadPresenter: boxes handed to the window's thread (see
// WindowThreadPresenter.h).
#include "app/WindowThreadPresenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "error/WorkProgress.h"

namespace {

// How often a waiting thread looks whether its work was cancelled.
constexpr std::chrono::milliseconds CancelPoll{20};

// One box handed over: the asking thread waits on it, the window's thread
// answers it. Shared, so either side may be gone first.
struct Request {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool abandoned = false;
    int answer = 0;
};

}  // namespace

WindowThreadPresenter::WindowThreadPresenter(Orvo::Error::MessagePresenter presenter)
    : inner(std::make_shared<const Orvo::Error::MessagePresenter>(std::move(presenter))) {}

int WindowThreadPresenter::operator()(const std::u16string& text, const std::u16string& caption,
                                      unsigned int flags) const {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        return (*inner)(text, caption, flags);
    }
    namespace Code = Orvo::Error::ButtonCode;
    const int unanswered = (flags & Orvo::Error::MessageFlags::YesNo) != 0 ? Code::No : Code::Ok;
    if (Orvo::Error::IsWorkCancelled()) {
        return unanswered;
    }

    auto request = std::make_shared<Request>();
    QMetaObject::invokeMethod(
        application,
        [request, presenter = inner, text, caption, flags] {
            {
                std::lock_guard<std::mutex> lock(request->mutex);
                if (request->abandoned) {
                    return;
                }
            }
            const int answer = (*presenter)(text, caption, flags);
            {
                std::lock_guard<std::mutex> lock(request->mutex);
                request->answer = answer;
                request->done = true;
            }
            request->answered.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock<std::mutex> lock(request->mutex);
    while (!request->done) {
        if (Orvo::Error::IsWorkCancelled()) {
            request->abandoned = true;
            return unanswered;
        }
        request->answered.wait_for(lock, CancelPoll);
    }
    return request->answer;
}
