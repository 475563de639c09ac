// The sequence hash is 32-bit FNV-1a (offset basis 2166136261, prime
// 16777619) over the bytes as given. It depends on nothing but the bytes,
// so every module and every run computes the same value.
#include <atom/atom.h>

extern "C" SL_EXPORT int32_t SL_STDCALL CalculateSequenceHash(const void* bytes, uint32_t length, uint32_t* hash)
{
    if (!hash || (!bytes && length != 0)) return SL_ATOM_BAD_ARGUMENT;
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < length; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    *hash = h;
    return SL_ATOM_OK;
}
