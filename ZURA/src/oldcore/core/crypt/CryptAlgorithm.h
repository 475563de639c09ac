// The interface every security algorithm of the standard handler shares.
#pragma once
#include "crypt/CryptSettings.h"

#include <cstdint>
#include <string>
#include <vector>

// Overwrites a secret (a key, a password hash) before its memory is given
// back, in a way the compiler may not leave out, and empties it.
void WipeSecret(std::string& secret);

// One algorithm object holds a copy of the settings it was built from (with
// the remembered passwords and, after ComputeSecurityEntries, the new
// entries) and the file key once derived. Not thread-safe: the handler calls
// it under its own mutex.
class CryptAlgorithm {
public:
    explicit CryptAlgorithm(const CryptSettings& settings) : settings_(settings) {}
    virtual ~CryptAlgorithm();
    CryptAlgorithm(const CryptAlgorithm&) = delete;
    CryptAlgorithm& operator=(const CryptAlgorithm&) = delete;

    virtual bool AuthenticateUser(const std::u16string& password) = 0;
    virtual bool AuthenticateOwner(const std::u16string& password) = 0;
    // Output allocated with new[], freed by the caller with delete[]. With
    // nothing to output, *output and *outputLength stay as the caller set them.
    virtual void Encrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int objectNumber,
        int generation) = 0;
    virtual void Decrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int objectNumber,
        int generation) = 0;
    // New file key and entries (/U, /O, and for AES-256 /UE, /OE, /Perms)
    // from the settings' two passwords.
    virtual void ComputeSecurityEntries() = 0;
    virtual std::string PasswordToBytes(const std::u16string& password) = 0;

    // Opens the file with the owner password: checks it and derives the file
    // key through it (recovering the user password from /O, or unwrapping
    // /OE), so that a file whose only known password is the owner's opens.
    // On success the password is remembered as the owner password.
    virtual bool AuthenticateOwnerForKey(const std::u16string& password) = 0;

    CryptSettings GetSettings() const { return settings_; }
    // Warnings raised while opening (never holding a secret), for the
    // caller's log; taking them empties the list.
    std::vector<std::string> TakeWarnings();
    // The derived file key; empty until a password was accepted or entries
    // were computed.
    const std::string& GetFileKey() const { return fileKey_; }

protected:
    // Hands `bytes` to the caller as a new[] buffer (nothing when empty).
    static void HandOut(const std::string& bytes, uint8_t** output, int* outputLength);
    // Remembers an accepted owner password unless it is the user password.
    void RememberOwnerPassword(const std::u16string& password);

    CryptSettings settings_;
    std::string fileKey_;
    std::vector<std::string> warnings_;
};
