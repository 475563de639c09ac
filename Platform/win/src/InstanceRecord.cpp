/*
 * Stamps a record with the current UTC time as seven 16-bit fields, from the year down to the
 * second, with a zero in the last.
 */
#include "win/SingleAppSharedData.h"

#include <ctime>

namespace WinCommon {

void InstanceRecord::SetStartTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted.
    StartTime[0] = static_cast<uint16_t>(utc.tm_year + 1900);
    StartTime[1] = static_cast<uint16_t>(utc.tm_mon + 1);
    StartTime[2] = static_cast<uint16_t>(utc.tm_mday);
    StartTime[3] = static_cast<uint16_t>(utc.tm_hour);
    StartTime[4] = static_cast<uint16_t>(utc.tm_min);
    StartTime[5] = static_cast<uint16_t>(utc.tm_sec);
    StartTime[6] = 0;
}

} // namespace WinCommon
