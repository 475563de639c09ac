// Key derivation and password checks against files qpdf encrypted: every
// revision, empty and long passwords, restrictions, cleartext metadata.
#include "crypt/CryptAlgorithmFactory.h"
#include "crypt_fixture_cases.h"

#include <gtest/gtest.h>

namespace {

// Loads a set of encrypted-file records once per suite and shares them between the tests, which
// only read them. Apart from the coverage check, each test loops over the records, builds a fresh
// algorithm from a record's settings and document id, and compares what it yields with the
// record's key, passwords or stream. A new algorithm holds no file key, so an authentication call
// or ComputeSecurityEntries has to succeed before a key is compared or data is decrypted.
// SCOPED_TRACE puts the record's name into a failure message.
class CryptQpdfFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer so that the file is read when the suite starts and not during static
        // initialisation, where an exception from the loader would end the program.
        s_cases = new std::vector<QpdfCryptCase>(LoadQpdfCryptCases());
    }
    static void TearDownTestSuite() { delete s_cases; }
    static std::vector<QpdfCryptCase>* s_cases;
};
std::vector<QpdfCryptCase>* CryptQpdfFiles::s_cases = nullptr;

TEST_F(CryptQpdfFiles, FixturesCoverEveryRevision)
{
    // The revision itself is the index, so seven slots serve 0 to 6 and the records must hold no
    // other value.
    int revisions[7] = {};
    for (const auto& c : *s_cases)
        ++revisions[c.settings.revision];
    // The other tests loop over or skip records, so without this check a missing revision would
    // let them pass with nothing tested.
    for (int r = 2; r <= 6; ++r)
        EXPECT_GT(revisions[r], 0) << r;
}

TEST_F(CryptQpdfFiles, UserPasswordGivesQpdfsKeyAndDecryptsTheContent)
{
    for (const auto& c : *s_cases) {
        SCOPED_TRACE(c.name);
        auto algorithm = CreateCryptAlgorithm(c.settings, c.documentId);
        // An assertion that ends the test, because without a key the comparisons below mean
        // nothing.
        ASSERT_TRUE(algorithm->AuthenticateUser(c.userPassword));
        EXPECT_EQ(ToHex(algorithm->GetFileKey()), c.key);
        EXPECT_EQ(algorithm->GetSettings().userPassword, c.userPassword);
        // /Perms of qpdf's AES-256 files confirms /P: permissions stay.
        EXPECT_EQ(algorithm->GetSettings().permissions, c.settings.permissions);
        if (!c.rawStream.empty()) {
            // Up to revision 4 the object number and generation enter the key of each object, so
            // they must be those the stream was stored under.
            EXPECT_EQ(DecryptWith(*algorithm, c.rawStream, c.objectNumber, c.generation), c.plainStream);
        }
    }
}

TEST_F(CryptQpdfFiles, OwnerPasswordOpensTheFileWithTheSameKey)
{
    for (const auto& c : *s_cases) {
        SCOPED_TRACE(c.name);
        auto algorithm = CreateCryptAlgorithm(c.settings, c.documentId);
        ASSERT_TRUE(algorithm->AuthenticateOwnerForKey(c.ownerPassword));
        EXPECT_EQ(ToHex(algorithm->GetFileKey()), c.key);
        EXPECT_EQ(algorithm->GetSettings().ownerPassword, c.ownerPassword);
        // RC4 and AES-128 keep the user password read back from /O (its
        // first 32 bytes, one byte per character as qpdf hashes them) so
        // that a later change of settings keeps it.
        if (c.settings.revision <= 4) {
            EXPECT_EQ(algorithm->GetSettings().userPassword, c.userPassword.substr(0, 32));
        }
    }
}

TEST_F(CryptQpdfFiles, OwnerCheckAfterUserAuthentication)
{
    for (const auto& c : *s_cases) {
        SCOPED_TRACE(c.name);
        auto algorithm = CreateCryptAlgorithm(c.settings, c.documentId);
        ASSERT_TRUE(algorithm->AuthenticateUser(c.userPassword));
        // The refused candidate comes first, so that the key comparison at the end also shows that
        // neither owner check replaced the key found with the user password.
        EXPECT_FALSE(algorithm->AuthenticateOwner(u"not the owner"));
        EXPECT_TRUE(algorithm->AuthenticateOwner(c.ownerPassword));
        EXPECT_EQ(ToHex(algorithm->GetFileKey()), c.key);
    }
}

TEST_F(CryptQpdfFiles, WrongPasswordsAreRefusedAndChangeNothing)
{
    for (const auto& c : *s_cases) {
        SCOPED_TRACE(c.name);
        auto algorithm = CreateCryptAlgorithm(c.settings, c.documentId);
        // The extra character goes in front: appended to a password of 32 or more bytes it would
        // fall outside the counted part and the candidate would be accepted.
        const std::u16string wrong = u"x" + c.userPassword; // only 32 bytes count in RC4 revisions
        EXPECT_FALSE(algorithm->AuthenticateUser(wrong));
        EXPECT_FALSE(algorithm->AuthenticateOwnerForKey(u"wrong"));
        EXPECT_TRUE(algorithm->GetFileKey().empty());
        EXPECT_TRUE(algorithm->GetSettings().userPassword.empty());
        EXPECT_TRUE(algorithm->GetSettings().ownerPassword.empty());
    }
}

TEST_F(CryptQpdfFiles, RecomputedEntriesEqualQpdfsForRc4AndAes128)
{
    for (const auto& c : *s_cases) {
        // qpdf hashes non-ASCII passwords of these revisions in a one-byte
        // encoding; new entries are computed from UTF-8.
        if (c.settings.revision > 4 || !c.asciiPasswords)
            continue;
        SCOPED_TRACE(c.name);
        CryptSettings settings = c.settings;
        // Both entries are emptied so that the values compared below can only come from
        // ComputeSecurityEntries.
        settings.o.clear();
        settings.u.clear();
        settings.userPassword = c.userPassword;
        settings.ownerPassword = c.ownerPassword;
        auto algorithm = CreateCryptAlgorithm(settings, c.documentId);
        algorithm->ComputeSecurityEntries();
        const CryptSettings computed = algorithm->GetSettings();
        EXPECT_EQ(ToHex(computed.o), ToHex(c.settings.o));
        // From revision 3 on only the first 16 bytes of /U carry the check value; the other 16 are
        // arbitrary padding that two writers may fill differently.
        const size_t checked = c.settings.revision == 2 ? 32 : 16;
        EXPECT_EQ(ToHex(computed.u.substr(0, checked)), ToHex(c.settings.u.substr(0, checked)));
        EXPECT_EQ(ToHex(algorithm->GetFileKey()), c.key);
    }
}

TEST_F(CryptQpdfFiles, EncryptedDataRoundTripsThroughTheFileKey)
{
    for (const auto& c : *s_cases) {
        SCOPED_TRACE(c.name);
        auto algorithm = CreateCryptAlgorithm(c.settings, c.documentId);
        ASSERT_TRUE(algorithm->AuthenticateUser(c.userPassword));
        // Object 12, generation 0 need not exist in the file; the two calls only have to agree on
        // the numbers.
        const std::string encrypted = EncryptWith(*algorithm, c.plainStream, 12, 0);
        EXPECT_NE(encrypted, c.plainStream);
        EXPECT_EQ(DecryptWith(*algorithm, encrypted, 12, 0), c.plainStream);
    }
}

TEST_F(CryptQpdfFiles, NewAes256EntriesForQpdfsPasswordsReopen)
{
    for (const auto& c : *s_cases) {
        // Revisions 5 and 6 use random salts, so their entries cannot be compared with qpdf's byte
        // for byte and are reopened instead.
        if (c.settings.revision < 5)
            continue;
        SCOPED_TRACE(c.name);
        CryptSettings settings = c.settings;
        settings.userPassword = c.userPassword;
        settings.ownerPassword = c.ownerPassword;
        auto writer = CreateCryptAlgorithm(settings, c.documentId);
        writer->ComputeSecurityEntries();
        CryptSettings stored = writer->GetSettings();
        EXPECT_NE(stored.u, c.settings.u); // new salts
        EXPECT_NE(ToHex(writer->GetFileKey()), c.key); // and a new key
        // Settings read from a file hold no passwords, so the readers below must find the key
        // through the stored entries alone.
        stored.userPassword.clear();
        stored.ownerPassword.clear();
        // The writer had the file's document id and the readers get an empty one: the AES-256 key
        // does not depend on it.
        auto byUser = CreateCryptAlgorithm(stored, "");
        ASSERT_TRUE(byUser->AuthenticateUser(c.userPassword));
        EXPECT_EQ(byUser->GetFileKey(), writer->GetFileKey());
        EXPECT_EQ(byUser->GetSettings().permissions, c.settings.permissions);
        auto byOwner = CreateCryptAlgorithm(stored, "");
        ASSERT_TRUE(byOwner->AuthenticateOwnerForKey(c.ownerPassword));
        EXPECT_EQ(byOwner->GetFileKey(), writer->GetFileKey());
    }
}

} // namespace
