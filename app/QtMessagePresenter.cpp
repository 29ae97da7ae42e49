// QtMessagePresenter: the message-box flags turned into a QMessageBox.
#include "app/QtMessagePresenter.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>

#include "app/CoreTextTranslation.h"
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
// Widens a box so that a window manager can show its whole caption: a short
// text would otherwise make the box narrower than its title.
void FitCaption(QMessageBox& box, const QString& caption) {
    auto* layout = qobject_cast<QGridLayout*>(box.layout());
    if (layout == nullptr) {
        return;
    }
    // The title font is the window manager's; allow for a bolder, larger one
    // and the buttons of the title bar.
    constexpr int TitleBarButtons = 120;
    const int wanted =
        QFontMetrics(box.font()).horizontalAdvance(caption) * 3 / 2 + TitleBarButtons;
    layout->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                    layout->rowCount(), 0, 1, layout->columnCount());
}
}  // namespace

QtMessagePresenter::QtMessagePresenter(QWidget* owner) : parent(owner) {}

int QtMessagePresenter::operator()(const std::u16string& text, const std::u16string& caption,
                                   unsigned int flags) const {
    namespace Flags = Orvo::Error::MessageFlags;
    namespace Code = Orvo::Error::ButtonCode;
    const bool question = (flags & 0xF) == Flags::YesNo;

    // The pieces composed by the layers without Qt reach the user here.
    QMessageBox box(IconForFlags(flags), TranslateCoreText(QString::fromStdU16String(caption)),
                    TranslateCoreText(QString::fromStdU16String(text)), QMessageBox::NoButton,
                    parent.data());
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

    FitCaption(box, box.windowTitle());
    box.exec();
    if (!question) {
        return Code::Ok;
    }
    return box.clickedButton() == yes ? Code::Yes : Code::No;
}
