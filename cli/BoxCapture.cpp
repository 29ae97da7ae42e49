// Boxes routed by thread: a thread-local pointer to the active capture's list.
#include "cli/BoxCapture.h"

#include <cstdio>
#include <utility>

#include "error/TextConversion.h"

namespace Orvo::Count {

namespace {

// Routes message boxes through one presenter to the list this pointer names on the calling thread.
// Each capture sets the pointer and its end restores the former one, so captures can nest but must
// end in reverse order, on their own thread.
thread_local std::vector<std::string>* activeBoxes = nullptr;

}  // namespace

Error::MessagePresenter BoxCapture::Install() {
    return Error::SetMessagePresenter(
        [](const std::u16string& text, const std::u16string& caption, unsigned int flags) {
            const std::string box = Error::ToUtf8(caption) + ": " + Error::ToUtf8(text);
            if (activeBoxes != nullptr) {
                activeBoxes->push_back(box);
            } else {
                std::fprintf(stderr, "%s\n", box.c_str());
            }
            // Without the YesNo flag the answer is Ok.
            return (flags & Error::MessageFlags::YesNo) != 0 ? Error::ButtonCode::No
                                                             : Error::ButtonCode::Ok;
        });
}

void BoxCapture::Uninstall(Error::MessagePresenter previous) {
    Error::SetMessagePresenter(std::move(previous));
}

BoxCapture::BoxCapture(std::vector<std::string>& boxes) : previous(activeBoxes) {
    // The list is borrowed and must outlive the capture.
    activeBoxes = &boxes;
}

BoxCapture::~BoxCapture() {
    activeBoxes = previous;
}

}  // namespace Orvo::Count
