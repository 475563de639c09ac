// The AES-256 algorithms (revisions 5 and 6): entries, /Perms, long and empty
// passwords, damaged entries and the stored data layout.
#include "crypt/AesCipher.h"
#include "crypt/CryptAlgorithmAes256.h"
#include "crypt/CryptAlgorithmFactory.h"
#include "crypt_fixture_cases.h"

#include <gtest/gtest.h>

namespace {

// The permissions value -4 has all bits set but the lowest two; the tests below compare against
// it.
CryptSettings NewSettings(int revision, const std::u16string& user, const std::u16string& owner)
{
    CryptSettings s;
    s.revision = revision;
    s.userPassword = user;
    s.ownerPassword = owner;
    s.permissions = -4;
    return s;
}

// The entries a save would write, without the passwords.
CryptSettings Written(const CryptAlgorithm& writer)
{
    // Works on a copy, so the writer keeps its passwords. A reader built from the result has to
    // prove a password against the stored entries alone.
    CryptSettings s = writer.GetSettings();
    s.userPassword.clear();
    s.ownerPassword.clear();
    return s;
}

// The parameter is the revision, so every test body has to hold for both 5 and 6.
class CryptAes256 : public ::testing::TestWithParam<int> {};

TEST_P(CryptAes256, PermsBlockLayout)
{
    auto writer = CreateCryptAlgorithm(NewSettings(GetParam(), u"u", u"o"), "");
    writer->ComputeSecurityEntries();
    const CryptSettings s = writer->GetSettings();
    ASSERT_EQ(s.perms.size(), 16u);
    AesCipher aes(8);
    // The file key exists only after ComputeSecurityEntries, and it is also the key that decrypts
    // /Perms.
    aes.ExpandDecryptionKey(Bytes(writer->GetFileKey()));
    uint8_t block[16];
    aes.DecryptBlock(Bytes(s.perms), block);
    // The block opens with the permissions, low byte first: -4 is 0xFFFFFFFC, stored as fc ff ff
    // ff.
    EXPECT_EQ(ToHex(block, 16), "fcffffffffffffff5461646278787878");
    EXPECT_EQ(s.u.size(), 48u);
    EXPECT_EQ(s.o.size(), 48u);
    EXPECT_EQ(s.ue.size(), 32u);
    EXPECT_EQ(s.oe.size(), 32u);
    EXPECT_EQ(s.keyLength, 32);
}

// Both writers get identical settings, so any entry that matched would show that its random part
// was not drawn anew for the save.
TEST_P(CryptAes256, EverySaveMakesNewEntriesAndKey)
{
    auto a = CreateCryptAlgorithm(NewSettings(GetParam(), u"u", u"o"), "");
    auto b = CreateCryptAlgorithm(NewSettings(GetParam(), u"u", u"o"), "");
    a->ComputeSecurityEntries();
    b->ComputeSecurityEntries();
    const CryptSettings sa = a->GetSettings(), sb = b->GetSettings();
    EXPECT_NE(sa.u, sb.u);
    EXPECT_NE(sa.o, sb.o);
    EXPECT_NE(sa.ue, sb.ue);
    EXPECT_NE(sa.oe, sb.oe);
    EXPECT_NE(sa.perms, sb.perms);
    EXPECT_NE(a->GetFileKey(), b->GetFileKey());
}

TEST_P(CryptAes256, PasswordsReopenIncludingEmptyAndLongOnes)
{
    const std::u16string long200(200, u'p');
    // The long owner password starts with "o" for a reason: if the two passwords shared their
    // first 127 bytes, they would count as the same one and the check that the owner's does not
    // open as the user's would fail.
    const struct {
        std::u16string user, owner, userAgain;
    } cases[] = {
        {u"", u"owner", u""},
        {u"Grüße ☃", u"Eigentümer", u"Grüße ☃"},
        {long200, u"o" + long200, long200},
        {long200, u"owner", long200.substr(0, 127)}, // only 127 bytes count
    };
    for (const auto& c : cases) {
        auto writer = CreateCryptAlgorithm(NewSettings(GetParam(), c.user, c.owner), "");
        writer->ComputeSecurityEntries();
        auto reader = CreateCryptAlgorithm(Written(*writer), "");
        EXPECT_FALSE(reader->AuthenticateUser(c.owner)); // the owner's is not the user's
        // A refused password must leave no key behind.
        EXPECT_TRUE(reader->GetFileKey().empty());
        ASSERT_TRUE(reader->AuthenticateUser(c.userAgain));
        EXPECT_EQ(reader->GetFileKey(), writer->GetFileKey());
        EXPECT_TRUE(reader->AuthenticateOwner(c.owner));
        EXPECT_FALSE(reader->AuthenticateOwner(u"not the owner"));

        // A fresh reader, so the key can only come from the owner's entries and not from the user
        // login above.
        auto byOwner = CreateCryptAlgorithm(Written(*writer), "");
        ASSERT_TRUE(byOwner->AuthenticateOwnerForKey(c.owner));
        EXPECT_EQ(byOwner->GetFileKey(), writer->GetFileKey());
    }
}

TEST_P(CryptAes256, PermsThatDoNotConfirmPGiveTheMostRestrictivePermissions)
{
    auto writer = CreateCryptAlgorithm(NewSettings(GetParam(), u"secret-user", u"secret-owner"), "");
    writer->ComputeSecurityEntries();
    CryptSettings stored = Written(*writer);
    // Clearing bit 0x4 turns -4 into -8, which no longer agrees with the value sealed in /Perms.
    stored.permissions = -4 & ~0x4; // /P edited after the fact
    // Pass 0 keeps the edited /P and an intact /Perms. Passes 1 and 2 restore /P to -4 and damage
    // /Perms, so each pass has a single cause.
    for (int damage = 0; damage < 3; ++damage) {
        CryptSettings s = stored;
        if (damage == 1) {
            s.permissions = -4;
            s.perms[3] ^= 1; // /Perms itself damaged
        } else if (damage == 2) {
            s.permissions = -4;
            s.perms.resize(8); // too short to decrypt
        }
        auto reader = CreateCryptAlgorithm(s, "");
        // TakeWarnings is reached through the AES-256 base class. The cast is unchecked and relies
        // on the factory returning that class for these revisions.
        auto* base = static_cast<CryptAlgorithmAes256Base*>(reader.get());
        // The password still opens the document; the mismatch only lowers the permissions and adds
        // one warning.
        ASSERT_TRUE(base->AuthenticateUser(u"secret-user")) << damage;
        EXPECT_EQ(base->GetSettings().permissions, kMostRestrictivePermissions);
        const auto warnings = base->TakeWarnings();
        ASSERT_EQ(warnings.size(), 1u);
        // Both passwords contain "secret", so one search shows that neither is quoted in the
        // warning. The next line does the same for the file key.
        EXPECT_EQ(warnings[0].find("secret"), std::string::npos);
        EXPECT_EQ(warnings[0].find(ToHex(base->GetFileKey())), std::string::npos);
    }
    // Confirmed /Perms: no warning, permissions as stored.
    auto good = CreateCryptAlgorithm(Written(*writer), "");
    ASSERT_TRUE(good->AuthenticateUser(u"secret-user"));
    EXPECT_EQ(good->GetSettings().permissions, -4);
    EXPECT_TRUE(static_cast<CryptAlgorithmAes256Base*>(good.get())->TakeWarnings().empty());
}

TEST_P(CryptAes256, ShortEntriesAreRefusedWithoutReadingPastThem)
{
    auto writer = CreateCryptAlgorithm(NewSettings(GetParam(), u"", u"o"), "");
    writer->ComputeSecurityEntries();
    const CryptSettings stored = Written(*writer);
    const struct {
        const char* what;
        // A pointer to member lets one loop shorten whichever entry the row names, while the
        // others stay intact.
        std::string CryptSettings::*field;
        size_t size;
    } cases[] = {
        {"/U of 32", &CryptSettings::u, 32}, {"/U of 47", &CryptSettings::u, 47},
        {"/O of 32", &CryptSettings::o, 32}, {"/UE of 31", &CryptSettings::ue, 31},
        {"/OE of 16", &CryptSettings::oe, 16},
    };
    for (const auto& c : cases) {
        CryptSettings s = stored;
        (s.*c.field).resize(c.size);
        auto reader = CreateCryptAlgorithm(s, "");
        const bool userOpens = reader->AuthenticateUser(u"");
        // The owner is tried on a separate reader, so the result of the user attempt cannot
        // influence it.
        const bool ownerOpens = CreateCryptAlgorithm(s, "")->AuthenticateOwnerForKey(u"o");
        if (c.field == &CryptSettings::u) {
            // A short /U stops both ways in, because checking the owner password depends on /U as
            // well.
            EXPECT_FALSE(userOpens) << c.what;
            EXPECT_FALSE(ownerOpens) << c.what;
        } else if (c.field == &CryptSettings::ue) {
            // /UE matters only to the user's way in; the owner gets the file key from /OE.
            EXPECT_FALSE(userOpens) << c.what;
            EXPECT_TRUE(ownerOpens) << c.what;
        } else {
            // The remaining rows shorten /O or /OE, which the user's way in does not need.
            EXPECT_TRUE(userOpens) << c.what;
            EXPECT_FALSE(ownerOpens) << c.what;
        }
    }
}

TEST_P(CryptAes256, StoredDataLayout)
{
    auto algorithm = CreateCryptAlgorithm(NewSettings(GetParam(), u"u", u"o"), "");
    // Before any key exists the cipher still stays inside its buffers.
    EXPECT_EQ(DecryptWith(*algorithm, std::string(48, 'z'), 1, 0).size() <= 32, true);
    algorithm->ComputeSecurityEntries();
    // Empty data stays empty, with no initialization vector or padding added.
    EXPECT_EQ(EncryptWith(*algorithm, "", 1, 0), "");
    // 16 bytes of initialization vector, 32 of data and a full 16-byte block of padding, which is
    // added even when the data already fills its blocks, make 64.
    EXPECT_EQ(EncryptWith(*algorithm, std::string(32, 'a'), 1, 0).size(), 64u);
    // 16 bytes hold just the initialization vector, so nothing is left to decrypt.
    EXPECT_EQ(DecryptWith(*algorithm, std::string(16, 'a'), 1, 0), "");
    // Not AES data: kept as it is, no exception.
    EXPECT_EQ(DecryptWith(*algorithm, std::string(20, 'a'), 1, 0), std::string(20, 'a'));
    const std::string plain = "stream data without a per-object key";
    const std::string enc = EncryptWith(*algorithm, plain, 1, 0);
    // Encrypted as object 1 0 and decrypted as 99 7: the file key is used directly, so both must
    // give the same text.
    EXPECT_EQ(DecryptWith(*algorithm, enc, 99, 7), plain); // object number unused
}

INSTANTIATE_TEST_SUITE_P(Revisions, CryptAes256, ::testing::Values(5, 6));

} // namespace
