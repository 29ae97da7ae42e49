// WindowThreadPresenter: every message box is shown from the window's thread,
// whichever thread asks for it.
//
// Wraps another presenter (the Qt boxes, or a test's recorder). A box asked
// for on the application's own thread is shown at once. A box asked for on
// another thread (the open command's worker) is handed to the application's
// thread as a queued call, behind the status texts the worker posted before
// it, and the asking thread waits for the answer, as a modal box makes its
// caller wait. While it waits it looks every few milliseconds whether its
// work has been cancelled (Orvo::Error::IsWorkCancelled); if so it stops
// waiting, the box is not shown if it has not opened yet, and the caller gets
// the answer of a box closed without a choice (OK, or No for a question).
#pragma once

#include <memory>
#include <string>

#include "error/MessageBox.h"

class WindowThreadPresenter {
public:
    explicit WindowThreadPresenter(Orvo::Error::MessagePresenter inner);

    int operator()(const std::u16string& text, const std::u16string& caption,
                   unsigned int flags) const;

private:
    std::shared_ptr<const Orvo::Error::MessagePresenter> inner;
};
