// `pdfprobe encryption` judged by qpdf: for files qpdf encrypts with every
// revision, the file key (and R and P) we derive from the user or the owner
// password equal what `qpdf --show-encryption-key` derives; a wrong password
// exits 1 where the user password is not empty.
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>

using loadertest::TempDir;

namespace {

using oracletest::Quote;
using oracletest::Capture;
using oracletest::kProbe;

std::string Field(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

struct Case {
    const char* name;
    const char* qpdfArguments; // between the passwords and "--"
    const char* method;
};

const Case kCases[] = {
    {"rc4_40", "40", "RC4"},
    {"rc4_128", "128 --use-aes=n", "RC4"},
    {"rc4_128_v4", "128 --use-aes=n --force-V4", "RC4"},
    {"aes_128", "128 --use-aes=y", "AESV2"},
    {"aes_128_cleartext", "128 --use-aes=y --cleartext-metadata", "AESV2"},
    {"aes_256_r5", "256 --force-R5", "AESV3"},
    {"aes_256_r6", "256", "AESV3"},
    {"aes_256_restricted", "256 --print=none --modify=none", "AESV3"},
};

// The case's name, which CTest shows in the test's name.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace

// One test per revision, so that CTest runs them side by side.
class EncryptionKeyOracle : public ::testing::TestWithParam<Case> {};

TEST_P(EncryptionKeyOracle, FileKeyEqualsQpdfForEveryPassword)
{
    const Case& c = GetParam();
    TempDir dir;
    const std::string base = (dir.Path() / "base.pdf").string();
    ASSERT_EQ(Capture("qpdf --empty " + Quote(base)).second, 0);
    const std::string longPassword(40, 'k');
    for (const std::string& user : {std::string("user"), std::string(), longPassword}) {
        for (const char* objectStreams : {"preserve", "generate"}) {
            SCOPED_TRACE(std::string(c.name) + " user='" + user + "' object streams " + objectStreams);
            const std::string file = (dir.Path() / (std::string(c.name) + ".pdf")).string();
            ASSERT_EQ(Capture("qpdf --allow-weak-crypto --object-streams=" + std::string(objectStreams) + " --encrypt "
                          + Quote(user) + " owner " + c.qpdfArguments + " -- " + Quote(base) + " " + Quote(file))
                          .second,
                0);
            for (const std::string& password : {user, std::string("owner")}) {
                const auto [qpdf, qpdfStatus] = Capture("qpdf --show-encryption --show-encryption-key --password="
                    + Quote(password) + " " + Quote(file));
                ASSERT_EQ(qpdfStatus, 0);
                const auto [ours, status] =
                    Capture(Quote(kProbe) + " encryption " + Quote(file) + " --password " + Quote(password));
                ASSERT_EQ(status, 0) << ours;
                EXPECT_EQ(Field(ours, "key=([0-9a-f]+)"), Field(qpdf, "Encryption key = ([0-9a-f]+)"));
                EXPECT_EQ(Field(ours, "R=(\\d+)"), Field(qpdf, "R = (\\d+)"));
                EXPECT_EQ(Field(ours, "P=(-?\\d+)"), Field(qpdf, "P = (-?\\d+)"));
                EXPECT_EQ(Field(ours, "method=(\\w+)"), c.method);
            }
            // An empty user password opens the file for everyone.
            if (!user.empty()) {
                EXPECT_EQ(
                    Capture(Quote(kProbe) + " encryption " + Quote(file) + " --password wrong 2>/dev/null").second, 1);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRevision, EncryptionKeyOracle, ::testing::ValuesIn(kCases));

TEST(EncryptionOracle, PlainFileSaysSo)
{
    TempDir dir;
    const std::string base = (dir.Path() / "base.pdf").string();
    ASSERT_EQ(Capture("qpdf --empty " + Quote(base)).second, 0);
    const auto [ours, status] = Capture(Quote(kProbe) + " encryption " + Quote(base));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ours, "encrypted=no\n");
}
