// MD5 message digest (RFC 1321), used by the RC4 and AES-128 key derivations.
#pragma once
#include <cstdint>

// Digest of `length` bytes at `data` into the 16 bytes at `digest`. The whole
// input is read before the digest is written, so `digest` may point into the
// input (hashing in place).
void Md5Digest(const uint8_t* data, int length, uint8_t digest[16]);
