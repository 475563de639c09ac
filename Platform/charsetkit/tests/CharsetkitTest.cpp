#include <charsetkit/Strings.h>
#include <charsetkit/charsetkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs one conversion the way its callers do: length query, then fill.
template <typename Out, typename In, typename F>
int32_t Convert(F f, const std::basic_string<In>& in, std::basic_string<Out>* out)
{
    uint32_t n = 0;
    int32_t rc = f(in.data(), static_cast<uint32_t>(in.size()), nullptr, &n);
    if (rc != 0) return rc;
    out->assign(n, Out{});
    uint32_t written = n;
    rc = f(in.data(), static_cast<uint32_t>(in.size()), out->data(), &written);
    if (rc == 0) {
        EXPECT_EQ(written, n);
    }
    return rc;
}

std::u16string FromUtf8(const std::string& s, int32_t expectedRc = 0)
{
    std::u16string out;
    EXPECT_EQ(Convert<char16_t>(SLConvertUTF8ToUTF16, s, &out), expectedRc) << s;
    return out;
}

std::string ToUtf8(const std::u16string& s, int32_t expectedRc = 0)
{
    std::string out;
    EXPECT_EQ(Convert<char>(SLConvertUTF16ToUTF8, s, &out), expectedRc);
    return out;
}

std::string ToAcp(const std::u16string& s)
{
    std::string out;
    EXPECT_EQ(Convert<char>(SLConvertUnicodeToACP, s, &out), 0);
    return out;
}

std::u16string FromAcp(const std::string& s)
{
    std::u16string out;
    EXPECT_EQ(Convert<char16_t>(SLConvertACPToUnicode, s, &out), 0);
    return out;
}

const std::string kSample = "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9D\x84\x9E"; // "café €𝄞"
const std::u16string kSample16 = u"caf\u00E9 \u20AC\U0001D11E";

TEST(Charsetkit, Utf8AndUtf16RoundTripIncludingSurrogatePairs)
{
    const std::u16string wide = FromUtf8(kSample);
    EXPECT_EQ(wide, kSample16);
    EXPECT_EQ(wide.size(), 8u); // the clef is one surrogate pair
    EXPECT_EQ(ToUtf8(wide), kSample);

    // Boundaries of every sequence length, and an embedded NUL.
    const std::u16string edges{u'\0', u'\x7F', u'\x80', u'\u07FF', u'\u0800', u'\uD7FF', u'\uE000', u'\uFFFF'};
    const std::u16string astral = u"\U00010000\U0010FFFF";
    EXPECT_EQ(FromUtf8(ToUtf8(edges)), edges);
    EXPECT_EQ(FromUtf8(ToUtf8(astral)), astral);
    EXPECT_EQ(ToUtf8(astral), "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
}

TEST(Charsetkit, MalformedUtf8IsRefused)
{
    const std::vector<std::string> bad = {
        "\xC0\xAF",                 // overlong '/'
        "\xC1\xBF",                 // overlong
        "\xE0\x80\xAF",             // overlong 3-byte
        "\xE0\x9F\xBF",             // overlong 3-byte, top
        "\xF0\x80\x80\xAF",         // overlong 4-byte
        "\xF0\x8F\xBF\xBF",         // overlong 4-byte, top
        "\xED\xA0\x80",             // encoded high surrogate U+D800
        "\xED\xBF\xBF",             // encoded low surrogate U+DFFF
        "\xED\xA0\xBD\xED\xB2\xA9", // CESU-8 pair
        "\xF4\x90\x80\x80",         // above U+10FFFF
        "\xF5\x80\x80\x80",         // impossible lead
        "\xFF",                     // impossible byte
        "\x80",                     // stray continuation
        "a\xC3",                    // truncated 2-byte
        "\xE2\x82",                 // truncated 3-byte
        "\xF0\x9D\x84",             // truncated 4-byte
        "\xE2\x28\xA1",             // continuation missing in the middle
    };
    for (const auto& s : bad) {
        uint32_t n = 77;
        EXPECT_EQ(SLConvertUTF8ToUTF16(s.data(), static_cast<uint32_t>(s.size()), nullptr, &n),
            SL_CONV_INVALID_INPUT) << testing::PrintToString(s);
        EXPECT_EQ(n, 77u);
    }
}

TEST(Charsetkit, LoneUtf16SurrogatesAreRefused)
{
    const std::vector<std::u16string> bad = {
        std::u16string(1, u'\xD800'),                 // lone high at the end
        std::u16string(1, u'\xDC00'),                 // lone low
        std::u16string{u'\xD83D', u'a'},              // high followed by a non-surrogate
        std::u16string{u'\xDE00', u'\xD83D'},         // pair in the wrong order
        std::u16string{u'x', u'\xD83D', u'\xD83D', u'\xDE00'},
    };
    for (const auto& s : bad) {
        uint32_t n = 0;
        EXPECT_EQ(SLConvertUTF16ToUTF8(s.data(), static_cast<uint32_t>(s.size()), nullptr, &n),
            SL_CONV_INVALID_INPUT);
    }
}

TEST(Charsetkit, AnsiIsWindows1252)
{
    EXPECT_EQ(ToAcp(u"caf\u00E9"), "\x63\x61\x66\xE9");
    EXPECT_EQ(ToAcp(u"\u20AC\u2026\u0178\u017E"), "\x80\x85\x9F\x9E");
    EXPECT_EQ(FromAcp("\x80\x81\x8D\x8F\x90\x9D\x9F"), u"\u20AC\u0081\u008D\u008F\u0090\u009D\u0178");
}

TEST(Charsetkit, EveryByteRoundTripsThroughAnsi)
{
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
    const std::u16string wide = FromAcp(all);
    ASSERT_EQ(wide.size(), 256u);
    std::u16string sorted = wide;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two bytes share a character";
    EXPECT_EQ(ToAcp(wide), all);
}

TEST(Charsetkit, CharactersOutsideAnsiBecomeOneQuestionMarkEach)
{
    // U+0100, a surrogate pair, a lone surrogate, U+0080 (a C1 control that
    // Windows-1252 does not hold: byte 0x80 is the euro sign).
    const std::u16string wide = std::u16string(u"a\u0100b\U0001D11Ec") + u'\xD800' + u"d\u0080";
    EXPECT_EQ(ToAcp(wide), "a?b?c?d?");
}

TEST(Charsetkit, LengthQueryAndFillContract)
{
    const std::u16string wide = kSample16;
    uint32_t n = 0;
    ASSERT_EQ(SLConvertUTF16ToUTF8(wide.data(), 8, nullptr, &n), 0);
    EXPECT_EQ(n, kSample.size());

    // A capacity too small is refused, nothing is written, and the length
    // needed comes back.
    std::string buffer(n, 'x');
    uint32_t capacity = n - 1;
    EXPECT_EQ(SLConvertUTF16ToUTF8(wide.data(), 8, buffer.data(), &capacity), SL_CONV_BUFFER_TOO_SMALL);
    EXPECT_EQ(capacity, n);
    EXPECT_EQ(buffer, std::string(n, 'x'));

    // A larger capacity is fine: the units written come back, no terminator.
    std::string big(n + 5, 'x');
    capacity = n + 5;
    EXPECT_EQ(SLConvertUTF16ToUTF8(wide.data(), 8, big.data(), &capacity), 0);
    EXPECT_EQ(capacity, n);
    EXPECT_EQ(big.substr(0, n), kSample);
    EXPECT_EQ(big.substr(n), "xxxxx");

    // Empty and null sources; a null length.
    n = 9;
    EXPECT_EQ(SLConvertUTF8ToUTF16(nullptr, 0, nullptr, &n), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SLConvertUTF8ToUTF16(nullptr, 1, nullptr, &n), SL_CONV_BAD_ARGUMENT);
    EXPECT_EQ(SLConvertUTF8ToUTF16("a", 1, nullptr, nullptr), SL_CONV_BAD_ARGUMENT);
    EXPECT_EQ(SLConvertACPToUnicode(nullptr, 3, nullptr, &n), SL_CONV_BAD_ARGUMENT);
    EXPECT_EQ(SLConvertUnicodeToACP(u"a", 1, nullptr, nullptr), SL_CONV_BAD_ARGUMENT);
    EXPECT_EQ(SLConvertUTF16ToUTF8(nullptr, 2, nullptr, &n), SL_CONV_BAD_ARGUMENT);

    // Only `length` units are read, even when the source goes on.
    n = 0;
    EXPECT_EQ(SLConvertACPToUnicode("abc", 2, nullptr, &n), 0);
    EXPECT_EQ(n, 2u);
}

} // namespace

// The whole-string helpers C++ callers use: a result on success, the
// converter's code and an untouched destination on failure.
TEST(Charsetkit, StringHelpersReportTheConvertersResultAndKeepTheDestinationOnFailure)
{
    std::u16string wide;
    EXPECT_EQ(charsetkit::Utf8ToUtf16("caf\xC3\xA9 \xF0\x9D\x84\x9E", &wide), SL_CONV_OK);
    EXPECT_EQ(wide, u"caf\u00e9 \U0001D11E");
    std::string narrow;
    EXPECT_EQ(charsetkit::Utf16ToUtf8(wide, &narrow), SL_CONV_OK);
    EXPECT_EQ(narrow, "caf\xC3\xA9 \xF0\x9D\x84\x9E");
    EXPECT_EQ(charsetkit::AcpToWide("\x80\x81", &wide), SL_CONV_OK);
    EXPECT_EQ(wide, u"\u20ac\u0081");
    EXPECT_EQ(charsetkit::WideToAcp(u"\u20ac\u4e2d", &narrow), SL_CONV_OK);
    EXPECT_EQ(narrow, "\x80?");

    wide = u"kept";
    EXPECT_EQ(charsetkit::Utf8ToUtf16("ab\xC3", &wide), SL_CONV_INVALID_INPUT);
    EXPECT_EQ(wide, u"kept");
    narrow = "kept";
    EXPECT_EQ(charsetkit::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)), &narrow), SL_CONV_INVALID_INPUT);
    EXPECT_EQ(narrow, "kept");

    // An empty source gives an empty result without asking the converter.
    EXPECT_EQ(charsetkit::Utf8ToUtf16("", &wide), SL_CONV_OK);
    EXPECT_TRUE(wide.empty());
}

// The value-returning forms: strict ones give no value for malformed input
// (never a partial text), the replacing one puts U+FFFD for each lone
// surrogate and keeps everything around it, pairs included.
TEST(Charsetkit, ValueFormsAreStrictOrReplaceEachLoneSurrogate)
{
    EXPECT_EQ(charsetkit::Utf16("caf\xC3\xA9 \xF0\x9D\x84\x9E"), std::u16string(u"caf\u00e9 \U0001D11E"));
    EXPECT_EQ(charsetkit::Utf8(u"caf\u00e9 \U0001D11E"), std::string("caf\xC3\xA9 \xF0\x9D\x84\x9E"));
    EXPECT_EQ(charsetkit::Utf8(u""), std::string());
    EXPECT_FALSE(charsetkit::Utf16("ab\xC3").has_value());
    EXPECT_FALSE(charsetkit::Utf16("\xED\xA0\x80").has_value());

    const char16_t high = 0xD834, low = 0xDD1E;
    struct Case {
        std::u16string text;
        std::string replaced;
    };
    const Case cases[] = {
        {std::u16string(1, low), "\xEF\xBF\xBD"},
        {std::u16string(1, high), "\xEF\xBF\xBD"},
        {u"a" + std::u16string(1, high) + u"b",
            "a\xEF\xBF\xBD"
            "b"},
        {std::u16string{low, high}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::u16string{high, high, low}, "\xEF\xBF\xBD\xF0\x9D\x84\x9E"},
        {u"\u00e9" + std::u16string{high, low, low} + u"z",
            "\xC3\xA9\xF0\x9D\x84\x9E\xEF\xBF\xBD"
            "z"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(charsetkit::Utf8(c.text).has_value());
        EXPECT_EQ(charsetkit::Utf8Replacing(c.text), c.replaced);
    }
    // Well-formed text comes out as the strict form gives it.
    EXPECT_EQ(charsetkit::Utf8Replacing(u"caf\u00e9 \U0001D11E"), "caf\xC3\xA9 \xF0\x9D\x84\x9E");
}
