/*
 * Checks how PDFDate reads, writes and displays PDF date strings, and how it takes the current
 * time. Tables of cases drive most tests: a text or a pair of broken-down times goes in, and the
 * fields, the written form and the reparsed date are compared. The clock tests come in two kinds,
 * one fed fixed local and UTC times through a DateClock and one that reads the system clock, in
 * the last test under a temporarily changed TZ. That variable belongs to the whole process, so it
 * is put back after each zone.
 */
#include "navigation/PDFDate.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

using Core::PDFDate;

namespace {

// One input with the fields it must give. The offset is in whole hours with the zone's sign;
// written is the normalised form from ToString, shown the one for display.
struct ParseCase {
    const char* text;
    int year, month, day, hour, minute, second, offset;
    const char* written;
    const char* shown;
    // Stands last with a default so that rows for whole-hour zones can leave it out. It carries
    // the zone's sign itself: for -00'30' the hours are 0 and just the -30 here tells west from
    // east.
    int offsetMinutes = 0;
};

// The first two characters are skipped without being compared with "D:", so "20120304" is read
// from "120304" and gives year 1203, month 4. Fields have fixed widths of four characters for the
// year and two for the others: "-012-1" splits into -12 and -1. Writing pads with zeros and
// display pads the year with spaces, hence "-012" against " -12".
const ParseCase kParseCases[] = {
    {"D:20120304050607+05'00'", 2012, 3, 4, 5, 6, 7, 5, "D:20120304050607+05'00'", "2012.03.04 05:06:07 +05"},
    {"D:20120304050607Z", 2012, 3, 4, 5, 6, 7, 0, "D:20120304050607Z", "2012.03.04 05:06:07"},
    {"D:20120304050607-08'00'", 2012, 3, 4, 5, 6, 7, -8, "D:20120304050607-08'00'", "2012.03.04 05:06:07 -08"},
    // The minutes of an offset are kept, with the zone's sign.
    {"D:20120304050607-08'30'", 2012, 3, 4, 5, 6, 7, -8, "D:20120304050607-08'30'", "2012.03.04 05:06:07 -08:30", -30},
    {"D:20120304050607+05'30'", 2012, 3, 4, 5, 6, 7, 5, "D:20120304050607+05'30'", "2012.03.04 05:06:07 +05:30", 30},
    {"D:20120304050607+0545", 2012, 3, 4, 5, 6, 7, 5, "D:20120304050607+05'45'", "2012.03.04 05:06:07 +05:45", 45},
    {"D:20120304050607-00'30'", 2012, 3, 4, 5, 6, 7, 0, "D:20120304050607-00'30'", "2012.03.04 05:06:07 -00:30", -30},
    {"D:20120304050607+05'xx'", 2012, 3, 4, 5, 6, 7, 5, "D:20120304050607+05'00'", "2012.03.04 05:06:07 +05"},
    {"D:2012", 2012, 0, 0, 0, 0, 0, 0, "D:20120000000000Z", "2012.00.00 00:00:00"},
    {"D:201203", 2012, 3, 0, 0, 0, 0, 0, "D:20120300000000Z", "2012.03.00 00:00:00"},
    {"20120304", 1203, 4, 0, 0, 0, 0, 0, "D:12030400000000Z", "1203.04.00 00:00:00"},
    {"D:20120304050607", 2012, 3, 4, 5, 6, 7, 0, "D:20120304050607Z", "2012.03.04 05:06:07"},
    {"D:20120304050607+11", 2012, 3, 4, 5, 6, 7, 11, "D:20120304050607+11'00'", "2012.03.04 05:06:07 +11"},
    // Unreadable fields stay 0; the rest is still read.
    {"D:20XX0304", 20, 3, 4, 0, 0, 0, 0, "D:00200304000000Z", "  20.03.04 00:00:00"},
    {"D:abcd0304", 0, 3, 4, 0, 0, 0, 0, "D:00000304000000Z", "   0.03.04 00:00:00"},
    {"D: 999 1 2", 999, 1, 2, 0, 0, 0, 0, "D:09990102000000Z", " 999.01.02 00:00:00"},
    {"D:-012-1", -12, -1, 0, 0, 0, 0, 0, "D:-012-100000000Z", " -12.-1.00 00:00:00"},
    {"D", 0, 0, 0, 0, 0, 0, 0, "D:00000000000000Z", "   0.00.00 00:00:00"},
    {"", 0, 0, 0, 0, 0, 0, 0, "D:00000000000000Z", "   0.00.00 00:00:00"},
};

} // namespace

TEST(PDFDate, ParseWriteAndDisplay)
{
    for (const ParseCase& c : kParseCases) {
        const PDFDate date(c.text);
        EXPECT_EQ(date.GetYear(), c.year) << c.text;
        EXPECT_EQ(date.GetMonth(), c.month) << c.text;
        EXPECT_EQ(date.GetDay(), c.day) << c.text;
        EXPECT_EQ(date.GetHour(), c.hour) << c.text;
        EXPECT_EQ(date.GetMinute(), c.minute) << c.text;
        EXPECT_EQ(date.GetSecond(), c.second) << c.text;
        EXPECT_EQ(date.GetOffset(), c.offset) << c.text;
        EXPECT_EQ(date.GetOffsetMinutes(), c.offsetMinutes) << c.text;
        EXPECT_EQ(date.ToString(), c.written) << c.text;
        // The written text may differ from the input, as +0545 becomes +05'45', but reading it
        // back must give an equal date, odd values such as month -1 included.
        EXPECT_EQ(PDFDate(date.ToString()), date) << c.text;
        EXPECT_EQ(date.ToDisplayString(), c.shown) << c.text;
    }
}

TEST(PDFDate, ReparsingKeepsFieldsThatAreNotRead)
{
    PDFDate date("D:20120304050607+05'00'");
    // The text ends after the year, so the month has nothing to read and stays 3 from the first
    // parse, while the offset drops from 5 to 0.
    date.Parse("D:1999");
    EXPECT_EQ(date.GetYear(), 1999);
    EXPECT_EQ(date.GetMonth(), 3) << "an unreadable field keeps its value";
    EXPECT_EQ(date.GetOffset(), 0) << "the offset is reset before it is read";
    date.Parse("");
    EXPECT_EQ(date.GetYear(), 1999);
}

// Leading spaces and a sign are accepted and reading stops at the first character that is no
// digit, so "  42x" gives 42. A sign without a digit right after it, a start at or past the end,
// and a value outside 32 bits all fail.
TEST(PDFDate, ParseFieldConvertsLikeStringToInt)
{
    struct Case {
        std::string text;
        size_t start, length;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"12345", 0, 3, true, 123},
        {"  42x", 0, 5, true, 42},
        {"+7", 0, 2, true, 7},
        {"-", 0, 1, false, 0},
        {"+ 5", 0, 3, false, 0},
        {"abc", 0, 3, false, 0},
        {"12", 5, 2, false, 0},
        {"12", 2, 2, false, 0},
        {"99999999999", 0, 11, false, 0},
        {"2147483647", 0, 10, true, 2147483647},
        {"-2147483648", 0, 11, true, -2147483647 - 1},
        {"2147483648", 0, 10, false, 0},
    };
    for (const Case& c : cases) {
        // A value no case expects, so that a failed read that still wrote to the field, even a 0,
        // would show. Reparsing relies on this to keep earlier values.
        int32_t field = -77;
        EXPECT_EQ(PDFDate::ParseField(c.text, c.start, c.length, field), c.ok) << c.text;
        EXPECT_EQ(field, c.ok ? c.value : -77) << c.text;
    }
    // A length past the end is cut to what is there, and a start past the end gives an empty
    // string, where std::string::substr would throw.
    EXPECT_EQ(PDFDate::SubString("abcdef", 4, 9), "ef");
    EXPECT_EQ(PDFDate::SubString("abc", 9, 1), "");
}

TEST(PDFDate, ExtremeFieldsStillFormat)
{
    PDFDate date;
    // Field widths are minimums, so 32-bit extremes are written in full and need far more room
    // than a normal date. The smallest int as offset also has no positive counterpart in an int,
    // so its sign cannot be split off by plain negation. It is spelled as a subtraction because
    // 2147483648 does not fit an int.
    date.Set(-2147483647 - 1, 2147483647, 0, 0, 0, 0, -2147483647 - 1);
    EXPECT_EQ(date.ToString(), "D:-2147483648214748364700000000-2147483648'00'");
    EXPECT_EQ(date.ToDisplayString(), "-2147483648.2147483647.00 00:00:00 -2147483648");
}

namespace {

// A fixed instant given as local time and as UTC.
class FixedClock : public Core::DateClock {
public:
    FixedClock(std::tm local, std::tm utc) : local_(local), utc_(utc) {}
    void Now(std::tm& local, std::tm& utc) const override
    {
        local = local_;
        utc = utc_;
    }

private:
    std::tm local_;
    std::tm utc_;
};

// Builds a broken-down time from calendar values, with the month counted from 1. Seconds are fixed
// at 9, which is why the expected texts of the fixed-clock cases have 09 there.
std::tm At(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    // timegm reads the fields as UTC, so the machine's own zone cannot shift the hour or the day.
    std::tm normalised = t;
    timegm(&normalised); // fills in the day of the year
    return normalised;
}

} // namespace

// The offset is local time minus UTC, also where the two fall on different days or years: 00:15 on
// 1 January against 23:15 on 31 December is +1 hour, not -23.
TEST(PDFDate, SetToNowTakesLocalTimeAndItsOffset)
{
    struct Case {
        std::tm local, utc;
        // Whole hours, cut towards zero: 02:30 against 12:00 is -570 minutes, so -9 here and 30
        // minutes in the written text. For 11:30 against 12:00 this is 0, and the sign shows just
        // in "-00'30'".
        int offset;
        const char* written;
    };
    const Case cases[] = {
        {At(2024, 5, 2, 1, 30), At(2024, 5, 1, 23, 30), 2, "D:20240502013009+02'00'"},
        {At(2024, 5, 1, 15, 30), At(2024, 5, 2, 0, 30), -9, "D:20240501153009-09'00'"},
        {At(2024, 1, 1, 0, 15), At(2023, 12, 31, 23, 15), 1, "D:20240101001509+01'00'"},
        {At(2023, 12, 31, 20, 0), At(2024, 1, 1, 1, 0), -5, "D:20231231200009-05'00'"},
        {At(2024, 5, 1, 12, 0), At(2024, 5, 1, 12, 0), 0, "D:20240501120009Z"},
        // Zones off by half or three quarters of an hour.
        {At(2024, 5, 1, 17, 30), At(2024, 5, 1, 12, 0), 5, "D:20240501173009+05'30'"},
        {At(2024, 5, 1, 5, 45), At(2024, 5, 1, 0, 0), 5, "D:20240501054509+05'45'"},
        {At(2024, 5, 1, 2, 30), At(2024, 5, 1, 12, 0), -9, "D:20240501023009-09'30'"},
        {At(2024, 5, 1, 11, 30), At(2024, 5, 1, 12, 0), 0, "D:20240501113009-00'30'"},
    };
    for (const Case& c : cases) {
        PDFDate date;
        date.SetToNow(FixedClock(c.local, c.utc));
        EXPECT_EQ(date.GetOffset(), c.offset) << c.written;
        EXPECT_EQ(date.ToString(), c.written);
    }
}

TEST(PDFDate, SetToNowReadsTheSystemClock)
{
    // Taken before the date is set, so the year can be compared with "at least" and the test holds
    // even if the year turns between the two readings.
    const std::time_t before = std::time(nullptr);
    PDFDate date;
    date.SetToNow();
    std::tm local{};
    localtime_r(&before, &local);
    EXPECT_GE(date.GetYear(), local.tm_year + 1900);
    EXPECT_GE(date.GetMonth(), 1);
    EXPECT_LE(date.GetMonth(), 12);
    EXPECT_GE(date.GetOffset(), -24);
    EXPECT_LE(date.GetOffset(), 24);
    // What it writes reads back the same.
    EXPECT_EQ(PDFDate(date.ToString()), date);
}

namespace {

// Sets TZ for the life of the object and restores what was there.
class ZoneOverride {
public:
    explicit ZoneOverride(const char* zone)
    {
        // The value is copied because the setenv below may invalidate the pointer getenv returns.
        if (const char* previous = std::getenv("TZ"))
            previous_ = previous;
        // Tells an unset TZ from one set to an empty string; the destructor must remove the first
        // and restore the second.
        hadPrevious_ = std::getenv("TZ") != nullptr;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ now, since localtime_r is not required to look at
        // the variable again.
        tzset();
    }
    ~ZoneOverride()
    {
        if (hadPrevious_)
            setenv("TZ", previous_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ a second time, possibly after another override had begun.
    ZoneOverride(const ZoneOverride&) = delete;
    ZoneOverride& operator=(const ZoneOverride&) = delete;

private:
    std::string previous_;
    bool hadPrevious_ = false;
};

} // namespace

// The offset written is the zone's own, minutes included, as the C library
// gives it for the current instant (tm_gmtoff); zones off by half or three
// quarters of an hour and zones west of UTC included.
TEST(PDFDate, SetToNowWritesTheOffsetOfTheSystemZone)
{
    for (const char* zone : {"Asia/Kolkata", "America/St_Johns", "Asia/Kathmandu", "Pacific/Chatham", "UTC"}) {
        SCOPED_TRACE(zone);
        if (std::string(zone) != "UTC" && access((std::string("/usr/share/zoneinfo/") + zone).c_str(), R_OK) != 0)
            GTEST_SKIP() << "no time-zone data for " << zone;
        ZoneOverride override(zone);
        PDFDate date;
        date.SetToNow();
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // tm_gmtoff counts seconds east of UTC: -12600 gives -210 minutes. The date holds that as
        // -3 hours and -30 minutes, which add up because both parts carry the sign.
        const long minutes = local.tm_gmtoff / 60;
        EXPECT_EQ(date.GetOffset() * 60 + date.GetOffsetMinutes(), minutes);
        char zoneText[64];
        if (minutes == 0) {
            std::snprintf(zoneText, sizeof zoneText, "Z");
        } else {
            // The sign is written apart, so the digits come from the absolute value: -210 gives
            // "-", 210 / 60 = 3 and 210 % 60 = 30, that is "-03'30'".
            std::snprintf(zoneText, sizeof zoneText, "%c%02ld'%02ld'", minutes < 0 ? '-' : '+', std::labs(minutes) / 60,
                std::labs(minutes) % 60);
        }
        const std::string written = date.ToString();
        // "D:" and 14 digits come before the zone. A shorter text would make substr(16) throw, so
        // the test stops here instead.
        ASSERT_GE(written.size(), 16u);
        EXPECT_EQ(written.substr(16), zoneText);
        EXPECT_EQ(PDFDate(written), date);
    }
}
