#pragma once
// Iterators over the bits of a byte array, most significant bit first.
#include <cstdint>

namespace Common {

struct BitIterator {
    uint8_t* data = nullptr;
    int32_t byteIndex = 0;
    uint8_t mask = 0x80;

    BitIterator() = default;
    BitIterator(uint8_t* bytes, int32_t index = 0, uint8_t bitMask = 0x80)
        : data(bytes), byteIndex(index), mask(bitMask) {}
    virtual ~BitIterator() = default;

    bool Get() const { return (data[byteIndex] & mask) != 0; }
    void Set(bool on) const
    {
        if (on)
            data[byteIndex] |= mask;
        else
            data[byteIndex] &= uint8_t(~mask);
    }
    // Moves to the next bit; after the lowest bit comes the next byte's highest.
    BitIterator& operator++()
    {
        mask >>= 1;
        if (mask == 0) {
            mask = 0x80;
            ++byteIndex;
        }
        return *this;
    }
    BitIterator operator++(int)
    {
        BitIterator copy(*this);
        ++*this;
        return copy;
    }
};

} // namespace Common

namespace Core {

// A bit iterator that knows where its bytes end.
struct CCITTBitIterator : Common::BitIterator {
    int32_t length = 0;

    CCITTBitIterator(const uint8_t* bytes, int32_t byteLength)
        : Common::BitIterator(const_cast<uint8_t*>(bytes)), length(byteLength) {}

    bool AtEnd() const { return byteIndex >= length; }
    // Moves to the start of the next byte unless already at one.
    void AlignToByte()
    {
        if (mask != 0x80) {
            mask = 0x80;
            ++byteIndex;
        }
    }
};

} // namespace Core
