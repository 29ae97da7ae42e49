// QtMessagePresenter: draws the program's message boxes with QMessageBox.
//
// Installed with Orvo::Error::SetMessagePresenter at start-up. It reads the
// Windows-style flags of a box: the icon from the low byte (0x10 error, 0x20
// question, 0x30 warning, 0x40 information, none otherwise); Yes and No for
// 0x4, otherwise a single OK; No the default button with 0x100; kept above
// other windows with 0x40000. The box is modal and answers 1 (OK), 6 (Yes) or
// 7 (No). Texts of the layers without Qt are shown in the viewer's language
// (CoreTextTranslation.h).
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

class QtMessagePresenter {
public:
    // parent: the window the boxes belong to; none before the window exists.
    explicit QtMessagePresenter(QWidget* parent = nullptr);

    // Shows one box and answers the code of the button pressed. A question box
    // closed without a button (Escape, the title bar) answers No.
    int operator()(const std::u16string& text, const std::u16string& caption,
                   unsigned int flags) const;

private:
    QPointer<QWidget> parent;
};
