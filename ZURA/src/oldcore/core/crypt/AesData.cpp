/*
 * Frames data for AES-CBC and takes the frame off again, each direction expanding its own schedule
 * in the caller's cipher and working in place on a copy of the input.
 */
#include "crypt/AesData.h"

#include "crypt/RandomBytes.h"

#include <cstring>

std::string AesEncryptData(AesCipher& aes, const std::string& key, const uint8_t* input, size_t size)
{
    // The padding is at least one byte: 20 bytes get 12 more, 32 bytes get 16.
    const size_t pad = 16 - size % 16;
    std::string plain = RandomBytes(16);
    plain.append(reinterpret_cast<const char*>(input), size);
    plain.append(pad, char(pad));
    aes.ExpandKey(reinterpret_cast<const uint8_t*>(key.data()));
    auto* p = reinterpret_cast<uint8_t*>(plain.data());
    aes.EncryptCbc(p, p, plain.size() / 16);
    return plain;
}

std::string AesDecryptData(AesCipher& aes, const std::string& key, const uint8_t* input, size_t size)
{
    std::string plain(reinterpret_cast<const char*>(input), size);
    if (size % 16 != 0)
        return plain;
    aes.ExpandDecryptionKey(reinterpret_cast<const uint8_t*>(key.data()));
    auto* p = reinterpret_cast<uint8_t*>(plain.data());
    aes.DecryptCbc(p, p, size / 16);
    if (size <= 16)
        return std::string();
    const size_t pad = uint8_t(plain.back());
    size_t end = size;
    if (pad >= 1 && pad <= 16)
        end = size - pad;
    // With 48 bytes and a last byte of 5, end is 43 and the 27 bytes after the IV block are
    // returned.
    return end > 16 ? plain.substr(16, end - 16) : std::string();
}
