// A message presenter for tests: records every box (text, caption, flags) and
// answers with a chosen button. Installed for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

#include "error/MessageBox.h"

namespace HalvoraTest {

struct RecordedBox {
    std::u16string text;
    std::u16string caption;
    unsigned int flags = 0;

    friend bool operator==(const RecordedBox&, const RecordedBox&) = default;
};

class RecordingPresenter {
public:
    explicit RecordingPresenter(int button = Orvo::Error::ButtonCode::Ok) : answer(button) {
        previous = Orvo::Error::SetMessagePresenter(
            [this](const std::u16string& text, const std::u16string& caption, unsigned int flags) {
                boxes.push_back({text, caption, flags});
                return this->answer;
            });
    }
    ~RecordingPresenter() { Orvo::Error::SetMessagePresenter(previous); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    std::vector<RecordedBox> boxes;
    int answer;

private:
    Orvo::Error::MessagePresenter previous;
};

// The flags of an error box.
constexpr unsigned int ErrorBoxFlags = 0x50010;

}  // namespace HalvoraTest

// Lets GoogleTest show a recorded box readably in failure messages.
#include <ostream>

#include "error/TextConversion.h"
namespace HalvoraTest {
inline void PrintTo(const RecordedBox& box, std::ostream* out) {
    *out << "{" << Orvo::Error::ToUtf8(box.caption) << ": " << Orvo::Error::ToUtf8(box.text)
         << " / 0x" << std::hex << box.flags << std::dec << "}";
}
}  // namespace HalvoraTest
