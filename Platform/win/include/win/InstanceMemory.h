// The shared memory of one application instance: a POSIX shared-memory
// object of the user's own (mode 0600, its owner and size checked) holding
// the instance's 164-byte record and then a 4-byte started word (the record
// first, so that a reader of the record alone maps its 164 bytes). Each
// user holds a shared flock on the object for as long as it maps it: the
// last one to end removes the object's name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace WinCommon {

class InstanceMemory {
public:
    static constexpr size_t kRecordSize = 164;
    static constexpr size_t kRecordOffset = 0;
    static constexpr size_t kStartedOffset = kRecordSize;
    static constexpr size_t kSize = kStartedOffset + 4;

    // Opens (or creates) the object `name`. The owner of the instance
    // (`mayReplace`) replaces an object of the wrong size, left by an older
    // or broken run, and one that no process uses (left by a run that
    // ended without removing it); anyone else refuses a wrong size. An object of another user, or
    // open to others, is always refused. Throws Exception or WinException.
    InstanceMemory(const std::string& name, bool mayReplace);
    ~InstanceMemory();
    InstanceMemory(const InstanceMemory&) = delete;
    InstanceMemory& operator=(const InstanceMemory&) = delete;

    uint32_t* StartedWord() const
    {
        return reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(base_) + kStartedOffset);
    }
    unsigned char* Record() const { return static_cast<unsigned char*>(base_) + kRecordOffset; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    int fd_ = -1; // holds the shared lock
    void* base_ = nullptr;
};

} // namespace WinCommon
