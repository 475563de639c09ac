/*
 * Gives the filter tests one byte vector type for building inputs and comparing decoded results.
 */
#pragma once
// Small helpers shared by the stream filter tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

namespace filter_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes ownership of a codec's output array.
inline Bytes Adopt(uint8_t* data, int32_t length)
{
    // Owned before the copy, so the array is freed even if building the vector throws.
    std::unique_ptr<uint8_t[]> owner(data);
    return data ? Bytes(data, data + length) : Bytes();
}

inline Bytes Zlib(const Bytes& plain, int level = 6)
{
    uLongf size = compressBound(uLong(plain.size()));
    Bytes out(size);
    compress2(out.data(), &size, plain.data(), uLong(plain.size()), level);
    out.resize(size);
    return out;
}

// Repeatable for a given seed: seed 1 becomes 1103527590, whose bits from 16 up give 198 as first
// byte.
inline Bytes Pseudo(size_t n, uint32_t seed = 1)
{
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return out;
}

} // namespace filter_test
