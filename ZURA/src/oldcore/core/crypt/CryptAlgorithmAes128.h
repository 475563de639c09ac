// Security algorithm of revision 4 with AES-128 (crypt filter method AESV2).
#pragma once
#include "crypt/AesCipher.h"
#include "crypt/CryptAlgorithmRC4.h"

class CryptAlgorithmAesBitCount128 : public CryptAlgorithmRC4BitCountFrom40To128 {
public:
    CryptAlgorithmAesBitCount128(const CryptSettings& settings, const std::string& documentId);

    // A random IV block, the data and 1 to 16 bytes of padding, CBC encrypted.
    void Encrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int objectNumber,
        int generation) override;
    void Decrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int objectNumber,
        int generation) override;

    // The per-object AES-128 key: MD5 of the file key, object number,
    // generation and "sAlT".
    std::string ComputeObjectKey(int objectNumber, int generation) const;

private:
    AesCipher aes_{4};
};
