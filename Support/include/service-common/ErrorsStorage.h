// The process-wide store of each thread's last error, kept in atom's
// singleton static data so that every module of the process shares it.
#pragma once
#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace SODetails {

class ErrorsStorage {
public:
    using ThreadId = uint64_t;
    // The singleton static data id of the store.
    static constexpr int32_t kStaticDataId = -1;

    // The store; throws std::runtime_error when atom's storage is gone or
    // rejects the id.
    static ErrorsStorage& Instance();
    static ThreadId CurrentThreadId() noexcept;

    std::recursive_mutex& Mutex() noexcept { return *mutex_; }
    // The thread's record, made empty when missing; the caller holds the mutex.
    ServiceObjectException& GetOrCreate(ThreadId thread);
    // Null when the storage is unavailable or the thread has no record.
    static const ServiceObjectException* Find(ThreadId thread);
    static const ServiceObjectException* FindForCurrentThread();

private:
    friend struct ErrorsStorageCallbacks;
    // The block atom keeps: the same two words in every module.
    std::map<ThreadId, ServiceObjectException>* records_;
    std::recursive_mutex* mutex_;
};

} // namespace SODetails
