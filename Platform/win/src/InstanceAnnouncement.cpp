/*
 * Writes this process into the shared instance record and then tells the guard that the instance
 * has started. The guard is taken before the record is read, and the edit happens on a local copy
 * that goes back in one piece ahead of Started.
 */
#include "win/InstanceAnnouncement.h"

#include "win/SingleAppGuard.h"
#include "win/SingleAppSharedData.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace WinCommon {

bool AnnounceInstanceStarted(uint32_t tag, const std::u16string& product, const std::u16string& instanceName,
    uint32_t window, bool wholeRecord)
{
    const std::string folder = InstanceFolder(product);
    SingleAppGuard guard(folder, instanceName);
    InstanceMemory memory(InstanceMemoryName(folder, instanceName), false);
    InstanceRecord record{};
    std::memcpy(&record, memory.Record(), sizeof record);
    const uint32_t process = static_cast<uint32_t>(::getpid());
    const bool ours = record.Tag == tag && record.ProcessId == process;
    if (!ours && !wholeRecord) {
        return false;
    }
    // A record with our tag and process id keeps its session, thread and start time. Any other
    // content is wiped first.
    if (!ours) {
        std::memset(&record, 0, sizeof record);
        record.Tag = tag;
        record.SessionId = LoginSessionId();
        record.ProcessId = process;
        record.ThreadId = static_cast<uint32_t>(::syscall(SYS_gettid));
        record.SetStartTimeNow();
    }
    record.Window = window;
    record.SetUser(CurrentUserName());
    std::memcpy(memory.Record(), &record, sizeof record);
    guard.Started();
    return true;
}

} // namespace WinCommon
