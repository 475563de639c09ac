// Small helpers shared by the crypt tests.
#pragma once
#include <cstdint>
#include <string>

inline std::string ToHex(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
inline std::string ToHex(const std::string& s)
{
    return ToHex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
inline std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}
inline const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
inline uint8_t* Bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }
