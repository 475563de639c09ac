// File-system paths through UTF-16 and back: every byte string survives, and
// only the forms PathToUtf16 makes are accepted on the way out.
#include <charsetkit/Paths.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::u16string In(const std::string& bytes)
{
    std::u16string wide;
    EXPECT_EQ(charsetkit::PathToUtf16(bytes, &wide), SL_CONV_OK);
    return wide;
}

TEST(CharsetkitPaths, NamesKeepTheirBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string wide;
    };
    const std::vector<Case> cases = {
        {"Latin-1 byte", "/tmp/caf\xE9.pdf", u"/tmp/caf\xDCE9.pdf"},
        {"lone continuation byte", "a\x80z", u"a\xDC80z"},
        {"overlong slash", "x\xC0\xAFy", u"x\xDCC0\xDCAFy"},
        {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"truncated sequence at the end", "n\xE2\x82", u"n\xDCE2\xDC82"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"valid UTF-8 with accents", "r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x92\x80.pdf",
            u"r\u00E9sum\u00E9 \u20AC\U0001F480.pdf"},
        {"newline inside", "two\nlines.pdf", u"two\nlines.pdf"},
        {"valid next to invalid", "\xC3\xA9\xE9\xC3\xA9", u"\u00E9\xDCE9\u00E9"},
        {"every escape byte", "\xFF\xFE\x80", u"\xDCFF\xDCFE\xDC80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string wide = In(c.bytes);
        EXPECT_EQ(wide, c.wide);
        std::string back;
        ASSERT_EQ(charsetkit::Utf16ToPath(wide, &back), SL_CONV_OK);
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(CharsetkitPaths, OnlyCanonicalUtf16BecomesBytes)
{
    struct Case {
        const char* what;
        std::u16string wide;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {"lone high surrogate", u"a\xD800", SL_CONV_INVALID_INPUT},
        {"lone low surrogate below the escapes", u"\xDC7F", SL_CONV_INVALID_INPUT},
        {"lone low surrogate above the escapes", u"\xDD00", SL_CONV_INVALID_INPUT},
        // Escapes spelling well-formed UTF-8 would give "é" a second name.
        {"escapes of a valid sequence", u"\xDCC3\xDCA9", SL_CONV_INVALID_INPUT},
        // A pair whose low half lies in the escape range is one character.
        {"pair with a low half in the escape range", u"\U0001F480", SL_CONV_OK},
        {"pair then escape", u"\U0001F480\xDCE9", SL_CONV_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = "untouched";
        const int32_t result = charsetkit::Utf16ToPath(c.wide, &bytes);
        EXPECT_EQ(result, c.result);
        if (result != SL_CONV_OK) {
            EXPECT_EQ(bytes, "untouched");
        } else {
            EXPECT_EQ(In(bytes), c.wide);
        }
    }
}

// A name shown or stored as text reads its stray bytes as Windows-1252 and
// keeps everything else, a pair in the escape range included.
TEST(CharsetkitPaths, PathAsTextReadsStrayBytesAsWindows1252)
{
    EXPECT_EQ(charsetkit::PathToText(In("caf\xE9 \x80 \xC3\xA9.pdf")), u"caf\u00E9 \u20AC \u00E9.pdf");
    EXPECT_EQ(charsetkit::PathToText(u"\U0001F480"), u"\U0001F480");
    std::string utf8;
    EXPECT_EQ(charsetkit::Utf16ToUtf8(charsetkit::PathToText(In("\x81\xFF\xC0\xAF")), &utf8), SL_CONV_OK);
    // A message that names such a file reads the same way.
    EXPECT_EQ(charsetkit::BytesToText("Cannot open caf\xE9 \xC3\xA9.pdf"), u"Cannot open caf\u00E9 \u00E9.pdf");
}

// Random byte strings, biased towards the bytes that make and break UTF-8
// sequences, survive the round trip; their UTF-16 form holds no lone
// surrogate outside the escapes.
TEST(CharsetkitPaths, RandomBytesRoundTrip)
{
    std::mt19937 random(20261227);
    const unsigned char interesting[] = {0x00, 0x2F, 0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
        0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 12, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random() % 2 ? random() % 256 : interesting[random() % sizeof interesting]);
        }
        const std::u16string wide = In(bytes);
        std::string back;
        ASSERT_EQ(charsetkit::Utf16ToPath(wide, &back), SL_CONV_OK) << round;
        ASSERT_EQ(back, bytes) << round;
    }
}

} // namespace
