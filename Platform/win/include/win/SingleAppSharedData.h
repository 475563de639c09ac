// The record an application instance publishes about itself, in the
// instance's shared memory before the started word: which session, process,
// thread and window it has, who started it and when. 164 bytes,
// little-endian, no gaps.
#pragma once
#include "win/InstanceFolder.h"
#include "win/InstanceMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace WinCommon {

struct InstanceRecord {
    uint32_t Tag;
    uint32_t SessionId;
    uint32_t ProcessId;
    uint32_t ThreadId;
    uint32_t Window;       // the instance's main frame, 0 until it exists
    uint16_t StartTime[7]; // UTC: year, month, day, hour, minute, second, milliseconds (0)
    char16_t UserName[64]; // zero-padded; a name of 64 units has no terminator
    uint16_t Reserved;

    // The user name, never read past its 64 units.
    std::u16string User() const
    {
        size_t length = 0;
        while (length < 64 && UserName[length] != 0) {
            ++length;
        }
        return std::u16string(UserName, length);
    }
    // Stores at most 64 units of `name`, the rest zero.
    void SetUser(const std::u16string& name)
    {
        std::memset(UserName, 0, sizeof UserName);
        std::memcpy(UserName, name.data(), std::min<size_t>(name.size(), 64) * sizeof(char16_t));
    }
    // The current UTC time, milliseconds 0.
    void SetStartTimeNow();
};
static_assert(sizeof(InstanceRecord) == InstanceMemory::kRecordSize);
static_assert(offsetof(InstanceRecord, StartTime) == 20 && offsetof(InstanceRecord, UserName) == 34
    && offsetof(InstanceRecord, Reserved) == 162);

// One record type per kind; a default record has its tag, the rest zero.
template <uint32_t TagValue>
struct TaggedInstanceRecord : InstanceRecord {
    static constexpr uint32_t kTag = TagValue;
    TaggedInstanceRecord()
    {
        std::memset(static_cast<InstanceRecord*>(this), 0, sizeof(InstanceRecord));
        Tag = TagValue;
    }
};
using AppMdiData = TaggedInstanceRecord<0x49444D41>;            // "AMDI"
using AppSdiData = TaggedInstanceRecord<0x49445341>;            // "ASDI"
using AppGettingStartedData = TaggedInstanceRecord<0x53472E41>; // "A.GS"
using AppCheckUpdatesData = TaggedInstanceRecord<0x55432E41>;   // "A.CU"

// Copies a record of type T in and out of the instance's shared memory.
template <class T>
class SingleAppSharedData {
public:
    // Throws Exception or WinException as InstanceMemory does.
    SingleAppSharedData(const std::string& folder, const std::u16string& instanceName)
        : memory_(std::make_unique<InstanceMemory>(InstanceMemoryName(folder, instanceName), false))
    {
    }

    void Write(const T& record)
    {
        std::memcpy(memory_->Record(), static_cast<const InstanceRecord*>(&record), sizeof(InstanceRecord));
    }
    T Read() const
    {
        T record;
        std::memcpy(static_cast<InstanceRecord*>(&record), memory_->Record(), sizeof(InstanceRecord));
        return record;
    }

private:
    std::unique_ptr<InstanceMemory> memory_;
};

} // namespace WinCommon
