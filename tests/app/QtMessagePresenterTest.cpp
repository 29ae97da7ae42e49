// The Qt message boxes, shown for real and driven from inside their own event
// loops: the icon, buttons, default button, topmost flag and answer of each
// kind of box, and the close question of the window with Enter pressed.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "ModalDriver.h"
#include "app/MainWindow.h"
#include "app/QtMessagePresenter.h"
#include "error/MessageBox.h"

namespace {
// Each test sets up a driver through Answer, then makes a call that returns only once its message
// box has been answered. While that call waits, the driver's callback copies what the box shows
// into a SeenBox and presses a key or clicks Yes. Control then returns to the test, which compares
// the record, the number of boxes and the result. One test calls the presenter directly with rows
// of flags; the others install it through SetMessagePresenter and reach it through the error
// functions or the closing window.
enum class Action { PressReturn, PressEscape, ClickYes };

// What a driven box showed.
struct SeenBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    bool topmost = false;
    bool modal = false;
    QWidget* parent = nullptr;
    Qt::TextFormat format = Qt::AutoText;
    int width = 0;
    // Measured with the box's own font, to be compared with width in the same pixels.
    int captionWidth = 0;
};

// Button texts carry an ampersand before their shortcut letter, so "&Evet" becomes "Evet" and
// compares equal whatever letter is chosen.
QString Plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Records the first message box that opens and answers it with the action.
HalvoraTest::ModalDriver Answer(SeenBox& seen, Action action, int& boxes) {
    // seen and boxes are captured by reference and must outlive the returned driver; action is
    // copied.
    return HalvoraTest::ModalDriver([&seen, action, &boxes](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Another kind of widget, or a box not yet on screen, is left alone and not counted.
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        ++boxes;
        seen.text = box->text();
        seen.caption = box->windowTitle();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            // Appends, so a record used for a second box must be emptied first.
            seen.buttons << Plain(button->text());
        }
        seen.defaultButton = box->defaultButton() ? Plain(box->defaultButton()->text()) : QString();
        seen.topmost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.modal = box->isModal();
        seen.parent = box->parentWidget();
        seen.format = box->textFormat();
        seen.width = box->width();
        seen.captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
        // Everything is read before this point because the answer closes the box.
        switch (action) {
            case Action::PressReturn:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case Action::PressEscape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case Action::ClickYes:
                // Only for boxes that have a Yes button: button() returns null for one that is
                // absent.
                box->button(QMessageBox::Yes)->click();
                break;
        }
    });
}
}  // namespace

// Lets QTest store the type in a data column; the macro has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(QMessageBox::Icon)

class QtMessagePresenterTest : public QObject {
    Q_OBJECT

private slots:
    void boxFollowsItsFlags_data();
    void boxFollowsItsFlags();
    void textIsShownAsItIs();
    void enterOnTheCloseQuestionKeepsTheWindow();
};

void QtMessagePresenterTest::boxFollowsItsFlags_data() {
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("topmost");
    QTest::addColumn<int>("answer");
    const QStringList ok = {QStringLiteral("Tamam")};
    const QStringList yesNo = {QStringLiteral("Evet"), QStringLiteral("Hayır")};
    // In these rows the 0x10 to 0x40 part goes with the icon, 0x50000 with staying on top, and a
    // final 4 with Yes and No in place of OK. The last column is the returned answer: 1 for OK, 6
    // for Yes, 7 for No.
    QTest::newRow("information") << 0x50040u << Action::PressReturn << QMessageBox::Information
                                 << ok << true << 1;
    QTest::newRow("warning") << 0x50030u << Action::PressReturn << QMessageBox::Warning << ok
                             << true << 1;
    // Escape also answers 1 here, since a lone button serves as the escape button.
    QTest::newRow("error") << 0x50010u << Action::PressEscape << QMessageBox::Critical << ok << true
                           << 1;
    QTest::newRow("no icon") << 0x50000u << Action::PressReturn << QMessageBox::NoIcon << ok << true
                             << 1;
    QTest::newRow("question, Enter")
        << 0x124u << Action::PressReturn << QMessageBox::Question << yesNo << false << 7;
    QTest::newRow("question, Escape")
        << 0x124u << Action::PressEscape << QMessageBox::Question << yesNo << false << 7;
    QTest::newRow("question, Yes")
        << 0x124u << Action::ClickYes << QMessageBox::Question << yesNo << false << 6;
}

void QtMessagePresenterTest::boxFollowsItsFlags() {
    QFETCH(unsigned int, flags);
    QFETCH(Action, action);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QStringList, buttons);
    QFETCH(bool, topmost);
    QFETCH(int, answer);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    SeenBox seen;
    int boxes = 0;
    // Must exist before the presenter is called, as that call blocks until the box is answered.
    const auto driver = Answer(seen, action, boxes);
    const QtMessagePresenter presenter(&owner);
    const int result = presenter(u"Harita işlendi: ğüşıöç İ", u"Harita Görüntüleme Hatası", flags);

    // Checked first, so a timeout is reported as such and not as a wrong count or answer.
    QVERIFY(!driver.TimedOut());
    QCOMPARE(boxes, 1);
    QCOMPARE(result, answer);
    QCOMPARE(seen.text, QStringLiteral("Harita işlendi: ğüşıöç İ"));
    QCOMPARE(seen.caption, QStringLiteral("Harita Görüntüleme Hatası"));
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons, buttons);
    // No is the default of the question; the single OK otherwise.
    QCOMPARE(seen.defaultButton, buttons.size() == 2 ? buttons[1] : buttons[0]);
    QCOMPARE(seen.topmost, topmost);
    QVERIFY(seen.modal);
    QCOMPARE(seen.parent, &owner);
    // Wide enough for a title bar to show the whole caption.
    QVERIFY2(seen.width > seen.captionWidth + 100, qPrintable(QString::number(seen.width)));
}

void QtMessagePresenterTest::textIsShownAsItIs() {
    SeenBox seen;
    int boxes = 0;
    const auto driver = Answer(seen, Action::PressReturn, boxes);
    Orvo::Error::SetMessagePresenter(QtMessagePresenter());
    // The tags would be rendered as bold and italic if the box guessed the format from the text.
    Orvo::Error::ShowErrorBox(u"<b>dosya</b> & <i>yol</i>", u"Resim Yükleme Hatası");
    // Cleared before the comparisons, because a failing QCOMPARE leaves the method at once.
    Orvo::Error::SetMessagePresenter({});
    QCOMPARE(boxes, 1);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.text, QStringLiteral("<b>dosya</b> & <i>yol</i>"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
}

void QtMessagePresenterTest::enterOnTheCloseQuestionKeepsTheWindow() {
    THalvora window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Orvo::Error::SetMessagePresenter(QtMessagePresenter(&window));

    SeenBox seen;
    int boxes = 0;
    {
        const auto driver = Answer(seen, Action::PressReturn, boxes);
        // Closing through the window handle sends the widget a close event, and false means the
        // event was refused. The handle exists because the window has been shown.
        QVERIFY(!window.windowHandle()->close());
        QVERIFY(!driver.TimedOut());
    }
    QCOMPARE(boxes, 1);
    QCOMPARE(seen.text, QStringLiteral("Programı sonlandırmak istediğinizden emin misiniz?"));
    QCOMPARE(seen.caption, QStringLiteral("Çıkış?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.parent, &window);
    QVERIFY(window.isVisible());

    // Empties the record, above all its button list; boxes is kept and counts on from 1 to 2.
    seen = SeenBox();
    {
        const auto driver = Answer(seen, Action::ClickYes, boxes);
        QVERIFY(window.windowHandle()->close());
    }
    QCOMPARE(boxes, 2);
    QVERIFY(!window.isVisible());
    // The presenter was given the address of the local window, so it is removed before the window
    // is destroyed.
    Orvo::Error::SetMessagePresenter({});
}

// Returns 0 when all tests pass, otherwise a count of failures.
int RunQtMessagePresenterTest(int argc, char* argv[]) {
    QtMessagePresenterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "QtMessagePresenterTest.moc"
