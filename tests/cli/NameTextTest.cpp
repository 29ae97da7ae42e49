// NameText: names of any bytes as record text. Each case gives the name's
// bytes and the three forms; the escaped form must read back to the bytes.
#include <gtest/gtest.h>

#include <string>

#include "cli/NameText.h"

namespace {

using namespace Orvo::Count;

// Reads an escaped field back into bytes.
std::string Unescape(const std::string& field) {
    // Undoes the escapes in one pass; any other byte is copied as it is, so the bytes of a UTF-8
    // letter come through unchanged.
    std::string bytes;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            bytes += field[i];
            continue;
        }
        const char c = field[++i];
        if (c == 'x') {
            // Exactly two hex digits follow the x: \xFD gives 253, stored as one byte. Here i
            // stands on the x, so adding 2 puts it on the last digit and the loop's own step moves
            // past it.
            bytes += char(std::stoi(field.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // A letter with no meaning of its own stands for itself, which is how a doubled
            // backslash becomes one.
            bytes += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
    }
    return bytes;
}

TEST(NameText, EveryNameHasAReadableAnEscapedAndACsvForm) {
    struct Case {
        const char* what;
        std::string name;
        std::string readable;
        std::string escaped;
        std::string csv;
    };
    const Case cases[] = {
        {"plain", "map.png", "map.png", "map.png", "map.png"},
        {"Turkish letters", "bölge_ı.png", "bölge_ı.png", "bölge_ı.png", "bölge_ı.png"},
        {"four-byte letter", "\xF0\x9F\x97\xBA.png", "\xF0\x9F\x97\xBA.png", "\xF0\x9F\x97\xBA.png",
         "\xF0\x9F\x97\xBA.png"},
        {"tab, line feed, return, backslash", "a\tb\nc\rd\\e", "a\tb\nc\rd\\e",
         "a\\tb\\nc\\rd\\\\e", "\"a\tb\nc\rd\\e\""},
        {"comma and quote", "a,\"b\".png", "a,\"b\".png", "a,\"b\".png", "\"a,\"\"b\"\".png\""},
        {"Latin-5 bytes", "harita\xFD\xFE.png", "harita\\xFD\\xFE.png", "harita\\xFD\\xFE.png",
         "harita\\xFD\\xFE.png"},
        {"a lone continuation byte", "a\x80", "a\\x80", "a\\x80", "a\\x80"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80",
         "\\xF4\\x90\\x80\\x80"},
        {"a sequence cut short", "ab\xC3", "ab\\xC3", "ab\\xC3", "ab\\xC3"},
        {"a lead byte before an ASCII byte", "\xC3(", "\\xC3(", "\\xC3(", "\\xC3("},
    };
    // The expectations do not stop the test, so one run reports each form that fails, named by its
    // case.
    for (const Case& c : cases) {
        EXPECT_EQ(NameText::Readable(c.name), c.readable) << c.what;
        EXPECT_EQ(NameText::Escaped(c.name), c.escaped) << c.what;
        EXPECT_EQ(NameText::CsvField(c.name), c.csv) << c.what;
        // Only the escaped form is read back. Readable leaves a name's own backslash single, so
        // there a byte 0xFD and the four characters \xFD would look alike.
        EXPECT_EQ(Unescape(NameText::Escaped(c.name)), c.name) << c.what;
    }
}

// A run of breaks, mixed or repeated, becomes one "; ", and a break at the end still leaves its ";
// ".
TEST(NameText, FoldLinesMakesOneLineOfAMessage) {
    EXPECT_EQ(NameText::FoldLines("Resim dosyası yüklenemedi!\n\nDosya çok büyük"),
              "Resim dosyası yüklenemedi!; Dosya çok büyük");
    EXPECT_EQ(NameText::FoldLines("one\r\ntwo\rthree\n"), "one; two; three; ");
    EXPECT_EQ(NameText::FoldLines("no break"), "no break");
}

}  // namespace
