/*
 * Each call shuffles a fresh permutation from the key, then XORs data with its keystream, so the
 * same call encrypts and decrypts.
 */
#include "crypt/Rc4.h"

#include <utility>

void Rc4Init(const uint8_t* key, int length, uint8_t state[256])
{
    for (int i = 0; i < 256; ++i)
        state[i] = uint8_t(i);
    // An empty key keeps the identity permutation; i % length would divide by zero.
    if (length <= 0)
        return;
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + state[i] + key[i % length]);
        std::swap(state[i], state[j]);
    }
}

void Rc4Crypt(const uint8_t* key, int keyLength, const uint8_t* in, uint8_t* out, size_t size)
{
    uint8_t s[256];
    Rc4Init(key, keyLength, s);
    uint8_t i = 0, j = 0;
    for (size_t n = 0; n < size; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + s[i]);
        std::swap(s[i], s[j]);
        out[n] = in[n] ^ s[uint8_t(s[i] + s[j])];
    }
}
