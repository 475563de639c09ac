/*
 * Checks and creates the AES-256 password entries and encrypts data with the file key they
 * protect. A password is hashed with one salt to verify it and with a second to get the key that
 * unwraps the file key from /UE or /OE; the file key in turn decrypts /Perms. The base class runs
 * these steps for both revisions, which differ in their Hash: a single SHA-256, or a loop of AES
 * and SHA-2 rounds. New entries are built in the order user, owner, permissions, because each step
 * uses results of the ones before.
 */
#include "crypt/CryptAlgorithmAes256.h"

#include "base/Core_Exception.h"
#include "crypt/AesData.h"
#include "crypt/PasswordBytes.h"
#include "crypt/RandomBytes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace {

const uint8_t* U8(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Passwords of these revisions count up to 127 UTF-8 bytes.
std::string Truncate127(std::string pw)
{
    // The cut counts bytes, so it may split a multi-byte character; checking and creating entries
    // both cut here and therefore still agree.
    if (pw.size() > 127)
        pw.resize(127);
    return pw;
}

// /U and /O hold hash, validation salt and key salt: 48 bytes. Shorter
// entries cannot be checked (the salts would lie outside them).
constexpr size_t kEntryBytes = 48;

// Wraps a 32-byte file key for /UE or /OE. It fills exactly two blocks, so there is no padding,
// and EncryptCbc starts from a zero chain, so no IV needs storing.
std::string CbcEncryptTwoBlocks(AesCipher& aes, const std::string& key, const std::string& plain)
{
    std::string out = plain.substr(0, 32);
    aes.ExpandKey(U8(key));
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    aes.EncryptCbc(p, p, 2);
    return out;
}

// The SHA-2 digest of `size` bytes into `out` (32, 48 or 64 bytes).
void Sha2(const EVP_MD* kind, const uint8_t* data, size_t size, uint8_t* out)
{
    if (EVP_Digest(data, size, out, nullptr, kind, nullptr) != 1)
        throw Core::CCore_Exception(Core::ECE_UnsupportedEncryption, "the SHA-2 digest cannot be computed");
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// AES-CBC over whole blocks, in place, without padding: 1 encrypts, 0
// decrypts.
void AesCbc(const EVP_CIPHER* kind, int encrypt, const uint8_t* key, const uint8_t* iv, uint8_t* data, size_t size)
{
    // The owner pointer frees the context on the throwing path as well.
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    // The order matters: the cipher must be set up before its padding is turned off. Without
    // padding, the final call fails unless size is a multiple of 16, and the last test confirms
    // that as many bytes came out as went in.
    if (!context || EVP_CipherInit_ex(context.get(), kind, nullptr, key, iv, encrypt) != 1
        || EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1
        || EVP_CipherUpdate(context.get(), data, &written, data, static_cast<int>(size)) != 1
        || EVP_CipherFinal_ex(context.get(), data + written, &last) != 1 || size_t(written + last) != size)
        throw Core::CCore_Exception(Core::ECE_UnsupportedEncryption, "the AES-CBC step cannot be computed");
}

} // namespace

// ---- shared --------------------------------------------------------------

CryptAlgorithmAes256Base::CryptAlgorithmAes256Base(const CryptSettings& settings) : CryptAlgorithm(settings)
{
    if (settings_.keyLength <= 0)
        settings_.keyLength = 32;
    AesCipher::InitTables();
}

std::string CryptAlgorithmAes256Base::PasswordToBytes(const std::u16string& password)
{
    return PasswordUtf8Bytes(password);
}

// Reverses CbcEncryptTwoBlocks. DecryptCbc reads two blocks, so wrapped needs at least 32 bytes;
// the callers check that first.
std::string CryptAlgorithmAes256Base::UnwrapKey(const std::string& key, const std::string& wrapped)
{
    std::string out = wrapped.substr(0, 32);
    aes_.ExpandDecryptionKey(U8(key));
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    aes_.DecryptCbc(p, p, 2);
    return out;
}

// Tests a user password against /U and, on a match, derives the file key. Nothing is changed when
// the password is wrong or an entry is too short.
bool CryptAlgorithmAes256Base::CheckUser(const std::string& password)
{
    const std::string& u = settings_.u;
    if (u.size() < kEntryBytes || settings_.ue.size() < 32)
        return false;
    const std::string pw = Truncate127(password);
    // /U is laid out as hash in bytes 0 to 31, validation salt in 32 to 39 and key salt in 40 to
    // 47.
    std::string hash = Hash(pw, u.substr(32, 8), std::string());
    const bool match = u.compare(0, 32, hash) == 0;
    WipeSecret(hash);
    if (!match)
        return false;
    // The validation hash stands readable in /U, so the unwrapping key has to come from the other
    // salt.
    std::string key = Hash(pw, u.substr(40, 8), std::string());
    fileKey_ = UnwrapKey(key, settings_.ue);
    WipeSecret(key);
    return true;
}

// Only compares; the file key is left as it is.
bool CryptAlgorithmAes256Base::CheckOwner(const std::string& password)
{
    const std::string& o = settings_.o;
    if (o.size() < kEntryBytes || settings_.u.size() < kEntryBytes)
        return false;
    // Owner hashes also cover the 48 bytes of /U, so an /O entry matches only together with the /U
    // it was made for.
    std::string hash = Hash(Truncate127(password), o.substr(32, 8), settings_.u.substr(0, 48));
    const bool match = o.compare(0, 32, hash) == 0;
    WipeSecret(hash);
    return match;
}

bool CryptAlgorithmAes256Base::AuthenticateUser(const std::u16string& password)
{
    if (!CheckUser(PasswordToBytes(password)))
        return false;
    settings_.userPassword = password;
    // Needs the file key that CheckUser has just set.
    VerifyPerms();
    return true;
}

// Confirms the owner password without deriving a file key; AuthenticateOwnerForKey does both.
bool CryptAlgorithmAes256Base::AuthenticateOwner(const std::u16string& password)
{
    if (!CheckOwner(PasswordToBytes(password)))
        return false;
    RememberOwnerPassword(password);
    return true;
}

bool CryptAlgorithmAes256Base::AuthenticateOwnerForKey(const std::u16string& password)
{
    if (settings_.oe.size() < 32)
        return false;
    const std::string pw = Truncate127(PasswordToBytes(password));
    if (!CheckOwner(pw))
        return false;
    // Same inputs as the check in CheckOwner, except that the key salt at 40 replaces the
    // validation salt at 32.
    std::string key = Hash(pw, settings_.o.substr(40, 8), settings_.u.substr(0, 48));
    fileKey_ = UnwrapKey(key, settings_.oe);
    WipeSecret(key);
    RememberOwnerPassword(password);
    VerifyPerms();
    return true;
}

// Decrypts /Perms as a single block and compares it with /P. A mismatch does not stop the file
// from opening; it lowers the permissions and leaves a warning.
void CryptAlgorithmAes256Base::VerifyPerms()
{
    bool confirmed = false;
    if (settings_.perms.size() >= 16 && fileKey_.size() == 32) {
        uint8_t block[16];
        aes_.ExpandDecryptionKey(U8(fileKey_));
        aes_.DecryptBlock(U8(settings_.perms), block);
        // The permissions are stored low byte first: FC FF FF FF gives 0xFFFFFFFC, which is -4 as
        // a signed value.
        const uint32_t p =
            uint32_t(block[0]) | uint32_t(block[1]) << 8 | uint32_t(block[2]) << 16 | uint32_t(block[3]) << 24;
        // The letters show that the block was decrypted with the right key; the number must then
        // equal /P.
        confirmed = block[9] == 'a' && block[10] == 'd' && block[11] == 'b' && int32_t(p) == settings_.permissions;
    }
    if (confirmed)
        return;
    settings_.permissions = kMostRestrictivePermissions;
    warnings_.push_back("The encryption dictionary's /Perms entry does not confirm its /P "
                        "entry; the document gets the most restrictive permissions.");
}

void CryptAlgorithmAes256Base::ComputeUserEntriesImpl()
{
    const std::string pw = Truncate127(PasswordToBytes(settings_.userPassword));
    const std::string salts = RandomBytes(16);
    // 32 hash bytes and 16 salt bytes make the 48-byte entry; the first salt validates, the second
    // derives the key.
    settings_.u = Hash(pw, salts.substr(0, 8), std::string()) + salts;
    // The file key is random and not derived from a password, so the user and the owner entry can
    // both wrap the same key.
    fileKey_ = RandomBytes(32);
    std::string key = Hash(pw, salts.substr(8, 8), std::string());
    settings_.ue = CbcEncryptTwoBlocks(aes_, key, fileKey_);
    WipeSecret(key);
}

void CryptAlgorithmAes256Base::ComputeOwnerEntriesImpl()
{
    // An empty owner password is hashed like any other.
    const std::string pw = Truncate127(PasswordToBytes(settings_.ownerPassword));
    const std::string salts = RandomBytes(16);
    // Requires the new /U, and the wrapping below requires the new file key, so
    // ComputeUserEntriesImpl must have run.
    const std::string udata = settings_.u.substr(0, 48);
    settings_.o = Hash(pw, salts.substr(0, 8), udata) + salts;
    std::string key = Hash(pw, salts.substr(8, 8), udata);
    settings_.oe = CbcEncryptTwoBlocks(aes_, key, fileKey_);
    WipeSecret(key);
}

void CryptAlgorithmAes256Base::ComputePermsImpl()
{
    const uint32_t p = uint32_t(settings_.permissions);
    // Bytes 0 to 3 and the letters at 9 to 11 are what VerifyPerms reads back.
    uint8_t block[16] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24), 0xFF, 0xFF, 0xFF, 0xFF,
        uint8_t(settings_.encryptMetadata ? 'T' : 'F'), 'a', 'd', 'b', 'x', 'x', 'x', 'x'};
    aes_.ExpandKey(U8(fileKey_));
    aes_.EncryptBlock(block, block);
    settings_.perms.assign(reinterpret_cast<const char*>(block), 16);
}

void CryptAlgorithmAes256Base::ComputeSecurityEntries()
{
    ComputeUserEntriesImpl();
    ComputeOwnerEntriesImpl();
    ComputePermsImpl();
}

std::string CryptAlgorithmAes256Base::DataKey() const
{
    // Before authentication there is no key; a zero key keeps the cipher
    // inside its buffers (the output is then simply not the plain text).
    std::string key = fileKey_;
    key.resize(32, '\0');
    return key;
}

// The object number and generation are unused: unlike with AES-128, the file key encrypts every
// object directly.
void CryptAlgorithmAes256Base::Encrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int,
    int)
{
    if (inputLength <= 0)
        return;
    HandOut(AesEncryptData(aes_, DataKey(), input, size_t(inputLength)), output, outputLength);
}

void CryptAlgorithmAes256Base::Decrypt(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength, int,
    int)
{
    if (inputLength <= 0)
        return;
    HandOut(AesDecryptData(aes_, DataKey(), input, size_t(inputLength)), output, outputLength);
}

// ---- revision 5 ----------------------------------------------------------

CryptAlgorithmAesBitCount256::CryptAlgorithmAesBitCount256(const CryptSettings& settings)
    : CryptAlgorithmAes256Base(settings)
{
}

CryptAlgorithmAesBitCount256::~CryptAlgorithmAesBitCount256() = default;

std::string CryptAlgorithmAesBitCount256::Hash(const std::string& password, const std::string& salt,
    const std::string& udata)
{
    std::string input = password + salt + udata;
    std::string digest(32, '\0');
    Sha2(EVP_sha256(), U8(input), input.size(), reinterpret_cast<uint8_t*>(digest.data()));
    // The joined input contains the password, so it is wiped too.
    WipeSecret(input);
    return digest;
}

// ---- revision 6 ----------------------------------------------------------

CryptAlgorithmAesBitCount256StrongHash::CryptAlgorithmAesBitCount256StrongHash(const CryptSettings& settings)
    : CryptAlgorithmAes256Base(settings)
{
}

// Starts from a SHA-256 digest, then repeats rounds that encrypt 64 copies of password, digest and
// udata and hash the result. The data decides which digest is used and when the loop ends, with 64
// rounds as the minimum.
std::string CryptAlgorithmAesBitCount256StrongHash::ComputeHash(const std::string& password, const std::string& salt,
    const std::string& udata)
{
    const std::string pw = Truncate127(password);
    const std::string ud = udata.substr(0, 48);
    uint8_t k[64];
    size_t kSize = 32;
    {
        std::string input = pw + salt + ud;
        Sha2(EVP_sha256(), U8(input), input.size(), k);
        WipeSecret(input);
    }
    // 64 copies of at most 127 + 64 + 48 bytes.
    uint8_t buffer[15360];
    // At most 64 * 239 = 15296 bytes are filled, which fits the buffer. The unit is recomputed
    // each round because kSize changes between 32, 48 and 64.
    for (unsigned rounds = 0;;) {
        const size_t unit = pw.size() + kSize + ud.size();
        for (size_t copy = 0; copy < 64; ++copy) {
            uint8_t* p = buffer + copy * unit;
            std::copy(pw.begin(), pw.end(), p);
            std::copy(k, k + kSize, p + pw.size());
            std::copy(ud.begin(), ud.end(), p + pw.size() + kSize);
        }
        const size_t total = 64 * unit; // 64 copies: always whole AES blocks
        // The digest has at least 32 bytes in each round: the first 16 are the key, the next 16
        // the IV.
        AesCbc(EVP_aes_128_cbc(), 1, k, k + 16, buffer, total);

        // Since 256 leaves remainder 1 when divided by 3, the byte sum has the same remainder as
        // the 16 bytes read as one big number.
        unsigned sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += buffer[i];
        switch (sum % 3) {
        case 0:
            Sha2(EVP_sha256(), buffer, total, k);
            kSize = 32;
            break;
        case 1:
            Sha2(EVP_sha384(), buffer, total, k);
            kSize = 48;
            break;
        default:
            Sha2(EVP_sha512(), buffer, total, k);
            kSize = 64;
            break;
        }
        ++rounds;
        // A last byte of 40 demands 72 rounds, one of 32 or less allows stopping at 64. The loop
        // surely ends by round 287, as the byte is at most 255.
        if (rounds >= 64 && rounds >= unsigned(buffer[total - 1]) + 32)
            break;
    }
    // Only the first 32 bytes count, even if the last round produced 48 or 64.
    std::string result(reinterpret_cast<const char*>(k), 32);
    std::fill(std::begin(buffer), std::end(buffer), uint8_t(0));
    std::fill(std::begin(k), std::end(k), uint8_t(0));
    return result;
}

std::string CryptAlgorithmAesBitCount256StrongHash::Hash(const std::string& password, const std::string& salt,
    const std::string& udata)
{
    return ComputeHash(password, salt, udata);
}

// Does the same zero-IV, unpadded two-block decryption as the base version, but through OpenSSL,
// so the schedule in aes_ is not touched.
std::string CryptAlgorithmAesBitCount256StrongHash::UnwrapKey(const std::string& key, const std::string& wrapped)
{
    std::string out = wrapped.substr(0, 32);
    const uint8_t iv[16] = {};
    AesCbc(EVP_aes_256_cbc(), 0, U8(key), iv, reinterpret_cast<uint8_t*>(out.data()), 32);
    return out;
}
