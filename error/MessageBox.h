// Message boxes: every text the program shows the user passes through here.
//
// A box is described by its text, its caption and Windows-style flags (icon in
// the low byte, buttons, topmost). Who draws it is an installable presenter:
// the viewer installs a Qt one at start-up, tests install a recorder, and
// without one a box is written to standard error as "caption: text" and
// answers OK (or No for a question).
//
// Contents:
//   MessageKind, MessageFlags, ButtonCode, FlagsForKind   the icon, the flags and the answers
//   ShowMessageBox, ShowErrorBox, AskYesNo   what the program calls
//   MessagePresenter, SetMessagePresenter   who draws the boxes
#pragma once

#include <functional>
#include <string>

namespace Orvo::Error {

// Selects the icon of a box. Kept as an unsigned value: 0 and every value
// above 3 show no icon.
enum MessageKind : unsigned int { Information = 1, Warning = 2, Error = 3 };

namespace MessageFlags {
constexpr unsigned int Ok = 0x0;
constexpr unsigned int YesNo = 0x4;
constexpr unsigned int IconError = 0x10;
constexpr unsigned int IconQuestion = 0x20;
constexpr unsigned int IconWarning = 0x30;
constexpr unsigned int IconInformation = 0x40;
constexpr unsigned int IconMask = 0xF0;
constexpr unsigned int DefaultButton2 = 0x100;
constexpr unsigned int Topmost = 0x40000;
constexpr unsigned int SetForeground = 0x10000;
}  // namespace MessageFlags

namespace ButtonCode {
constexpr int Ok = 1;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace ButtonCode

// The flags of a box of the given kind: topmost and set-foreground always, the
// kind's icon, a single OK button. Unknown kinds get no icon (0x50000).
unsigned int FlagsForKind(MessageKind kind);

// Shows text and caption with the kind's flags; answers the button pressed.
int ShowMessageBox(const std::u16string& text, const std::u16string& caption, MessageKind kind);
// The same for a narrow text, widened by ToWideString.
int ShowMessageBox(const std::string& text, const std::u16string& caption, MessageKind kind);

// An error box (flags 0x50010).
int ShowErrorBox(const std::u16string& text, const std::u16string& caption);
int ShowErrorBox(const std::string& text, const std::u16string& caption);

// A question with Yes and No, No the default (flags 0x124); answers 6 or 7.
int AskYesNo(const std::u16string& text, const std::u16string& caption);

// Widens each byte as a signed 8-bit value: 0x41 stays 0x0041, 0xE9 becomes
// 0xFFE9. No code page is applied.
std::u16string ToWideString(const std::string& text);

// Draws one box and answers the code of the button pressed (1, 6 or 7).
using MessagePresenter = std::function<int(const std::u16string& text,
                                           const std::u16string& caption, unsigned int flags)>;

// Installs a presenter and answers the one it replaces. An empty presenter
// restores the default one (standard error).
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

}  // namespace Orvo::Error
