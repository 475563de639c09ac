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
    m_offsetMinutes = offsetMinutes;
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    m_offset = offset;
}

std::string PDFDate::SubString(const std::string& text, size_t start, size_t length)
{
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
    ParseField(text, 2, 4, m_year);
    ParseField(text, 6, 2, m_month);
    ParseField(text, 8, 2, m_day);
    ParseField(text, 10, 2, m_hour);
    ParseField(text, 12, 2, m_minute);
    ParseField(text, 14, 2, m_second);
    // "Z", or no zone at all, means UTC.
    m_offset = 0;
    m_offsetMinutes = 0;
    ParseField(text, 16, 3, m_offset);
    // The minutes follow an apostrophe ("+05'30'") or the hours directly
    // ("+0530"), and count in the direction of the zone's sign.
    if (text.size() <= 16 || (text[16] != '+' && text[16] != '-'))
        return;
    int32_t minutes = 0;
    const size_t start = text.size() > 19 && text[19] == '\'' ? 20 : 19;
    if (text.size() > start && text[start] >= '0' && text[start] <= '9' && ParseField(text, start, 2, minutes))
        m_offsetMinutes = text[16] == '-' ? -minutes : minutes;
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
    return value < 0 ? -static_cast<long long>(value) : value;
}

} // namespace

std::string PDFDate::ToString() const
{
    char text[128];
    int n = std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", m_year, m_month, m_day, m_hour, m_minute,
        m_second);
    std::string result(text, static_cast<size_t>(n));
    if (m_offset == 0 && m_offsetMinutes == 0)
        return result + "Z";
    n = std::snprintf(text, sizeof text, "%c%02lld'%02lld'", IsWestOfUtc(m_offset, m_offsetMinutes) ? '-' : '+',
        Magnitude(m_offset), Magnitude(m_offsetMinutes));
    return result + std::string(text, static_cast<size_t>(n));
}

std::string PDFDate::ToDisplayString() const
{
    char text[128];
    int n = std::snprintf(text, sizeof text, "%4d.%02d.%02d %02d:%02d:%02d", m_year, m_month, m_day, m_hour, m_minute,
        m_second);
    std::string result(text, static_cast<size_t>(n));
    if (m_offset == 0 && m_offsetMinutes == 0)
        return result;
    n = std::snprintf(text, sizeof text, " %c%02lld", IsWestOfUtc(m_offset, m_offsetMinutes) ? '-' : '+',
        Magnitude(m_offset));
    result += std::string(text, static_cast<size_t>(n));
    if (m_offsetMinutes == 0)
        return result;
    n = std::snprintf(text, sizeof text, ":%02lld", Magnitude(m_offsetMinutes));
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
    m_year = local.tm_year + 1900;
    m_month = local.tm_mon + 1;
    m_day = local.tm_mday;
    m_hour = local.tm_hour;
    m_minute = local.tm_min;
    m_second = local.tm_sec;
    // Local and UTC dates differ by at most one day; zones may be off by
    // half or three quarters of an hour.
    int32_t minutes = (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    const int localDate = local.tm_year * 400 + local.tm_yday;
    const int utcDate = utc.tm_year * 400 + utc.tm_yday;
    if (localDate > utcDate)
        minutes += 24 * 60;
    else if (localDate < utcDate)
        minutes -= 24 * 60;
    m_offset = minutes / 60;
    m_offsetMinutes = minutes % 60;
}

} // namespace Core
