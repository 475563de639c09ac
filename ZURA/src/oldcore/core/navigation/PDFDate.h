// Core::PDFDate: a date as PDF text strings carry it,
// "D:YYYYMMDDHHmmSS" followed by a time-zone offset in hours and minutes.
//
// Parsing is lenient: fields are read from fixed positions, and a field that
// cannot be read keeps its value (0 for a new date). No range checks.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace Core {

// The source of the current time; tests replace it.
class DateClock {
public:
    virtual ~DateClock() = default;
    // The same instant as local time and as UTC.
    virtual void Now(std::tm& local, std::tm& utc) const;
};

class PDFDate {
public:
    PDFDate() = default;
    explicit PDFDate(const std::string& text);

    // Reads year, month, day, hour, minute, second and offset from
    // positions 2, 6, 8, 10, 12, 14 and 16, whether or not the text starts
    // with "D:", and the offset's minutes after it ("+05'30'", "+0530").
    // An empty text leaves every field as it is.
    void Parse(const std::string& text);
    // Converts text[start, start + length) as a signed decimal integer
    // (leading white space, optional sign, digits); on failure the field is
    // left unchanged and false is answered.
    static bool ParseField(const std::string& text, size_t start, size_t length, int32_t& field);
    // The substring, shorter when the text ends earlier; "" past the end.
    static std::string SubString(const std::string& text, size_t start, size_t length);

    // "D:YYYYMMDDHHmmSS" then "+HH'mm'" / "-HH'mm'", or "Z" for no offset.
    std::string ToString() const;
    // "YYYY.MM.DD HH:mm:SS", then " +HH" / " -HH" (and ":mm" when the
    // minutes are not 0) when there is an offset.
    std::string ToDisplayString() const;

    // The current local time, with its offset from UTC.
    void SetToNow();
    void SetToNow(const DateClock& clock);

    int32_t GetYear() const { return year_; }
    int32_t GetMonth() const { return month_; }
    int32_t GetDay() const { return day_; }
    int32_t GetHour() const { return hour_; }
    int32_t GetMinute() const { return minute_; }
    int32_t GetSecond() const { return second_; }
    // The offset's whole hours, and its minutes with the same sign (-03'30'
    // is -3 and -30; -00'30' is 0 and -30).
    int32_t GetOffset() const { return offset_; }
    int32_t GetOffsetMinutes() const { return offsetMinutes_; }

    void Set(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, int32_t offset,
        int32_t offsetMinutes = 0);

    bool operator==(const PDFDate&) const = default;

private:
    int32_t year_ = 0;
    int32_t month_ = 0;
    int32_t day_ = 0;
    int32_t hour_ = 0;
    int32_t minute_ = 0;
    int32_t second_ = 0;
    int32_t offset_ = 0;
    int32_t offsetMinutes_ = 0;
};

} // namespace Core
