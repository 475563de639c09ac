// Signing and verifying signature fields, judged by outside tools. Files are
// signed with pdfprobe sign (the host signer over a throwaway key and
// certificate made by `openssl req`, CN=Test Signer) and read back with
// pdfprobe verify; pdfsig, `openssl cms -verify` and pdftotext say whether
// the signatures and their appearances are what other readers see. The
// unsigned forms come from make_signature_fixtures.py (pikepdf).
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using loadertest::TempDir;
using oracletest::Capture;
using oracletest::kProbe;
using oracletest::kPython;
using oracletest::Quote;
using oracletest::Shell;

namespace {

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The numbers of the first /ByteRange of a file, and where its text (the 63
// characters between the brackets) starts.
std::vector<int64_t> ByteRangeOf(const std::string& bytes, size_t* textStart = nullptr)
{
    const size_t at = bytes.find("/ByteRange[");
    if (at == std::string::npos)
        return {};
    const size_t start = at + 11;
    const size_t end = bytes.find(']', start);
    if (textStart)
        *textStart = start;
    std::istringstream numbers(bytes.substr(start, end - start));
    std::vector<int64_t> values;
    for (int64_t value = 0; numbers >> value;)
        values.push_back(value);
    return values;
}

class SignatureOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Test Signer' -keyout "
                      + Quote(Path("key.pem")) + " -out " + Quote(Path("cert.pem")) + " 2>/dev/null"),
            0);
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "forms/make_signature_fixtures.py") + " "
                      + Quote(s_dir->Path().string()) + " " + Quote(Path("key.pem")) + " " + Quote(Path("cert.pem"))),
            0);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Path(const std::string& name) { return (s_dir->Path() / name).string(); }

    // pdfprobe sign with the test key; its exit status.
    static int Sign(const std::string& in, const std::string& out, const std::string& options = {})
    {
        return Shell(Quote(kProbe) + " sign " + Quote(in) + " " + Quote(out) + " --key " + Quote(Path("key.pem"))
            + " --cert " + Quote(Path("cert.pem")) + " " + options + " 2>/dev/null");
    }
    static std::string Verify(const std::string& file, const std::string& options = {})
    {
        return Capture(Quote(kProbe) + " verify " + Quote(file) + " " + options).first;
    }
    static std::string Pdfsig(const std::string& file, const std::string& options = {})
    {
        return Capture("pdfsig -nocert " + options + " " + Quote(file) + " 2>&1").first;
    }
    // plain.pdf signed once over a visible widget.
    static std::string SignedPlain()
    {
        const std::string out = Path("signed.pdf");
        if (!std::filesystem::exists(out)) {
            EXPECT_EQ(Sign(Path("plain.pdf"), out, "--page 1 --rect 20 20 220 80 --reason Testing"), 0);
        }
        return out;
    }

    static TempDir* s_dir;
};

TempDir* SignatureOracle::s_dir = nullptr;

TEST_F(SignatureOracle, SignedFileVerifiesWithPdfsigOpensslAndUs)
{
    const std::string signedFile = SignedPlain();
    const std::string report = Pdfsig(signedFile);
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
    EXPECT_NE(report.find("Total document signed"), std::string::npos) << report;
    EXPECT_EQ(Verify(signedFile), "Signature1\t1\t1/1\tTest Signer\n");

    // /ByteRange is 0 a b c padded to its placeholder's 63 characters, and
    // the gap is the 4098-byte /Contents string.
    const std::string bytes = ReadAll(signedFile);
    size_t text = 0;
    const std::vector<int64_t> range = ByteRangeOf(bytes, &text);
    ASSERT_EQ(range.size(), 4u);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[2], range[1] + 4098);
    EXPECT_EQ(range[2] + range[3], int64_t(bytes.size()));
    EXPECT_EQ(bytes[text + 63], ']');
    EXPECT_EQ(bytes[size_t(range[1])], '<');
    EXPECT_EQ(bytes[size_t(range[2]) - 1], '>');

    // The signed ranges and the DER signature satisfy openssl on their own.
    WriteAll(Path("ranges.bin"), bytes.substr(0, size_t(range[1])) + bytes.substr(size_t(range[2]), size_t(range[3])));
    const std::string hex = bytes.substr(size_t(range[1]) + 1, 4096);
    std::string der;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        der.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    WriteAll(Path("signature.der"), der);
    EXPECT_EQ(Shell("openssl cms -verify -binary -inform DER -noverify -in " + Quote(Path("signature.der"))
                  + " -content " + Quote(Path("ranges.bin")) + " -out /dev/null 2>/dev/null"),
        0);

    // The certificate pdfsig dumps is the signer's.
    std::filesystem::create_directory(Path("dump"));
    ASSERT_EQ(Shell("cd " + Quote(Path("dump")) + " && pdfsig -dump " + Quote(signedFile) + " >/dev/null 2>&1"), 0);
    const auto certificates =
        Capture("openssl pkcs7 -inform DER -print_certs -noout -in " + Quote(Path("dump/signed.pdf.sig0")) + " 2>&1");
    EXPECT_NE(certificates.first.find("CN = Test Signer"), std::string::npos) << certificates.first;

    // The widget shows the signer and the date.
    ASSERT_EQ(Shell("qpdf --flatten-annotations=all " + Quote(signedFile) + " " + Quote(Path("flat.pdf"))), 0);
    const std::string shown = Capture("pdftotext " + Quote(Path("flat.pdf")) + " -").first;
    EXPECT_NE(shown.find("Signed by: Test Signer"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Date: 2"), std::string::npos) << shown;
}

// A field filled in an update after signing: the signature still verifies
// but no longer covers the whole file, and the signed version is the file
// as it was signed.
TEST_F(SignatureOracle, ChangeAfterSigningKeepsTheSignedRevision)
{
    const std::string signedFile = Path("text-signed.pdf");
    ASSERT_EQ(Sign(Path("text.pdf"), signedFile, "--rect 20 20 220 80"), 0);
    const std::string changed = Path("changed.pdf");
    ASSERT_EQ(Shell(Quote(kProbe) + " setfield " + Quote(signedFile) + " " + Quote(changed)
                  + " name Hello --incremental"),
        0);
    const std::string report = Pdfsig(changed);
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
    EXPECT_NE(report.find("Not total document signed"), std::string::npos) << report;

    const std::string copy = Path("signed-version.pdf");
    EXPECT_EQ(Verify(changed, "--signed-version Signature1 " + Quote(copy)), "Signature1\t0\t1/2\tTest Signer\n");
    const std::string copied = ReadAll(copy);
    EXPECT_EQ(copied, ReadAll(changed).substr(0, copied.size()));
    EXPECT_EQ(copied, ReadAll(signedFile));
    EXPECT_NE(Pdfsig(copy).find("Total document signed"), std::string::npos);
}

// Damage to the signed bytes or to /ByteRange never verifies: we give state
// 2, and pdfsig does not call the signature valid either.
TEST_F(SignatureOracle, DamagedSignaturesDoNotVerify)
{
    const std::string original = ReadAll(SignedPlain());
    size_t text = 0;
    const std::vector<int64_t> range = ByteRangeOf(original, &text);
    ASSERT_EQ(range.size(), 4u);
    const int64_t a = range[1], b = range[2], c = range[3];
    const auto withRange = [&](const std::string& numbers) {
        std::string bytes = original;
        std::string padded = numbers;
        padded.resize(63, ' ');
        bytes.replace(text, 63, padded);
        return bytes;
    };
    const auto flipped = [&](size_t at) {
        std::string bytes = original;
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    std::string notSignedData = original;
    // A PKCS #7 object of type data, with no signer, in place of the
    // signature.
    const std::string data = "300B06092A864886F70D010701";
    notSignedData.replace(size_t(a) + 1, data.size(), data);
    notSignedData.replace(size_t(a) + 1 + data.size(), 4096 - data.size(), std::string(4096 - data.size(), '0'));

    const std::string binaryComment = "%\xE2\xE3\xCF\xD3";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a byte of the header's comment flipped", flipped(original.find(binaryComment) + 1)},
        {"a byte after the signature flipped", flipped(size_t(b) + 5)},
        {"a negative length", withRange("0 " + std::to_string(a) + " " + std::to_string(b) + " -1")},
        {"a range past the end",
            withRange("0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c + 1000))},
        {"numbers too large to add", withRange("0 " + std::to_string(a) + " 9223372036854775807 9223372036854775807")},
        {"three numbers", withRange("0 " + std::to_string(a) + " " + std::to_string(b))},
        {"six numbers",
            withRange("0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " 0 1")},
        {"a first range that does not start at 0",
            withRange("1 " + std::to_string(a - 1) + " " + std::to_string(b) + " " + std::to_string(c))},
        {"a gap that is not the /Contents string",
            withRange("0 " + std::to_string(a - 1) + " " + std::to_string(b) + " " + std::to_string(c))},
        {"a gap that ends inside the string",
            withRange("0 " + std::to_string(a) + " " + std::to_string(b - 2) + " " + std::to_string(c + 2))},
        {"/Contents that is not signed data", notSignedData},
    };
    for (const auto& damage : cases) {
        SCOPED_TRACE(damage.name);
        const std::string path = Path("damaged.pdf");
        WriteAll(path, damage.bytes);
        const std::string line = Verify(path);
        EXPECT_EQ(line.substr(0, 13), "Signature1\t2\t") << line;
        EXPECT_EQ(Pdfsig(path).find("Signature is Valid."), std::string::npos);
    }
}

// A signature another program made (openssl cms, SHA-512) gets the state
// pdfsig's verdict calls for, intact and with a signed byte changed.
TEST_F(SignatureOracle, SignatureOfAnotherProgramAgreesWithPdfsig)
{
    const std::string original = ReadAll(Path("openssl-signed.pdf"));
    std::string damaged = original;
    const size_t at = original.find("/MediaBox [ 0 0 300 300 ]");
    ASSERT_NE(at, std::string::npos);
    damaged[at + 21] = '1';
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {{"as signed", original, true}, {"a signed byte changed", damaged, false}};
    for (const auto& file : cases) {
        SCOPED_TRACE(file.name);
        const std::string path = Path("outside.pdf");
        WriteAll(path, file.bytes);
        const bool pdfsigValid = Pdfsig(path).find("Signature is Valid.") != std::string::npos;
        EXPECT_EQ(pdfsigValid, file.valid);
        EXPECT_EQ(Verify(path), std::string("outside\t") + (file.valid ? "1" : "2") + "\t1/1\tTest Signer\n");
    }
}

// pdfsig signs text.pdf (its key in an NSS store made by certutil and
// pk12util) in an update of its own, with a field that only the page lists.
// We agree with pdfsig on that signature, intact and damaged, and sign the
// file again after it: both signatures then verify, the first one no
// longer to the end of the file.
TEST_F(SignatureOracle, PopplersSignatureAgreesAndStaysValidAfterOurs)
{
    const std::string store = Path("nss");
    const std::string p12 = Path("poppler.p12");
    std::filesystem::create_directory(store);
    ASSERT_EQ(Shell("openssl pkcs12 -export -inkey " + Quote(Path("key.pem")) + " -in " + Quote(Path("cert.pem"))
                  + " -out " + Quote(p12) + " -passout pass:secret"),
        0);
    ASSERT_EQ(Shell("certutil -N -d sql:" + Quote(store) + " --empty-password && pk12util -i " + Quote(p12)
                  + " -d sql:" + Quote(store) + " -W secret >/dev/null"),
        0);
    const std::string poppler = Path("poppler-signed.pdf");
    Shell("pdfsig -nssdir sql:" + Quote(store) + " -add-signature -nick 'Test Signer' " + Quote(Path("text.pdf")) + " "
        + Quote(poppler) + " >/dev/null 2>&1");
    ASSERT_TRUE(std::filesystem::exists(poppler));
    const std::string original = ReadAll(poppler);

    const std::string line = Verify(poppler);
    ASSERT_EQ(line.substr(line.find('\t')), "\t1\t2/2\tTest Signer\n") << line;
    const std::string name = line.substr(0, line.find('\t'));
    std::string damaged = original;
    const size_t at = original.find("/MediaBox");
    ASSERT_NE(at, std::string::npos);
    damaged[at + 1] = 'm';
    WriteAll(Path("poppler-damaged.pdf"), damaged);
    EXPECT_EQ(Pdfsig(Path("poppler-damaged.pdf")).find("Signature is Valid."), std::string::npos);
    EXPECT_EQ(Verify(Path("poppler-damaged.pdf")), name + "\t2\t2/2\tTest Signer\n");

    const std::string twice = Path("poppler-then-ours.pdf");
    ASSERT_EQ(Sign(poppler, twice, "--field ours --rect 20 100 220 160"), 0);
    EXPECT_EQ(Verify(twice), name + "\t0\t2/3\tTest Signer\nours\t1\t3/3\tTest Signer\n");
    const std::string report = Pdfsig(twice);
    size_t valid = 0;
    for (size_t found = report.find("Signature is Valid."); found != std::string::npos;
         found = report.find("Signature is Valid.", found + 1))
        ++valid;
    EXPECT_EQ(valid, 2u) << report;
}

TEST_F(SignatureOracle, NestedTerminalSignatureFieldIsSigned)
{
    const std::string out = Path("nested-signed.pdf");
    ASSERT_EQ(Sign(Path("nested.pdf"), out, "--field parent.kid"), 0);
    EXPECT_EQ(Verify(out), "parent.kid\t1\t1/1\tTest Signer\n");
    const std::string report = Pdfsig(out);
    EXPECT_NE(report.find("Signature Field Name: parent.kid"), std::string::npos) << report;
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
    EXPECT_EQ(ReadAll(out).find("<" + std::string(4096, '0') + ">"), std::string::npos) << "no empty placeholder";
}

// Two pending signatures in one save: each is signed in an update of its
// own, the first before the second, and both verify.
TEST_F(SignatureOracle, TwoPendingSignaturesAreSignedOneUpdateEach)
{
    const std::string out = Path("two-signed.pdf");
    ASSERT_EQ(Sign(Path("two.pdf"), out, "--field first --field second --incremental"), 0);
    EXPECT_EQ(Verify(out), "first\t0\t2/3\tTest Signer\nsecond\t1\t3/3\tTest Signer\n");
    const std::string report = Pdfsig(out);
    size_t valid = 0;
    for (size_t at = report.find("Signature is Valid."); at != std::string::npos;
         at = report.find("Signature is Valid.", at + 1))
        ++valid;
    EXPECT_EQ(valid, 2u) << report;
}

// A signature larger than the 2048 bytes the placeholder holds (a 4096-bit
// key with a long subject) fails the save before the target is written.
TEST_F(SignatureOracle, SignatureLargerThanThePlaceholderWritesNothing)
{
    ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:4096 -nodes -days 2 -subj "
                    "'/CN=Test Signer With A Long Name/O=An Organisation With A Long Name/OU=A Unit' -keyout "
                  + Quote(Path("big.key")) + " -out " + Quote(Path("big.pem")) + " 2>/dev/null"),
        0);
    const std::string out = Path("too-large.pdf");
    EXPECT_EQ(Shell(Quote(kProbe) + " sign " + Quote(Path("plain.pdf")) + " " + Quote(out) + " --key "
                  + Quote(Path("big.key")) + " --cert " + Quote(Path("big.pem")) + " 2>/dev/null"),
        1);
    EXPECT_FALSE(std::filesystem::exists(out));
    for (const auto& entry : std::filesystem::directory_iterator(s_dir->Path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file is left: " << entry.path();
}

// Signing an encrypted document in an update leaves /Contents in clear
// hexadecimal (a reader takes it as it stands) and pdfsig verifies it.
TEST_F(SignatureOracle, EncryptedDocumentSignedInAnUpdate)
{
    const std::string encrypted = Path("encrypted.pdf");
    ASSERT_EQ(Shell("qpdf --encrypt user owner 256 -- " + Quote(Path("plain.pdf")) + " " + Quote(encrypted)), 0);
    const std::string out = Path("encrypted-signed.pdf");
    ASSERT_EQ(Sign(encrypted, out, "--password user --incremental"), 0);
    const std::string bytes = ReadAll(out);
    EXPECT_EQ(bytes.substr(0, ReadAll(encrypted).size()), ReadAll(encrypted)) << "an update";
    const std::vector<int64_t> range = ByteRangeOf(bytes);
    ASSERT_EQ(range.size(), 4u);
    EXPECT_EQ(bytes.substr(size_t(range[1]), 3), "<30") << "DER in clear";
    const std::string report = Pdfsig(out, "-upw user");
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
    EXPECT_EQ(Verify(out, "--password user"), "Signature1\t1\t2/2\tTest Signer\n");
}

// A certificate whose subject has no common name: the widget says
// "Signed by: " with nothing after it, and the signer is unnamed.
TEST_F(SignatureOracle, CertificateWithoutACommonName)
{
    ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/O=No Common Name' -keyout "
                  + Quote(Path("o.key")) + " -out " + Quote(Path("o.pem")) + " 2>/dev/null"),
        0);
    const std::string out = Path("no-common-name.pdf");
    ASSERT_EQ(Shell(Quote(kProbe) + " sign " + Quote(Path("plain.pdf")) + " " + Quote(out) + " --key "
                  + Quote(Path("o.key")) + " --cert " + Quote(Path("o.pem")) + " --rect 20 20 220 80"),
        0);
    EXPECT_EQ(Verify(out), "Signature1\t1\t1/1\t-\n");
    ASSERT_EQ(Shell("qpdf --flatten-annotations=all " + Quote(out) + " " + Quote(Path("no-cn-flat.pdf"))), 0);
    const std::string shown = Capture("pdftotext -raw " + Quote(Path("no-cn-flat.pdf")) + " -").first;
    EXPECT_EQ(shown.substr(0, 16), "Signed by:\nDate:") << shown;
}

TEST_F(SignatureOracle, Pkcs12Signer)
{
    const std::string p12 = Path("identity.p12");
    ASSERT_EQ(Shell("openssl pkcs12 -export -inkey " + Quote(Path("key.pem")) + " -in " + Quote(Path("cert.pem"))
                  + " -out " + Quote(p12) + " -passout pass:secret"),
        0);
    const std::string out = Path("p12-signed.pdf");
    ASSERT_EQ(Shell(Quote(kProbe) + " sign " + Quote(Path("plain.pdf")) + " " + Quote(out) + " --p12 " + Quote(p12)
                  + " --pass secret"),
        0);
    EXPECT_NE(Pdfsig(out).find("Signature is Valid."), std::string::npos);
    EXPECT_EQ(Shell(Quote(kProbe) + " sign " + Quote(Path("plain.pdf")) + " " + Quote(Path("p12-wrong.pdf")) + " --p12 "
                  + Quote(p12) + " --pass wrong 2>/dev/null"),
        1);
}

} // namespace
