// Message boxes: the flags of each kind, the narrow and wide boxes, the
// question, and the default presenter on standard error.
#include <gtest/gtest.h>

#include "error/MessageBox.h"
#include "support/RecordingPresenter.h"

namespace {

using namespace Orvo::Error;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;

// Sends messages through the public box functions and examines what the installed presenter
// receives: text, caption and flags. Most tests install a RecordingPresenter, whose answer field
// also decides which button the call reports. The last two work with the default presenter instead
// and capture standard error to see its output.
struct KindCase {
    unsigned int kind;
    unsigned int flags;
};

class MessageKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(MessageKindTest, ShowMessageBoxUsesTheFlagsOfTheKind) {
    RecordingPresenter presenter;
    const KindCase& c = GetParam();
    // The kind is kept as a plain number and cast here, so values outside the known kinds can be
    // tried as well.
    ShowMessageBox(std::u16string(u"metin"), u"başlık", static_cast<MessageKind>(c.kind));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0], (RecordedBox{u"metin", u"başlık", c.flags}));
    EXPECT_EQ(FlagsForKind(static_cast<MessageKind>(c.kind)), c.flags);
}

// Kinds 1, 2 and 3 add 0x40, 0x30 and 0x10 to the common 0x50000. Any other value tried, from 0 up
// to the largest 32-bit one, gives 0x50000 alone.
INSTANTIATE_TEST_SUITE_P(Kinds, MessageKindTest,
                         testing::Values(KindCase{1, 0x50040}, KindCase{2, 0x50030},
                                         KindCase{3, 0x50010}, KindCase{0, 0x50000},
                                         KindCase{4, 0x50000}, KindCase{1000, 0x50000},
                                         KindCase{0xFFFFFFFFu, 0x50000}));

TEST(MessageBoxTest, ErrorBoxesUseTheErrorFlagsForWideAndNarrowTexts) {
    RecordingPresenter presenter;
    ShowErrorBox(std::u16string(u"geniş"), u"Başlık");
    ShowErrorBox(std::string("string too long"), u"Başlık");
    ShowMessageBox(std::string("narrow"), u"Başlık", Warning);
    EXPECT_EQ(presenter.boxes, (std::vector<RecordedBox>{{u"geniş", u"Başlık", 0x50010},
                                                         {u"string too long", u"Başlık", 0x50010},
                                                         {u"narrow", u"Başlık", 0x50030}}));
}

TEST(MessageBoxTest, NarrowTextsAreWidenedByteBySignedByte) {
    EXPECT_EQ(ToWideString(""), u"");
    EXPECT_EQ(ToWideString("string too long"), u"string too long");
    // Each byte is sign-extended: 0xE9 is -23 as a signed char and becomes 0xFFE9, while 0x7F is
    // positive and stays as it is. This is no UTF-8 decoding.
    std::u16string widened = ToWideString(std::string("a\xE9\x7F\x80\xFF"));
    EXPECT_EQ(widened, (std::u16string{u'a', char16_t(0xFFE9), char16_t(0x7F), char16_t(0xFF80),
                                       char16_t(0xFFFF)}));
}

TEST(MessageBoxTest, AnswersTheButtonPressed) {
    RecordingPresenter presenter(ButtonCode::Yes);
    EXPECT_EQ(AskYesNo(u"Emin misiniz?", u"Çıkış?"), ButtonCode::Yes);
    // The answer can change while the presenter is installed; the next question already gets the
    // new one.
    presenter.answer = ButtonCode::No;
    EXPECT_EQ(AskYesNo(u"Emin misiniz?", u"Çıkış?"), ButtonCode::No);
    ASSERT_EQ(presenter.boxes.size(), 2u);
    EXPECT_EQ(presenter.boxes[0].flags, 0x124u);
    presenter.answer = ButtonCode::Ok;
    EXPECT_EQ(ShowMessageBox(std::u16string(u"x"), u"y", Information), ButtonCode::Ok);
}

TEST(MessageBoxTest, DefaultPresenterWritesCaptionAndTextToStandardError) {
    // No presenter installed: the default one answers OK, or No for a question.
    testing::internal::CaptureStderr();
    int ok = ShowErrorBox(std::u16string(u"Resim dosyası bulunamadı!"), u"Resim Yükleme Hatası");
    int question = AskYesNo(u"Programı sonlandırmak istediğinizden emin misiniz?", u"Çıkış?");
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, ButtonCode::Ok);
    EXPECT_EQ(question, ButtonCode::No);
    EXPECT_EQ(written,
              "Resim Yükleme Hatası: Resim dosyası bulunamadı!\n"
              "Çıkış?: Programı sonlandırmak istediğinizden emin misiniz?\n");
}

TEST(MessageBoxTest, InstallingAnEmptyPresenterRestoresTheDefault) {
    {
        RecordingPresenter presenter;
        // The empty presenter takes the place of the recording one, which is kept in previous. The
        // box then goes to standard error and the recorder stays empty.
        MessagePresenter previous = SetMessagePresenter({});
        testing::internal::CaptureStderr();
        ShowErrorBox(std::u16string(u"t"), u"c");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "c: t\n");
        EXPECT_TRUE(presenter.boxes.empty());
        // Puts the recorder back before the scope destroys it, so it is the installed presenter
        // again when its destructor runs.
        SetMessagePresenter(previous);
    }
}

}  // namespace
