/*
 * Keeps byte buffers in memory under numeric handles: Open makes an empty one, Write appends to
 * it, Size and Read look at it without changing it, and Close drops it. One mutex guards both the
 * map and the next number, so calls from several threads take turns.
 */
#include <services/StreamRegistry.h>

#include <service-common/ServiceObject.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace platform_services {

int32_t StreamRegistry::Open(uint32_t* stream)
{
    if (stream == nullptr) {
        return SO_BAD_PARAMETER;
    }
    std::lock_guard lock(mutex_);
    // Values are positive; after the largest they start again from 1,
    // passing over those still open.
    while (sinks_.count(next_) != 0) {
        next_ = next_ == std::numeric_limits<uint32_t>::max() ? 1 : next_ + 1;
    }
    const uint32_t made = next_;
    // Stepping on here keeps a value from being reused as soon as its stream closes. After
    // 4294967295 comes 1; if 1 is still open and 2 is free, the next Open hands out 2.
    next_ = next_ == std::numeric_limits<uint32_t>::max() ? 1 : next_ + 1;
    sinks_.emplace(made, std::string());
    *stream = made;
    return SO_OK;
}

int32_t StreamRegistry::Write(const uint8_t* bytes, uint32_t count, uint32_t stream)
{
    if (bytes == nullptr && count != 0) {
        return SO_BAD_PARAMETER;
    }
    std::lock_guard lock(mutex_);
    const auto found = sinks_.find(stream);
    if (found == sinks_.end()) {
        return SO_NOT_FOUND;
    }
    // A failed append leaves the buffer as it was, and the caller gets a result code instead of
    // the exception.
    try {
        found->second.append(reinterpret_cast<const char*>(bytes), count);
    } catch (const std::bad_alloc&) {
        return SO_STD_EXCEPTION;
    } catch (const std::length_error&) {
        return SO_STD_EXCEPTION;
    }
    return SO_OK;
}

int32_t StreamRegistry::Size(uint32_t stream, uint32_t* size) const
{
    if (size == nullptr) {
        return SO_BAD_PARAMETER;
    }
    std::lock_guard lock(mutex_);
    const auto found = sinks_.find(stream);
    if (found == sinks_.end()) {
        return SO_NOT_FOUND;
    }
    *size = uint32_t(std::min<size_t>(found->second.size(), std::numeric_limits<uint32_t>::max()));
    return SO_OK;
}

int32_t StreamRegistry::Read(uint32_t stream, uint8_t* buffer, uint32_t capacity, uint32_t* copied) const
{
    if (copied == nullptr || (buffer == nullptr && capacity != 0)) {
        return SO_BAD_PARAMETER;
    }
    std::lock_guard lock(mutex_);
    const auto found = sinks_.find(stream);
    if (found == sinks_.end()) {
        return SO_NOT_FOUND;
    }
    // Each read starts at the first byte: with 10 bytes stored and a capacity of 4, two calls both
    // give the first 4.
    const size_t count = std::min<size_t>(found->second.size(), capacity);
    if (count != 0) {
        std::memcpy(buffer, found->second.data(), count);
    }
    *copied = uint32_t(count);
    return SO_OK;
}

int32_t StreamRegistry::Close(uint32_t stream)
{
    // Declared before the lock, so it is destroyed after the mutex is released and freeing a large
    // buffer holds up no other caller.
    std::string dropped;
    std::lock_guard lock(mutex_);
    const auto found = sinks_.find(stream);
    if (found == sinks_.end()) {
        return SO_NOT_FOUND;
    }
    dropped.swap(found->second);
    sinks_.erase(found);
    return SO_OK;
}

} // namespace platform_services
