#include "crypt/AesCipher.h"

#include <cstring>
#include <mutex>

namespace {

// Lookup tables generated once per process. Words are big-endian: the first
// byte of a column is the most significant byte.
struct AesTables {
    uint8_t inverse[256];
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    uint32_t rcon[58];
    uint32_t te[4][256];   // S-box combined with MixColumns, four rotations
    uint32_t td[4][256];   // inverse S-box combined with InvMixColumns
    uint32_t last[4][256]; // S-box shifted into each byte position
    uint32_t lastInverse[4][256];
};

AesTables g_tables;
std::once_flag g_tablesOnce;

uint8_t Times2(uint8_t x)
{
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = Times2(a);
        b >>= 1;
    }
    return product;
}

uint8_t RotateByte(uint8_t x, int n)
{
    return uint8_t((x << n) | (x >> (8 - n)));
}
uint32_t RotateRight(uint32_t x, int n)
{
    return n ? (x >> n) | (x << (32 - n)) : x;
}

uint32_t Word(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}

void BuildTables(AesTables& t)
{
    t.inverse[0] = 0;
    for (int x = 1; x < 256; ++x)
        for (int y = 1; y < 256; ++y)
            if (Multiply(uint8_t(x), uint8_t(y)) == 1) {
                t.inverse[x] = uint8_t(y);
                break;
            }
    for (int x = 0; x < 256; ++x) {
        const uint8_t b = t.inverse[x];
        t.sbox[x] = uint8_t(b ^ RotateByte(b, 1) ^ RotateByte(b, 2) ^ RotateByte(b, 3) ^ RotateByte(b, 4) ^ 0x63);
    }
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y)
            if (t.sbox[y] == x) {
                t.inverseSbox[x] = uint8_t(y);
                break;
            }
    uint8_t r = 1;
    for (auto& word : t.rcon) {
        word = r;
        r = Times2(r);
    }
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x];
        const uint8_t si = t.inverseSbox[x];
        const uint32_t e = Word(Multiply(s, 2), s, s, Multiply(s, 3));
        const uint32_t d = Word(Multiply(si, 0x0e), Multiply(si, 0x09), Multiply(si, 0x0d), Multiply(si, 0x0b));
        for (int k = 0; k < 4; ++k) {
            t.te[k][x] = RotateRight(e, 8 * k);
            t.td[k][x] = RotateRight(d, 8 * k);
            t.last[k][x] = uint32_t(s) << (24 - 8 * k);
            t.lastInverse[k][x] = uint32_t(si) << (24 - 8 * k);
        }
    }
}

uint32_t LoadWord(const uint8_t* p)
{
    return Word(p[0], p[1], p[2], p[3]);
}

void StoreWord(uint32_t w, uint8_t* p)
{
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

uint8_t Byte(uint32_t w, int k)
{
    return uint8_t(w >> (24 - 8 * k));
}

uint32_t SubWord(uint32_t w)
{
    const auto& s = g_tables.sbox;
    return Word(s[Byte(w, 0)], s[Byte(w, 1)], s[Byte(w, 2)], s[Byte(w, 3)]);
}

// InvMixColumns of one round-key word: the decryption tables include the
// inverse S-box, which the forward S-box cancels.
uint32_t InverseMixWord(uint32_t w)
{
    const auto& t = g_tables;
    return t.td[0][t.sbox[Byte(w, 0)]] ^ t.td[1][t.sbox[Byte(w, 1)]] ^ t.td[2][t.sbox[Byte(w, 2)]]
        ^ t.td[3][t.sbox[Byte(w, 3)]];
}

} // namespace

AesCipher::~AesCipher()
{
    // Round keys are key material; do not leave them in freed memory.
    volatile uint32_t* keys = roundKeys;
    for (size_t i = 0; i < sizeof roundKeys / sizeof roundKeys[0]; ++i)
        keys[i] = 0;
}

bool AesCipher::InitTables()
{
    std::call_once(g_tablesOnce, [] { BuildTables(g_tables); });
    return true;
}

void AesCipher::ExpandKey(const uint8_t* key)
{
    InitTables();
    const uint32_t total = Nb * (Nr + 1);
    for (uint32_t i = 0; i < Nk; ++i)
        roundKeys[i] = LoadWord(key + 4 * i);
    for (uint32_t i = Nk; i < total; ++i) {
        uint32_t temp = roundKeys[i - 1];
        if (i % Nk == 0)
            temp = SubWord(RotateRight(temp, 24)) ^ (g_tables.rcon[i / Nk - 1] << 24);
        else if (Nk > 6 && i % Nk == 4)
            temp = SubWord(temp);
        roundKeys[i] = roundKeys[i - Nk] ^ temp;
    }
}

namespace {

// One block through all rounds. Encryption and the equivalent inverse cipher
// differ only in their tables and in the direction the rows shift: column c
// takes its bytes from columns c, c + step, c + 2 step, c + 3 step (step 1
// encrypting, 3 decrypting).
void RunRounds(const uint32_t* rk, uint32_t rounds, const uint32_t (&inner)[4][256], const uint32_t (&last)[4][256],
    int step, const uint8_t in[16], uint8_t out[16])
{
    uint32_t s[4], n[4];
    for (int c = 0; c < 4; ++c)
        s[c] = LoadWord(in + 4 * c) ^ rk[c];
    for (uint32_t round = 1; round < rounds; ++round) {
        rk += 4;
        for (int c = 0; c < 4; ++c)
            n[c] = inner[0][Byte(s[c], 0)] ^ inner[1][Byte(s[(c + step) & 3], 1)]
                ^ inner[2][Byte(s[(c + 2 * step) & 3], 2)] ^ inner[3][Byte(s[(c + 3 * step) & 3], 3)] ^ rk[c];
        std::memcpy(s, n, sizeof s);
    }
    rk += 4;
    for (int c = 0; c < 4; ++c)
        StoreWord(last[0][Byte(s[c], 0)] ^ last[1][Byte(s[(c + step) & 3], 1)] ^ last[2][Byte(s[(c + 2 * step) & 3], 2)]
                ^ last[3][Byte(s[(c + 3 * step) & 3], 3)] ^ rk[c],
            out + 4 * c);
}

} // namespace

void AesCipher::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    RunRounds(roundKeys, Nr, g_tables.te, g_tables.last, 1, in, out);
}

void AesCipher::EncryptCbc(const uint8_t* in, uint8_t* out, size_t blocks) const
{
    uint8_t chain[16] = {};
    for (size_t b = 0; b < blocks; ++b) {
        for (int k = 0; k < 16; ++k)
            chain[k] ^= in[16 * b + k];
        EncryptBlock(chain, chain);
        std::memcpy(out + 16 * b, chain, 16);
    }
}

void AesCipher::ExpandDecryptionKey(const uint8_t* key)
{
    ExpandKey(key);
    // Equivalent inverse cipher: round keys in reverse order, the inner ones
    // passed through InvMixColumns.
    for (uint32_t i = 0, j = 4 * Nr; i < j; i += 4, j -= 4)
        for (int c = 0; c < 4; ++c)
            std::swap(roundKeys[i + c], roundKeys[j + c]);
    for (uint32_t i = 4; i < 4 * Nr; ++i)
        roundKeys[i] = InverseMixWord(roundKeys[i]);
}

void AesCipher::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    RunRounds(roundKeys, Nr, g_tables.td, g_tables.lastInverse, 3, in, out);
}

void AesCipher::DecryptCbc(const uint8_t* in, uint8_t* out, size_t blocks) const
{
    uint8_t chain[16] = {};
    uint8_t cipher[16];
    for (size_t b = 0; b < blocks; ++b) {
        std::memcpy(cipher, in + 16 * b, 16); // keep it: `out` may overwrite `in`
        DecryptBlock(cipher, out + 16 * b);
        for (int k = 0; k < 16; ++k)
            out[16 * b + k] ^= chain[k];
        std::memcpy(chain, cipher, 16);
    }
}
