// The AESV2/AESV3 data layout shared by the AES algorithms: a random first
// block serving as IV, the data, and 1 to 16 padding bytes of that value.
#pragma once
#include "crypt/AesCipher.h"

#include <cstdint>
#include <string>

// `aes` must hold Nk/Nr for the key; the function expands its schedule.
std::string AesEncryptData(AesCipher& aes, const std::string& key, const uint8_t* input, size_t size);

// Decrypts data whose size is a multiple of 16; drops the IV block and a
// padding of 1 to 16 bytes. Other padding values keep every decrypted byte
// (such data was not padded the standard way; cutting would lose or overrun).
// Data of any other size is not AES data: it is answered as it is.
std::string AesDecryptData(AesCipher& aes, const std::string& key, const uint8_t* input, size_t size);
