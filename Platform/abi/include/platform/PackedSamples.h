// Samples packed in image rows, in the PDF core and in the renderer alike:
// 1, 2 or 4 bits each, most significant bits first, or whole bytes (8), or
// two bytes, the high one first (16).
#pragma once

#include <cstdint>

namespace platform {

namespace packed_samples {

// Sample `index` of a row at each depth.
template <int Bits>
uint32_t ReadPacked(const uint8_t* row, int64_t index)
{
    const int64_t bit = index * Bits;
    return (row[bit >> 3] >> (8 - Bits - (bit & 7))) & ((1u << Bits) - 1u);
}

template <int Bits>
void WritePacked(uint8_t* row, int64_t index, uint32_t value)
{
    const int64_t bit = index * Bits;
    const int shift = int(8 - Bits - (bit & 7));
    const auto mask = uint8_t(((1u << Bits) - 1u) << shift);
    row[bit >> 3] = uint8_t((row[bit >> 3] & ~mask) | ((value << shift) & mask));
}

inline uint32_t Read8(const uint8_t* row, int64_t index)
{
    return row[index];
}

inline void Write8(uint8_t* row, int64_t index, uint32_t value)
{
    row[index] = uint8_t(value);
}

inline uint32_t Read16(const uint8_t* row, int64_t index)
{
    return uint32_t(row[2 * index]) << 8 | row[2 * index + 1];
}

inline void Write16(uint8_t* row, int64_t index, uint32_t value)
{
    row[2 * index] = uint8_t(value >> 8);
    row[2 * index + 1] = uint8_t(value);
}

} // namespace packed_samples

// Reading and writing sample `index` of a row, chosen once by depth.
struct SampleAccessors {
    uint32_t (*read)(const uint8_t* row, int64_t index) = nullptr;
    void (*write)(uint8_t* row, int64_t index, uint32_t value) = nullptr;

    // Both null for depths other than 1, 2, 4, 8 and 16.
    static SampleAccessors For(int32_t bitsPerComponent)
    {
        using namespace packed_samples;
        switch (bitsPerComponent) {
        case 1: return {&ReadPacked<1>, &WritePacked<1>};
        case 2: return {&ReadPacked<2>, &WritePacked<2>};
        case 4: return {&ReadPacked<4>, &WritePacked<4>};
        case 8: return {&Read8, &Write8};
        case 16: return {&Read16, &Write16};
        default: return {};
        }
    }
};

} // namespace platform
