// Security algorithms of revisions 2 and 3 (RC4), whose key derivation and
// password checks revision 4 (RC4 or AES-128) inherits.
#pragma once
#include "crypt/CryptAlgorithm.h"

// Revision 2: RC4 with a 40-bit key by default.
class CryptAlgorithmRC4BitCount40 : public CryptAlgorithm {
public:
    CryptAlgorithmRC4BitCount40(const CryptSettings& settings, const std::string& documentId);

    bool AuthenticateUser(const std::u16string& password) override;
    bool AuthenticateOwner(const std::u16string& password) override;
    void Encrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int objectNumber,
        int generation) override;
    void Decrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int objectNumber,
        int generation) override;
    void ComputeSecurityEntries() override;
    std::string PasswordToBytes(const std::u16string& password) override;
    bool AuthenticateOwnerForKey(const std::u16string& password) override;

    // Password bytes in, file key on success (the key stays unchanged otherwise).
    virtual bool CheckUserPassword(const std::string& password);
    virtual bool CheckOwnerPassword(const std::string& userPassword, const std::string& ownerPassword);
    virtual std::string ComputeU(const std::string& password, const std::string& fileKey);
    virtual std::string ComputeO(const std::string& userPassword, const std::string& ownerPassword);
    virtual std::string ComputeFileKey(const std::string& password, const std::string& o);
    virtual std::string ComputeOwnerKey(const std::string& userPassword, const std::string& ownerPassword);

protected:
    CryptAlgorithmRC4BitCount40(const CryptSettings& settings, const std::string& documentId, int32_t defaultKeyLength);

    // The padded user password that /O holds under the owner key.
    virtual std::string RecoverUserPassword(const std::string& userPassword, const std::string& ownerPassword);
    // After opening with the owner password: the user password read back
    // from /O, its bytes taken as UTF-8 when they are, else as Windows-1252.
    void RememberRecoveredUserPassword(const std::u16string& ownerPassword);
    // Bytes of /U that the user check compares: 32 (revision 2) or 16.
    virtual size_t UserCheckLength() const { return 32; }
    // True when `u` computed for `password` matches the stored /U; sets `key`.
    bool MatchesStoredU(const std::string& password, std::string& key);
    // Tries the password's bytes as new entries hash them (PasswordToBytes:
    // Windows-1252 where it holds every character), then its UTF-8 bytes,
    // which some writers hash.
    template <class Check>
    bool TryPasswordForms(const std::u16string& password, Check check);
    // Key length n in bytes, within the 1 to 16 bytes an MD5 digest can give.
    size_t KeyBytes() const;
    std::string ObjectKeyBase(int objectNumber, int generation) const;

    std::string documentId_;
};

// Revision 3 (and revision 4 with crypt filter method V2): RC4 with 40- to
// 128-bit keys, 50 extra MD5 rounds and 19 extra RC4 passes.
class CryptAlgorithmRC4BitCountFrom40To128 : public CryptAlgorithmRC4BitCount40 {
public:
    CryptAlgorithmRC4BitCountFrom40To128(const CryptSettings& settings, const std::string& documentId);

    std::string ComputeU(const std::string& password, const std::string& fileKey) override;
    std::string ComputeO(const std::string& userPassword, const std::string& ownerPassword) override;
    std::string ComputeFileKey(const std::string& password, const std::string& o) override;
    std::string ComputeOwnerKey(const std::string& userPassword, const std::string& ownerPassword) override;

protected:
    std::string RecoverUserPassword(const std::string& userPassword, const std::string& ownerPassword) override;
    size_t UserCheckLength() const override { return 16; }
};
