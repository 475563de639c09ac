// The handler's own MD5, RC4 and AES against OpenSSL on random inputs.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "crypt/AesCipher.h"
#include "crypt/Md5.h"
#include "crypt/RandomBytes.h"
#include "crypt/Rc4.h"
#include "crypt_test_util.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>

namespace {

// Feeds the same random bytes to both implementations and compares the results. The helpers wrap
// OpenSSL's EVP calls for MD5 and CBC, while RC4 is called directly. The inputs change from run to
// run, so a failure reports the length or key size that was in use.
std::string OpensslMd5(const std::string& s)
{
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
    return ToHex(d, n);
}

TEST(CryptPrimitivesOracle, Md5AroundBlockBoundaries)
{
    // Lengths whose tail makes the length field spill into an extra block.
    for (size_t len : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 300, 1000}) {
        // MD5 appends one byte and an 8-byte length. 55 + 9 = 64 still fills one block, while 56
        // needs a second; 119 and 120 repeat this one block later.
        const std::string data = RandomBytes(len);
        uint8_t d[16];
        Md5Digest(Bytes(data), int(len), d);
        EXPECT_EQ(ToHex(d, 16), OpensslMd5(data)) << len;
    }
}

TEST(CryptPrimitivesOracle, Rc4KeysOfFiveToSixteenBytes)
{
    // RC4 takes keys of 1 to 256 bytes, so lengths beyond 16 also show whether the key index wraps
    // at the real length.
    for (int keyLen = 1; keyLen <= 32; ++keyLen) {
        const std::string key = RandomBytes(size_t(keyLen));
        // 777 bytes run through the 256-byte state more than three times, so the wrap of its index
        // is covered.
        const std::string plain = RandomBytes(777);
        std::string ours(plain.size(), '\0'), theirs(plain.size(), '\0');
        Rc4Crypt(Bytes(key), keyLen, Bytes(plain), Bytes(ours), plain.size());
        RC4_KEY rk;
        RC4_set_key(&rk, keyLen, Bytes(key));
        RC4(&rk, plain.size(), Bytes(plain), Bytes(theirs));
        EXPECT_EQ(ours, theirs) << keyLen;
    }
}

std::string OpensslAesCbc(bool encrypt, const std::string& key, const std::string& data)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
    // The zero IV matches the zero chain from which EncryptCbc and DecryptCbc start.
    const unsigned char iv[16] = {};
    EVP_CipherInit_ex(ctx, cipher, nullptr, Bytes(key), iv, encrypt ? 1 : 0);
    // With padding on, OpenSSL would add a block when encrypting and expect one when decrypting.
    // Off, the data must be whole blocks.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // EVP may ask for a spare block of room; the resize below trims the result to what was
    // written.
    std::string out(data.size() + 16, '\0');
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, Bytes(out), &n, Bytes(data), int(data.size()));
    EVP_CipherFinal_ex(ctx, Bytes(out) + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(n + m));
    return out;
}

TEST(CryptPrimitivesOracle, AesCbcBothKeySizes)
{
    for (size_t keyLen : {16, 32})
        for (size_t blocks : {1, 2, 7, 64}) {
            const std::string key = RandomBytes(keyLen), plain = RandomBytes(16 * blocks);
            AesCipher aes(uint32_t(keyLen / 4));
            aes.ExpandKey(Bytes(key));
            std::string enc(plain.size(), '\0');
            aes.EncryptCbc(Bytes(plain), Bytes(enc), blocks);
            EXPECT_EQ(enc, OpensslAesCbc(true, key, plain)) << keyLen << "/" << blocks;

            // Decryption needs its own key schedule, so the same object is keyed again before
            // DecryptCbc.
            aes.ExpandDecryptionKey(Bytes(key));
            std::string dec(enc.size(), '\0');
            aes.DecryptCbc(Bytes(enc), Bytes(dec), blocks);
            EXPECT_EQ(dec, plain);
            EXPECT_EQ(OpensslAesCbc(false, key, enc), plain);
        }
}

} // namespace
