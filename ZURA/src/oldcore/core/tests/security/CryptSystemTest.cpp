// The security handler over Cos objects: reading /Encrypt, authentication,
// what is and is not decrypted or encrypted, pending settings and commit.
#include "base/Core_Exception.h"
#include "file/PDF_Xref_Table.h"
#include "file/PDFFileSaver.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "security/CryptSystem.h"
#include "crypt_test_util.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using namespace Core;

namespace {

// Both halves of the ID are equal, so a test controls the hashed ID with one string.
std::unique_ptr<PDFObjectArray> IdArray(const std::string& id)
{
    auto array = std::make_unique<PDFObjectArray>();
    array->Adopt(new PDFObjectHexString(id));
    array->Adopt(new PDFObjectHexString(id));
    return array;
}

// The encryption dictionary a handler with these settings writes.
std::unique_ptr<PDFObjectDictionary> WrittenDictionary(CryptSettings settings, const std::string& id)
{
    auto ids = IdArray(id);
    // Starting from no dictionary makes the writer compute all entries from the settings, as when
    // a plain file is first encrypted.
    CryptSystem writer(nullptr, ids.get());
    writer.SetSettings(settings);
    // Starts as true so that the check below proves the call sets it, and does not just leave it
    // alone.
    bool remove = true;
    auto dict = writer.BuildEncryptionDictionary(remove);
    EXPECT_FALSE(remove);
    return dict;
}

// Settings for one algorithm kind with the given passwords. For 128-bit RC4 the filter method is
// named explicitly as V2, and the written dictionary then carries a /CF entry as well.
CryptSettings Passwords(int kind, const std::u16string& user, const std::u16string& owner)
{
    CryptSettings s;
    s.SetAlgorithmKind(kind);
    if (kind == CryptAlgorithmKindRC4_128)
        s.cryptFilterMethod = "V2";
    s.userPassword = user;
    s.ownerPassword = owner;
    return s;
}

// A stream that Decrypt will treat as file data. The nonzero offset matters: with offset 0 the
// handler takes the bytes as made in memory and leaves them alone.
std::unique_ptr<PDFObjectStream> FileStream(const std::string& bytes, uint32_t number)
{
    auto stream = std::make_unique<PDFObjectStream>(bytes);
    stream->SetObjectId(number, 0);
    stream->SetDataOffset(1234); // read from a file
    return stream;
}

// Copies by length, so ciphertext with zero bytes in it compares correctly.
std::string StreamBytes(const PDFObjectStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.GetData()), size_t(s.GetDataLength()));
}

TEST(CryptSystemPlain, FileWithoutEncryption)
{
    CryptSystem handler(nullptr, nullptr);
    EXPECT_FALSE(handler.IsEncrypted());
    // With nothing to protect, whatever password is given is accepted for both roles.
    EXPECT_TRUE(handler.AuthenticateUser(u"anything"));
    EXPECT_TRUE(handler.AuthenticateOwner(u"anything"));
    const CryptSettings s = handler.GetSettings();
    // A plain file still reports a default algorithm, kind 2, but with key length 0 as there is no
    // key.
    EXPECT_EQ(s.GetAlgorithmKind(), 2);
    EXPECT_EQ(s.keyLength, 0);
    auto stream = FileStream("data", 4);
    handler.Decrypt(*stream, 4, 0);
    // The load state advances even though the bytes are unchanged, so later code sees the stream
    // as ready to use.
    EXPECT_EQ(stream->GetLoadState(), ESLS_Decrypted);
    EXPECT_EQ(StreamBytes(*stream), "data");
    PDFObjectLiteral text(std::string("text"));
    handler.Encrypt(text, 4, 0);
    EXPECT_EQ(text.GetBytes(), "text");
    bool remove = true;
    EXPECT_EQ(handler.BuildEncryptionDictionary(remove), nullptr);
    // False here means there is no /Encrypt to drop. Compare the save tests below, where a null
    // dictionary with a true flag asks for its removal.
    EXPECT_FALSE(remove);
    PDFObjectName name("N");
    // The handler takes strings and streams; other objects throw, with a different exception type
    // for each direction, even when the file is not encrypted.
    EXPECT_THROW(handler.Decrypt(name, 4, 0), CObjects_Exception);
    EXPECT_THROW(handler.Encrypt(name, 4, 0), std::runtime_error);
}

TEST(CryptSystemDictionary, EveryKindRoundTripsThroughItsWrittenDictionary)
{
    for (int kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        const std::string id = "0123456789abcdef";
        auto dict = WrittenDictionary(Passwords(kind, u"user", u"owner"), id);
        ASSERT_TRUE(dict);
        // Indexed by kind. Kinds 3 and 4 share /V 5 and AESV3 and are told apart by /R, which is 5
        // for one and 6 for the other.
        const char* cfm[] = {nullptr, "V2", "AESV2", "AESV3", "AESV3"};
        const int64_t v[] = {1, 2, 4, 5, 5};
        EXPECT_EQ(PDFObjectCast<PDFObjectInt>(dict->Get("V"))->GetIntValue(), v[kind]);
        EXPECT_EQ(PDFObjectCast<PDFObjectInt>(dict->Get("R"))->GetIntValue(), kind + 2);
        EXPECT_EQ(PDFObjectCast<PDFObjectName>(dict->Get("Filter"))->GetValue(), "Standard");
        // Kind 1 is written with /V 2 and yet has a /CF, because Passwords names its filter
        // method; kind 0 has none.
        EXPECT_EQ(dict->Get("CF") != nullptr, kind > 0);
        EXPECT_EQ(dict->Get("Perms") != nullptr, kind >= 3);
        if (cfm[kind]) {
            auto* stdcf =
                PDFObjectCast<PDFObjectDictionary>(PDFObjectCast<PDFObjectDictionary>(dict->Get("CF"))->Get("StdCF"));
            EXPECT_EQ(PDFObjectCast<PDFObjectName>(stdcf->Get("CFM"))->GetValue(), cfm[kind]);
        }

        auto ids = IdArray(id);
        CryptSystem reader(dict.get(), ids.get());
        EXPECT_TRUE(reader.IsEncrypted());
        EXPECT_FALSE(reader.AuthenticateUser(u"wrong"));
        ASSERT_TRUE(reader.AuthenticateUser(u"user"));
        // Having opened the file as user does not make a wrong owner password pass.
        EXPECT_FALSE(reader.AuthenticateOwner(u"nope"));
        EXPECT_TRUE(reader.AuthenticateOwner(u"owner"));
        EXPECT_TRUE(reader.AuthenticateOwner(u"")); // remembered for the session

        // What the reader encrypts for a save, it decrypts when read back.
        PDFObjectLiteral text(std::string("Hello, (world)"));
        // Encrypt and Decrypt must get the same object number, as the older kinds mix it into the
        // key.
        reader.Encrypt(text, 7, 0);
        EXPECT_NE(text.GetBytes(), "Hello, (world)");
        reader.Decrypt(text, 7, 0);
        EXPECT_EQ(text.GetBytes(), "Hello, (world)");
        auto stream = FileStream("BT ET", 8);
        reader.Encrypt(*stream, 8, 0);
        // Encrypt sets the state back to raw. Decrypt depends on that, since it skips a stream
        // that is already marked as decrypted.
        EXPECT_EQ(stream->GetLoadState(), ESLS_Raw);
        reader.Decrypt(*stream, 8, 0);
        EXPECT_EQ(StreamBytes(*stream), "BT ET");
        EXPECT_EQ(stream->GetLoadState(), ESLS_Decrypted);
    }
}

TEST(CryptSystemDictionary, OwnerPasswordOpensEveryKind)
{
    for (int kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        auto dict = WrittenDictionary(Passwords(kind, u"user", u"owner"), "id");
        auto ids = IdArray("id");
        CryptSystem reader(dict.get(), ids.get());
        // AuthenticateUser also tries the password as the owner's, so one call opens a file with
        // either.
        ASSERT_TRUE(reader.AuthenticateUser(u"owner"));
        EXPECT_FALSE(reader.GetFileKey().empty());
        PDFObjectLiteral text(std::string("x"));
        reader.Encrypt(text, 3, 0);
        // A second handler, opened with the other password, must derive the same key and so read
        // what the first one encrypted.
        CryptSystem byUser(dict.get(), ids.get());
        ASSERT_TRUE(byUser.AuthenticateUser(u"user"));
        EXPECT_EQ(byUser.GetFileKey(), reader.GetFileKey());
        byUser.Decrypt(text, 3, 0);
        EXPECT_EQ(text.GetBytes(), "x");
    }
}

TEST(CryptSystemDictionary, BadDictionariesAreRefusedWithClearMessages)
{
    // Two intact dictionaries serve as templates, one of revision 4 and one of revision 6, since
    // /UE and /Perms are required just from revision 5 on.
    auto good = WrittenDictionary(Passwords(2, u"u", u"o"), "id");
    auto good6 = WrittenDictionary(Passwords(4, u"u", u"o"), "id");
    // Each case damages one entry of its template: r6 selects the template, change makes the
    // damage, and message is the exact text expected.
    const struct {
        const char* what;
        bool r6;
        std::function<void(PDFObjectDictionary&)> change;
        const char* message;
    } cases[] = {
        {"no /U", false, [](auto& d) { delete d.Remove("U"); }, "Wrong encryption dictionary structure"},
        {"no /O", false, [](auto& d) { delete d.Remove("O"); }, "Wrong encryption dictionary structure"},
        {"/U of 31", false, [](auto& d) { d.Put("U", std::make_unique<PDFObjectLiteral>(std::string(31, 'u'))); },
            "Wrong encryption dictionary structure"},
        {"/O a name", false, [](auto& d) { d.Put("O", std::make_unique<PDFObjectName>("O")); },
            "Wrong encryption dictionary structure"},
        {"no /R", false, [](auto& d) { delete d.Remove("R"); }, "Wrong encryption dictionary structure"},
        {"/P a real", false, [](auto& d) { d.Put("P", std::make_unique<PDFObjectReal>(1.5f)); },
            "Wrong encryption dictionary structure"},
        {"/R 7", false, [](auto& d) { d.Put("R", std::make_unique<PDFObjectInt>(7)); },
            "Unsupported CryptAlgorithm type"},
        {"/R 1", false, [](auto& d) { d.Put("R", std::make_unique<PDFObjectInt>(1)); },
            "Unsupported CryptAlgorithm type"},
        {"/R huge", false, [](auto& d) { d.Put("R", std::make_unique<PDFObjectInt>(int64_t(1) << 40)); },
            "Unsupported CryptAlgorithm type"},
        {"/Filter other", false, [](auto& d) { d.Put("Filter", std::make_unique<PDFObjectName>("Adobe.PubSec")); },
            "Unsupported security handler"},
        {"R6 without /UE", true, [](auto& d) { delete d.Remove("UE"); }, "Wrong encryption dictionary structure"},
        {"R6 /Perms of 15", true,
            [](auto& d) { d.Put("Perms", std::make_unique<PDFObjectLiteral>(std::string(15, 'p'))); },
            "Wrong encryption dictionary structure"},
    };
    for (const auto& c : cases) {
        // The change is made to a clone, so one case cannot spoil the template for the next.
        std::unique_ptr<PDFObjectDictionary> dict((c.r6 ? good6 : good)->Clone());
        c.change(*dict);
        try {
            // The constructor itself must throw, before a password is given. The missing ID plays
            // no part in these checks.
            CryptSystem handler(dict.get(), nullptr);
            // Reached when nothing was thrown. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const CPDF_File_Structure_Exception& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(CryptSystemDictionary, TheRevisionChoosesTheAlgorithmWhateverTheVersion)
{
    // The two RC4 kinds have revisions 2 and 3. The reference handler reads the dictionary as
    // written and supplies the key to compare with.
    for (int kind : {CryptAlgorithmKindRC4_40, CryptAlgorithmKindRC4_128}) {
        auto written = WrittenDictionary(Passwords(kind, u"u", u"o"), "id");
        auto ids = IdArray("id");
        CryptSystem reference(written.get(), ids.get());
        ASSERT_TRUE(reference.AuthenticateUser(u"u"));
        // None of these is the version either kind is written with (1 or 2), so a matching key
        // shows that /R decided.
        for (int64_t version : {0, 3, 6, -1}) {
            SCOPED_TRACE(std::to_string(kind) + " /V " + std::to_string(version));
            std::unique_ptr<PDFObjectDictionary> dict(written->Clone());
            dict->Put("V", std::make_unique<PDFObjectInt>(version));
            CryptSystem handler(dict.get(), ids.get());
            ASSERT_TRUE(handler.AuthenticateUser(u"u"));
            EXPECT_EQ(handler.GetFileKey(), reference.GetFileKey());
            // Written back with the version its algorithm takes.
            bool remove = false;
            // The odd /V is not carried over: a file read with /V 6 and /R 3 is written back with
            // /V 2.
            auto again = handler.BuildEncryptionDictionary(remove);
            ASSERT_TRUE(again);
            EXPECT_EQ(PDFObjectCast<PDFObjectInt>(again->Get("V"))->GetIntValue(), kind == 0 ? 1 : 2);
        }
    }
}

TEST(CryptSystemDictionary, LongerEntriesAreCutAndHugeLengthsBounded)
{
    auto dict = WrittenDictionary(Passwords(4, u"u", u"o"), "id");
    // Kept from before the change, to show that the reader cuts the longer entry back to exactly
    // these bytes.
    const std::string ue = AsString(dict->Get("UE"))->GetBytes();
    dict->Put("UE", std::make_unique<PDFObjectLiteral>(ue + "extra bytes"));
    // The 16 bytes of /Perms become 20 here and must come back as 16.
    dict->Put("Perms", std::make_unique<PDFObjectLiteral>(AsString(dict->Get("Perms"))->GetBytes() + "more"));
    // No ID is needed, although the dictionary was written with one: revision 6 does not hash the
    // document ID.
    CryptSystem handler(dict.get(), nullptr);
    EXPECT_EQ(handler.GetSettings().ue, ue);
    EXPECT_EQ(handler.GetSettings().perms.size(), 16u);
    EXPECT_TRUE(handler.AuthenticateUser(u"u"));

    auto rc4 = WrittenDictionary(Passwords(1, u"u", u"o"), "id");
    // /Length comes from the file and may be any integer. Both the constructor and the
    // authentication must return normally with the largest one.
    rc4->Put("Length", std::make_unique<PDFObjectInt>(INT64_MAX));
    CryptSystem big(rc4.get(), nullptr);
    EXPECT_FALSE(big.AuthenticateUser(u"u")); // a different key length, but no overrun
}

TEST(CryptSystemDictionary, DocumentIdForms)
{
    // Written with an ID of two empty strings, which is the form the three variants below must be
    // equal to.
    auto dict = WrittenDictionary(Passwords(1, u"u", u"o"), "");
    // No /ID, an empty /ID and a null first element all hash an empty ID.
    PDFObjectArray empty;
    PDFObjectArray withNull;
    withNull.Adopt(new PDFObjectNull);
    // The element type is spelled out because a null pointer and object addresses do not deduce to
    // one type in a braced list.
    for (const PDFObjectArray* ids : std::vector<const PDFObjectArray*>{nullptr, &empty, &withNull}) {
        CryptSystem handler(dict.get(), ids);
        EXPECT_TRUE(handler.AuthenticateUser(u"u"));
    }
    // In this revision both the key and /U depend on the ID, so the right password fails with
    // another document's ID.
    auto other = IdArray("another id");
    CryptSystem wrongId(dict.get(), other.get());
    EXPECT_FALSE(wrongId.AuthenticateUser(u"u"));
}

class CryptSystemFilters : public ::testing::Test {
protected:
    // An AES-128 dictionary whose crypt filter entries the test sets.
    std::unique_ptr<CryptSystem> Handler(const char* stmf, const char* strf, const char* eff,
        bool encryptMetadata = true)
    {
        // The empty user password lets the handlers below open the dictionary without one, while
        // the owner password keeps encryption on.
        CryptSettings s = Passwords(2, u"", u"owner");
        s.encryptMetadata = encryptMetadata;
        dict_ = WrittenDictionary(s, "id");
        // The written entries are replaced by those of the test. A null value leaves the key out,
        // which is how the defaults are reached.
        for (auto [key, value] : {std::pair{"StmF", stmf}, {"StrF", strf}, {"EFF", eff}}) {
            // Remove hands the detached value to the caller, who has to free it.
            delete dict_->Remove(key);
            if (value)
                dict_->Adopt(key, new PDFObjectName(value));
        }
        auto handler = std::make_unique<CryptSystem>(dict_.get(), ids_.get());
        EXPECT_TRUE(handler->AuthenticateUser(u""));
        // Data as the file stores it, made by a handler encrypting everything.
        writer_ = std::make_unique<CryptSystem>(WrittenDictionary(s, "id").get(), ids_.get());
        // The writer was built from a second dictionary, which is already destroyed here, so its
        // constructor must have read all it needs. Both handlers get the same key since AES-128
        // computes it from the password, /O, /P and the ID; the AES-256 kinds store a random key,
        // and two dictionaries would not match.
        EXPECT_TRUE(writer_->AuthenticateUser(u""));
        return handler;
    }

    // Decrypts stored bytes of a stream with /Type `type` and reports
    // whether they came out plain.
    bool StreamDecrypted(CryptSystem& handler, const char* type)
    {
        // The type decides which filter applies: EmbeddedFile goes by /EFF, Metadata by
        // /EncryptMetadata, and others by /StmF.
        auto stored = FileStream("stream body", 9);
        if (type)
            stored->SetEntry("Type", PDFObjectName(type));
        writer_->Encrypt(*stored, 9, 0);
        // The ciphertext has to look like file data, or Decrypt would pass it over whatever the
        // filters say.
        stored->SetDataOffset(99);
        handler.Decrypt(*stored, 9, 0);
        // The state is the same whether the filter was a cipher or Identity, so the result is
        // judged by the bytes.
        EXPECT_EQ(stored->GetLoadState(), ESLS_Decrypted);
        return StreamBytes(*stored) == "stream body";
    }

    bool StringDecrypted(CryptSystem& handler)
    {
        // Strings have no load state or offset; a nonzero object number is enough for them to be
        // decrypted.
        PDFObjectHexString s(std::string("string body"));
        writer_->Encrypt(s, 9, 0);
        handler.Decrypt(s, 9, 0);
        return s.GetBytes() == "string body";
    }

    std::unique_ptr<PDFObjectDictionary> dict_;
    // Must be the ID given to WrittenDictionary in Handler, or authentication would fail.
    std::unique_ptr<PDFObjectArray> ids_ = IdArray("id");
    std::unique_ptr<CryptSystem> writer_;
};

TEST_F(CryptSystemFilters, StmFStrFAndEffAreHonoured)
{
    auto all = Handler("StdCF", "StdCF", nullptr);
    EXPECT_TRUE(StreamDecrypted(*all, nullptr));
    EXPECT_TRUE(StreamDecrypted(*all, "EmbeddedFile")); // /EFF defaults to /StmF
    EXPECT_TRUE(StringDecrypted(*all));

    // /EFF only: strings and ordinary streams are plain, embedded files not.
    auto eff = Handler(nullptr, nullptr, "StdCF");
    // An absent /StmF or /StrF means Identity, so the stored ciphertext comes back as it is and
    // the helper reports false.
    EXPECT_FALSE(StreamDecrypted(*eff, nullptr));
    EXPECT_TRUE(StreamDecrypted(*eff, "EmbeddedFile"));
    EXPECT_FALSE(StringDecrypted(*eff));

    auto identityStrings = Handler("StdCF", "Identity", "Identity");
    EXPECT_TRUE(StreamDecrypted(*identityStrings, nullptr));
    // An explicit Identity in /EFF overrides /StmF for embedded files.
    EXPECT_FALSE(StreamDecrypted(*identityStrings, "EmbeddedFile"));
    EXPECT_FALSE(StringDecrypted(*identityStrings));
}

TEST_F(CryptSystemFilters, CleartextMetadataAndXRefStreamsStayPlain)
{
    // The last argument turns metadata encryption off for both the reader and the writer.
    auto clear = Handler("StdCF", "StdCF", nullptr, false);
    EXPECT_TRUE(StreamDecrypted(*clear, nullptr));
    // The writer exempted the metadata stream, and the reader leaves it so.
    EXPECT_TRUE(StreamDecrypted(*clear, "Metadata"));
    // Looks at the stored bytes directly. The round trip above would also succeed if both sides
    // had encrypted the metadata.
    auto stored = FileStream("<x:xmpmeta/>", 9);
    stored->SetEntry("Type", PDFObjectName("Metadata"));
    writer_->Encrypt(*stored, 9, 0);
    EXPECT_EQ(StreamBytes(*stored), "<x:xmpmeta/>");

    // The bytes are given in the clear, as a file stores them: a cross-reference stream has to be
    // readable before the key is known.
    auto xref = FileStream("xref stream bytes", 12);
    xref->SetEntry("Type", PDFObjectName("XRef"));
    clear->Decrypt(*xref, 12, 0);
    EXPECT_EQ(StreamBytes(*xref), "xref stream bytes");
}

TEST_F(CryptSystemFilters, DataThatDidNotComeFromTheFileIsNeverDecrypted)
{
    auto handler = Handler("StdCF", "StdCF", nullptr);
    const std::string body(32, 'm'); // a multiple of 16: would be "decrypted"

    PDFObjectStream madeInMemory(body); // data offset 0
    madeInMemory.SetObjectId(5, 0);
    handler->Decrypt(madeInMemory, 5, 0);
    EXPECT_EQ(StreamBytes(madeInMemory), body);
    EXPECT_EQ(madeInMemory.GetLoadState(), ESLS_Decrypted);

    auto resident = FileStream(body, 5);
    // The offset says the stream came from a file, but the resident flag alone must keep its bytes
    // untouched.
    resident->SetMemoryResident(true);
    handler->Decrypt(*resident, 5, 0);
    EXPECT_EQ(StreamBytes(*resident), body);

    // Already decrypted data is not decrypted twice.
    auto once = FileStream(body, 5);
    once->SetLoadState(ESLS_Decrypted);
    handler->Decrypt(*once, 5, 0);
    EXPECT_EQ(StreamBytes(*once), body);
    EXPECT_EQ(once->GetLoadState(), ESLS_Decrypted);

    // Strings outside numbered objects are left as read.
    PDFObjectLiteral loose(body);
    // Object number 0 stands for no numbered object, for which no object key exists.
    handler->Decrypt(loose, 0, 0);
    EXPECT_EQ(loose.GetBytes(), body);
}

// A file that encrypts nothing but its embedded files, with a crypt filter
// opened on them (/AuthEvent /EFOpen), opens without its password; its
// embedded files are not read (rather than read as ciphertext) until a
// password derives the key. Opened on the document (/DocOpen, the default),
// or with strings or streams encrypted too, it needs the password to open.
TEST(CryptSystemEmbeddedFiles, OnlyTheEmbeddedFilesOfAFileOpenedOnThemNeedThePassword)
{
    // AES-256 stores a random file key, so the variants are clones of one dictionary. Writing each
    // afresh would give each a key of its own, and the writer's data could not be read.
    auto ids = IdArray("id");
    // One file key for every variant and for the writer.
    const auto base = WrittenDictionary(Passwords(CryptAlgorithmKindAES_256_R6, u"user", u"owner"), "id");
    // Makes a variant of the base dictionary with /EFF fixed to StdCF. The password entries are
    // cloned unchanged, so the file key stays the same; a null event leaves /AuthEvent out.
    auto written = [&](const char* stmf, const char* strf, const char* event) {
        std::unique_ptr<PDFObjectDictionary> dict(static_cast<PDFObjectDictionary*>(base->Clone()));
        for (auto [key, value] : {std::pair{"StmF", stmf}, {"StrF", strf}, {"EFF", "StdCF"}}) {
            delete dict->Remove(key);
            dict->Adopt(key, new PDFObjectName(value));
        }
        auto* filters = PDFObjectCast<PDFObjectDictionary>(dict->Get("CF"));
        auto* filter = filters ? PDFObjectCast<PDFObjectDictionary>(filters->Get("StdCF")) : nullptr;
        EXPECT_NE(filter, nullptr);
        if (filter) {
            delete filter->Remove("AuthEvent");
            if (event)
                filter->Adopt("AuthEvent", new PDFObjectName(event));
        }
        return dict;
    };
    // The first row alone meets both conditions: strings and streams are plain, and the filter is
    // opened on embedded files. Each other row breaks one of them.
    const struct {
        const char* stmf;
        const char* strf;
        const char* event;
        bool opensWithout;
    } cases[] = {
        {"Identity", "Identity", "EFOpen", true},
        {"Identity", "Identity", "DocOpen", false},
        {"Identity", "Identity", nullptr, false},
        {"StdCF", "Identity", "EFOpen", false},
        {"Identity", "StdCF", "EFOpen", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stmf) + " " + c.strf + " " + (c.event ? c.event : "no event"));
        auto dict = written(c.stmf, c.strf, c.event);
        CryptSystem handler(dict.get(), ids.get());
        EXPECT_EQ(handler.AuthenticateUser(u""), c.opensWithout);
        // A wrong password gives the same answer as an empty one: where the document opens without
        // a key it is accepted, and elsewhere it is refused.
        EXPECT_EQ(handler.AuthenticateUser(u"wrong"), c.opensWithout);
        // Opening without a key does not make the file count as plain.
        EXPECT_TRUE(handler.IsEncrypted());
    }

    // Data of an embedded file as the file stores it.
    CryptSystem writer(base.get(), ids.get());
    ASSERT_TRUE(writer.AuthenticateUser(u"user"));
    // Gives a fresh encrypted stream on each call, because Decrypt changes the stream in place and
    // the test needs one before and one after the key is known.
    auto stored = [&] {
        auto stream = FileStream("attached bytes", 9);
        stream->SetEntry("Type", PDFObjectName("EmbeddedFile"));
        writer.Encrypt(*stream, 9, 0);
        stream->SetDataOffset(99);
        return stream;
    };
    auto dict = written("Identity", "Identity", "EFOpen");
    CryptSystem handler(dict.get(), ids.get());
    // Succeeds without deriving a key, which is the state the next steps depend on.
    ASSERT_TRUE(handler.AuthenticateUser(u""));
    auto locked = stored();
    try {
        handler.Decrypt(*locked, 9, 0);
        ADD_FAILURE() << "read without the key";
    } catch (const CObjects_Exception& error) {
        // The code tells the caller that this stream cannot be read, so the rest of the document
        // stays usable.
        EXPECT_EQ(error.GetCode(), ECE_StreamDataUnreadable);
    }
    auto page = FileStream("plain page", 10);
    handler.Decrypt(*page, 10, 0);
    EXPECT_EQ(StreamBytes(*page), "plain page") << "other streams read as stored";

    // The same handler can be given a password later; success here derives the key that was
    // missing.
    ASSERT_TRUE(handler.AuthenticateUser(u"owner"));
    auto unlocked = stored();
    handler.Decrypt(*unlocked, 9, 0);
    EXPECT_EQ(StreamBytes(*unlocked), "attached bytes");
    EXPECT_TRUE(handler.AuthenticateUser(u"")) << "the key once derived is kept";
}

TEST(CryptSystemSave, SignaturePlaceholdersStayPlainOtherHexStringsAreEncrypted)
{
    auto dict = WrittenDictionary(Passwords(2, u"u", u"o"), "id");
    auto ids = IdArray("id");
    CryptSystem handler(dict.get(), ids.get());
    ASSERT_TRUE(handler.AuthenticateUser(u"u"));
    // Stands for a signature's /Contents, which is filled in after the file is laid out. Its
    // class, and not its value, exempts it from encryption.
    PDFObjectHexSignature contents(std::string(16, '\0'));
    handler.Encrypt(contents, 5, 0);
    EXPECT_EQ(contents.GetBytes(), std::string(16, '\0'));
    PDFObjectArraySignature range;
    // The signature's range array is accepted and ignored, while the plain array further down
    // throws: callers must go down to its strings themselves.
    handler.Encrypt(range, 5, 0);
    PDFObjectHexString ordinary(std::string("hex text"));
    handler.Encrypt(ordinary, 5, 0);
    EXPECT_NE(ordinary.GetBytes(), "hex text");
    PDFObjectArray array;
    EXPECT_THROW(handler.Encrypt(array, 5, 0), std::runtime_error);

    PDFObjectDictionary sig;
    // An empty dictionary is no signature. Either a /ByteRange entry or the type DocTimeStamp is
    // enough to make it one, as the two checks below show.
    EXPECT_FALSE(CryptSystem::IsSignatureDictionary(sig));
    sig.Adopt("ByteRange", new PDFObjectArray);
    EXPECT_TRUE(CryptSystem::IsSignatureDictionary(sig));
    PDFObjectDictionary stamp;
    stamp.Adopt("Type", new PDFObjectName("DocTimeStamp"));
    EXPECT_TRUE(CryptSystem::IsSignatureDictionary(stamp));
}

TEST(CryptSystemSave, PendingSettingsAndCommit)
{
    auto dict = WrittenDictionary(Passwords(2, u"u", u"o"), "id");
    auto ids = IdArray("id");
    CryptSystem handler(dict.get(), ids.get());
    ASSERT_TRUE(handler.AuthenticateUser(u"u"));
    // Kept to follow when the key changes: it must survive SetSettings, building the dictionary
    // and encrypting, and change at the commit.
    const std::string oldKey = handler.GetFileKey();

    // Saving without changes re-encrypts with the file's own settings.
    bool remove = true;
    auto same = handler.BuildEncryptionDictionary(remove);
    ASSERT_TRUE(same);
    EXPECT_FALSE(remove);
    // An equal /U shows that the password entries are carried over and not computed again, so the
    // old passwords and key remain valid.
    EXPECT_EQ(AsString(same->Get("U"))->GetBytes(), AsString(dict->Get("U"))->GetBytes());
    EXPECT_EQ(PDFObjectCast<PDFObjectInt>(same->Get("Length"))->GetIntValue(), 128);

    // New settings: decryption still uses the loaded algorithm, encryption the new one.
    CryptSettings s = handler.GetSettings();
    s.SetAlgorithmKind(CryptAlgorithmKindAES_256_R6);
    // The copied settings still hold the length of the AES-128 key, 16 bytes, which does not fit
    // the 32-byte key of AES-256.
    s.keyLength = 0;
    s.userPassword = u"new user";
    handler.SetSettings(s);
    EXPECT_EQ(handler.GetSettings().revision, 6);
    auto written = handler.BuildEncryptionDictionary(remove);
    ASSERT_TRUE(written);
    PDFObjectLiteral text(std::string("kept"));
    handler.Encrypt(text, 3, 0);
    // The save has encrypted with the new key by now, yet the handler still reports the old one,
    // because objects not yet loaded must be decrypted with it.
    EXPECT_EQ(handler.GetFileKey(), oldKey);
    handler.CommitSettings();
    EXPECT_NE(handler.GetFileKey(), oldKey);
    // The string was encrypted under the new settings, so it can be read back after the commit and
    // not before.
    handler.Decrypt(text, 3, 0);
    EXPECT_EQ(text.GetBytes(), "kept");

    // Opens the dictionary that was written, to show that the new user password replaced the old
    // one in it.
    CryptSystem reopened(written.get(), ids.get());
    EXPECT_FALSE(reopened.AuthenticateUser(u"u"));
    EXPECT_TRUE(reopened.AuthenticateUser(u"new user"));

    // Both passwords empty: nothing is encrypted and /Encrypt goes.
    s = handler.GetSettings();
    s.userPassword.clear();
    s.ownerPassword.clear();
    handler.SetSettings(s);
    EXPECT_EQ(handler.BuildEncryptionDictionary(remove), nullptr);
    // A null dictionary together with true tells the caller to remove the existing /Encrypt entry.
    EXPECT_TRUE(remove);
    PDFObjectLiteral plain(std::string("plain"));
    handler.Encrypt(plain, 3, 0);
    EXPECT_EQ(plain.GetBytes(), "plain");
    // Until this call the handler still counts as encrypted, since it may have to read the old
    // file's objects.
    handler.CommitSettings();
    EXPECT_FALSE(handler.IsEncrypted());
}

TEST(CryptSystemSave, OnlyAnOwnerPasswordStillEncrypts)
{
    auto dict = WrittenDictionary(Passwords(2, u"", u"owner"), "id");
    auto ids = IdArray("id");
    CryptSystem handler(dict.get(), ids.get());
    // An empty user password opens the file, but it does not stand in for the owner's: a wrong
    // owner password is still refused.
    EXPECT_TRUE(handler.AuthenticateUser(u""));
    EXPECT_FALSE(handler.AuthenticateOwner(u"x"));
    EXPECT_TRUE(handler.AuthenticateOwner(u"owner"));
}

TEST(CryptSystemSave, OwnerOpenedRc4FileKeepsItsUserPasswordWhenSettingsChange)
{
    auto dict = WrittenDictionary(Passwords(1, u"secret", u"owner"), "id");
    auto ids = IdArray("id");
    CryptSystem handler(dict.get(), ids.get());
    ASSERT_TRUE(handler.AuthenticateUser(u"owner"));
    CryptSettings s = handler.GetSettings();
    // Up to revision 4, /O holds the user password encrypted with a key made from the owner
    // password. Opening as owner can therefore recover it.
    EXPECT_EQ(s.userPassword, u"secret");
    // The permissions are part of the key computation, so changing them means new password
    // entries. Without the recovered user password the file would be written with an empty one.
    s.permissions = -3904;
    handler.SetSettings(s);
    bool remove = false;
    auto written = handler.BuildEncryptionDictionary(remove);
    CryptSystem reopened(written.get(), ids.get());
    // An empty password must fail, which proves that the user password was not lost on the way.
    EXPECT_FALSE(reopened.AuthenticateUser(u""));
    EXPECT_TRUE(reopened.AuthenticateUser(u"secret"));
}

TEST(CryptSystemSave, DictionaryIsWrittenWithoutSecretsInTheClear)
{
    auto dict = WrittenDictionary(Passwords(4, u"user-secret", u"owner-secret"), "id");
    CMemory_Output_Buffer out;
    dict->Save(out, true);
    const std::string text = out.GetString();
    // Both passwords contain this word, so one search covers them.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_NE(text.find("/Filter/Standard"), std::string::npos) << text;
}

// Just what writing the encryption dictionary asks of a file.
class NewObjectsFile : public IPDFFile {
public:
    // References resolve to the null object, as the dictionary being written has no need to load
    // others.
    PDFObject* LoadObjByRef(const PDFObjectReference&) override { return SharedNullObject(); }
    std::shared_ptr<PDFObjectReference> AddObject(std::shared_ptr<PDFObject> object) override
    {
        added.push_back(object);
        // Numbers follow from the count after the insertion, so the first object added becomes 6 +
        // 1 = 7. The checks in the test below depend on this.
        return std::make_shared<PDFObjectReference>(uint32_t(6 + added.size()), 0);
    }
    void UpdateObject(int32_t, std::shared_ptr<PDFObject>) override {}
    bool Decode_Stream(PDFObjectStream&) override { return false; }
    std::vector<std::shared_ptr<PDFObject>> added;
};

TEST(CryptSystemSave, WritesTheDictionaryAsANewObjectAndPointsTheTrailerAtIt)
{
    auto dict = WrittenDictionary(Passwords(2, u"u", u"o"), "id");
    auto ids = IdArray("id");
    CryptSystem handler(dict.get(), ids.get());
    CMemory_Output_Buffer out;
    // Nine bytes, so the object written next starts at offset 9.
    out.WriteString("%PDF-1.7\n");
    NewObjectsFile file;
    CPDF_Xref_Table xref;
    // The trailer starts with a reference to object 3, which must be replaced by one to the new
    // object.
    PDFObjectReference old(3, 0);
    xref.Set_Encrypt(&old);
    WriteEncryptionDictionary(handler, out, file, xref);

    ASSERT_EQ(file.added.size(), 1u);
    const auto* encrypt = PDFObjectCast<PDFObjectReference>(xref.Get_Encrypt());
    ASSERT_TRUE(encrypt);
    EXPECT_EQ(encrypt->GetNumber(), 7u);
    CPDF_Xref_Entry entry;
    // The entry must be registered under the number AddObject returned, or the trailer's reference
    // would lead nowhere.
    ASSERT_TRUE(xref.Get_Entry(7, entry));
    EXPECT_EQ(entry.offset, 9);
    EXPECT_EQ(entry.kind, 1);
    const std::string text = out.GetString();
    // The ten bytes from the recorded offset begin with the object's own header, which is what an
    // xref entry has to point at.
    EXPECT_EQ(text.substr(9, 10), "7 0 obj\r\n<");
    EXPECT_NE(text.find("/Filter/Standard"), std::string::npos);
    // Written plain: the /U it holds is the handler's own.
    EXPECT_EQ(AsString(PDFObjectCast<PDFObjectDictionary>(file.added[0].get())->Get("U"))->GetBytes(),
        AsString(dict->Get("U"))->GetBytes());

    // New settings without passwords: /Encrypt goes, nothing is written.
    CryptSettings s = handler.GetSettings();
    s.userPassword.clear();
    s.ownerPassword.clear();
    handler.SetSettings(s);
    // The output size and the number of added objects are both compared after the call, so neither
    // a stray object nor stray bytes go unnoticed.
    const int64_t size = out.GetSize();
    WriteEncryptionDictionary(handler, out, file, xref);
    EXPECT_EQ(xref.Get_Encrypt(), nullptr);
    EXPECT_EQ(out.GetSize(), size);
    EXPECT_EQ(file.added.size(), 1u);

    // A file never encrypted keeps no /Encrypt either.
    CryptSystem plain(nullptr, nullptr);
    // The trailer has no entry by now; a handler that never had one must not add one.
    WriteEncryptionDictionary(plain, out, file, xref);
    EXPECT_EQ(xref.Get_Encrypt(), nullptr);
}

} // namespace
