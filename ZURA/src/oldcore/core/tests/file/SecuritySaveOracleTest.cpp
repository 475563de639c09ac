// Saving with security, judged by qpdf: a file saved with new settings and
// then saved again by the same open file opens with its password and holds
// the strings of the original; files qpdf encrypted (every string in hex)
// are read and written plain with their strings decrypted, a signature's
// /Contents untouched; non-ASCII passwords of the RC4 and AES-128 revisions
// are hashed the way other readers (MuPDF) hash them.
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <string>

using loadertest::TempDir;

namespace {

using oracletest::Capture;
using oracletest::kProbe;
using oracletest::kPython;
using oracletest::Quote;
using oracletest::Shell;

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/file/saver/";

class SecuritySaveOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        input_ = Path("in.pdf");
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "make_strings_fixture.py") + " " + Quote(input_)), 0);
    }

    std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

    // The strings of each (file, password) pair against the input's.
    int CompareStrings(const std::string& pairs) const
    {
        return Shell(kPython + " " + Quote(kScripts + "compare_strings.py") + " " + Quote(input_) + " - " + pairs);
    }

    TempDir dir_;
    std::string input_;
};

} // namespace

TEST_F(SecuritySaveOracle, NewSettingsThenASecondSaveOfTheSameOpenFile)
{
    for (int kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        const std::string out = Path("out" + std::to_string(kind) + ".pdf");
        const std::string again = Path("again" + std::to_string(kind) + ".pdf");
        const auto [text, status] = Capture(Quote(kProbe) + " save " + Quote(input_) + " " + Quote(out) + " --security "
            + std::to_string(kind) + " u o --resave " + Quote(again) + " 2>&1");
        ASSERT_EQ(status, 0) << text;
        for (const std::string& file : {out, again}) {
            EXPECT_EQ(Shell("qpdf --requires-password " + Quote(file)), 0) << file;
            EXPECT_EQ(Shell("qpdf --check --password=u " + Quote(file) + " >/dev/null"), 0) << file;
        }
        EXPECT_EQ(CompareStrings(Quote(out) + " u " + Quote(again) + " u"), 0);
    }
}

TEST_F(SecuritySaveOracle, HexStringsOfAQpdfEncryptedFileAreDecryptedOnReadAndSave)
{
    const char* const encryptions[] = {"40", "128 --use-aes=n", "128 --use-aes=y", "256 --force-R5", "256"};
    for (const char* how : encryptions) {
        SCOPED_TRACE(how);
        const std::string encrypted = Path("encrypted.pdf");
        const std::string plain = Path("plain.pdf");
        ASSERT_EQ(Shell("qpdf --allow-weak-crypto --encrypt u o " + std::string(how) + " -- " + Quote(input_) + " "
                      + Quote(encrypted)),
            0);
        const auto [text, status] = Capture(Quote(kProbe) + " save " + Quote(encrypted) + " " + Quote(plain)
            + " --password u --no-security 2>&1");
        ASSERT_EQ(status, 0) << text;
        EXPECT_EQ(Shell("qpdf --is-encrypted " + Quote(plain)), 2);
        EXPECT_EQ(CompareStrings(Quote(encrypted) + " u " + Quote(plain) + " -"), 0);
        // Kept encrypted with the file's own settings, and saved once more.
        const std::string kept = Path("kept.pdf");
        const std::string again = Path("kept_again.pdf");
        const auto [keptText, keptStatus] = Capture(Quote(kProbe) + " save " + Quote(encrypted) + " " + Quote(kept)
            + " --password u --resave " + Quote(again) + " 2>&1");
        ASSERT_EQ(keptStatus, 0) << keptText;
        EXPECT_EQ(CompareStrings(Quote(kept) + " u " + Quote(again) + " u"), 0);
    }
}

TEST_F(SecuritySaveOracle, NonAsciiPasswordsOpenInMuPdf)
{
    // MuPDF turns a password into the encoding the revision prescribes
    // (PDFDocEncoding up to revision 4, UTF-8 from 5 on) and tries nothing
    // else.
    const std::string user = "Gr\xC3\xBC\xC3\x9F" "e";
    const std::string owner = "\xC3\x96" "ffner";
    for (int kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        const std::string out = Path("umlaut" + std::to_string(kind) + ".pdf");
        ASSERT_EQ(Shell(Quote(kProbe) + " save " + Quote(input_) + " " + Quote(out) + " --security "
                      + std::to_string(kind) + " " + Quote(user) + " " + Quote(owner)),
            0);
        for (const std::string& password : {user, owner})
            EXPECT_EQ(Shell("mutool draw -p " + Quote(password) + " -o /dev/null " + Quote(out) + " 2>/dev/null"), 0)
                << password;
        EXPECT_NE(Shell("mutool draw -p wrong -o /dev/null " + Quote(out) + " 2>/dev/null"), 0);
        EXPECT_EQ(CompareStrings(Quote(out) + " " + Quote(user)), 0);
    }
}
