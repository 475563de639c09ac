// A C++ module whose factory throws instead of answering a status.
#include <platform/abi.h>

#include <cstdint>
#include <stdexcept>

namespace {
struct Pair {
    int32_t atom;
    const char* name;
};
Pair g_pairs[] = {{-1, "ThrowingService"}, {0, nullptr}};
} // namespace

extern "C" SL_EXPORT int32_t ReflectServiceObjectInfo(Pair** pairs, int32_t* count)
{
    if (!pairs || !count) return 3;
    *pairs = g_pairs;
    *count = 1;
    return 0;
}

extern "C" SL_EXPORT int32_t CreateServiceObject(int32_t atom, void** object)
{
    if (atom == 0 || !object) return 3;
    throw std::runtime_error("factory failed on purpose");
}
