/*
 * Fixes the rules for converting between UTF-16 strings and Windows-1252, UTF-8, big-endian UTF-16
 * and single widened bytes, and for printing 64-bit integers. Input that cannot be represented is
 * replaced, by '?' in Windows-1252 and by U+FFFD in Unicode, instead of raising an error. The
 * Windows-1252 pair ends at a NUL, whereas the UTF-8 pair carries it through.
 */
#include "base/CoreStrings.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <string>

using namespace Core;
using namespace std::string_literals;

TEST(CoreStrings, AnsiIsWindows1252)
{
    EXPECT_EQ(WStringToAnsi(u"caf\u00e9"), "\x63\x61\x66\xE9");
    EXPECT_EQ(AnsiToWString("caf\xE9"), u"caf\u00e9");
    EXPECT_EQ(AnsiToWString("\x80\x8A\x9F"), u"\u20AC\u0160\u0178");
    EXPECT_EQ(WStringToAnsi(u"\u20AC\u2022\u2122"), "\x80\x95\x99");
    // Characters outside the code page become '?'.
    EXPECT_EQ(WStringToAnsi(u"a\u0100b\u4e2d"), "a?b?");
    // A surrogate pair is one character and gives one '?', not two.
    EXPECT_EQ(WStringToAnsi(u"\U0001F600"), "?");
    EXPECT_EQ(AnsiToWString(""), u"");
    EXPECT_EQ(WStringToAnsi(u""), "");
}

TEST(CoreStrings, AnsiStopsAtAnEmbeddedNul)
{
    // The s suffix keeps the length past the NUL; a plain literal would be cut before the call.
    EXPECT_EQ(WStringToAnsi(u"ab\0cd"s), "ab");
    EXPECT_EQ(AnsiToWString("ab\0cd"s), u"ab");
    EXPECT_EQ(AnsiToWString("\0x"s), u"");
}

// Every byte, the five undefined in Windows-1252 included, comes back.
TEST(CoreStrings, EveryAnsiByteRoundTrips)
{
    std::string all;
    // Starts at 1 because a NUL would end the conversion; byte b therefore sits at index b - 1
    // below.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string wide = AnsiToWString(all);
    ASSERT_EQ(wide.size(), 255u);
    // Undefined bytes map to the control code of the same value, which makes the round trip
    // possible.
    EXPECT_EQ(wide[0x81 - 1], u'\u0081');
    EXPECT_EQ(wide[0x9D - 1], u'\u009D');
    EXPECT_EQ(WStringToAnsi(wide), all);
}

TEST(CoreStrings, Utf8Conversions)
{
    struct Case {
        std::string utf8;
        std::u16string wide;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"caf\xC3\xA9", u"caf\u00e9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\0b"s, u"a\0b"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWString(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(WStringToUtf8(c.wide), c.utf8) << c.utf8;
    }
}

// Malformed input is replaced, never an error and never dropped silently.
TEST(CoreStrings, MalformedUtf8BecomesReplacementCharacters)
{
    EXPECT_EQ(Utf8ToWString("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToWString("\xC3"), u"\uFFFD");
    EXPECT_EQ(Utf8ToWString("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong form";
    // ED cannot be followed by A0, so each of the three bytes is replaced separately. The cut-off
    // E2 82 in the next case is a valid beginning and gives a single replacement.
    EXPECT_EQ(Utf8ToWString("\xED\xA0\x80" "x"), u"\uFFFD\uFFFD\uFFFDx") << "encoded surrogate";
    EXPECT_EQ(Utf8ToWString("x\xE2\x82"), u"x\uFFFD") << "truncated sequence";
    EXPECT_EQ(WStringToUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b") << "lone high surrogate";
    EXPECT_EQ(WStringToUtf8(u"\xDC00"), "\xEF\xBF\xBD") << "lone low surrogate";
}

TEST(CoreStrings, Utf16BigEndianBytes)
{
    EXPECT_EQ(Utf16BEToWString("\x00\x41\x00\x42"s), u"AB");
    // An odd last byte is taken as a high byte with a zero low byte: 01 becomes U+0100.
    EXPECT_EQ(Utf16BEToWString("\x00\x41\x01"s), u"A\u0100");
    EXPECT_EQ(Utf16BEToWString("\xD8\x3D\xDE\x00"s), u"\U0001F600");
    EXPECT_EQ(Utf16BEToWString(""), u"");
}

TEST(CoreStrings, WidenEachByte)
{
    const std::string bytes = "Az\x7F\xE9\xFF";
    EXPECT_EQ(WidenString(bytes, std::locale::classic()), u"Az\u007F\u00E9\u00FF");
    EXPECT_EQ(WidenString(bytes, std::locale::classic()).size(), bytes.size());
    try {
        const std::locale utf8("C.UTF-8");
        // E9 and FF are not characters on their own in UTF-8, yet each byte must still widen to
        // its own value whatever the locale.
        EXPECT_EQ(WidenString(bytes, utf8), u"Az\u007F\u00E9\u00FF");
    } catch (const std::runtime_error&) {
        // No UTF-8 locale installed: the classic case above covers the rule.
    }
}

TEST(CoreStrings, Int64Text)
{
    // The minimum has no positive counterpart in 64 bits, so negating it before printing would
    // overflow. Its text is the longest possible, a sign and 19 digits.
    EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::min()).size(), 20u);
    EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::max()), "9223372036854775807");
    EXPECT_EQ(Int64ToString(0), "0");
    EXPECT_EQ(Int64ToString(-42), "-42");
}
