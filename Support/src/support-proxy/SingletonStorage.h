// The process-wide storage behind the options object and the locale-manager
// holder: a block in atom's singleton static data, created by the first
// module that asks, its address cached by each module.
#pragma once
#include <atom/atom.h>

#include <atomic>
#include <cstdint>

namespace SupportProxy {

// The block of `id`: the module's cached address when set; else atom's,
// created (running `create`) when missing, and then cached. Raises
// std::runtime_error when the storage is gone or refuses the id; the address
// may be null when atom gave none.
void* AcquireSingletonStorage(int32_t id, int32_t size, SLSingletonCallback create, SLSingletonCallback destroy,
    std::atomic<void*>& cache);

extern const char* const kSingletonFailedText; // "Fail to get atom singleton instance!"

} // namespace SupportProxy
