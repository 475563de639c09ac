// Settings kinds, data layouts and the edges of the RC4 and AES-128 algorithms.
#include "base/Core_Exception.h"
#include "crypt/AesCipher.h"
#include "crypt/CryptAlgorithmAes128.h"
#include "crypt/CryptAlgorithmFactory.h"
#include "crypt/CryptAlgorithmRC4.h"
#include "crypt/Md5.h"
#include "crypt/PasswordBytes.h"
#include "crypt_fixture_cases.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Covers the choice of algorithm from the settings, the entries written for new passwords, and the
// stored form of RC4 and AES-128 data. The usual path is a writer that runs
// ComputeSecurityEntries, a copy of its settings with the passwords cleared, and a reader built
// from that copy with the same document id, whose key must equal the writer's. Where the encoding
// of a password matters, the tests go below the Authenticate calls and pass raw bytes to the
// derivation methods.
TEST(CryptSettingsKind, FollowsRevisionAndCryptFilterMethod)
{
    // The crypt filter method decides only at revision 4: V2 gives kind 1, while AESV2, None and
    // an empty method give 2. At revision 3 even AESV2 is ignored and the kind stays 1.
    const struct {
        int revision;
        const char* cfm;
        int kind;
    } cases[] = {
        {2, "", 0}, {3, "", 1}, {3, "AESV2", 1}, {4, "V2", 1}, {4, "AESV2", 2}, {4, "", 2},
        {4, "None", 2}, {5, "", 3}, {6, "AESV3", 4},
    };
    for (const auto& c : cases) {
        CryptSettings s;
        s.revision = c.revision;
        s.cryptFilterMethod = c.cfm;
        EXPECT_EQ(s.GetAlgorithmKind(), c.kind) << c.revision << " " << c.cfm;
    }
    CryptSettings s;
    EXPECT_EQ(s.GetAlgorithmKind(), 2); // a default record is AES-128
    EXPECT_EQ(s.permissions, -1028);
    // Values on both sides of the range 2 to 6. The factory has to refuse them as well and not
    // fall back to some algorithm.
    for (int bad : {0, 1, 7, -1}) {
        s.revision = bad;
        EXPECT_THROW(s.GetAlgorithmKind(), Core::CPDF_File_Structure_Exception);
        EXPECT_THROW(CreateCryptAlgorithm(s, ""), Core::CPDF_File_Structure_Exception);
    }
    s.SetAlgorithmKind(4);
    EXPECT_EQ(s.revision, 6);
    // Kinds run from 0 to 4; one outside that range is ignored and the revision set before stays.
    s.SetAlgorithmKind(9);
    EXPECT_EQ(s.revision, 6);
}

// The other fields keep their defaults. With revision 4 this means AES-128, since a default record
// is kind 2; RC4 at that revision needs the method V2 set by the caller.
CryptSettings NewSettings(int revision, const std::u16string& user, const std::u16string& owner)
{
    CryptSettings s;
    s.revision = revision;
    s.userPassword = user;
    s.ownerPassword = owner;
    return s;
}

TEST(CryptRc4Algorithms, DefaultKeyLengthsAndNewEntriesReopen)
{
    for (int revision : {2, 3, 4}) {
        SCOPED_TRACE(revision);
        auto writer = CreateCryptAlgorithm(NewSettings(revision, u"ü-user", u"owner"), "0123456789abcdef");
        writer->ComputeSecurityEntries();
        const CryptSettings written = writer->GetSettings();
        // The length counts bytes: 5 is the 40-bit key of revision 2, 16 a 128-bit key.
        EXPECT_EQ(written.keyLength, revision == 2 ? 5 : 16);
        EXPECT_EQ(written.o.size(), 32u);
        EXPECT_EQ(written.u.size(), revision == 2 ? 32u : 32u);

        CryptSettings stored = written;
        stored.userPassword.clear();
        stored.ownerPassword.clear();
        auto reader = CreateCryptAlgorithm(stored, "0123456789abcdef");
        // The owner password must not pass as a user password, although it opens the file through
        // the owner check below.
        EXPECT_FALSE(reader->AuthenticateUser(u"owner"));
        EXPECT_TRUE(reader->AuthenticateUser(u"ü-user"));
        EXPECT_EQ(reader->GetFileKey(), writer->GetFileKey());
        // An empty owner candidate goes through the remembered user password,
        // which is not the owner's here.
        EXPECT_FALSE(reader->AuthenticateOwner(u""));
        EXPECT_TRUE(reader->AuthenticateOwner(u"owner"));
    }
}

TEST(CryptRc4Algorithms, EmptyOwnerPasswordMakesTheUserPasswordTheOwners)
{
    auto writer = CreateCryptAlgorithm(NewSettings(3, u"both", u""), "id");
    writer->ComputeSecurityEntries();
    CryptSettings stored = writer->GetSettings();
    stored.userPassword.clear();
    auto reader = CreateCryptAlgorithm(stored, "id");
    // With no owner password given, /O is built from the user password, so that password also
    // passes the owner check.
    EXPECT_TRUE(reader->AuthenticateOwnerForKey(u"both"));
    EXPECT_EQ(reader->GetFileKey(), writer->GetFileKey());
    // The owner password equals the user password: not remembered separately.
    EXPECT_TRUE(reader->AuthenticateUser(u"both"));
    // An empty owner candidate is tried as the user password remembered from the call above. Here
    // that is the owner's too, so the result is true, unlike in the previous test.
    EXPECT_TRUE(reader->AuthenticateOwner(u""));
}

TEST(CryptRc4Algorithms, Windows1252PasswordBytesAreTriedForNonAsciiPasswords)
{
    // A file made elsewhere whose password was hashed in Windows-1252.
    std::string ansi;
    ASSERT_TRUE(PasswordWindows1252Bytes(u"Grüße€", ansi));
    // One byte for each of the six characters: ü is FC, ß is DF and the euro sign is 80. UTF-8
    // would need more bytes for these three.
    EXPECT_EQ(ToHex(ansi), "4772fcdf6580");
    std::string none;
    // The snowman has no place in the code page, so the conversion reports failure and puts no
    // substitute character in.
    EXPECT_FALSE(PasswordWindows1252Bytes(u"☃", none));

    for (int revision : {3, 4}) {
        SCOPED_TRACE(revision);
        // Built directly because the factory would choose AES-128 for this revision 4 record, and
        // because the Compute methods take the password as raw bytes.
        auto writer = std::make_shared<CryptAlgorithmRC4BitCountFrom40To128>(NewSettings(revision, u"", u""), "id");
        CryptSettings stored = NewSettings(revision, u"", u"");
        // The order is fixed: /O enters the file key, and the file key is needed for /U.
        stored.o = writer->ComputeO(ansi, "owner€");
        const std::string key = writer->ComputeFileKey(ansi, stored.o);
        stored.u = writer->ComputeU(ansi, key);
        CryptAlgorithmRC4BitCountFrom40To128 reader(stored, "id");
        EXPECT_TRUE(reader.AuthenticateUser(u"Grüße€"));
        EXPECT_EQ(reader.GetFileKey(), key);
        EXPECT_TRUE(reader.AuthenticateOwner(u"owner€"));
    }
}

TEST(CryptRc4Algorithms, NewEntriesHashNonAsciiPasswordsAsOtherReadersDo)
{
    std::string userBytes, ownerBytes;
    ASSERT_TRUE(PasswordWindows1252Bytes(u"Grüße€", userBytes));
    ASSERT_TRUE(PasswordWindows1252Bytes(u"Öffner", ownerBytes));
    for (int revision : {2, 3, 4}) {
        SCOPED_TRACE(revision);
        auto writer = CreateCryptAlgorithm(NewSettings(revision, u"Grüße€", u"Öffner"), "id");
        writer->ComputeSecurityEntries();
        const CryptSettings written = writer->GetSettings();
        // The cast reaches the methods that take raw password bytes. It must also hold for
        // revision 4, where the factory returns the AES-128 algorithm; a type outside this
        // hierarchy would throw std::bad_cast.
        auto& derivation = dynamic_cast<CryptAlgorithmRC4BitCount40&>(*writer);
        // One byte per character, as readers that hash PDFDocEncoding or
        // Windows-1252 compute them.
        EXPECT_EQ(ToHex(written.o), ToHex(derivation.ComputeO(userBytes, ownerBytes)));
        CryptSettings stored = written;
        stored.userPassword.clear();
        stored.ownerPassword.clear();
        auto reader = CreateCryptAlgorithm(stored, "id");
        auto& check = dynamic_cast<CryptAlgorithmRC4BitCount40&>(*reader);
        // The raw checks show which encoding went into /U. AuthenticateUser tries more than one
        // encoding and could not tell them apart.
        EXPECT_TRUE(check.CheckUserPassword(userBytes));
        EXPECT_FALSE(check.CheckUserPassword(PasswordUtf8Bytes(u"Grüße€")));
        EXPECT_TRUE(reader->AuthenticateUser(u"Grüße€"));
        EXPECT_TRUE(reader->AuthenticateOwner(u"Öffner"));
        // Opened with the owner password, the user password is read back.
        auto owner = CreateCryptAlgorithm(stored, "id");
        ASSERT_TRUE(owner->AuthenticateOwnerForKey(u"Öffner"));
        EXPECT_EQ(owner->GetSettings().userPassword, u"Grüße€");
    }
    // A password beyond the code page is hashed as UTF-8.
    auto snowman = CreateCryptAlgorithm(NewSettings(3, u"☃", u""), "id");
    snowman->ComputeSecurityEntries();
    auto other = CreateCryptAlgorithm(snowman->GetSettings(), "id");
    // Checked with raw bytes so that only a UTF-8 hash can match.
    EXPECT_TRUE(dynamic_cast<CryptAlgorithmRC4BitCount40&>(*other).CheckUserPassword(PasswordUtf8Bytes(u"☃")));
}

TEST(CryptRc4Algorithms, ObjectKeysDependOnNumberAndGeneration)
{
    auto algorithm = CreateCryptAlgorithm(NewSettings(3, u"u", u"o"), "id");
    algorithm->ComputeSecurityEntries();
    const std::string plain = "some string data";
    const std::string a = EncryptWith(*algorithm, plain, 7, 0);
    // RC4 adds no IV and no padding, so 16 bytes stay 16.
    EXPECT_EQ(a.size(), plain.size());
    EXPECT_EQ(DecryptWith(*algorithm, a, 7, 0), plain); // the same operation both ways
    // RC4 has no random part, so equal object keys would give equal output. Changing one number at
    // a time shows that each of them enters the key.
    EXPECT_NE(EncryptWith(*algorithm, plain, 7, 1), a);
    EXPECT_NE(EncryptWith(*algorithm, plain, 8, 0), a);
    EXPECT_EQ(EncryptWith(*algorithm, "", 7, 0), "");
}

TEST(CryptRc4Algorithms, OversizedKeyLengthStaysInsideTheDigest)
{
    for (int revision : {2, 3, 4}) {
        CryptSettings s = NewSettings(revision, u"u", u"o");
        s.keyLength = 4096; // /Length 32768 in a damaged file
        // The document id is far longer than the usual 16 bytes, so the hash input must not rely
        // on that size either.
        auto algorithm = CreateCryptAlgorithm(s, std::string(300, 'i'));
        algorithm->ComputeSecurityEntries();
        // The key is cut from a 16-byte MD5 digest, which sets the ceiling. It holds for revision
        // 2 as well: the 5 bytes seen there earlier are a default and not a limit.
        EXPECT_EQ(algorithm->GetFileKey().size(), 16u);
        EXPECT_EQ(DecryptWith(*algorithm, EncryptWith(*algorithm, "abc", 1, 0), 1, 0), "abc");
    }
}

TEST(CryptRc4Algorithms, RevisionFourMetadataFlagEntersTheKey)
{
    CryptSettings s = NewSettings(4, u"u", u"o");
    s.cryptFilterMethod = "V2";
    auto with = CreateCryptAlgorithm(s, "id");
    with->ComputeSecurityEntries();
    // At revision 4 a cleared flag adds four bytes to the hashed input, so the keys must differ
    // although all else is equal.
    s.encryptMetadata = false;
    auto without = CreateCryptAlgorithm(s, "id");
    without->ComputeSecurityEntries();
    EXPECT_NE(with->GetFileKey(), without->GetFileKey());

    s.revision = 3; // revision 3 ignores the flag
    auto r3a = CreateCryptAlgorithm(s, "id");
    r3a->ComputeSecurityEntries();
    s.encryptMetadata = true;
    auto r3b = CreateCryptAlgorithm(s, "id");
    r3b->ComputeSecurityEntries();
    EXPECT_EQ(r3a->GetFileKey(), r3b->GetFileKey());
}

// Gives each test a revision 4 algorithm with its key computed, and a way to store data with any
// last byte. Encrypt writes valid padding itself, so it cannot produce the damaged cases.
class CryptAes128Data : public ::testing::Test {
protected:
    void SetUp() override { algorithm_->ComputeSecurityEntries(); }

    // Stores `plain` (a multiple of 16 bytes) the AESV2 way without padding,
    // so that the test decides the last byte.
    std::string Store(const std::string& plain)
    {
        // Valid only while the settings below select AES-128; a V2 method there would make the
        // object another type.
        const auto* aes = static_cast<CryptAlgorithmAesBitCount128*>(algorithm_.get());
        // Tests must decrypt with object 3, generation 0, or the key will not match.
        const std::string key = aes->ComputeObjectKey(3, 0);
        // The key size is given in 32-bit words, so 4 stands for 16 bytes.
        AesCipher cipher(4);
        cipher.ExpandKey(Bytes(key));
        // EncryptCbc starts from a zero chain, so the encrypted filler block becomes the IV in
        // front of the data. Its plain value does not matter: decryption only needs the stored
        // block. A plain text of 32 bytes gives 48 stored bytes.
        std::string data = std::string(16, '\x5a') + plain;
        cipher.EncryptCbc(Bytes(data), Bytes(data), data.size() / 16);
        return data;
    }

    std::shared_ptr<CryptAlgorithm> algorithm_ = CreateCryptAlgorithm(NewSettings(4, u"u", u"o"), "id");
};

TEST_F(CryptAes128Data, SizesOfTheStoredLayout)
{
    // 16 bytes of IV, 16 of data and a whole block of padding, since full blocks are padded too.
    // With 15 bytes one byte of padding is enough: 16 + 16 = 32. Empty input stays empty, without
    // even an IV.
    EXPECT_EQ(EncryptWith(*algorithm_, std::string(16, 'a'), 3, 0).size(), 48u);
    EXPECT_EQ(EncryptWith(*algorithm_, std::string(15, 'a'), 3, 0).size(), 32u);
    EXPECT_EQ(EncryptWith(*algorithm_, "", 3, 0).size(), 0u);
    // Two encryptions differ (random IV) and both decrypt.
    const std::string a = EncryptWith(*algorithm_, "plain text", 3, 0);
    const std::string b = EncryptWith(*algorithm_, "plain text", 3, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(DecryptWith(*algorithm_, a, 3, 0), "plain text");
    EXPECT_EQ(DecryptWith(*algorithm_, b, 3, 0), "plain text");
}

TEST_F(CryptAes128Data, DataThatIsNotAesIsKept)
{
    const std::string twenty(20, 'q');
    // 20 bytes are not whole blocks, so they come back unchanged. 16 bytes are an IV with no data
    // after it, which gives an empty result.
    EXPECT_EQ(DecryptWith(*algorithm_, twenty, 3, 0), twenty);
    EXPECT_EQ(DecryptWith(*algorithm_, std::string(16, 'q'), 3, 0), "");
}

TEST_F(CryptAes128Data, PaddingOfOneToSixteenIsRemovedOtherwiseDataIsKept)
{
    const std::string body(16, 'B');
    // For 1 to 16 the length kept is 32 minus the last byte, as in 32 - 1 = 31; other values keep
    // all 32. The values 128 and 255 would be negative in a signed char and slip under an upper
    // limit of 16.
    const struct {
        uint8_t last;
        size_t kept;
    } cases[] = {{1, 31}, {16, 16}, {0, 32}, {17, 32}, {127, 32}, {128, 32}, {255, 32}};
    for (const auto& c : cases) {
        // The bytes before the last are 'T' and never equal the count, so only the last byte
        // decides: with 16 the whole second block goes.
        std::string plain = body + std::string(15, 'T') + char(c.last);
        const std::string out = DecryptWith(*algorithm_, Store(plain), 3, 0);
        EXPECT_EQ(out, plain.substr(0, c.kept)) << int(c.last);
    }
    // Padding that swallows everything leaves nothing (and reads nothing outside).
    std::string all(16, '\x10');
    EXPECT_EQ(DecryptWith(*algorithm_, Store(all), 3, 0), "");
}

} // namespace
