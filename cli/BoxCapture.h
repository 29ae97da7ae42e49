// Orvo::Count::BoxCapture: the boxes the core shows while one file is
// counted, kept for that file's result instead of being shown.
//
// The core shows its failures through one process-wide message presenter.
// Install puts in a presenter that hands each box to the capture active on
// the calling thread (so files counted on several threads keep their own
// boxes apart); a box shown on a thread without a capture goes to standard
// error as "caption: text". A capture is a scope: from its construction to
// its end, the thread's boxes are appended to its list as "caption: text",
// and questions are answered No.
#pragma once

#include <string>
#include <vector>

#include "error/MessageBox.h"

namespace Orvo::Count {

class BoxCapture {
public:
    // Installs the routing presenter (before any thread counts) and answers
    // the presenter it replaces, for Uninstall.
    static Error::MessagePresenter Install();
    static void Uninstall(Error::MessagePresenter previous);

    explicit BoxCapture(std::vector<std::string>& boxes);
    ~BoxCapture();
    BoxCapture(const BoxCapture&) = delete;
    BoxCapture& operator=(const BoxCapture&) = delete;

private:
    std::vector<std::string>* previous;
};

}  // namespace Orvo::Count
