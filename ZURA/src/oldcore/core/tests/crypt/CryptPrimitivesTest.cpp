// Published vectors for the handler's own MD5, RC4 and AES.
#include "crypt/AesCipher.h"
#include "crypt/Md5.h"
#include "crypt/RandomBytes.h"
#include "crypt/Rc4.h"
#include "crypt_test_util.h"

#include <gtest/gtest.h>

namespace {

// Compares the primitives with fixed answers in hex, so a failure repeats with the same data on
// each run; only the random byte test has no fixed answer. The tests also cover calls that write
// over their own input, calls with no blocks, and an IV kept as the first block of the data. An
// AES object takes ExpandKey before encrypting and ExpandDecryptionKey before decrypting, and one
// object is switched between the two.
std::string Md5Hex(const std::string& s)
{
    uint8_t d[16];
    Md5Digest(Bytes(s), int(s.size()), d);
    return ToHex(d, 16);
}

TEST(CryptMd5, Rfc1321TestSuite)
{
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Hex(c.input), c.digest) << '"' << c.input << '"';
}

TEST(CryptMd5, HashesInPlace)
{
    uint8_t buf[16] = {'a', 'b', 'c'};
    // The digest overwrites its own input, so it may be written only after the message has been
    // read.
    Md5Digest(buf, 3, buf);
    EXPECT_EQ(ToHex(buf, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CryptRc4, KnownVectors)
{
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const auto& c : cases) {
        std::string key = c.key, data = c.plain;
        Rc4Crypt(Bytes(key), int(key.size()), Bytes(data), Bytes(data), data.size());
        EXPECT_EQ(ToHex(data), c.cipher) << c.key;
        // RC4 is its own inverse, but only if each call starts again from the key. A state carried
        // over from the first call would give a different keystream.
        Rc4Crypt(Bytes(key), int(key.size()), Bytes(data), Bytes(data), data.size());
        EXPECT_EQ(data, c.plain) << c.key;
    }
}

TEST(CryptRc4, Rfc6229FortyBitKey)
{
    // RFC 6229: key 0102030405, keystream at offset 0.
    const std::string key = FromHex("0102030405");
    // XOR with zeros leaves the keystream itself in the buffer, ready to compare.
    std::string zeros(16, '\0');
    Rc4Crypt(Bytes(key), 5, Bytes(zeros), Bytes(zeros), zeros.size());
    EXPECT_EQ(ToHex(zeros), "b2396305f03dc027ccc3524a0a1118a8");
}

struct AesVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(CryptAes, Fips197Vectors)
{
    const AesVector cases[] = {
        // FIPS-197 appendix C.1 and C.3
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        // FIPS-197 appendix B
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
    };
    for (const auto& c : cases) {
        const std::string key = FromHex(c.key), plain = FromHex(c.plain);
        // The constructor takes 32-bit words: 16 bytes give 4 and 32 bytes give 8.
        AesCipher aes(uint32_t(key.size() / 4));
        aes.ExpandKey(Bytes(key));
        uint8_t out[16];
        aes.EncryptBlock(Bytes(plain), out);
        EXPECT_EQ(ToHex(out, 16), c.cipher) << c.key;
        aes.ExpandDecryptionKey(Bytes(key));
        // Input and output are the same block, so this also checks decryption in place.
        aes.DecryptBlock(out, out);
        EXPECT_EQ(ToHex(out, 16), c.plain) << c.key;
    }
}

TEST(CryptAes, CbcSp80038aVectorsInStoredIvLayout)
{
    // SP 800-38A F.2.1 (CBC-AES128). Stored data carries its IV as a first
    // block; CBC from a zero chain over IV || ciphertext, first block dropped,
    // must give the published plaintext.
    const std::string key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string cipher =
        FromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
    const std::string plain =
        FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    AesCipher aes(4);
    aes.ExpandDecryptionKey(Bytes(key));
    // One IV block and two cipher blocks, hence the count of 3 in the calls below.
    std::string data = iv + cipher;
    // The first block becomes the decrypted IV, which means nothing by itself. The second is
    // decrypted and XORed with the stored IV, which is just what CBC with that IV does. In place,
    // each cipher block must be kept until the next one has used it.
    aes.DecryptCbc(Bytes(data), Bytes(data), 3); // in place
    EXPECT_EQ(ToHex(data.substr(16)), ToHex(plain));

    // Encrypting the decrypted first block back reproduces IV || ciphertext.
    aes.ExpandKey(Bytes(key));
    std::string out(data.size(), '\0');
    // The buffer still holds all three decrypted blocks. Encrypting the first from a zero chain
    // gives the IV back, and the following blocks then chain from it as before.
    aes.EncryptCbc(Bytes(data), Bytes(out), 3);
    EXPECT_EQ(ToHex(out), ToHex(iv + cipher));
}

TEST(CryptAes, CbcWithNoBlocksWritesNothing)
{
    const std::string key(32, '\x11');
    AesCipher aes(8);
    aes.ExpandKey(Bytes(key));
    // Only the first byte is set; it is the marker that a stray write of a block would change.
    uint8_t out[16] = {0xAA};
    aes.EncryptCbc(out, out, 0);
    aes.ExpandDecryptionKey(Bytes(key));
    aes.DecryptCbc(out, out, 0);
    EXPECT_EQ(out[0], 0xAA);
}

TEST(CryptRandom, DeliversFreshBytes)
{
    EXPECT_TRUE(RandomBytes(0).empty());
    const std::string a = RandomBytes(32), b = RandomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    // Two draws of 32 bytes match by chance once in 2^256, so equal results mean a repeating
    // source.
    EXPECT_NE(a, b);
}

} // namespace
