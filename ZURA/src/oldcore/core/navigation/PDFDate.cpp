/*
 * Converts between PDF date strings, calendar fields and the system clock. Parse and SetToNow fill
 * the same eight fields, and the two string methods format them without checking ranges. Offset
 * hours and minutes are stored separately with matching signs, because an offset such as -00'30'
 * has no sign in its hours.
 */
#include "navigation/PDFDate.h"

#include <climits>
#include <cstdio>

namespace Core {

void DateClock::Now(std::tm& local, std::tm& utc) const
{
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
}

PDFDate::PDFDate(const std::string& text)
{
    Parse(text);
}

void PDFDate::Set(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
    int32_t offset, int32_t offsetMinutes)
{
    offsetMinutes_ = offsetMinutes;
    year_ = year;
    month_ = month;
    day_ = day;
    hour_ = hour;
    minute_ = minute;
    second_ = second;
    offset_ = offset;
}

std::string PDFDate::SubString(const std::string& text, size_t start, size_t length)
{
    // substr throws for a start past the end, so that case is answered first; a start equal to the
    // size gives an empty string.
    if (start > text.size())
        return {};
    return text.substr(start, length);
}

bool PDFDate::ParseField(const std::string& text, size_t start, size_t length, int32_t& field)
{
    if (start > text.size())
        return false;
    const std::string part = SubString(text, start, length);
    size_t i = 0;
    // White space as the "C" locale classifies it.
    while (i < part.size() && (part[i] == ' ' || (part[i] >= '\t' && part[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) {
        negative = part[i] == '-';
        ++i;
    }
    const size_t firstDigit = i;
    int64_t value = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        value = value * 10 + (part[i] - '0');
        // The limit is one above INT32_MAX so that the digits of -2147483648 pass; the final range
        // check rejects the same digits without a minus. Stopping here also keeps a long run of
        // digits from overflowing the 64-bit value.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            return false;
    }
    if (i == firstDigit)
        return false;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    field = static_cast<int32_t>(value);
    return true;
}

void PDFDate::Parse(const std::string& text)
{
    if (text.empty())
        return;
    // Results are ignored on purpose: a text that ends early, such as "D:2024", sets the year and
    // leaves the month to second fields as they were.
    ParseField(text, 2, 4, year_);
    ParseField(text, 6, 2, month_);
    ParseField(text, 8, 2, day_);
    ParseField(text, 10, 2, hour_);
    ParseField(text, 12, 2, minute_);
    ParseField(text, 14, 2, second_);
    // "Z", or no zone at all, means UTC.
    offset_ = 0;
    offsetMinutes_ = 0;
    // The three characters include the sign, so "-03" gives -3; "Z" fails to convert and leaves
    // the 0 set above.
    ParseField(text, 16, 3, offset_);
    // The minutes follow an apostrophe ("+05'30'") or the hours directly
    // ("+0530"), and count in the direction of the zone's sign.
    if (text.size() <= 16 || (text[16] != '+' && text[16] != '-'))
        return;
    int32_t minutes = 0;
    // In "D:20240131120000+05'30'" the sign is at 16, the hours at 17, the apostrophe at 19 and
    // the minutes at 20. Without the apostrophe the minutes start at 19.
    const size_t start = text.size() > 19 && text[19] == '\'' ? 20 : 19;
    // The digit test comes first because ParseField would also accept a space or a second sign
    // here.
    if (text.size() > start && text[start] >= '0' && text[start] <= '9' && ParseField(text, start, 2, minutes))
        offsetMinutes_ = text[16] == '-' ? -minutes : minutes;
}

namespace {

// The zone's direction: a negative offset, or no whole hours and negative
// minutes.
bool IsWestOfUtc(int32_t hours, int32_t minutes)
{
    return hours < 0 || (hours == 0 && minutes < 0);
}

long long Magnitude(int32_t value)
{
    // Widening before the negation matters for INT32_MIN, whose magnitude does not fit in 32 bits.
    return value < 0 ? -static_cast<long long>(value) : value;
}

} // namespace

std::string PDFDate::ToString() const
{
    char text[128];
    // Six 32-bit fields take at most 11 characters each, so with "D:" the text needs 68 and n
    // stays within the buffer.
    int n =
        std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", year_, month_, day_, hour_, minute_, second_);
    std::string result(text, static_cast<size_t>(n));
    if (offset_ == 0 && offsetMinutes_ == 0)
        return result + "Z";
    // The sign is printed once, from both parts together: hours 0 and minutes -30 give "-00'30'".
    n = std::snprintf(text, sizeof text, "%c%02lld'%02lld'", IsWestOfUtc(offset_, offsetMinutes_) ? '-' : '+',
        Magnitude(offset_), Magnitude(offsetMinutes_));
    return result + std::string(text, static_cast<size_t>(n));
}

std::string PDFDate::ToDisplayString() const
{
    char text[128];
    int n =
        std::snprintf(text, sizeof text, "%4d.%02d.%02d %02d:%02d:%02d", year_, month_, day_, hour_, minute_, second_);
    std::string result(text, static_cast<size_t>(n));
    // A zero offset adds nothing here, whereas ToString marks it with Z.
    if (offset_ == 0 && offsetMinutes_ == 0)
        return result;
    n = std::snprintf(text, sizeof text, " %c%02lld", IsWestOfUtc(offset_, offsetMinutes_) ? '-' : '+',
        Magnitude(offset_));
    result += std::string(text, static_cast<size_t>(n));
    if (offsetMinutes_ == 0)
        return result;
    n = std::snprintf(text, sizeof text, ":%02lld", Magnitude(offsetMinutes_));
    return result + std::string(text, static_cast<size_t>(n));
}

void PDFDate::SetToNow()
{
    SetToNow(DateClock());
}

void PDFDate::SetToNow(const DateClock& clock)
{
    std::tm local{};
    std::tm utc{};
    clock.Now(local, utc);
    year_ = local.tm_year + 1900;
    month_ = local.tm_mon + 1;
    day_ = local.tm_mday;
    hour_ = local.tm_hour;
    minute_ = local.tm_min;
    second_ = local.tm_sec;
    // Local and UTC dates differ by at most one day; zones may be off by
    // half or three quarters of an hour.
    int32_t minutes = (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    // A day of the year is at most 365, so a factor of 400 keeps dates in order across New Year.
    // Local 00:30 on 1 January 2025 against 23:30 UTC the day before gives -1380 minutes, and the
    // later local date adds 1440, leaving +60.
    const int localDate = local.tm_year * 400 + local.tm_yday;
    const int utcDate = utc.tm_year * 400 + utc.tm_yday;
    if (localDate > utcDate)
        minutes += 24 * 60;
    else if (localDate < utcDate)
        minutes -= 24 * 60;
    // Division truncates toward zero, so both parts keep the sign: -210 minutes become -3 and -30.
    offset_ = minutes / 60;
    offsetMinutes_ = minutes % 60;
}

} // namespace Core
