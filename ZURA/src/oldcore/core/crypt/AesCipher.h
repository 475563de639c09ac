// AES block cipher (FIPS-197) with the plain CBC loops the security handler
// builds its AESV2 and AESV3 data from.
#pragma once
#include <cstddef>
#include <cstdint>

// One AES context: block words, key words, rounds and the round keys of the
// schedule expanded last (encryption or decryption). Every operation expands
// the schedule it needs first.
struct AesCipher {
    uint32_t Nb = 4;  // 32-bit words in a block; always 4
    uint32_t Nk = 4;  // 4 for AES-128, 8 for AES-256
    uint32_t Nr = 10; // 10 or 14 rounds
    uint32_t roundKeys[120] = {};

    AesCipher() = default;
    // keyWords 4 (AES-128) or 8 (AES-256).
    explicit AesCipher(uint32_t keyWords) : Nk(keyWords), Nr(keyWords + 6) {}
    ~AesCipher();

    // Builds the process-wide lookup tables once; safe to call from any
    // thread, later calls return at once.
    static bool InitTables();

    // Encryption schedule from a key of Nk * 4 bytes.
    void ExpandKey(const uint8_t* key);
    void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    // CBC from a chain of 16 zero bytes; `in` and `out` may be the same.
    void EncryptCbc(const uint8_t* in, uint8_t* out, size_t blocks) const;

    // Decryption schedule (equivalent inverse cipher) from a key of Nk * 4 bytes.
    void ExpandDecryptionKey(const uint8_t* key);
    void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    // CBC from a chain of 16 zero bytes; `in` and `out` may be the same.
    void DecryptCbc(const uint8_t* in, uint8_t* out, size_t blocks) const;
};
