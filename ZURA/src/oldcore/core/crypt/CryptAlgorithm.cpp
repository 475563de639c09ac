/*
 * Holds what the security algorithms share: wiping secrets, handing results to the caller, and
 * keeping passwords and warnings.
 */
#include "crypt/CryptAlgorithm.h"

#include <cstring>

void WipeSecret(std::string& secret)
{
    // The overwrite has to come before clear(), which sets the size that bounds this loop to 0.
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

CryptAlgorithm::~CryptAlgorithm()
{
    WipeSecret(fileKey_);
}

void CryptAlgorithm::HandOut(const std::string& bytes, uint8_t** output, int* outputLength)
{
    if (bytes.empty())
        return;
    *output = new uint8_t[bytes.size()];
    std::memcpy(*output, bytes.data(), bytes.size());
    *outputLength = int(bytes.size());
}

void CryptAlgorithm::RememberOwnerPassword(const std::u16string& password)
{
    // When both are equal, the owner password remembered earlier stays.
    if (password != settings_.userPassword)
        settings_.ownerPassword = password;
}

std::vector<std::string> CryptAlgorithm::TakeWarnings()
{
    std::vector<std::string> out;
    out.swap(warnings_);
    return out;
}
