/*
 * Encrypts and decrypts each object's data with AES-128 under a key of its own, hashed from the
 * base that the RC4 class supplies for the object number and generation.
 */
#include "crypt/CryptAlgorithmAes128.h"

#include "crypt/AesData.h"
#include "crypt/Md5.h"

CryptAlgorithmAesBitCount128::CryptAlgorithmAesBitCount128(const CryptSettings& settings, const std::string& documentId)
    : CryptAlgorithmRC4BitCountFrom40To128(settings, documentId)
{
    AesCipher::InitTables();
}

std::string CryptAlgorithmAesBitCount128::ComputeObjectKey(int objectNumber, int generation) const
{
    const std::string input = ObjectKeyBase(objectNumber, generation) + "sAlT";
    uint8_t digest[16];
    Md5Digest(reinterpret_cast<const uint8_t*>(input.data()), int(input.size()), digest);
    // All 16 digest bytes are kept, which is exactly the four key words aes_ expands.
    return std::string(reinterpret_cast<const char*>(digest), 16);
}

void CryptAlgorithmAesBitCount128::Encrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength,
    int objectNumber, int generation)
{
    // Empty input gives no output, although framing it would produce 32 bytes: the random block
    // and a full block of padding.
    if (inputLength <= 0)
        return;
    HandOut(AesEncryptData(aes_, ComputeObjectKey(objectNumber, generation), input, size_t(inputLength)), output,
        outputLength);
}

void CryptAlgorithmAesBitCount128::Decrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength,
    int objectNumber, int generation)
{
    if (inputLength <= 0)
        return;
    // Input of just one block decrypts to nothing, so HandOut then leaves the caller's output
    // untouched.
    HandOut(AesDecryptData(aes_, ComputeObjectKey(objectNumber, generation), input, size_t(inputLength)), output,
        outputLength);
}
