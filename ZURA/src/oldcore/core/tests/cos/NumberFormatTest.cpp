// The number formatters decide the bytes of every written file: their text
// must not change with the global locale.
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>

using namespace Core;

namespace {

struct RealCase {
    double value;
    const char* text;
};

const RealCase kRealCases[] = {
    {1, "1"},
    {612, "612"},
    {0.5, ".5"},
    {-0.25, "-.25"},
    {-3.1, "-3.1"},
    {12.345678, "12.345678"},
    {2.0000004, "2"},
    {0.0000004, "0"},
    {1e20, "100000000000000000000"},
    {static_cast<double>(0.1f), ".1"},
    {0.0, "0"},
    {-0.0, "0"},
    {1e-7, "0"},
    {-1e-7, "0"},
    {100, "100"},
    {-0.5, "-.5"},
    {123456789.125, "123456789.125"},
    {0.0000005000001, ".000001"},
    {-0.0000009, "-.000001"},
    {1234567.0, "1234567"},
    {-1e20, "-100000000000000000000"},
    {0.125, ".125"},
    {static_cast<double>(612.0f / 7.0f), "87.428574"},
    {std::numeric_limits<double>::infinity(), "0"},
    {std::numeric_limits<double>::quiet_NaN(), "0"},
};

struct IntegerCase {
    int64_t value;
    const char* text;
};

const IntegerCase kIntegerCases[] = {
    {0, "0"},
    {7, "7"},
    {-1, "-1"},
    {1234567, "1234567"},
    {-1234567890123, "-1234567890123"},
    {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
};

void ExpectAllCases()
{
    for (const RealCase& c : kRealCases)
        EXPECT_EQ(RealToString(c.value), c.text) << "value " << c.value;
    for (const IntegerCase& c : kIntegerCases)
        EXPECT_EQ(IntegerToString(c.value), c.text);
    EXPECT_EQ(IntegerToString(std::numeric_limits<int64_t>::min()).size(), 20u);
    const double largest = std::numeric_limits<double>::max();
    const std::string text = RealToString(largest);
    EXPECT_EQ(text.size(), 309u);
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
}

// A comma for the decimal point and a point for thousands.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(NumberFormat, CasesInClassicLocale)
{
    ExpectAllCases();
}

TEST(NumberFormat, SameTextUnderCommaDecimalLocale)
{
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // The C library's locale too, where one is installed.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    const bool haveGerman = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (haveGerman) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        EXPECT_STREQ(probe, "0,5") << "the German locale should use a decimal comma";
    }
    ExpectAllCases();
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    if (!haveGerman)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed; checked the C++ global locale only";
}

TEST(NumberFormat, WriteRealAndIntegerUseTheFormatters)
{
    CMemory_Output_Buffer buffer(8);
    buffer.WriteReal(-0.0);
    buffer.WriteChar(' ');
    buffer.WriteReal(0.1f);
    buffer.WriteChar(' ');
    buffer.WriteInteger(std::numeric_limits<int64_t>::min());
    buffer.WriteChar(' ');
    buffer.WriteInteger(int32_t{-5});
    EXPECT_EQ(buffer.GetString(), "0 .1 -9223372036854775808 -5");
}

// What the real writer puts into generated content for the values the
// annotation and form appearances use most; PDF has no text for NaN or an
// infinity, and a 0 keeps the content and the file valid, so each is written
// as 0 rather than refused with an error half-way through a save.
TEST(NumberFormat, WriteRealTable)
{
    const RealCase cases[] = {
        {0, "0"},
        {12, "12"},
        {.5, ".5"},
        {-.25, "-.25"},
        {9.75, "9.75"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {-std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
    };
    for (const RealCase& c : cases) {
        CMemory_Output_Buffer buffer;
        buffer.WriteReal(c.value);
        EXPECT_EQ(buffer.GetString(), c.text) << "value " << c.value;
    }
}

// Real objects reach the file through the same writer: a NaN or infinite
// float kept in an object is saved as 0, never as "nan" or "inf".
TEST(NumberFormat, RealObjectsNeverWriteNanOrInfinity)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()};
    for (float value : values) {
        PDFObjectArray array;
        array.Adopt(new PDFObjectReal(value));
        array.Adopt(new PDFObjectReal(1.5f));
        CMemory_Output_Buffer buffer;
        array.Save(buffer, true);
        EXPECT_EQ(buffer.GetString(), "[0 1.5]") << value;
    }
}
