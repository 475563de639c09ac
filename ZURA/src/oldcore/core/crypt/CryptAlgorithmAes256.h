// Security algorithms of the AES-256 handlers: revision 5 (SHA-256 password
// hash) and revision 6 (the iterated hash). The file key is random, wrapped
// in /UE and /OE; strings and streams use it directly.
#pragma once
#include "crypt/AesCipher.h"
#include "crypt/CryptAlgorithm.h"

#include <memory>
#include <string>

// The most restrictive /P: no permission bit set, reserved bits as required.
constexpr int32_t kMostRestrictivePermissions = -3904;

// What both AES-256 classes share; the password hash is the difference.
class CryptAlgorithmAes256Base : public CryptAlgorithm {
public:
    explicit CryptAlgorithmAes256Base(const CryptSettings& settings);

    bool AuthenticateUser(const std::u16string& password) override;
    bool AuthenticateOwner(const std::u16string& password) override;
    void Encrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int objectNumber,
        int generation) override;
    // Data whose length is not a multiple of 16 is not AES data and is kept.
    void Decrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int objectNumber,
        int generation) override;
    void ComputeSecurityEntries() override;
    std::string PasswordToBytes(const std::u16string& password) override;
    bool AuthenticateOwnerForKey(const std::u16string& password) override;

protected:
    // H(pw, salt, udata) of the revision; pw is at most 127 bytes.
    virtual std::string Hash(const std::string& password, const std::string& salt, const std::string& udata) = 0;
    // /UE or /OE unwrapped: AES-256-CBC, zero IV, no padding.
    virtual std::string UnwrapKey(const std::string& key, const std::string& wrapped);

    bool CheckUser(const std::string& pw);
    bool CheckOwner(const std::string& pw);
    void ComputeUserEntriesImpl();
    void ComputeOwnerEntriesImpl();
    void ComputePermsImpl();
    // After a key was derived: /Perms must confirm /P, else the most
    // restrictive permissions hold and a warning is recorded.
    void VerifyPerms();
    std::string DataKey() const;

    AesCipher aes_{8};
};

class CryptAlgorithmAesBitCount256 : public CryptAlgorithmAes256Base {
public:
    explicit CryptAlgorithmAesBitCount256(const CryptSettings& settings);
    ~CryptAlgorithmAesBitCount256() override;

    bool CheckUserPassword(const std::string& password) { return CheckUser(password); }
    bool CheckOwnerPassword(const std::string& password) { return CheckOwner(password); }
    void ComputeUserEntries() { ComputeUserEntriesImpl(); }
    void ComputeOwnerEntries() { ComputeOwnerEntriesImpl(); }
    void ComputePerms() { ComputePermsImpl(); }

protected:
    std::string Hash(const std::string& password, const std::string& salt, const std::string& udata) override;
};

class CryptAlgorithmAesBitCount256StrongHash : public CryptAlgorithmAes256Base {
public:
    explicit CryptAlgorithmAesBitCount256StrongHash(const CryptSettings& settings);

    bool CheckUserPassword(const std::string& password) { return CheckUser(password); }
    bool CheckOwnerPassword(const std::string& password) { return CheckOwner(password); }
    void ComputeUserEntries() { ComputeUserEntriesImpl(); }
    void ComputeOwnerEntries() { ComputeOwnerEntriesImpl(); }
    void ComputePerms() { ComputePermsImpl(); }
    // The iterated hash of revision 6; `udata` is empty or the 48 bytes of /U.
    static std::string ComputeHash(const std::string& password, const std::string& salt, const std::string& udata);

protected:
    std::string Hash(const std::string& password, const std::string& salt, const std::string& udata) override;
    std::string UnwrapKey(const std::string& key, const std::string& wrapped) override;
};
