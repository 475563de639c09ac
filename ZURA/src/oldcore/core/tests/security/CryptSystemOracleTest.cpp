// The security handler against qpdf both ways: handlers built from the
// /Encrypt entries of files qpdf encrypted open them with qpdf's key, and
// files carrying the dictionary and data this handler writes open in qpdf.
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "security/CryptSystem.h"
#include "crypt_fixture_cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace Core;

namespace {

// Rebuilds the /Encrypt dictionary of one qpdf case from its parsed settings, so that a handler
// can be constructed without a PDF parser. Which entries appear depends on the revision and
// version, as in a real file.
std::unique_ptr<PDFObjectDictionary> EncryptDictionaryOf(const QpdfCryptCase& c)
{
    const CryptSettings& s = c.settings;
    auto d = std::make_unique<PDFObjectDictionary>();
    d->Adopt("Filter", new PDFObjectName("Standard"));
    d->Adopt("O", new PDFObjectHexString(s.o));
    d->Adopt("U", new PDFObjectHexString(s.u));
    d->Adopt("P", new PDFObjectInt(s.permissions));
    d->Adopt("R", new PDFObjectInt(s.revision));
    d->Adopt("V", new PDFObjectInt(s.version));
    // The settings hold the key length in bytes while /Length counts bits, so 16 becomes 128.
    d->Adopt("Length", new PDFObjectInt(int64_t(s.keyLength) * 8));
    // An absent /EncryptMetadata means true, so the entry is needed just for the false case.
    if (!s.encryptMetadata)
        d->Adopt("EncryptMetadata", new PDFObjectBool(false));
    // From revision 5 the file key is stored wrapped, in /OE for the owner and /UE for the user,
    // and /Perms holds an encrypted copy of the permissions. Earlier revisions compute the key and
    // have none of these.
    if (s.revision >= 5) {
        d->Adopt("OE", new PDFObjectHexString(s.oe));
        d->Adopt("UE", new PDFObjectHexString(s.ue));
        d->Adopt("Perms", new PDFObjectHexString(s.perms));
    }
    // Version 4 and later choose their cipher through a named crypt filter. /StmF and /StrF both
    // name StdCF here, so streams and strings share one method.
    if (s.version >= 4) {
        auto filter = std::make_unique<PDFObjectDictionary>();
        filter->Adopt("CFM", new PDFObjectName(s.cryptFilterMethod));
        filter->Adopt("AuthEvent", new PDFObjectName("DocOpen"));
        auto filters = std::make_unique<PDFObjectDictionary>();
        filters->Adopt("StdCF", filter.release());
        d->Adopt("CF", filters.release());
        d->Adopt("StmF", new PDFObjectName("StdCF"));
        d->Adopt("StrF", new PDFObjectName("StdCF"));
    }
    return d;
}

// Builds the trailer's /ID. Both halves are the same string, as in a file that was never updated;
// key derivation takes the first.
std::unique_ptr<PDFObjectArray> IdArray(const std::string& id)
{
    auto array = std::make_unique<PDFObjectArray>();
    array->Adopt(new PDFObjectHexString(id));
    array->Adopt(new PDFObjectHexString(id));
    return array;
}

class CryptSystemQpdf : public ::testing::Test {
protected:
    // The cases are loaded once for the suite and shared by pointer; the tests must treat them as
    // read-only.
    static void SetUpTestSuite() { s_cases = new std::vector<QpdfCryptCase>(LoadQpdfCryptCases()); }
    static void TearDownTestSuite() { delete s_cases; }
    static std::vector<QpdfCryptCase>* s_cases;
};
std::vector<QpdfCryptCase>* CryptSystemQpdf::s_cases = nullptr;

TEST_F(CryptSystemQpdf, QpdfFilesOpenWithUserOrOwnerPasswordAndQpdfsKey)
{
    for (const auto& c : *s_cases) {
        SCOPED_TRACE(c.name);
        auto dict = EncryptDictionaryOf(c);
        auto ids = IdArray(c.documentId);
        // Either password has to lead to the same file key. Each gets its own handler, because a
        // handler remembers a successful password and would let the second attempt pass on the
        // strength of the first.
        for (const std::u16string* password : {&c.userPassword, &c.ownerPassword}) {
            CryptSystem handler(dict.get(), ids.get());
            // (the remembered empty password opens a file without a user password)
            if (!c.userPassword.empty()) {
                // The prefix changes the password from its first character, so the difference
                // survives in the revisions that cut passwords to 32 bytes.
                EXPECT_FALSE(handler.AuthenticateUser(u"wrong" + c.userPassword));
            }
            ASSERT_TRUE(handler.AuthenticateUser(*password));
            EXPECT_EQ(ToHex(handler.GetFileKey()), c.key);
            EXPECT_EQ(handler.GetSettings().permissions, c.settings.permissions);
            EXPECT_TRUE(handler.TakeWarnings().empty());
            // A case without stream data checks authentication and the key alone.
            if (c.rawStream.empty())
                continue;
            PDFObjectStream stream(c.rawStream);
            // Up to AES-128 the object number and generation are mixed into the key for each
            // object, so they must be those the stream had in qpdf's file.
            stream.SetObjectId(uint32_t(c.objectNumber), uint16_t(c.generation));
            // A nonzero offset marks the bytes as read from a file; Decrypt leaves a stream with
            // offset 0 as it is.
            stream.SetDataOffset(100);
            handler.Decrypt(stream, c.objectNumber, c.generation);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetDataLength())),
                c.plainStream);
        }
    }
}

// A one-page file whose content stream (object 4) and /Info title
// (object 5) are encrypted by the handler, with its encryption dictionary.
std::string WriteEncryptedFile(CryptSystem& handler, const std::string& id, const std::string& title,
    const std::string& content)
{
    // Objects 1 to 6 must be written in number order: the offsets are collected in a plain list,
    // and the xref loop below gives the first to object 1, the second to object 2 and so on.
    CMemory_Output_Buffer out;
    std::vector<int64_t> offsets;
    // Notes the offset before the object header goes out, since an xref entry has to point at the
    // object number itself.
    auto object = [&](int number, PDFObject& value) {
        offsets.push_back(out.GetSize());
        out.WriteString(std::to_string(number) + " 0 obj\n");
        value.Save(out, true);
        out.WriteString("\nendobj\n");
    };
    out.WriteString("%PDF-1.7\n");
    PDFObjectDictionary catalog, pages, page, info;
    catalog.Adopt("Type", new PDFObjectName("Catalog"));
    catalog.Adopt("Pages", new PDFObjectReference(2, 0));
    pages.Adopt("Type", new PDFObjectName("Pages"));
    auto kids = std::make_unique<PDFObjectArray>();
    kids->Adopt(new PDFObjectReference(3, 0));
    pages.Adopt("Kids", kids.release());
    pages.Adopt("Count", new PDFObjectInt(1));
    page.Adopt("Type", new PDFObjectName("Page"));
    page.Adopt("Parent", new PDFObjectReference(2, 0));
    page.Adopt("MediaBox", new PDFObjectArray(Math::Rectangle(0, 0, 612, 792)));
    page.Adopt("Contents", new PDFObjectReference(4, 0));
    object(1, catalog);
    object(2, pages);
    object(3, page);

    PDFObjectStream stream(content);
    stream.SetObjectId(4, 0);
    // Encryption comes before /Length is written, because AES adds an initialization vector and
    // padding and the stored data is longer than the content.
    handler.Encrypt(stream, 4, 0);
    const std::string data(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetDataLength()));
    // This object is put together by hand, so its offset has to be recorded here instead of by the
    // lambda.
    offsets.push_back(out.GetSize());
    out.WriteString("4 0 obj\n<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data
        + "\nendstream\nendobj\n");

    auto titleString = std::make_unique<PDFObjectLiteral>(title);
    // The number given here must be that of the object the string is written in, 5, or a reader
    // would derive another key for it.
    handler.Encrypt(*titleString, 5, 0);
    info.Adopt("Title", titleString.release());
    object(5, info);

    bool remove = false;
    // The dictionary itself is never passed to Encrypt: a reader needs it in the clear to obtain
    // the key.
    auto encrypt = handler.BuildEncryptionDictionary(remove);
    object(6, *encrypt);

    const int64_t xref = out.GetSize();
    out.WriteString("xref\n0 7\n0000000000 65535 f \n");
    for (int64_t offset : offsets) {
        char line[32];
        // An xref entry is exactly 20 bytes: 10 digits, a space, 5 digits, a space, the letter n,
        // a space and the newline.
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
        out.WriteString(line);
    }
    out.WriteString("trailer\n<< /Size 7 /Root 1 0 R /Info 5 0 R /Encrypt 6 0 R /ID [<" + ToHex(id) + "><" + ToHex(id)
        + ">] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return out.GetString();
}

// Returns what the command prints on standard output, or an empty string if it could not be
// started. The exit status is dropped, so callers that need it append "echo $?".
std::string Shell(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

TEST(CryptSystemWrittenForQpdf, QpdfOpensWhatTheHandlerWrites)
{
    const struct {
        int kind;
        const char* user;
        const char* owner;
        bool encryptMetadata;
    } cases[] = {
        {0, "user", "owner", true},
        {1, "user", "owner", true},
        {1, "", "owner", true},
        {2, "user", "owner", true},
        {2, "user", "owner", false},
        {2, "", "owner", true},
        {3, "user", "owner", true},
        {4, "user", "owner", true},
        {4, "", "owner", true},
        {4, "user", "owner", false},
    };
    const std::string dir = std::string(ZURA_TEST_BINARY_DIR) + "/crypt_written";
    std::system(("mkdir -p " + dir).c_str());
    // Sixteen bytes without a zero among them, so building the string from a C literal keeps them
    // all.
    const std::string id = "\x01\x23\x45\x67\x89\xab\xcd\xef\x10\x32\x54\x76\x98\xba\xdc\xfe";
    const std::string content = "BT /F1 12 Tf 72 720 Td (Written by the handler) Tj ET";
    int index = 0;
    for (const auto& c : cases) {
        const std::string trace = std::to_string(c.kind) + "/" + c.user + "/" + std::to_string(c.encryptMetadata);
        SCOPED_TRACE(trace);
        CryptSettings s;
        s.SetAlgorithmKind(c.kind);
        if (c.kind == 1)
            s.cryptFilterMethod = "V2";
        s.userPassword = Utf16FromUtf8(c.user);
        s.ownerPassword = Utf16FromUtf8(c.owner);
        s.encryptMetadata = c.encryptMetadata;
        s.permissions = -3392; // printing and copying refused
        auto ids = IdArray(id);
        // Without a dictionary the handler starts as for a plain file; the settings given next are
        // pending until they are committed.
        CryptSystem handler(nullptr, ids.get());
        handler.SetSettings(s);
        const std::string path = dir + "/written" + std::to_string(index++) + ".pdf";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before qpdf reads it.
        std::ofstream(path, std::ios::binary) << WriteEncryptedFile(handler, id, "Secret title", content);
        // GetFileKey reports the key of the loaded settings until the commit, so the commit has to
        // come before the key is read.
        handler.CommitSettings();
        const std::string key = ToHex(handler.GetFileKey());

        for (const char* password : {c.user, c.owner}) {
            // The quotes let an empty password reach qpdf as an explicit empty argument.
            const std::string pw = std::string("--password='") + password + "' ";
            const std::string shown = Shell("qpdf --show-encryption --show-encryption-key " + pw + path + " 2>&1");
            EXPECT_NE(shown.find("Encryption key = " + key), std::string::npos) << shown;
            // The kinds map to revisions by adding 2: kind 0 is R 2 and kind 4 is R 6.
            EXPECT_NE(shown.find("R = " + std::to_string(c.kind + 2)), std::string::npos) << shown;
            EXPECT_NE(shown.find("P = -3392"), std::string::npos) << shown;
            EXPECT_EQ(Shell("qpdf --show-object=5 " + pw + path + " 2>&1"), "<< /Title (Secret title) >>\n");
            EXPECT_EQ(Shell("qpdf --show-object=4 --filtered-stream-data " + pw + path + " 2>&1"), content);
            EXPECT_EQ(Shell("qpdf --check " + pw + path + " >/dev/null 2>&1; echo $?"), "0\n");
        }
        // A file with an empty user password is left out here; for the others qpdf reports the
        // error with exit status 2.
        if (*c.user) {
            EXPECT_EQ(Shell("qpdf --check --password=wrong " + path + " >/dev/null 2>&1; echo $?"), "2\n");
        }
    }
}

} // namespace
