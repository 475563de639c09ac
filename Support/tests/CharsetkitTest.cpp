// The module-side text conversions over charsetkit.
#include <support-proxy/Charsetkit.h>

#include <service-common/ServiceObjectException.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Converts in both directions and compares with fixed bytes, so two errors that cancel out would
// still show.
TEST(CharsetkitConversions, RoundTrips)
{
    // The characters take two, three and four bytes in UTF-8; the last one, U+1D11E, is a
    // surrogate pair in UTF-16.
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9D\x84\x9E";
    const std::u16string utf16 = u"caf\u00e9 \u20ac\U0001D11E";
    EXPECT_EQ(utf16, Charsetkit::Utf8ToUtf16(utf8));
    EXPECT_EQ(utf8, Charsetkit::Utf16ToUtf8(utf16));

    EXPECT_EQ(std::string("caf\xE9", 4), Charsetkit::WideToAcp(u"caf\u00e9"));
    // Byte 0x80 is the euro sign in Windows-1252, whereas Latin-1 has a control character there.
    EXPECT_EQ(u"\u20ac", Charsetkit::AcpToWide("\x80"));
    // Every byte value has to survive the trip, including 0, so the conversions must go by length
    // and not stop at a NUL.
    std::string allBytes;
    for (int b = 0; b < 256; ++b) {
        allBytes.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(allBytes, Charsetkit::WideToAcp(Charsetkit::AcpToWide(allBytes)));

    EXPECT_EQ(u"", Charsetkit::Utf8ToUtf16(""));
    EXPECT_EQ("", Charsetkit::Utf16ToUtf8(u""));
    EXPECT_EQ(u"", Charsetkit::AcpToWide(""));
    EXPECT_EQ("", Charsetkit::WideToAcp(u""));
}

TEST(CharsetkitConversions, RefusedTextRaisesTheConvertersResult)
{
    struct Case {
        std::function<void()> convert;
        std::u16string text;
        std::string function;
    };
    // The inputs are a two-byte sequence cut off after its first byte, an overlong form of "/",
    // and a high surrogate with no partner.
    const Case cases[] = {
        {[] { Charsetkit::Utf8ToUtf16("ab\xC3"); }, u"UTF8 -> UTF16 conversion failed",
            "`anonymous-namespace'::_Utf8ToUtf16"},
        {[] { Charsetkit::Utf8ToUtf16("\xC0\xAF"); }, u"UTF8 -> UTF16 conversion failed",
            "`anonymous-namespace'::_Utf8ToUtf16"},
        {[] { Charsetkit::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))); }, u"UTF16 -> UTF8 conversion failed",
            "`anonymous-namespace'::_Utf16ToUtf8"},
    };
    // A character the ANSI code page cannot hold is charsetkit's to decide.
    EXPECT_NO_THROW(Charsetkit::WideToAcp(u"\u4e2d"));
    for (const Case& c : cases) {
        try {
            c.convert();
            ADD_FAILURE() << "no exception for " << c.function;
        } catch (const ServiceObjectException& error) {
            EXPECT_EQ(5, error.Code()) << c.function;
            EXPECT_EQ(c.text, error.Message());
            EXPECT_EQ(c.function, error.Function());
            // The line number only has to be positive, so edits that move the converter's code do
            // not break the test.
            EXPECT_GT(error.Line(), 0);
        }
    }
}
