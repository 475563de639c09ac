// Compares the ANSI code page with ICU's windows-1252 converter byte by byte.
#include <charsetkit/charsetkit.h>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

namespace {

TEST(CharsetkitIcu, AnsiTableMatchesIcuWindows1252)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* icu = ucnv_open("windows-1252", &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // An int counter can reach 256 and end the loop; an unsigned char would wrap from 255 to 0.
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar expected[4] = {};
        // ICU calls return at once when status already holds a failure, so it is reset for each
        // byte.
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(icu, expected, 4, &byte, 1, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        ASSERT_EQ(n, 1);
        char16_t ours = 0;
        // Capacity on entry: one byte gives one UTF-16 unit.
        uint32_t len = 1;
        ASSERT_EQ(SLConvertACPToUnicode(&byte, 1, &ours, &len), 0);
        EXPECT_EQ(static_cast<unsigned>(ours), static_cast<unsigned>(expected[0])) << "byte " << b;
    }
    ucnv_close(icu);
}

} // namespace
