// Signing a saved file in place. A signature field's placeholders are
// written by the saver (pdfprobe save of signature/make_signature_fixture.py's
// file), signed through an OpenSSL signer (PKCS#7 detached, over a
// throwaway certificate made with `openssl req -x509`), and judged by
// pdfsig and `openssl cms -verify`. Refusals (no signer, an empty or too
// large signature, offsets that miss the placeholders) leave the file
// byte for byte as it was, and no temporary copy is left behind.
#include "base/CoreStrings.h"
#include "base/File.h"
#include "file/SignatureByteRanges.h"
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using loadertest::TempDir;

namespace {

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/";
const std::string kProbe = std::string(ZURA_BINARY_DIR) + "/bin/pdfprobe";
const std::string kPython = "/usr/bin/python3";

// Only a normal exit gives its exit code. A command killed by a signal, or one that could not be
// started, gives -1, so a comparison with 0 fails in that case too.
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep the shell from expanding blanks, dollar signs or backslashes in a path.
// Nothing inside is escaped, so the text must hold no single quote of its own.
std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// Binary mode keeps every byte, so positions in the string are file offsets. A file that cannot be
// opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAllTo(const std::string& path, const std::string& bytes)
{
    // The unnamed stream closes at the end of the statement, so the bytes are on file before the
    // next shell command reads them.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Signs with PKCS7_sign (detached, binary) over a PEM certificate and key.
class OpenSslSigner : public ISignCertificate {
public:
    OpenSslSigner(const std::string& certificatePem, const std::string& keyPem)
    {
        // The memory BIO reads the caller's bytes in place, so it is freed here while the string
        // still lives. A PEM text that does not parse leaves a null pointer, which Valid()
        // reports.
        BIO* c = BIO_new_mem_buf(certificatePem.data(), int(certificatePem.size()));
        certificate_ = PEM_read_bio_X509(c, nullptr, nullptr, nullptr);
        BIO_free(c);
        BIO* k = BIO_new_mem_buf(keyPem.data(), int(keyPem.size()));
        key_ = PEM_read_bio_PrivateKey(k, nullptr, nullptr, nullptr);
        BIO_free(k);
    }
    ~OpenSslSigner() override
    {
        // Both free functions accept null, so a signer whose PEM texts failed to parse can be
        // destroyed as well.
        X509_free(certificate_);
        EVP_PKEY_free(key_);
    }
    bool Valid() const { return certificate_ && key_; }

    std::string GetEncodedCertificate() override
    {
        // A null pointer makes i2d_X509 allocate the buffer itself. It belongs to the caller and
        // goes back through OPENSSL_free once the bytes are copied.
        unsigned char* der = nullptr;
        const int length = i2d_X509(certificate_, &der);
        if (length <= 0)
            return {};
        std::string out(reinterpret_cast<char*>(der), size_t(length));
        OPENSSL_free(der);
        return out;
    }

    bool Sign(const uint8_t* data, size_t length, std::string& signature) override
    {
        BIO* in = BIO_new_mem_buf(data, int(length));
        // PKCS7_DETACHED leaves the signed bytes out of the result, since they stay in the PDF
        // around the hole. PKCS7_BINARY stops the translation of line ends, which would make the
        // digest differ from that of the file's real bytes.
        PKCS7* p7 = PKCS7_sign(certificate_, key_, nullptr, in, PKCS7_DETACHED | PKCS7_BINARY);
        BIO_free(in);
        if (!p7)
            return false;
        // As in GetEncodedCertificate, OpenSSL allocates the DER buffer and the bytes are copied
        // out before it is freed.
        unsigned char* der = nullptr;
        const int size = i2d_PKCS7(p7, &der);
        PKCS7_free(p7);
        if (size <= 0)
            return false;
        signature.assign(reinterpret_cast<char*>(der), size_t(size));
        OPENSSL_free(der);
        return true;
    }

private:
    X509* certificate_ = nullptr;
    EVP_PKEY* key_ = nullptr;
};

// Answers a fixed signature (or failure) and counts its calls.
class FixedSigner : public ISignCertificate {
public:
    FixedSigner(std::string signature, bool ok, std::string certificate = {})
        : signature_(std::move(signature)), ok_(ok), certificate_(std::move(certificate))
    {
    }
    std::string GetEncodedCertificate() override { return certificate_; }
    bool Sign(const uint8_t* data, size_t length, std::string& signature) override
    {
        // Keeps a copy of the bytes handed over, so a test can compare them with the file
        // afterwards. The signature is filled in even when ok_ is false, so a refusal in that case
        // must come from the returned flag and not from a missing signature.
        signed_.assign(reinterpret_cast<const char*>(data), length);
        signature = signature_;
        return ok_;
    }
    std::string signed_;

private:
    std::string signature_;
    bool ok_;
    std::string certificate_;
};

// The suite makes one fixture PDF and one key pair in a shared folder, and each test takes its own
// saved copy under its own name, so a signed file does not disturb the next test. The tests sign
// through Core::SignSavedFile with either a real OpenSSL signer or a fixed answer, then compare
// the file, the ranges and the temporary folder with what they expect.
class SignatureOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        // The temporary copies go to TMPDIR: a folder of our own shows
        // whether one is left behind.
        std::filesystem::create_directory(Temp());
        // The value is copied because the pointer from getenv may no longer hold it after the
        // setenv below.
        if (const char* old = std::getenv("TMPDIR"))
            s_oldTmpdir = new std::string(old);
        setenv("TMPDIR", Temp().c_str(), 1);
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "file/signature/make_signature_fixture.py") + " " +
                        Quote(Path("fixture.pdf"))),
            0);
        // The -nodes option leaves the key without a passphrase, which OpenSslSigner needs because
        // it passes none. The CN given here is the name the signing test later expects from
        // GetSignerCommonName.
        ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Zura Test Signer' -keyout " +
                        Quote(Path("key.pem")) + " -out " + Quote(Path("cert.pem")) + " 2>/dev/null"),
            0);
    }
    static void TearDownTestSuite()
    {
        // The other tests of the program see TMPDIR as it was.
        if (s_oldTmpdir)
            setenv("TMPDIR", s_oldTmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        delete s_oldTmpdir;
        s_oldTmpdir = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Path(const std::string& name) { return (s_dir->Path() / name).string(); }
    static std::string Temp() { return Path("tmp"); }

    // A copy of the fixture as the saver writes it, with the placeholder
    // offsets C and R.
    static std::string SavedCopy(const std::string& name, int64_t& contents, int64_t& byteRange)
    {
        // Finds both placeholders by their text in the saved bytes. The contents placeholder is
        // 4096 zeros between angle brackets, 4098 bytes in all, with room for a signature of 2048
        // bytes in hex. When a search finds nothing, npos turns into -1, which the ASSERT_GT
        // checks of the signing test catch.
        const std::string path = Path(name);
        EXPECT_EQ(Shell(Quote(kProbe) + " save " + Quote(Path("fixture.pdf")) + " " + Quote(path)), 0);
        const std::string bytes = ReadAll(path);
        contents = int64_t(bytes.find("<" + std::string(4096, '0') + ">"));
        // Builds 32 zeros separated by blanks. With the brackets off that is 32 + 31 = 63
        // characters, the space the real ranges have to fit into.
        std::string placeholder = "[0";
        for (int i = 1; i < 32; ++i)
            placeholder += " 0";
        byteRange = int64_t(bytes.find(placeholder + "]"));
        return path;
    }

    static size_t TemporaryFiles()
    {
        // Counts the entries of the suite's TMPDIR. It is zero between signings, so anything else
        // is a copy left behind.
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Temp()))
            ++count;
        return count;
    }

    static TempDir* s_dir;
    static std::string* s_oldTmpdir;
};

TempDir* SignatureOracle::s_dir = nullptr;
std::string* SignatureOracle::s_oldTmpdir = nullptr;

TEST_F(SignatureOracle, SignedFileVerifiesWithPdfsigAndOpenssl)
{
    int64_t c = 0, r = 0;
    const std::string path = SavedCopy("signed.pdf", c, r);
    ASSERT_GT(c, 0);
    ASSERT_GT(r, 0);
    auto signer = std::make_shared<OpenSslSigner>(ReadAll(Path("cert.pem")), ReadAll(Path("key.pem")));
    ASSERT_TRUE(signer->Valid());

    std::string signature;
    std::vector<int64_t> ranges;
    {
        // The inner scope ends the file object before the size is taken and other programs read
        // the path.
        Common::File file;
        ASSERT_TRUE(file.Open(Core::Utf8ToWString(path), false));
        ASSERT_TRUE(Core::SignSavedFile(file, signature, c, r, ranges, signer));
    }
    const int64_t size = int64_t(std::filesystem::file_size(path));
    // The hole covers the angle brackets too, so the second range starts 4098 bytes after c and
    // runs to the end of the file.
    EXPECT_EQ(ranges, (std::vector<int64_t>{0, c, c + 4098, size - c - 4098}));
    EXPECT_EQ(TemporaryFiles(), 0u);
    EXPECT_EQ(Core::WStringToUtf8(Core::GetSignerCommonName(signer)), "Zura Test Signer");

    ASSERT_EQ(Shell("pdfsig " + Quote(path) + " > " + Quote(Path("pdfsig.txt")) + " 2>&1"), 0);
    const std::string report = ReadAll(Path("pdfsig.txt"));
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
    EXPECT_NE(report.find("Total document signed"), std::string::npos) << report;

    const std::string bytes = ReadAll(path);
    // Rebuilds what was signed by joining the two ranges, that is, the file without its hole. A
    // detached signature can only be checked against exactly these bytes.
    WriteAllTo(Path("signed_bytes.bin"), bytes.substr(0, size_t(c)) + bytes.substr(size_t(c + 4098)));
    WriteAllTo(Path("signature.der"), signature);
    // The -noverify option skips the check of the certificate chain, which a self-signed
    // certificate would fail. The signature is still checked against the content, and -binary
    // keeps its line ends as they are.
    EXPECT_EQ(Shell("openssl cms -verify -binary -noverify -inform DER -in " + Quote(Path("signature.der")) +
                    " -content " + Quote(Path("signed_bytes.bin")) + " -out /dev/null 2>/dev/null"),
        0);
    EXPECT_EQ(Shell("qpdf --check " + Quote(path) + " > /dev/null"), 0);
}

TEST_F(SignatureOracle, RefusalsLeaveTheFileUnchanged)
{
    int64_t c = 0, r = 0;
    const std::string path = SavedCopy("refused.pdf", c, r);
    const std::string before = ReadAll(path);
    struct Case {
        const char* what;
        std::shared_ptr<ISignCertificate> signer;
        int64_t contents;
        int64_t byteRange;
    };
    // Each case breaks one condition. 2049 bytes need 4098 hex digits, two more than the
    // placeholder holds. With c + 1 the offset points at a zero instead of the opening bracket,
    // and ten bytes before the end there is no room for a hole of 4098.
    const Case cases[] = {
        {"no signer", nullptr, c, r},
        {"signer fails", std::make_shared<FixedSigner>("\x01\xAB\xFF", false), c, r},
        {"empty signature", std::make_shared<FixedSigner>("", true), c, r},
        {"one byte too large", std::make_shared<FixedSigner>(std::string(2049, '\x30'), true), c, r},
        {"contents offset misses the placeholder", std::make_shared<FixedSigner>("\x01", true), c + 1, r},
        {"byte range offset misses the placeholder", std::make_shared<FixedSigner>("\x01", true), c, r - 3},
        {"hole beyond the end", std::make_shared<FixedSigner>("\x01", true), int64_t(before.size()) - 10, r},
    };
    // All cases run on the same file, which works because every refusal has to leave it equal to
    // the bytes read at the start.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string signature;
        std::vector<int64_t> ranges;
        {
            Common::File file;
            ASSERT_TRUE(file.Open(Core::Utf8ToWString(path), false));
            EXPECT_FALSE(Core::SignSavedFile(file, signature, k.contents, k.byteRange, ranges, k.signer));
        }
        // A caller must not get half a result, so the ranges stay empty even where the refusal
        // comes after the signer was asked.
        EXPECT_TRUE(ranges.empty());
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(TemporaryFiles(), 0u);
    }
}

TEST_F(SignatureOracle, ShortSignatureFillsTheStartOfThePlaceholder)
{
    int64_t c = 0, r = 0;
    const std::string path = SavedCopy("short.pdf", c, r);
    const std::string before = ReadAll(path);
    auto signer = std::make_shared<FixedSigner>("\x01\xAB\xFF", true);
    std::string signature;
    std::vector<int64_t> ranges;
    {
        Common::File file;
        ASSERT_TRUE(file.Open(Core::Utf8ToWString(path), false));
        ASSERT_TRUE(Core::SignSavedFile(file, signature, c, r, ranges, signer));
    }
    const std::string after = ReadAll(path);
    ASSERT_EQ(after.size(), before.size());
    // Three bytes take six hex digits and the other 4090 stay zero, 4096 in all. The file must
    // keep its length, because its cross-reference offsets were written before signing.
    EXPECT_EQ(after.substr(size_t(c), 4098), "<01ABFF" + std::string(4090, '0') + ">");
    // The signer saw the file without the hole, byte ranges already filled in.
    EXPECT_EQ(signer->signed_, after.substr(0, size_t(c)) + after.substr(size_t(c + 4098)));
    // Skips the opening bracket and takes the 63 characters up to the closing one. The numbers are
    // shorter than that and padded with blanks, which are trimmed before the comparison.
    const std::string text = after.substr(size_t(r + 1), 63);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1),
        "0 " + std::to_string(c) + " " + std::to_string(c + 4098) + " " + std::to_string(after.size() - c - 4098));
    EXPECT_EQ(TemporaryFiles(), 0u);
}

// The copy of the document's bytes made for the signer is the user's alone
// (mode 0600) while it exists.
TEST_F(SignatureOracle, TemporaryCopyIsPrivate)
{
    int64_t c = 0, r = 0;
    const std::string path = SavedCopy("private.pdf", c, r);
    // Looks at the temporary folder while it is asked to sign.
    class ModeWatchingSigner : public FixedSigner {
    public:
        using FixedSigner::FixedSigner;
        bool Sign(const uint8_t* data, size_t length, std::string& signature) override
        {
            // The copy is gone once signing returns, so its mode can only be seen from inside this
            // call.
            for (const auto& entry : std::filesystem::directory_iterator(Temp()))
                modes.push_back(entry.status().permissions() & std::filesystem::perms::all);
            return FixedSigner::Sign(data, length, signature);
        }
        std::vector<std::filesystem::perms> modes;
    };
    auto signer = std::make_shared<ModeWatchingSigner>("\x01", true);
    std::string signature;
    std::vector<int64_t> ranges;
    {
        Common::File file;
        ASSERT_TRUE(file.Open(Core::Utf8ToWString(path), false));
        ASSERT_TRUE(Core::SignSavedFile(file, signature, c, r, ranges, signer));
    }
    // One entry means that a single file lay in the folder when the signer was called. With none,
    // the check of the mode below would have nothing to look at.
    ASSERT_EQ(signer->modes.size(), 1u);
    // The comparison is exact, so a single group or other bit, as in mode 0644, fails it.
    EXPECT_EQ(signer->modes[0], std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(TemporaryFiles(), 0u);
}

// The temporary copy goes to TMPDIR whatever bytes name it: a folder name
// that is not UTF-8 is used as it is, not turned into another name.
TEST_F(SignatureOracle, TemporaryFolderWhoseNameIsNotUtf8)
{
    int64_t c = 0, r = 0;
    const std::string path = SavedCopy("latin1_tmp.pdf", c, r);
    // The byte E9 at the end of the name is é in Latin-1, but alone it is not valid UTF-8. A
    // conversion to wide characters and back could not be relied on to keep it.
    const std::string folder = Path("tmp-caf\xE9");
    std::filesystem::create_directory(folder);
    setenv("TMPDIR", folder.c_str(), 1);
    auto signer = std::make_shared<FixedSigner>("\x01\xAB\xFF", true);
    std::string signature;
    std::vector<int64_t> ranges;
    // The result is kept and checked only after TMPDIR points to the suite's folder again, so a
    // failed signing does not leave later tests with this folder.
    bool signedFile = false;
    {
        Common::File file;
        ASSERT_TRUE(file.Open(Core::Utf8ToWString(path), false));
        signedFile = Core::SignSavedFile(file, signature, c, r, ranges, signer);
    }
    setenv("TMPDIR", Temp().c_str(), 1);
    EXPECT_TRUE(signedFile);
    EXPECT_EQ(signature, "\x01\xAB\xFF");
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the copy is removed";
}

TEST(SignatureByteRanges, TextForTheDocumentedExample)
{
    std::vector<int64_t> ranges;
    // The arguments are the file size and the start of the hole. 1000 + 4098 = 5098 starts the
    // second range and 10000 - 5098 = 4902 is its length. The text has 16 characters, and 47
    // blanks fill it up to 63.
    EXPECT_EQ(Core::MakeSignatureByteRangeText(10000, 1000, ranges), "0 1000 5098 4902" + std::string(47, ' '));
    EXPECT_EQ(ranges, (std::vector<int64_t>{0, 1000, 5098, 4902}));
    std::vector<int64_t> none;
    // An empty file has no room for a hole, so there is neither text nor ranges.
    EXPECT_EQ(Core::MakeSignatureByteRangeText(0, 0, none), "");
    EXPECT_TRUE(none.empty());
    // Offsets beyond 32 bits keep every digit.
    std::vector<int64_t> big;
    EXPECT_EQ(Core::MakeSignatureByteRangeText(6000000000LL, 5000000000LL, big).substr(0, 34),
        "0 5000000000 5000004098 999995902 ");
}

TEST(SignatureByteRanges, SignerNames)
{
    // Bytes that do not parse as a certificate give an empty name, the same as no signer at all.
    EXPECT_EQ(Core::GetSignerCommonName(std::make_shared<FixedSigner>("", true, "not a certificate")), u"");
    EXPECT_EQ(Core::GetSignerCommonName(nullptr), u"");

    ASN1_STRING* bmp = ASN1_STRING_type_new(V_ASN1_BMPSTRING);
    // A BMPString holds two bytes for each character, high byte first, so 00 41 00 42 reads as AB.
    // The length is given because the zero bytes would end a C string.
    ASN1_STRING_set(bmp, "\x00\x41\x00\x42", 4);
    EXPECT_EQ(Core::Asn1StringToWString(bmp), u"AB");
    ASN1_STRING_free(bmp);
    ASN1_STRING* utf8 = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
    // Seven bytes make five characters, since ü and ß take two each. The literal is split before
    // the e because the hex escape would otherwise take it as another digit.
    ASN1_STRING_set(utf8, "Gr\xC3\xBC\xC3\x9F" "e", 7);
    EXPECT_EQ(Core::Asn1StringToWString(utf8), u"Grüße");
    ASN1_STRING_free(utf8);
    EXPECT_EQ(Core::Asn1StringToWString(nullptr), u"");

    // A subject with an organization but no common name gives an empty string. The organization
    // does not stand in for it.
    X509_NAME* name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Org only"), -1, -1, 0);
    EXPECT_EQ(Core::GetSubjectCommonName(name), u"");
    X509_NAME_free(name);
}

// A PrintableString is widened in the user's locale. When the environment
// names a locale that is not installed, the classic one serves instead of
// an exception leaving the lookup.
TEST(SignatureByteRanges, SignerNameUnderALocaleThatIsNotInstalled)
{
    const char* old = std::getenv("LC_ALL");
    // Copied before setenv, which may overwrite what the pointer refers to. Afterwards the pointer
    // only tells whether the variable was set, so that an unset one is removed again and not left
    // empty.
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    X509_NAME* name = X509_NAME_new();
    // The string type is given outright, so the name is stored as a PrintableString and takes the
    // path that depends on the locale.
    X509_NAME_add_entry_by_NID(name, NID_commonName, V_ASN1_PRINTABLESTRING,
        reinterpret_cast<const unsigned char*>("Printable Signer"), -1, -1, 0);
    std::u16string got;
    EXPECT_NO_THROW(got = Core::GetSubjectCommonName(name));
    EXPECT_EQ(got, u"Printable Signer");
    X509_NAME_free(name);
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

} // namespace
