/*
 * Turns each request for a box into flags and hands text, caption and flags to one process-wide
 * presenter, whose result goes back as the button pressed. Narrow texts are widened first, then
 * take the same path. Replacing the presenter redirects every later box.
 */
#include "error/MessageBox.h"

#include <cstdio>
#include <utility>

#include "error/TextConversion.h"

namespace Orvo::Error {

namespace {

constexpr unsigned int BoxBase = MessageFlags::Topmost | MessageFlags::SetForeground;

// Indexed by kind - 1.
constexpr unsigned int KindFlags[3] = {
    BoxBase | MessageFlags::IconInformation,
    BoxBase | MessageFlags::IconWarning,
    BoxBase | MessageFlags::IconError,
};

int PresentOnStandardError(const std::u16string& text, const std::u16string& caption,
                           unsigned int flags) {
    std::string line = ToUtf8(caption) + ": " + ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // Nobody can press a button here, so a question gets its default answer, No.
    return (flags & MessageFlags::YesNo) != 0 ? ButtonCode::No : ButtonCode::Ok;
}

MessagePresenter& CurrentPresenter() {
    static MessagePresenter presenter = PresentOnStandardError;
    return presenter;
}

int Present(const std::u16string& text, const std::u16string& caption, unsigned int flags) {
    return CurrentPresenter()(text, caption, flags);
}

}  // namespace

unsigned int FlagsForKind(MessageKind kind) {
    // Kind 0 wraps to the largest unsigned value, so the one comparison below rejects it together
    // with kinds above 3.
    unsigned int index = static_cast<unsigned int>(kind) - 1u;
    return index < 3u ? KindFlags[index] : BoxBase;
}

int ShowMessageBox(const std::u16string& text, const std::u16string& caption, MessageKind kind) {
    return Present(text, caption, FlagsForKind(kind));
}

int ShowMessageBox(const std::string& text, const std::u16string& caption, MessageKind kind) {
    return ShowMessageBox(ToWideString(text), caption, kind);
}

int ShowErrorBox(const std::u16string& text, const std::u16string& caption) {
    return Present(text, caption, FlagsForKind(Error));
}

int ShowErrorBox(const std::string& text, const std::u16string& caption) {
    return ShowMessageBox(text, caption, Error);
}

int AskYesNo(const std::u16string& text, const std::u16string& caption) {
    return Present(text, caption,
                   MessageFlags::YesNo | MessageFlags::IconQuestion | MessageFlags::DefaultButton2);
}

std::u16string ToWideString(const std::string& text) {
    std::u16string wide(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast to signed char comes first because plain char is unsigned on some platforms,
        // where 0xE9 would otherwise widen to 0x00E9.
        wide[i] =
            static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(text[i])));
    }
    return wide;
}

MessagePresenter SetMessagePresenter(MessagePresenter presenter) {
    MessagePresenter previous = std::move(CurrentPresenter());
    // An empty std::function is never stored, because calling one throws std::bad_function_call;
    // Present calls the presenter without a check.
    CurrentPresenter() =
        presenter ? std::move(presenter) : MessagePresenter(PresentOnStandardError);
    return previous;
}

}  // namespace Orvo::Error
