/*
 * Pins down how text moves between UTF-16 and the byte encodings the core reads and writes:
 * Windows-1252, UTF-8, big-endian UTF-16 and locale-widened bytes, plus integers as decimal text.
 * The tests share no state and can run in any order. Most compare a conversion with a literal, and
 * round trips then feed one direction's output into the other. Bad input still has a fixed result,
 * either '?' or U+FFFD.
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
    // These bytes lie in 0x80 to 0x9F, where Windows-1252 differs from Latin-1, so copying byte
    // values straight across would fail here.
    EXPECT_EQ(AnsiToWString("\x80\x8A\x9F"), u"\u20AC\u0160\u0178");
    EXPECT_EQ(WStringToAnsi(u"\u20AC\u2022\u2122"), "\x80\x95\x99");
    // Characters outside the code page become '?'.
    EXPECT_EQ(WStringToAnsi(u"a\u0100b\u4e2d"), "a?b?");
    // The character takes two UTF-16 units but must give one '?', so the pair has to be read as a
    // unit.
    EXPECT_EQ(WStringToAnsi(u"\U0001F600"), "?");
    EXPECT_EQ(AnsiToWString(""), u"");
    EXPECT_EQ(WStringToAnsi(u""), "");
}

TEST(CoreStrings, AnsiStopsAtAnEmbeddedNul)
{
    // The s suffix keeps the NUL and what follows inside the string; a plain literal would already
    // end at "ab" and prove nothing.
    EXPECT_EQ(WStringToAnsi(u"ab\0cd"s), "ab");
    EXPECT_EQ(AnsiToWString("ab\0cd"s), u"ab");
    EXPECT_EQ(AnsiToWString("\0x"s), u"");
}

// Every byte, the five undefined in Windows-1252 included, comes back.
TEST(CoreStrings, EveryAnsiByteRoundTrips)
{
    std::string all;
    // Starts at 1 because a NUL would end the conversion. Byte b therefore sits at index b - 1,
    // which the checks below rely on.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string wide = AnsiToWString(all);
    ASSERT_EQ(wide.size(), 255u);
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
    // The last case holds a NUL that must survive both ways, unlike in the ANSI conversions, which
    // stop there.
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWString(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(WStringToUtf8(c.wide), c.utf8) << c.utf8;
    }
}

// Malformed input is replaced, never an error and never dropped silently.
TEST(CoreStrings, MalformedUtf8BecomesReplacementCharacters)
{
    // The literal is split because a hex escape takes all hex digits that follow, and 'b' is one.
    EXPECT_EQ(Utf8ToWString("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToWString("\xC3"), u"\uFFFD");
    EXPECT_EQ(Utf8ToWString("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong form";
    // After ED a second byte may only be 80 to 9F, so A0 cannot continue it and the three bytes
    // are replaced one by one. In the next case E2 82 is a good start cut short, which gives a
    // single U+FFFD.
    EXPECT_EQ(Utf8ToWString("\xED\xA0\x80" "x"), u"\uFFFD\uFFFD\uFFFDx") << "encoded surrogate";
    EXPECT_EQ(Utf8ToWString("x\xE2\x82"), u"x\uFFFD") << "truncated sequence";
    EXPECT_EQ(WStringToUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b") << "lone high surrogate";
    EXPECT_EQ(WStringToUtf8(u"\xDC00"), "\xEF\xBF\xBD") << "lone low surrogate";
}

// Each lead byte's range of second bytes at its edges, truncated and
// interrupted sequences: one U+FFFD for each maximal ill-formed part, as
// ICU and Python's decoder ("replace") give them.
TEST(CoreStrings, Utf8SequenceEdges)
{
    struct Case {
        std::string utf8;
        std::u16string wide;
    };
    // Two cases show the rule: in E1 80 E1 80 80 the first two bytes are a valid start that the
    // second E1 interrupts, giving one U+FFFD, and decoding resumes at that E1 to give U+1000. F0
    // 8F is no valid start, so its four bytes give four.
    const Case cases[] = {
        {"\xC1\xBF", u"\uFFFD\uFFFD"},
        {"\xC2\x80", u"\u0080"},
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\x9F\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"\xED\x9F\xBF", u"\uD7FF"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x90\x80\x80", u"\U00010000"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF5\x80", u"\uFFFD\uFFFD"},
        {"\xFE\xFF", u"\uFFFD\uFFFD"},
        {"\x80\xBFx", u"\uFFFD\uFFFDx"},
        {"\xE2(\xA1", u"\uFFFD(\uFFFD"},
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xF0\x9F\x98x", u"\uFFFDx"},
        {"\xE1\x80\xE1\x80\x80", u"\uFFFD\u1000"},
        {"\xC2", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWString(c.utf8), c.wide) << testing::PrintToString(c.utf8);
    }
    // Every well-formed code point goes both ways.
    for (uint32_t code = 0; code <= 0x10FFFF; code += (code < 0x30000 ? 1 : 0x101)) {
        // Surrogates are not characters and have no UTF-8 form. Codes below 0x30000 are tried one
        // by one, later ones in steps of 257 to keep the loop short.
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        std::u16string wide;
        if (code < 0x10000) {
            wide.push_back(static_cast<char16_t>(code));
        } else {
            // For U+1F600 the remainder is 0xF600: its upper bits, 0x3D, give D83D and its low ten
            // bits, 0x200, give DE00.
            wide.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        ASSERT_EQ(Utf8ToWString(WStringToUtf8(wide)), wide) << code;
        ASSERT_EQ(WStringToUtf8(wide).size(), code < 0x80 ? 1u : code < 0x800 ? 2u : code < 0x10000 ? 3u : 4u) << code;
    }
}

TEST(CoreStrings, Utf16BigEndianBytes)
{
    EXPECT_EQ(Utf16BEToWString("\x00\x41\x00\x42"s), u"AB");
    // An odd last byte is taken as the high half of a unit whose low half is zero, so 01 becomes
    // U+0100.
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
        // E9 FF is not valid UTF-8, yet each byte must still widen alone to the unit of the same
        // number.
        EXPECT_EQ(WidenString(bytes, utf8), u"Az\u007F\u00E9\u00FF");
    } catch (const std::runtime_error&) {
        // No UTF-8 locale installed: the classic case above covers the rule.
    }
}

TEST(CoreStrings, Int64Text)
{
    // The minimum has no positive counterpart in 64 bits, so negating it before printing would
    // overflow.
    EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::min()).size(), 20u);
    EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::max()), "9223372036854775807");
    EXPECT_EQ(Int64ToString(0), "0");
    EXPECT_EQ(Int64ToString(-42), "-42");
}
