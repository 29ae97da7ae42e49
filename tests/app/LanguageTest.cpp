// The viewer's languages: Turkish by default whatever the locale, English
// when chosen, the choice kept for the next start, every text translated.
#include <QAbstractButton>
#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cerrno>
#include <memory>

#include "ModalDriver.h"
#include "WindowTestSupport.h"
#include "app/CoreTextTranslation.h"
#include "app/MainWindow.h"
#include "app/QtMessagePresenter.h"
#include "app/ViewerLanguage.h"
#include "app/ViewerSettings.h"
#include "loader/LoadOutcome.h"

using RecordingPresenter = HalvoraTest::WindowThreadRecorder;

namespace {
// Drives whole windows, the core text translator and a real message box in both languages, and
// compares the texts shown letter for letter. The language is global and outlives a test, so tests
// that switch it hold a guard that puts Turkish back. Window tests set the language before they
// build a THalvora, then read its menus, its status line and the boxes that a recorder collects.
// Before every test function a fresh temporary folder receives a drawn two-zone map, which the
// window tests open through the real menu action.
QAction* ActionOf(const THalvora& window, const QString& name) {
    auto* action = window.findChild<QAction*>(name);
    Q_ASSERT(action != nullptr);
    return action;
}

// The menu bar's titles and the texts of Dosya's (File's) first entries.
QStringList MenuTexts(const THalvora& window) {
    QStringList texts;
    // The bar's titles come first and the five named entries after them, so the expected lists
    // hold 3 + 5 = 8 texts in that order.
    for (QAction* menu : window.menuBar()->actions()) {
        texts << menu->text();
    }
    // Entries are looked up by object name, which stays the same whichever language their texts
    // are in.
    for (const char* name : {"MainMenuOpenFile", "MainMenuExitProgram", "MainMenuAboutAbout",
                             "MainMenuRecentFiles", "MainMenuFitView"}) {
        texts << ActionOf(window, QString::fromLatin1(name))->text();
    }
    return texts;
}

// Restores Turkish after a test that changed the language.
struct TurkishAfterwards {
    // A destructor also runs when QVERIFY or QCOMPARE returns early from a failed test, so the
    // next test still starts in Turkish.
    ~TurkishAfterwards() { UseLanguage(ViewerLanguage::Turkish); }
};
}  // namespace

// Qt Test runs the private slots in their declared order, with init before each test and before
// each row of a table-driven one. OpenTwoZones is declared outside the slots, so it is not taken
// for a test.
class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void theEnglishWindowShowsEnglishMenusStatusAndCount();
    void turkishIsTheDefaultAndComesBackLetterForLetter();
    void theChoiceIsKeptForTheNextStart();
    void everyCoreTextIsMarkedAsWrittenAndTranslated();
    void composedCoreMessagesAreTranslatedWhole_data();
    void composedCoreMessagesAreTranslatedWhole();
    void theQtBoxesShowTheCoreTextsAndButtonsInEnglish();

private:
    // Opens the two-zone map and answers the window's boxes and final status.
    void OpenTwoZones(THalvora& window, RecordingPresenter& presenter);

    // Replacing the pointer in init destroys the previous QTemporaryDir, which removes its folder
    // from the disk.
    std::unique_ptr<QTemporaryDir> folder;
    // Path inside the current folder; it goes stale when init replaces the folder.
    QString twoZones;
};

// A failed check here makes Qt Test skip the test function that would have followed.
void LanguageTest::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    twoZones = folder->filePath(QStringLiteral("iki.png"));
    // Each row is four dots, one # and four dots, so the middle column parts the picture into two
    // 4 x 3 fields. That is the count of 2 which the later texts expect.
    QVERIFY(HalvoraTest::DrawnImage({"....#....", "....#....", "....#...."}).save(twoZones));
}

// Runs the real open command with just the file choice replaced. Earlier boxes are cleared so that
// callers may expect exactly one. A failed check leaves this helper and not the calling test,
// which is why callers compare the box count before they index boxes[0].
void LanguageTest::OpenTwoZones(THalvora& window, RecordingPresenter& presenter) {
    presenter.boxes.clear();
    const std::u16string chosen = twoZones.toStdU16String();
    // The path is captured by value because the window keeps the chooser after this helper has
    // returned.
    window.SetFileChooser([chosen] { return chosen; });
    ActionOf(window, QStringLiteral("MainMenuOpenFile"))->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(window));
}

// The language is switched before the window is built, because a window that already exists keeps
// its texts.
void LanguageTest::theEnglishWindowShowsEnglishMenusStatusAndCount() {
    const TurkishAfterwards restore;
    QVERIFY(UseLanguage(ViewerLanguage::English));
    QCOMPARE(CurrentLanguage(), ViewerLanguage::English);
    // Declared before the window, so it is destroyed after it.
    RecordingPresenter presenter;
    THalvora window;
    window.show();
    QCOMPARE(MenuTexts(window), QStringList({"File", "About", "View", "Open", "Exit", "About",
                                             "Recent files", "Show whole map"}));
    QCOMPARE(window.GetStatusText(),
             QStringLiteral("System ready. Open a map file from the File menu."));
    OpenTwoZones(window, presenter);
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].text),
             QStringLiteral("Zones on the map: 2."));
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].caption),
             QStringLiteral("Map Processing"));
    // The English status repeats the wording of the box; in Turkish the two use different words
    // for a zone.
    QCOMPARE(window.GetStatusText(), QStringLiteral("Map displayed. Zones on the map: 2."));
    // The language menu reads the same in both languages.
    QCOMPARE(ActionOf(window, QStringLiteral("MainMenuLanguage"))->text(),
             QStringLiteral("Dil / Language"));
}

// Goes to English first and then back, so a translation left over from English would show up in
// the Turkish texts.
void LanguageTest::turkishIsTheDefaultAndComesBackLetterForLetter() {
    const TurkishAfterwards restore;
    // The machine's locale has no say.
    const QLocale before;
    // Set before the language is chosen and the window is built, so code that consulted the
    // default locale at either point would see English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(UseLanguage(ViewerLanguage::English));
    QVERIFY(UseLanguage(ViewerLanguage::Turkish));
    QCOMPARE(CurrentLanguage(), ViewerLanguage::Turkish);
    RecordingPresenter presenter;
    THalvora window;
    window.show();
    // Put back before the text comparisons, since a failing one ends the test at once.
    QLocale::setDefault(before);
    QCOMPARE(
        MenuTexts(window),
        QStringList({QStringLiteral("Dosya"), QStringLiteral("Hakkında"), QStringLiteral("Görünüm"),
                     QStringLiteral("Aç"), QStringLiteral("Kapat"), QStringLiteral("Hakkında"),
                     QStringLiteral("Son açılanlar"), QStringLiteral("Tüm haritayı göster")}));
    QCOMPARE(window.GetStatusText(),
             QStringLiteral("Sistem hazır. Dosya menüsünden harita dosyası açınız."));
    OpenTwoZones(window, presenter);
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].text),
             QStringLiteral("Haritada 2 bölge var."));
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].caption),
             QStringLiteral("Harita İşleme"));
    // The status says "alan" where the box says "bölge"; both texts are fixed, so they must not be
    // unified.
    QCOMPARE(window.GetStatusText(), QStringLiteral("Harita görüntülendi. Haritada 2 alan var."));
}

// Two windows in turn share one settings file and stand for two starts of the program. The inner
// block destroys the first window before the file is read.
void LanguageTest::theChoiceIsKeptForTheNextStart() {
    const QString settingsFile = folder->filePath(QStringLiteral("halvora.conf"));
    RecordingPresenter presenter;
    {
        THalvora window;
        window.UseSettings(std::make_unique<ViewerSettings>(settingsFile));
        window.show();
        // The settings file does not exist yet in the fresh folder, so this is the choice shown
        // without a stored value.
        QVERIFY(ActionOf(window, QStringLiteral("MainMenuLanguage_tr"))->isChecked());
        ActionOf(window, QStringLiteral("MainMenuLanguage_en"))->trigger();
        // Said in the language chosen; this window keeps its texts.
        QCOMPARE(presenter.boxes.size(), std::size_t{1});
        QCOMPARE(QString::fromStdU16String(presenter.boxes[0].text),
                 QStringLiteral("Halvora will be in English from its next start."));
        QCOMPARE(ActionOf(window, QStringLiteral("MainMenuOpenFile"))->text(),
                 QStringLiteral("Aç"));
    }
    // Read through a separate QSettings after the first window is gone. The stored value is the
    // short code, not the menu's text.
    QCOMPARE(QSettings(settingsFile, QSettings::IniFormat).value("view/language").toString(),
             QStringLiteral("en"));

    // The next run reads it, in English, and shows it chosen; back to
    // Turkish is said in Turkish. Choosing the language already chosen says
    // nothing.
    presenter.boxes.clear();
    auto kept = std::make_unique<ViewerSettings>(settingsFile);
    QCOMPARE(kept->GetLanguage(), QStringLiteral("en"));
    const TurkishAfterwards restore;
    // The dereference needs a known code; the comparison above has just pinned it to "en". The
    // language must be read before the settings are moved into the window, because kept is null
    // afterwards.
    QVERIFY(UseLanguage(*LanguageOfCode(kept->GetLanguage())));
    THalvora window;
    window.UseSettings(std::move(kept));
    QVERIFY(ActionOf(window, QStringLiteral("MainMenuLanguage_en"))->isChecked());
    QVERIFY(!ActionOf(window, QStringLiteral("MainMenuLanguage_tr"))->isChecked());
    ActionOf(window, QStringLiteral("MainMenuLanguage_en"))->trigger();
    QVERIFY(presenter.boxes.empty());
    ActionOf(window, QStringLiteral("MainMenuLanguage_tr"))->trigger();
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].text),
             QStringLiteral("Halvora bir sonraki açılışında Türkçe olacak."));
    // Takes the settings away while the window lives on, so that the stored value and the disabled
    // menu can both be checked.
    window.UseSettings(nullptr);
    QCOMPARE(QSettings(settingsFile, QSettings::IniFormat).value("view/language").toString(),
             QStringLiteral("tr"));
    // Without settings a choice could not be kept: the menu is disabled.
    QVERIFY(!ActionOf(window, QStringLiteral("MainMenuLanguage"))->isEnabled());
}

// Asks a local translator that is never installed, so the current language does not change and no
// guard is needed.
void LanguageTest::everyCoreTextIsMarkedAsWrittenAndTranslated() {
    QTranslator english;
    QVERIFY(english.load(QStringLiteral("halvora_en"), QStringLiteral(":/i18n")));
    // An empty table would let the loop below pass without checking anything.
    QVERIFY(!CoreTexts().empty());
    // The largest size lets the first piece have any length.
    std::size_t previousLength = SIZE_MAX;
    for (const CoreText& piece : CoreTexts()) {
        const QString source = QString::fromStdU16String(piece.source);
        // The marked copy is the layer's own text, so the translation is found.
        QCOMPARE(QString::fromUtf8(piece.text), source);
        // The lookup gives an empty string when the catalogue has no entry for the text.
        const QString translated = english.translate("CoreTexts", piece.text);
        QVERIFY2(!translated.isEmpty(), qPrintable(source));
        QVERIFY2(translated != source, qPrintable(source));
        // Lengths may stay equal but never grow, so a piece comes before any shorter one it
        // contains: "Dosya çok büyük: " has 17 characters and must precede "Dosya çok büyük" with
        // 15.
        QVERIFY(piece.source.size() <= previousLength);
        previousLength = piece.source.size();
    }
}

void LanguageTest::composedCoreMessagesAreTranslatedWhole_data() {
    using Orvo::Loader::LoadEnding;
    using Orvo::Loader::LoadOutcome;
    QTest::addColumn<QString>("turkish");
    QTest::addColumn<QString>("english");
    // The Turkish column comes from the loader itself, so the rows follow its wording and just the
    // English is written by hand.
    const auto text = [](const LoadOutcome& outcome) {
        return QString::fromStdU16String(outcome.Text());
    };
    QTest::newRow("damaged") << text(LoadOutcome(LoadEnding::Damaged))
                             << "The picture file could not be loaded!\n\nThe file is damaged or "
                                "incomplete; its picture data could not be read.";
    LoadOutcome large(LoadEnding::TooLarge);
    large.width = 70000;
    large.height = 60000;
    // 70000 x 60000 is 4200000000 pixels, and four bytes for each give this figure. Divided by
    // 1048576 it is about 16021.7, shown as 16022 MB.
    large.bytes = 16800000000ULL;
    large.pixelLimit = 400000000;
    large.countToolHint = true;
    QTest::newRow("too large, numbers kept")
        << text(large)
        << "The picture file could not be loaded!\n\nThe picture is too large: 70000 x 60000 "
           "pixels, needing about 16022 MB of memory; the viewer opens pictures of at most "
           "400000000 pixels.\n\nhalvora-count can count this map's zones with little memory, "
           "reading the picture row by row.";
    LoadOutcome formats(LoadEnding::OtherFormat);
    // Both format names must come through untouched between the translated pieces, in the order
    // content, then file name.
    formats.contentFormat = "PNG";
    formats.nameFormat = "JPEG";
    QTest::newRow("names between pieces")
        << text(formats)
        << "The picture file could not be loaded!\n\nThe file's content is in PNG format, but "
           "its name points to JPEG format.";
    // "Dosya çok büyük" is also a piece of "Dosya çok büyük: ": the longer wins.
    LoadOutcome unreadable(LoadEnding::Unreadable);
    unreadable.errorNumber = EFBIG;
    QTest::newRow("a system reason inside")
        << text(unreadable)
        << "The picture file could not be loaded!\n\nThe file could not be read: File too large";
    LoadOutcome crashed(LoadEnding::DecoderCrashed);
    crashed.signal = 11;
    QTest::newRow("a number inside brackets")
        << text(crashed)
        << "The picture file could not be loaded!\n\nThe picture decoder crashed (signal 11); the "
           "file may be damaged or harmful.";
    QTest::newRow("a window text passes unchanged") << "Zones on the map: 2."
                                                    << "Zones on the map: 2.";
}

// The first comparison needs Turkish to be in force on entry, which the guard of the preceding row
// ensures.
void LanguageTest::composedCoreMessagesAreTranslatedWhole() {
    QFETCH(QString, turkish);
    QFETCH(QString, english);
    const TurkishAfterwards restore;
    QCOMPARE(TranslateCoreText(turkish), turkish);  // Turkish: unchanged
    QVERIFY(UseLanguage(ViewerLanguage::English));
    QCOMPARE(TranslateCoreText(turkish), english);
}

// A real box: the loader's Turkish text and caption arrive, English is shown,
// with Qt's own button text.
void LanguageTest::theQtBoxesShowTheCoreTextsAndButtonsInEnglish() {
    const TurkishAfterwards restore;
    QVERIFY(UseLanguage(ViewerLanguage::English));
    QString shownText;
    QString shownCaption;
    QStringList buttons;
    // The handler runs while the box blocks the call below, and it fills the locals declared
    // above, which outlive the driver.
    HalvoraTest::ModalDriver driver([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            return;
        }
        // Everything is read before the key press, because Return activates the default button and
        // closes the box.
        shownText = box->text();
        shownCaption = box->windowTitle();
        for (QAbstractButton* button : box->buttons()) {
            // The ampersand marks the shortcut letter and is not part of the visible text.
            buttons << button->text().remove(QLatin1Char('&'));
        }
        QTest::keyClick(box, Qt::Key_Return);
    });
    const Orvo::Loader::LoadOutcome missing(Orvo::Loader::LoadEnding::DecoderMissing);
    QtMessagePresenter()(missing.Text(), u"Resim Yükleme Hatası", 0x50010);
    // Checked first: after a timeout the strings may be empty, and their comparisons would hide
    // the real cause.
    QVERIFY(!driver.TimedOut());
    QCOMPARE(shownCaption, QStringLiteral("Picture Load Error"));
    QCOMPARE(shownText, QStringLiteral("The picture file could not be loaded!\n\nThe picture "
                                       "decoder (halvora-decode) was not found."));
    QCOMPARE(buttons, QStringList({"OK"}));
}

// Returns the result of qExec, which is 0 when all tests pass; the test program adds it to its
// count of failures.
int RunLanguageTest(int argc, char* argv[]) {
    LanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LanguageTest.moc"
