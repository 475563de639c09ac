/*
 * Derives file keys from passwords, checks passwords against the stored /U and /O, and runs RC4
 * over strings and streams. The 40-bit class holds the flow of control, and the 128-bit class
 * replaces just the derivation steps that this flow calls. A password goes from characters to
 * bytes, then to a candidate file key, then to a trial /U that must equal the stored one. fileKey_
 * is the shared state: a user check, AuthenticateOwnerForKey or ComputeSecurityEntries has to set
 * it before data is encrypted or decrypted.
 */
#include "crypt/CryptAlgorithmRC4.h"

#include "crypt/Md5.h"
#include "crypt/PasswordBytes.h"
#include "crypt/Rc4.h"

#include <algorithm>

namespace {

// The password padding string of the standard security handler.
const std::string kPadding("\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
                           "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
    32);

// The result is 32 bytes for any input: a 5-byte password takes 27 bytes of padding, an empty one
// gives the whole padding string, and bytes past the 32nd are ignored.
std::string Pad(const std::string& password)
{
    const size_t used = std::min<size_t>(password.size(), 32);
    return password.substr(0, used) + kPadding.substr(0, 32 - used);
}

std::string Md5(const std::string& data)
{
    uint8_t digest[16];
    Md5Digest(reinterpret_cast<const uint8_t*>(data.data()), int(data.size()), digest);
    return std::string(reinterpret_cast<const char*>(digest), 16);
}

// 50 further digests, each over the first n bytes of the previous one.
std::string Rehash50(std::string digest, size_t n)
{
    for (int i = 0; i < 50; ++i)
        digest = Md5(digest.substr(0, n));
    // The last digest comes back whole, so callers cut it to n bytes themselves.
    return digest;
}

// RC4 XORs a keystream onto the data, so the same call encrypts and decrypts. `data` is the
// function's own copy, which the cipher overwrites in place.
std::string Rc4(const std::string& key, std::string data)
{
    auto* p = reinterpret_cast<uint8_t*>(data.data());
    Rc4Crypt(reinterpret_cast<const uint8_t*>(key.data()), int(key.size()), p, p, data.size());
    return data;
}

// A value of 0 returns the key unchanged, which the last pass of the 128-bit RecoverUserPassword
// relies on.
std::string XorKey(const std::string& key, int value)
{
    std::string k = key;
    for (char& c : k)
        c = char(uint8_t(c) ^ uint8_t(value));
    return k;
}

// Higher bytes that do not fit are dropped: 0x01020304 in 3 bytes gives 04 03 02.
std::string LittleEndian(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char(uint8_t(value >> (8 * i)));
    return out;
}

} // namespace

// ---- Revision 2 -----------------------------------------------------------

CryptAlgorithmRC4BitCount40::CryptAlgorithmRC4BitCount40(const CryptSettings& settings, const std::string& documentId)
    : CryptAlgorithmRC4BitCount40(settings, documentId, 5)
{
}

CryptAlgorithmRC4BitCount40::CryptAlgorithmRC4BitCount40(const CryptSettings& settings, const std::string& documentId,
    int32_t defaultKeyLength)
    : CryptAlgorithm(settings), documentId_(documentId)
{
    // Zero or less means the length was not given. The default is 5 bytes here and 16 for the
    // 128-bit class.
    if (settings_.keyLength <= 0)
        settings_.keyLength = defaultKeyLength;
}

size_t CryptAlgorithmRC4BitCount40::KeyBytes() const
{
    // An MD5 digest has 16 bytes; a longer /Length must not read beyond it.
    return size_t(std::clamp<int32_t>(settings_.keyLength, 1, 16));
}

std::string CryptAlgorithmRC4BitCount40::PasswordToBytes(const std::u16string& password)
{
    // Revisions 2 to 4 hash one byte per character, as other readers do;
    // only a password with characters beyond the code page falls back to
    // UTF-8.
    std::string bytes;
    if (PasswordWindows1252Bytes(password, bytes))
        return bytes;
    return PasswordUtf8Bytes(password);
}

// `check` may run twice, so whatever it stores comes from the last form tried, which is the
// matching one when this returns true. An ASCII password has identical bytes in both forms and is
// tried once.
template <class Check>
bool CryptAlgorithmRC4BitCount40::TryPasswordForms(const std::u16string& password, Check check)
{
    const std::string bytes = PasswordToBytes(password);
    if (check(bytes))
        return true;
    // Some writers hash a non-ASCII password as UTF-8.
    const std::string utf8 = PasswordUtf8Bytes(password);
    return utf8 != bytes && check(utf8);
}

// The key depends on /O and /P as well as the password, so a change to either of them also makes
// the stored /U stale. A /P of -1028 is 0xFFFFFBFC and enters the hash as FC FB FF FF.
std::string CryptAlgorithmRC4BitCount40::ComputeFileKey(const std::string& password, const std::string& o)
{
    // The first /ID string enters whole: writers that make longer IDs hash
    // every byte of it, as the 128-bit revisions do.
    const std::string digest =
        Md5(Pad(password) + o.substr(0, 32) + LittleEndian(uint32_t(settings_.permissions), 4) + documentId_);
    return digest.substr(0, KeyBytes());
}

// Without an owner password the user password takes its place, so /O can be computed in either
// case.
std::string CryptAlgorithmRC4BitCount40::ComputeOwnerKey(const std::string& userPassword,
    const std::string& ownerPassword)
{
    const std::string& password = ownerPassword.empty() ? userPassword : ownerPassword;
    return Md5(Pad(password)).substr(0, KeyBytes());
}

std::string CryptAlgorithmRC4BitCount40::ComputeO(const std::string& userPassword, const std::string& ownerPassword)
{
    return Rc4(ComputeOwnerKey(userPassword, ownerPassword), Pad(userPassword));
}

// The password parameter is unnamed because the file key already depends on it.
std::string CryptAlgorithmRC4BitCount40::ComputeU(const std::string&, const std::string& fileKey)
{
    return Rc4(fileKey, kPadding);
}

// One RC4 pass with the owner key undoes ComputeO. A wrong owner password yields 32 meaningless
// bytes, not an error, so the result has to go through MatchesStoredU.
std::string CryptAlgorithmRC4BitCount40::RecoverUserPassword(const std::string& userPassword,
    const std::string& ownerPassword)
{
    return Rc4(ComputeOwnerKey(userPassword, ownerPassword), settings_.o.substr(0, 32));
}

// `key` is overwritten even when the check fails, so callers may use it only after true. A stored
// /U shorter than the compared length counts as a mismatch.
bool CryptAlgorithmRC4BitCount40::MatchesStoredU(const std::string& password, std::string& key)
{
    key = ComputeFileKey(password, settings_.o);
    const std::string u = ComputeU(password, key);
    const size_t n = UserCheckLength();
    return u.size() >= n && settings_.u.size() >= n && u.compare(0, n, settings_.u, 0, n) == 0;
}

bool CryptAlgorithmRC4BitCount40::CheckUserPassword(const std::string& password)
{
    std::string key;
    if (!MatchesStoredU(password, key))
        return false;
    fileKey_ = key;
    return true;
}

// Proves the owner password by using the user password it unlocks. The derived key is dropped and
// fileKey_ stays as it was; AuthenticateOwnerForKey is the variant that keeps it.
bool CryptAlgorithmRC4BitCount40::CheckOwnerPassword(const std::string& userPassword, const std::string& ownerPassword)
{
    std::string key;
    return MatchesStoredU(RecoverUserPassword(userPassword, ownerPassword), key);
}

bool CryptAlgorithmRC4BitCount40::AuthenticateUser(const std::u16string& password)
{
    if (!TryPasswordForms(password, [this](const std::string& bytes) { return CheckUserPassword(bytes); }))
        return false;
    settings_.userPassword = password;
    return true;
}

bool CryptAlgorithmRC4BitCount40::AuthenticateOwner(const std::u16string& password)
{
    // The known user password is needed because ComputeOwnerKey falls back to it when the owner
    // password is empty.
    const std::string user = PasswordToBytes(settings_.userPassword);
    if (!TryPasswordForms(password, [&](const std::string& owner) { return CheckOwnerPassword(user, owner); }))
        return false;
    RememberOwnerPassword(password);
    return true;
}

// Opens the document with the owner password alone: the user password is passed as empty and is
// read back from /O after the match.
bool CryptAlgorithmRC4BitCount40::AuthenticateOwnerForKey(const std::u16string& password)
{
    std::string key;
    const bool ok = TryPasswordForms(password,
        [&](const std::string& owner) { return MatchesStoredU(RecoverUserPassword(std::string(), owner), key); });
    if (!ok)
        return false;
    fileKey_ = key;
    RememberOwnerPassword(password);
    RememberRecoveredUserPassword(password);
    return true;
}

void CryptAlgorithmRC4BitCount40::RememberRecoveredUserPassword(const std::u16string& ownerPassword)
{
    // /O holds the padded user password: the password is what precedes the
    // longest tail that is a prefix of the padding string. Keeping it lets a
    // later change of settings keep the user password instead of dropping it.
    std::string key;
    std::string padded;
    // The check runs again to find which byte form of the owner password matched, since `padded`
    // must come from that form.
    if (!TryPasswordForms(ownerPassword, [&](const std::string& owner) {
            padded = RecoverUserPassword(std::string(), owner);
            return MatchesStoredU(padded, key);
        }))
        return;
    size_t length = 32;
    // For the user password "abc" the loop stops at k = 3, where the remaining 29 bytes equal the
    // first 29 of the padding. At k = 32 two empty ranges compare equal, so a full 32-byte
    // password is kept whole. If such a password ends in "(", the first padding byte, it is cut to
    // 31 bytes, and Pad puts that byte back.
    for (size_t k = 0; k <= 32; ++k)
        if (padded.compare(k, 32 - k, kPadding, 0, 32 - k) == 0) {
            length = k;
            break;
        }
    const std::string bytes = padded.substr(0, length);
    std::u16string user;
    if (!PasswordFromUtf8(bytes, user))
        user = PasswordFromWindows1252(bytes);
    settings_.userPassword = user;
}

void CryptAlgorithmRC4BitCount40::ComputeSecurityEntries()
{
    const std::string user = PasswordToBytes(settings_.userPassword);
    const std::string owner = PasswordToBytes(settings_.ownerPassword);
    // The order matters: the file key hashes the new /O, and /U is encrypted with the new file
    // key. Permissions must be final before this, as the key covers them too.
    settings_.o = ComputeO(user, owner);
    fileKey_ = ComputeFileKey(user, settings_.o);
    settings_.u = ComputeU(user, fileKey_);
}

// Only the low 3 bytes of the object number and the low 2 of the generation count: object 10,
// generation 0 appends 0A 00 00 00 00.
std::string CryptAlgorithmRC4BitCount40::ObjectKeyBase(int objectNumber, int generation) const
{
    return fileKey_ + LittleEndian(uint32_t(objectNumber), 3) + LittleEndian(uint32_t(generation), 2);
}

void CryptAlgorithmRC4BitCount40::Decrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength,
    int objectNumber, int generation)
{
    // Empty input returns with `output` and `outputLength` untouched, so the caller must have
    // initialised them.
    if (inputLength <= 0)
        return;
    // The object key is 5 bytes longer than the file key, up to the 16 of a digest: 5 gives 10,
    // while 16 stays 16.
    const std::string key =
        Md5(ObjectKeyBase(objectNumber, generation)).substr(0, std::min<size_t>(KeyBytes() + 5, 16));
    HandOut(Rc4(key, std::string(reinterpret_cast<const char*>(input), size_t(inputLength))), output, outputLength);
}

void CryptAlgorithmRC4BitCount40::Encrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength,
    int objectNumber, int generation)
{
    Decrypt(input, inputLength, output, outputLength, objectNumber, generation);
}

// ---- Revision 3 -----------------------------------------------------------

CryptAlgorithmRC4BitCountFrom40To128::CryptAlgorithmRC4BitCountFrom40To128(const CryptSettings& settings,
    const std::string& documentId)
    : CryptAlgorithmRC4BitCount40(settings, documentId, 16)
{
}

std::string CryptAlgorithmRC4BitCountFrom40To128::ComputeFileKey(const std::string& password, const std::string& o)
{
    std::string input = Pad(password) + o + LittleEndian(uint32_t(settings_.permissions), 4) + documentId_;
    // The metadata flag changes the key itself, so it must match the document before a password is
    // checked.
    if (settings_.revision >= 4 && !settings_.encryptMetadata)
        input += std::string(4, '\xFF');
    const size_t n = KeyBytes();
    return Rehash50(Md5(input), n).substr(0, n);
}

std::string CryptAlgorithmRC4BitCountFrom40To128::ComputeOwnerKey(const std::string& userPassword,
    const std::string& ownerPassword)
{
    const std::string& password = ownerPassword.empty() ? userPassword : ownerPassword;
    const size_t n = KeyBytes();
    return Rehash50(Md5(Pad(password)), n).substr(0, n);
}

// Twenty passes in all: one with the plain key, then 19 with each key byte XORed with the pass
// number.
std::string CryptAlgorithmRC4BitCountFrom40To128::ComputeO(const std::string& userPassword,
    const std::string& ownerPassword)
{
    const std::string key = ComputeOwnerKey(userPassword, ownerPassword);
    std::string x = Rc4(key, Pad(userPassword));
    for (int i = 1; i <= 19; ++i)
        x = Rc4(XorKey(key, i), x);
    return x;
}

std::string CryptAlgorithmRC4BitCountFrom40To128::ComputeU(const std::string&, const std::string& fileKey)
{
    std::string x = Rc4(fileKey, Md5(kPadding + documentId_));
    for (int i = 1; i <= 19; ++i)
        x = Rc4(XorKey(fileKey, i), x);
    // Just the first 16 bytes depend on the key; the padding fills /U to 32 bytes, which is why
    // UserCheckLength is 16 here.
    return x + kPadding.substr(0, 16);
}

std::string CryptAlgorithmRC4BitCountFrom40To128::RecoverUserPassword(const std::string& userPassword,
    const std::string& ownerPassword)
{
    const std::string key = ComputeOwnerKey(userPassword, ownerPassword);
    std::string x = settings_.o.substr(0, 32);
    // Index 0 is the unmodified key, so this loop also undoes the first pass of ComputeO.
    for (int i = 19; i >= 0; --i)
        x = Rc4(XorKey(key, i), x);
    return x;
}
