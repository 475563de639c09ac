// RC4 stream cipher, used for the data, /O and /U of the RC4 revisions.
#pragma once
#include <cstddef>
#include <cstdint>

// Fills the 256-byte permutation for a key of `length` >= 1 bytes.
void Rc4Init(const uint8_t* key, int length, uint8_t state[256]);

// Runs the keystream of a fresh state over `size` bytes: out = in XOR
// keystream. `in` and `out` may be the same buffer. Every use starts from a
// new key schedule, so there is no state to carry between calls.
void Rc4Crypt(const uint8_t* key, int keyLength, const uint8_t* in, uint8_t* out, size_t size);
