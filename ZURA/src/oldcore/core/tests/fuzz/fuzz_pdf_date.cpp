// PDF dates come from document information and annotation strings: any bytes
// must parse, and a date whose fields fit their widths must write back to a
// text that reads as the same date.
#include "navigation/PDFDate.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Core::PDFDate date(text);
    const std::string written = date.ToString();
    const std::string shown = date.ToDisplayString();
    if (written.compare(0, 2, "D:") != 0 || shown.empty())
        std::abort();

    auto within = [](int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; };
    const bool fits = within(date.GetYear(), 0, 9999) && within(date.GetMonth(), 0, 99)
        && within(date.GetDay(), 0, 99) && within(date.GetHour(), 0, 99) && within(date.GetMinute(), 0, 99)
        && within(date.GetSecond(), 0, 99) && within(date.GetOffset(), -99, 99)
        && within(date.GetOffsetMinutes(), -99, 99);
    if (fits && !(Core::PDFDate(written) == date))
        std::abort();
    return 0;
}
