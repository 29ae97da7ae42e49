// QtMessagePresenter: the message-box flags turned into a QMessageBox.
#include "app/QtMessagePresenter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "error/MessageBox.h"

namespace {
QMessageBox::Icon IconForFlags(unsigned int flags) {
    namespace Flags = Orvo::Error::MessageFlags;
    switch (flags & Flags::IconMask) {
        case Flags::IconError:
            return QMessageBox::Critical;
        case Flags::IconQuestion:
            return QMessageBox::Question;
        case Flags::IconWarning:
            return QMessageBox::Warning;
        case Flags::IconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}
}  // namespace

QtMessagePresenter::QtMessagePresenter(QWidget* parent) : parent(parent) {}

int QtMessagePresenter::operator()(const std::u16string& text, const std::u16string& caption,
                                   unsigned int flags) const {
    namespace Flags = Orvo::Error::MessageFlags;
    namespace Code = Orvo::Error::ButtonCode;
    const bool question = (flags & 0xF) == Flags::YesNo;

    QMessageBox box(IconForFlags(flags), QString::fromStdU16String(caption),
                    QString::fromStdU16String(text), QMessageBox::NoButton, parent.data());
    // Texts are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if ((flags & Flags::Topmost) != 0) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }

    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    if (question) {
        yes = box.addButton(QMessageBox::Yes);
        no = box.addButton(QMessageBox::No);
        box.setDefaultButton((flags & Flags::DefaultButton2) != 0 ? no : yes);
        box.setEscapeButton(no);
    } else {
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
    }

    box.exec();
    if (!question) {
        return Code::Ok;
    }
    return box.clickedButton() == yes ? Code::Yes : Code::No;
}
