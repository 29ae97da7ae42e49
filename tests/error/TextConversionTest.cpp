// Conversions between the wide texts and UTF-8.
#include <gtest/gtest.h>

#include "error/TextConversion.h"

namespace {

using namespace Orvo::Error;

// Checks the UTF-16 and UTF-8 conversions against bytes written out by hand, so an error made
// alike in both directions cannot cancel itself out.
TEST(TextConversionTest, TurkishLettersRoundTrip) {
    const std::u16string name = u"bölge_haritası İĞÜŞÇÖ ığüşçö.png";
    const std::string utf8 =
        "b\xC3\xB6lge_haritas\xC4\xB1 \xC4\xB0\xC4\x9E\xC3\x9C\xC5\x9E\xC3\x87"
        "\xC3\x96 \xC4\xB1\xC4\x9F\xC3\xBC\xC5\x9F\xC3\xA7\xC3\xB6.png";
    EXPECT_EQ(ToUtf8(name), utf8);
    EXPECT_EQ(FromUtf8(utf8), name);
}

TEST(TextConversionTest, SupplementaryCharactersUseSurrogatePairs) {
    const std::u16string wide = u"a\U0001F5FAb";
    // U+1F5FA takes two units, 0xD83D and 0xDDFA, which with the two letters makes four.
    EXPECT_EQ(wide.size(), 4u);
    EXPECT_EQ(ToUtf8(wide),
              "a\xF0\x9F\x97\xBA"
              "b");
    EXPECT_EQ(FromUtf8("a\xF0\x9F\x97\xBA"
                       "b"),
              wide);
}

TEST(TextConversionTest, MalformedInputBecomesReplacementCharacters) {
    // The literal is split because a "b" right after \xFF would be read as another hex digit.
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b"),
              u"a\uFFFDb");
    EXPECT_EQ(FromUtf8("\xC3"), u"\uFFFD");            // truncated sequence
    EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
    EXPECT_EQ(ToUtf8(std::u16string{char16_t(0xD800), u'x'}), "\xEF\xBF\xBDx");
}

TEST(TextConversionTest, DecimalTextAsPercentD) {
    EXPECT_EQ(ToDecimalText(0), u"0");
    EXPECT_EQ(ToDecimalText(12), u"12");
    // Written as a subtraction because 2147483648 does not fit in an int.
    EXPECT_EQ(ToDecimalText(-2147483647 - 1), u"-2147483648");
}

}  // namespace
