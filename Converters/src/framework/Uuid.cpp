#include "converter/PathFunctions.h"

#include <mutex>
#include <random>

namespace Common {

std::string GenerateUuidString()
{
    // One generator for the process, seeded once from the system's entropy.
    static std::mutex lock;
    static std::mt19937_64 generator{std::random_device{}()};
    uint64_t high = 0;
    uint64_t low = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        high = generator();
        low = generator();
    }
    // Version 4 in the high nibble of byte 6, the RFC 4122 variant (10xx)
    // in the top bits of byte 8.
    high = (high & ~uint64_t{0xF000}) | uint64_t{0x4000};
    low = (low & ~(uint64_t{0xC} << 60)) | (uint64_t{0x8} << 60);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            text += '-';
        const uint64_t word = i < 16 ? high : low;
        const int shift = 60 - 4 * (i % 16);
        text += kDigits[(word >> shift) & 0xF];
    }
    return text;
}

} // namespace Common
