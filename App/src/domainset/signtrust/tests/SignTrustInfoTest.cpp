// The trust object's entries and the certificate parsing behind it, over
// certificates made with the openssl command line.
#include <bl/SignTrustInfo.h>
#include <signtrust/Certificate.h>
#include <signtrust/SignTrustInfo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace BLSignTrustInfoApi;

// The process id in the name keeps test processes running at the same time out of each other's
// files. Repeated calls give the same folder, since creating an existing one is not an error.
std::filesystem::path Scratch()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("signtrust-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<uint8_t> Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A self-signed certificate with the subject, as DER bytes.
std::vector<uint8_t> MakeCertificate(const std::string& subject, const std::string& name)
{
    const std::filesystem::path folder = Scratch();
    const std::string key = (folder / (name + ".key")).string();
    const std::string der = (folder / (name + ".der")).string();
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -outform DER -out '"
        + der + "' -days 2 -subj '" + subject + "' -utf8 >/dev/null 2>&1";
    // The exit status is checked here so that a missing or failing openssl tool shows up with its
    // command line, and not only later as a certificate that does not parse.
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return Read(der);
}

// Gives the object three distinct values, 1, 2 and "Signer", so an entry that returned the wrong
// field would be noticed.
TEST(SignTrustInfo, TheSignerNameFollowsTheStringOutConvention)
{
    const SODetails::BasicServiceObjectPtr info = domainset::CreateSignTrustInfo(1, 2, u"Signer");
    int32_t value = -1;
    EXPECT_EQ(0, GetDocumentIntegrity(info.get(), &value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(0, GetSignerIdentity(info.get(), &value));
    EXPECT_EQ(2, value);
    // Fetched from the table by slot, so the null checks are seen as plain status values.
    const auto integrity = SODetails::EntryAt<GetValueFn>(info.get(), kGetDocumentIntegrity);
    const auto identity = SODetails::EntryAt<GetValueFn>(info.get(), kGetSignerIdentity);
    EXPECT_EQ(3, integrity(info.get(), nullptr));
    EXPECT_EQ(3, identity(info.get(), nullptr));
    // Through the entry itself: the client call raises the failures.
    const auto name = SODetails::EntryAt<GetSignerNameFn>(info.get(), kGetSignerName);

    // One call of the name entry: which pointers are passed, the capacity claimed, and the status
    // and text expected back.
    struct NameCase {
        const char* name;
        bool buffer;
        uint32_t capacity;
        bool lengthOut;
        int32_t status;
        std::u16string copied;
    };
    const NameCase cases[] = {
        {"no length pointer", true, 16, false, 3, u""},
        {"no buffer with a capacity", false, 16, true, 3, u""},
        {"capacity 0 asks for the length", false, 0, true, 9, u""},
        {"one character short", true, 5, true, 9, u""},
        {"exactly the length", true, 6, true, 0, u"Signer"},
        {"room to spare", true, 16, true, 0, u"Signer"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer always has 16 characters, however small the capacity claimed, so a write
        // beyond the capacity lands in the filler and is seen.
        std::u16string buffer(16, u'#');
        uint32_t length = 99;
        EXPECT_EQ(c.status,
            name(info.get(), c.buffer ? buffer.data() : nullptr, c.capacity, c.lengthOut ? &length : nullptr));
        // With status 3 the entry returns before it writes the length, so there is nothing to
        // compare.
        if (c.lengthOut && c.status != 3) {
            EXPECT_EQ(6u, length);
        }
        // Compares the whole buffer. At capacity 5 all 16 fillers must remain; at capacity 6
        // "Signer" is followed by 10 fillers, which also shows that no terminator is written.
        EXPECT_EQ(c.copied + std::u16string(16 - c.copied.size(), u'#'), buffer);
    }
    // An empty name answers 0 with length 0, also without a buffer.
    const SODetails::BasicServiceObjectPtr unnamed = domainset::CreateSignTrustInfo(0, 0, u"");
    // Starts at 99 so that the 0 checked below must have been written by the call.
    uint32_t length = 99;
    EXPECT_EQ(0, GetSignerName(unnamed.get(), nullptr, 0, &length));
    EXPECT_EQ(0u, length);
}

TEST(SignTrustInfo, CertificatesThatDoNotParseGiveNone)
{
    // Empty input is turned away by the size check, before either decoder is tried. The short
    // input in the next check goes through both the X509 and the PKCS #7 attempt.
    EXPECT_EQ(nullptr, domainset::ParseCertificate({}, {}));
    EXPECT_EQ(nullptr, domainset::ParseCertificate({0x30, 0x82, 0x01}, {}));
    std::vector<uint8_t> truncated = MakeCertificate("/CN=Cut", "cut");
    // Half of a real certificate still begins correctly, but its outer length reaches past the end
    // of the data.
    truncated.resize(truncated.size() / 2);
    EXPECT_EQ(nullptr, domainset::ParseCertificate(truncated, {}));
}

// Checks which common name is taken from a subject, then how the folders decide whether a
// certificate is the user's own.
TEST(SignTrustInfo, CommonNamesAndFolders)
{
    struct NameCase {
        const char* subject;
        std::u16string common;
    };
    // The cases cover two common names, where the first wins, a subject with none, and characters
    // that take two and three bytes in UTF-8 but one UTF-16 unit each.
    const NameCase cases[] = {
        {"/O=Org/CN=First/CN=Second", u"First"},
        {"/O=No Common Name", u""},
        {"/CN=\xC3\x89lodie \xE2\x82\xAC", u"\u00C9lodie \u20AC"},
    };
    int index = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.subject);
        // The counter gives each case its own key and certificate file. Empty folder paths leave
        // only the system's store to judge by.
        const auto certificate = domainset::ParseCertificate(MakeCertificate(c.subject, std::to_string(index++)), {});
        ASSERT_NE(nullptr, certificate);
        EXPECT_EQ(c.common, certificate->CommonName());
        // Self-signed and not in any trusted folder.
        EXPECT_FALSE(certificate->CheckChain());
        EXPECT_FALSE(certificate->IsInPersonalStore());
    }
    // Missing and unreadable folders add nothing; the own folder matches the
    // whole certificate.
    const std::vector<uint8_t> bytes = MakeCertificate("/CN=Mine", "mine");
    // A subfolder of the scratch folder, so that the key and certificate files written beside it
    // are not read as the user's own.
    const std::filesystem::path own = Scratch() / "own";
    std::filesystem::create_directories(own);
    std::ofstream(own / "mine.der", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The trusted path does not exist, which must not disturb the search in the own folder.
    const auto mine = domainset::ParseCertificate(bytes, {"/nonexistent/trusted", own.string()});
    ASSERT_NE(nullptr, mine);
    EXPECT_TRUE(mine->IsInPersonalStore());
    EXPECT_TRUE(mine->CheckChain() == false);
    // The same subject again but with a newly made key, so the encodings differ and the match by
    // whole certificate has to fail.
    const auto other = domainset::ParseCertificate(MakeCertificate("/CN=Mine", "other"), {"", own.string()});
    ASSERT_NE(nullptr, other);
    EXPECT_FALSE(other->IsInPersonalStore());
    std::filesystem::remove_all(Scratch());
}

} // namespace
