// Encrypted files made by qpdf, as the fixture script describes them.
#pragma once
#include "crypt/CryptSettings.h"
#include "crypt_test_util.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// Turns a tab-separated text file into test records and lets tests run an algorithm's Encrypt and
// Decrypt on byte strings. The loader reads one record per line in a fixed column order and
// decodes the hex fields. Passwords stay outside the settings, so a test has to pass them in
// itself.
struct QpdfCryptCase {
    std::string name;
    CryptSettings settings; // the /Encrypt entries, no passwords
    std::string documentId;
    std::string key; // the file key qpdf reports
    std::u16string userPassword, ownerPassword;
    int objectNumber = 0, generation = 0;
    std::string rawStream, plainStream; // rawStream empty when not at hand
    bool asciiPasswords = true;
};

inline std::vector<QpdfCryptCase> LoadQpdfCryptCases()
{
    // The files are made by the build (crypt/make_crypt_fixtures.py).
    const std::string dir = std::string(ZURA_TEST_BINARY_DIR) + "/fixtures/crypt";
    std::ifstream in(dir + "/crypt_cases.txt");
    if (!in)
        throw std::runtime_error("the build made no encrypted test files in " + dir);
    std::vector<QpdfCryptCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        // A dash marks an empty field. A bare empty last column would be lost, because getline
        // returns nothing after a final tab, and the line would then count as too short.
        while (std::getline(ss, field, '\t'))
            f.push_back(field == "-" ? std::string() : field);
        // Columns 0 to 19 are read below; shorter lines, blank ones included, are skipped without
        // a message.
        if (f.size() < 20)
            continue;
        QpdfCryptCase c;
        c.name = f[0];
        c.settings.revision = std::stoi(f[1]);
        c.settings.version = std::stoi(f[2]);
        // The file gives bits and the settings hold bytes: 128 becomes 16.
        c.settings.keyLength = std::stoi(f[3]) / 8;
        // The value must be written as a signed number such as -1028; its unsigned form 4294966268
        // would make stoi throw.
        c.settings.permissions = std::stoi(f[4]);
        c.settings.encryptMetadata = f[5] == "1";
        c.settings.cryptFilterMethod = f[6];
        c.settings.o = FromHex(f[7]);
        c.settings.u = FromHex(f[8]);
        // Longer entries are cut to the 32 bytes that count, and /Perms to 16. An empty field
        // stays empty.
        c.settings.oe = FromHex(f[9]).substr(0, 32);
        c.settings.ue = FromHex(f[10]).substr(0, 32);
        c.settings.perms = FromHex(f[11]).substr(0, 16);
        c.documentId = FromHex(f[12]);
        c.key = f[13];
        const std::string user = FromHex(f[14]), owner = FromHex(f[15]);
        // The passwords are still UTF-8 here, where a byte of 0x80 or more occurs only in
        // non-ASCII characters.
        for (char ch : user + owner)
            if (uint8_t(ch) >= 0x80)
                c.asciiPasswords = false;
        c.userPassword = Utf16FromUtf8(user);
        c.ownerPassword = Utf16FromUtf8(owner);
        // Without an object number the defaults of 0 stay, as stoi would throw on an empty string.
        if (!f[16].empty()) {
            c.objectNumber = std::stoi(f[16]);
            c.generation = std::stoi(f[17]);
        }
        c.rawStream = FromHex(f[18]);
        c.plainStream = FromHex(f[19]);
        cases.push_back(c);
    }
    return cases;
}

// Runs an algorithm's Decrypt and returns the output as a byte string.
template <class Algorithm>
std::string DecryptWith(Algorithm& algorithm, const std::string& data, int num, int gen)
{
    // The algorithm allocates the output and the caller owns it, so it is copied and then released
    // with delete[].
    uint8_t* out = nullptr;
    int outLength = 0;
    algorithm.Decrypt(Bytes(data), int(data.size()), &out, &outLength, num, gen);
    std::string result(reinterpret_cast<const char*>(out), size_t(outLength));
    delete[] out;
    return result;
}

// Same ownership as in DecryptWith. The result may be longer than the input, as AES adds an IV and
// padding, so its size comes from outLength.
template <class Algorithm>
std::string EncryptWith(Algorithm& algorithm, const std::string& data, int num, int gen)
{
    uint8_t* out = nullptr;
    int outLength = 0;
    algorithm.Encrypt(Bytes(data), int(data.size()), &out, &outLength, num, gen);
    std::string result(reinterpret_cast<const char*>(out), size_t(outLength));
    delete[] out;
    return result;
}
