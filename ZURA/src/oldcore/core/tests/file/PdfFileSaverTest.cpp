// The saver's own behaviour: cross-reference offsets past 32 bits, the
// target never half-written, cancellation, /ID creation, the layout of an
// update with nothing changed, streams made in memory, which strings are
// encrypted, the file reading what it saved, the loaded objects left as they
// were, and updates of damaged files and of a file of 4 GiB - 1 bytes.
#include "file/PDF_Xref_Table.h"
#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "file/ISaveContext.h"
#include "cos/OutputBuffer.h"
#include "file/PDFFile.h"
#include "file/PDFFileSaver.h"
#include "cos/PDFObject.h"
#include "crypt/CryptSettings.h"
#include "security/CryptSystem.h"
#include "loader_test_util.h"
#include "pdf_test_writer.h"
#include "signature_contents_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using loadertest::TempDir;

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One page with content, an information dictionary (5) and an object
// nothing references (6).
PdfTestWriter FixtureObjects()
{
    PdfTestWriter writer;
    writer.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    writer.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    writer.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
    writer.Object(4, "<< /Length 10 >>\nstream\n0 0 m 1 1 l\nendstream");
    writer.Object(5, "<< /Title (T) >>");
    writer.Object(6, "(unreferenced)");
    return writer;
}

std::filesystem::path WriteFixture(const TempDir& dir, const std::string& name, const std::string& trailer)
{
    const std::filesystem::path path = dir.Path() / name;
    std::ofstream(path, std::ios::binary) << FixtureObjects().Bytes(trailer);
    return path;
}

// Gives the file an information dictionary whose /Title is the text.
void SetTitle(Core::PDFFile& file, const std::u16string& title)
{
    auto info = std::make_shared<Core::PDFObjectDictionary>();
    Core::PDFObjectLiteral text("");
    text.SetTextString(title);
    info->Set("Title", text);
    std::shared_ptr<Core::PDFObjectReference> reference = file.AddObject(info);
    file.Get_Xref_Table()->Set_Info(reference.get());
}

std::u16string TitleOf(Core::PDFFile& file)
{
    const auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(file.Get_Xref_Table()->Get_Info());
    auto* info = reference ? Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(*reference)) : nullptr;
    const Core::PDFObjectString* title = info ? Core::AsString(info->Get("Title")) : nullptr;
    return title ? title->GetTextString() : u"<none>";
}

class CancelAfter : public ISaveContext {
public:
    explicit CancelAfter(int steps) : left_(steps) {}
    bool IsCancelled() override { return left_-- <= 0; }

private:
    int left_;
};

TEST(XrefWrite, OffsetsPast32BitsKeepTenDigitsAndLongerOnesAreRefused)
{
    Core::CPDF_Xref_Table table;
    table.Set_Entry(1, {3000000000LL, 0, 1});
    table.Set_Entry(2, {9999999999LL, 2, 1});
    table.Set_Entry(5, {17, 0, 1});
    table.Set_Entry(6, {7, 0, 2}); // inside an object stream: not written
    table.Set_Size(7);
    Core::CMemory_Output_Buffer out;
    table.Write_Xref(out);
    const std::string text = out.GetString();
    EXPECT_EQ(text.substr(0, text.find("trailer")),
        "xref\r\n0 3\r\n0000000000 65535 f\r\n3000000000 00000 n\r\n9999999999 00002 n\r\n"
        "5 1\r\n0000000017 00000 n\r\n");

    table.Set_Entry(3, {10000000000LL, 0, 1});
    Core::CMemory_Output_Buffer refused;
    try {
        table.Write_Xref(refused);
        FAIL() << "an eleven-digit offset was written";
    } catch (const Core::CCore_Exception& e) {
        EXPECT_EQ(e.GetCode(), Core::ECE_OffsetOutOfRange);
    }
    EXPECT_EQ(refused.GetSize(), 0);
}

TEST(PDFFileSaver, FullSaveDropsUnreferencedObjectsAndAddsAnIdOnce)
{
    TempDir dir;
    const auto input = WriteFixture(dir, "in.pdf", "/Root 1 0 R /Info 5 0 R");
    Core::PDFFile file;
    file.Load(Core::Utf8ToWString(input.string()), nullptr);
    Core::SavePDFFileTo(file, Core::Utf8ToWString((dir.Path() / "out.pdf").string()), Core::SaveMode::Full, nullptr);
    const std::string saved = ReadAll(dir.Path() / "out.pdf");
    EXPECT_EQ(saved.find("unreferenced"), std::string::npos);
    EXPECT_EQ(saved.find("6 0 obj"), std::string::npos);
    EXPECT_EQ(saved.rfind("%%EOF"), saved.size() - 5);

    Core::PDFFile reloaded;
    reloaded.Load(Core::Utf8ToWString((dir.Path() / "out.pdf").string()), nullptr);
    const auto* id = Core::PDFObjectCast<Core::PDFObjectArray>(reloaded.Get_Xref_Table()->Get_ID());
    ASSERT_TRUE(id);
    ASSERT_EQ(id->GetCount(), 2u);
    const std::string first = Core::AsString(id->Get(0))->GetBytes();
    EXPECT_EQ(first.size(), 16u);
    EXPECT_NE(first, Core::AsString(id->Get(1))->GetBytes());
    Core::SavePDFFileTo(reloaded, Core::Utf8ToWString((dir.Path() / "again.pdf").string()), Core::SaveMode::Full,
        nullptr);
    Core::PDFFile again;
    again.Load(Core::Utf8ToWString((dir.Path() / "again.pdf").string()), nullptr);
    const auto* kept = Core::PDFObjectCast<Core::PDFObjectArray>(again.Get_Xref_Table()->Get_ID());
    ASSERT_TRUE(kept);
    EXPECT_EQ(Core::AsString(kept->Get(0))->GetBytes(), first);
}

TEST(PDFFileSaver, ObjectsInObjectStreamsAreReadOnceWhileSaving)
{
    // A catalog naming 4000 annotation-like dictionaries held by four
    // object streams, as a page with many links does. Each stream leaves the
    // cache once all its objects are read, so an object parsed again while
    // writing would decode its stream again: one decode per stream shows
    // every object read once, and the save linear in the objects.
    constexpr int kStreams = 4, kPerStream = 1000;
    TempDir dir;
    loadertest::ObjectStreamFile pdf;
    std::string all;
    for (int i = 0; i < kStreams; ++i) {
        loadertest::ObjectStreamFile::Packed stream;
        stream.number = 2 + i;
        for (int k = 0; k < kPerStream; ++k) {
            const int number = 10 + i * kPerStream + k;
            stream.objects.emplace_back(number,
                "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(k) + " 0 1 1] /A << /S /URI /URI (u) >> >>");
            all += std::to_string(number) + " 0 R ";
        }
        pdf.streams.push_back(std::move(stream));
    }
    pdf.plain = {{1, "<< /Type /Catalog /Links [" + all + "] >>"}};
    const std::filesystem::path input = dir.Path() / "in.pdf";
    std::ofstream(input, std::ios::binary) << pdf.Build();
    Core::PDFFile file;
    file.Load(Core::Utf8ToWString(input.string()), nullptr);
    ASSERT_FALSE(file.IsRepaired());
    Core::SavePDFFileTo(file, Core::Utf8ToWString((dir.Path() / "out.pdf").string()), Core::SaveMode::Full, nullptr);
    EXPECT_EQ(file.GetObjectStreamDecodeCount(), size_t(kStreams));
    Core::PDFFile saved;
    saved.Load(Core::Utf8ToWString((dir.Path() / "out.pdf").string()), nullptr);
    for (const int number : {10, 10 + kStreams * kPerStream - 1}) {
        const auto* link =
            Core::PDFObjectCast<Core::PDFObjectDictionary>(saved.LoadObjByRef(Core::PDFObjectReference(number, 0)));
        ASSERT_TRUE(link) << number;
        EXPECT_TRUE(link->Get("A")) << number;
    }
}

TEST(PDFFileSaver, SavingLeavesTheLoadedObjectsAsTheyWere)
{
    // A plain save writes the loaded objects themselves; one that encrypts
    // works on copies. Either way the objects keep their text: the saved file,
    // which the file reads from then on, holds the same text.
    for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "encrypted output" : "plain output");
        TempDir dir;
        const auto input = WriteFixture(dir, "in.pdf", "/Root 1 0 R /Info 5 0 R /ID [<00112233> <00112233>]");
        Core::PDFFile file;
        file.Load(Core::Utf8ToWString(input.string()), nullptr);
        const auto* loaded =
            Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(Core::PDFObjectReference(5, 0)));
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(Core::AsString(loaded->Get("Title")), nullptr);
        if (encrypt) {
            CryptSettings settings;
            settings.SetAlgorithmKind(2); // revision 4
            settings.cryptFilterMethod = "AESV2";
            settings.userPassword = u"user";
            settings.ownerPassword = u"owner";
            file.GetSecurityHandler()->SetSettings(settings);
        }
        Core::SavePDFFileTo(file, Core::Utf8ToWString((dir.Path() / "out.pdf").string()), Core::SaveMode::Full,
            nullptr);
        const auto* info =
            Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(Core::PDFObjectReference(5, 0)));
        ASSERT_NE(info, nullptr);
        const auto* title = Core::AsString(info->Get("Title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetBytes(), "T");
        EXPECT_EQ(ReadAll(dir.Path() / "out.pdf").find("(T)") != std::string::npos, !encrypt);
    }
}

TEST(PDFFileSaver, UpdateWithoutChangesAppendsAnEmptySection)
{
    TempDir dir;
    const auto input = WriteFixture(dir, "in.pdf", "/Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00>]");
    const std::string before = ReadAll(input);
    Core::PDFFile file;
    file.Load(Core::Utf8ToWString(input.string()), nullptr);
    const int64_t oldStart = file.GetLastXrefOffset();
    Core::SavePDFFileTo(file, Core::Utf8ToWString((dir.Path() / "out.pdf").string()), Core::SaveMode::Incremental,
        nullptr);
    const std::string saved = ReadAll(dir.Path() / "out.pdf");
    ASSERT_EQ(saved.substr(0, before.size()), before);
    const std::string update = saved.substr(before.size());
    EXPECT_EQ(update.substr(0, 32), "\nxref\r\n0 1\r\n0000000000 65535 f\r\n");
    EXPECT_NE(update.find("/Prev " + std::to_string(oldStart) + ">>"), std::string::npos) << update;
    EXPECT_NE(update.find("startxref\r\n" + std::to_string(before.size() + 1) + "\r\n%%EOF"), std::string::npos);
}

TEST(PDFFileSaver, FailedOrCancelledSaveLeavesTheTargetAsItWas)
{
    TempDir dir;
    const auto target = dir.Path() / "target.pdf";
    std::ofstream(target, std::ios::binary) << "the old file";
    const auto count = [&] {
        return std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator());
    };

    const auto input = WriteFixture(dir, "in.pdf", "/Root 1 0 R");
    const auto files = count();
    for (int steps : {0, 1, 3}) {
        SCOPED_TRACE(steps);
        Core::PDFFile file;
        file.Load(Core::Utf8ToWString(input.string()), nullptr);
        CancelAfter cancel(steps);
        try {
            Core::SavePDFFileTo(file, Core::Utf8ToWString(target.string()), Core::SaveMode::Full, &cancel);
            FAIL() << "not cancelled";
        } catch (const Core::CCore_Exception& e) {
            EXPECT_EQ(e.GetCode(), Core::ECE_SaveCancelled);
            EXPECT_NE(std::string(e.what()).find("Abort save thread"), std::string::npos);
        }
        EXPECT_EQ(ReadAll(target), "the old file");
        EXPECT_EQ(count(), files);
    }

    // A file without a catalog cannot be saved.
    const auto noRoot = WriteFixture(dir, "noroot.pdf", "");
    Core::PDFFile file;
    file.Load(Core::Utf8ToWString(noRoot.string()), nullptr);
    EXPECT_THROW(Core::SavePDFFileTo(file, Core::Utf8ToWString(target.string()), Core::SaveMode::Full, nullptr),
        Core::CCore_Exception);
    EXPECT_EQ(ReadAll(target), "the old file");
}

TEST(PDFFileSaver, StreamsMadeInMemory)
{
    TempDir dir;
    const auto input = WriteFixture(dir, "in.pdf", "/Root 1 0 R");
    Core::PDFFile file;
    file.Load(Core::Utf8ToWString(input.string()), nullptr);
    // Plain bytes are compressed; bytes that name their filter stay as given.
    auto plain = std::make_shared<Core::PDFObjectStream>(std::string("0 0 m 100 100 l S\n"));
    auto hex = std::make_shared<Core::PDFObjectStream>(std::string("414243>"));
    hex->SetFilter(std::make_unique<Core::PDFObjectName>("ASCIIHexDecode").get());
    auto plainRef = file.AddObject(plain);
    auto hexRef = file.AddObject(hex);
    auto* page = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(Core::PDFObjectReference(3, 0)));
    std::shared_ptr<Core::PDFObjectDictionary> changed(page->Clone());
    auto contents = std::make_unique<Core::PDFObjectArray>();
    contents->Add(*plainRef);
    contents->Add(*hexRef);
    changed->Adopt("Contents", std::move(contents));
    file.UpdateObject(3, changed);
    Core::SavePDFFileTo(file, Core::Utf8ToWString((dir.Path() / "out.pdf").string()), Core::SaveMode::Full, nullptr);

    Core::PDFFile reloaded;
    reloaded.Load(Core::Utf8ToWString((dir.Path() / "out.pdf").string()), nullptr);
    auto* first = reloaded.Load_Source_Stream(*plainRef);
    EXPECT_EQ(first->GetFilterKind(), Core::EFK_Flate);
    EXPECT_EQ(first->GetDecodedData(&reloaded), "0 0 m 100 100 l S\n");
    auto* second = reloaded.Load_Source_Stream(*hexRef);
    EXPECT_EQ(second->GetFilterKind(), Core::EFK_ASCIIHex);
    EXPECT_EQ(second->GetDecodedData(&reloaded), "ABC");
}

namespace {

void SetSecurity(Core::PDFFile& file, int kind, const std::u16string& user, const std::u16string& owner)
{
    CryptSettings settings;
    if (kind >= 0) {
        settings.SetAlgorithmKind(kind);
        settings.userPassword = user;
        settings.ownerPassword = owner;
    }
    file.GetSecurityHandler()->SetSettings(settings);
}

} // namespace

TEST(PDFFileSaver, OnlyASignaturesContentsAreWrittenPlain)
{
    using namespace signaturetest;
    TempDir dir;
    const auto target = dir.Path() / "out.pdf";
    {
        // New security: the annotation's hex /Contents is encrypted, the
        // signatures' stay as they are.
        Core::PDFFile file;
        file.Load(dir.Write("plain.pdf", Build(true)), nullptr);
        SetSecurity(file, CryptAlgorithmKindRC4_128, u"user", u"owner");
        Core::SavePDFFileTo(file, Core::Utf8ToWString(target.string()), Core::SaveMode::Full, nullptr);
        const std::string saved = ReadAll(target);
        EXPECT_EQ(saved.find(HexOf(kAnnotationText)), std::string::npos);
        EXPECT_NE(saved.find("/Contents" + HexOf(kSignatureBytes)), std::string::npos) << saved;
        Core::PDFFile reread;
        reread.Load(Core::Utf8ToWString(target.string()), nullptr);
        ASSERT_TRUE(reread.Authenticate(u"user"));
        EXPECT_EQ(ContentsOf(reread, kAnnotation), kAnnotationText);
        EXPECT_EQ(ContentsOf(reread, kSignature), kSignatureBytes);
        EXPECT_EQ(ContentsOf(reread, kStamp), kSignatureBytes);
    }
    // Security removed: what is written plain is the decrypted text.
    Core::PDFFile file;
    file.Load(dir.Write("encrypted.pdf", Build(false)), nullptr);
    ASSERT_TRUE(file.Authenticate(u"user"));
    SetSecurity(file, -1, u"", u"");
    Core::SavePDFFileTo(file, Core::Utf8ToWString(target.string()), Core::SaveMode::Full, nullptr);
    Core::PDFFile reread;
    reread.Load(Core::Utf8ToWString(target.string()), nullptr);
    EXPECT_FALSE(reread.IsEncrypted());
    EXPECT_EQ(ContentsOf(reread, kAnnotation), kAnnotationText);
    EXPECT_EQ(ContentsOf(reread, kSignature), kSignatureBytes);
}

TEST(PDFFileSaver, AfterASaveTheFileReadsTheTargetWithItsNewKeys)
{
    using namespace signaturetest;
    TempDir dir;
    // Junk before the header of the input: the saved file has none, and its
    // offsets count from its own start. Without /ID, the save makes one and
    // keys the output to it.
    const std::string withId = Build(true);
    std::string withoutId = withId;
    const size_t id = withoutId.rfind("/ID [");
    withoutId.erase(id, withoutId.find(']', id) + 1 - id);
    for (int run = 0; run < 10; ++run) {
        const int kind = run / 2;
        const bool hasId = run % 2 == 0;
        SCOPED_TRACE(std::to_string(kind) + (hasId ? " with /ID" : " without /ID"));
        const std::u16string input = dir.Write("in.pdf", "junk before the header\n" + (hasId ? withId : withoutId));
        const auto first = dir.Path() / "first.pdf";
        const auto second = dir.Path() / "second.pdf";
        Core::PDFFile file;
        file.Load(input, nullptr);
        SetSecurity(file, kind, u"user", u"owner");
        Core::SavePDFFileTo(file, Core::Utf8ToWString(first.string()), Core::SaveMode::Full, nullptr);
        EXPECT_TRUE(file.IsEncrypted());
        EXPECT_EQ(file.GetHeaderOffset(), 0);
        EXPECT_EQ(ContentsOf(file, kAnnotation), kAnnotationText);
        // Saved again with no change, by the keys the first save made.
        Core::SavePDFFileTo(file, Core::Utf8ToWString(second.string()), Core::SaveMode::Full, nullptr);
        for (const auto& saved : {first, second}) {
            Core::PDFFile reread;
            reread.Load(Core::Utf8ToWString(saved.string()), nullptr);
            EXPECT_FALSE(reread.Authenticate(u""));
            ASSERT_TRUE(reread.Authenticate(u"user")) << saved;
            EXPECT_EQ(ContentsOf(reread, kAnnotation), kAnnotationText) << saved;
        }
    }
}


// An update read back by the loader follows its chain of sections without
// a repair scan, whatever the input needed: offsets count from the header
// when bytes stand before "%PDF-", and a file that was repaired (or whose
// chain is broken) gets a complete section with no /Prev.
TEST(PDFFileSaver, UpdatesOfDamagedFilesReadBackWithoutRepair)
{
    const std::string good = FixtureObjects().Bytes("/Root 1 0 R");
    const size_t xref = good.find("xref\n");
    const size_t startxref = good.rfind("startxref\n");
    const std::string junk = "JUNK\x01\x02 before the header\n";
    // A second section whose /Prev points at nothing.
    const std::string brokenPrev = good + "xref\n0 1\n0000000000 65535 f \ntrailer\n<</Size 7 /Root 1 0 R /Prev 9>>\n"
        "startxref\n" + std::to_string(good.size()) + "\n%%EOF\n";
    // Every entry two bytes past its object: the chain is sound, the table
    // is not, which shows only when the objects are read.
    std::string shifted = good;
    for (size_t line = shifted.find(" n \n", xref); line != std::string::npos; line = shifted.find(" n \n", line + 4)) {
        const size_t start = line - 16;
        const long long offset = std::stoll(shifted.substr(start, 10)) + 2;
        char digits[24];
        std::snprintf(digits, sizeof digits, "%010lld", offset);
        shifted.replace(start, 10, digits);
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool repairedAtLoad;
        bool complete;
    };
    const Case cases[] = {
        {"sound", good, false, false},
        {"junk before the header", junk + good, false, false},
        {"startxref past the section", good.substr(0, startxref) + "startxref\n" + std::to_string(xref + 7) + "\n%%EOF\n",
            true, true},
        {"no cross-reference section", good.substr(0, xref) + "trailer\n<</Size 7 /Root 1 0 R>>\n%%EOF\n", true, true},
        {"prev points at nothing", brokenPrev, true, true},
        {"junk and no section", junk + good.substr(0, xref) + "trailer\n<</Size 7 /Root 1 0 R>>\n%%EOF\n", true, true},
        {"entries past their objects", shifted, false, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string input = dir.Write("in.pdf", c.bytes);
        const auto output = dir.Path() / "out.pdf";
        {
            Core::PDFFile file;
            file.Load(input, nullptr);
            ASSERT_EQ(file.IsRepaired(), c.repairedAtLoad);
            SetTitle(file, u"Edited");
            Core::SavePDFFileTo(file, Core::Utf8ToWString(output.string()), Core::SaveMode::Incremental, nullptr);
        }
        const std::string saved = ReadAll(output);
        ASSERT_EQ(saved.substr(0, c.bytes.size()), c.bytes);
        const std::string update = saved.substr(c.bytes.size());
        EXPECT_EQ(update.find("/Prev") != std::string::npos, !c.complete) << update;
        EXPECT_EQ(update.find("3 0 obj") != std::string::npos, c.complete) << "unchanged objects written";
        EXPECT_EQ(update.find("\nxref", 1), update.rfind("\nxref")) << "one section, written once";

        Core::PDFFile reloaded;
        reloaded.Load(Core::Utf8ToWString(output.string()), nullptr);
        EXPECT_FALSE(reloaded.IsRepaired());
        EXPECT_EQ(TitleOf(reloaded), u"Edited");
        auto* page = Core::PDFObjectCast<Core::PDFObjectDictionary>(reloaded.LoadObjByRef(Core::PDFObjectReference(3, 0)));
        ASSERT_TRUE(page);
        EXPECT_NE(page->Get("MediaBox"), nullptr);
        EXPECT_FALSE(reloaded.IsRepaired()) << "an object offset was wrong";

        // A second update of the file written: a plain one on a sound chain.
        SetTitle(reloaded, u"Again");
        const auto again = dir.Path() / "again.pdf";
        Core::SavePDFFileTo(reloaded, Core::Utf8ToWString(again.string()), Core::SaveMode::Incremental, nullptr);
        const std::string twice = ReadAll(again);
        EXPECT_NE(twice.substr(saved.size()).find("/Prev"), std::string::npos);
        Core::PDFFile last;
        last.Load(Core::Utf8ToWString(again.string()), nullptr);
        EXPECT_FALSE(last.IsRepaired());
        EXPECT_EQ(TitleOf(last), u"Again");
        EXPECT_TRUE(Core::PDFObjectCast<Core::PDFObjectDictionary>(last.LoadObjByRef(Core::PDFObjectReference(3, 0))));
    }
}

// A full save puts the header at the start: once the file reads the file
// written, offsets count from there, and a later update of it says so.
TEST(PDFFileSaver, FullSaveThenUpdateOfAFileWithBytesBeforeTheHeader)
{
    TempDir dir;
    const std::u16string input =
        dir.Write("junk.pdf", "JUNK\x01\x02 before the header\n" + FixtureObjects().Bytes("/Root 1 0 R"));
    const auto full = dir.Path() / "full.pdf";
    const auto update = dir.Path() / "update.pdf";
    Core::PDFFile file;
    file.Load(input, nullptr);
    ASSERT_EQ(file.GetHeaderOffset(), 25);
    Core::SavePDFFileTo(file, Core::Utf8ToWString(full.string()), Core::SaveMode::Full, nullptr);
    // What the document does after a save: it reads the written file.
    ASSERT_TRUE(file.ReopenForReading(Core::Utf8ToWString(full.string())));
    {
        Core::WriteLockGuard writer(file.GetWriterLock());
        file.Clear_Store();
    }
    EXPECT_TRUE(Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(Core::PDFObjectReference(3, 0))));
    EXPECT_FALSE(file.IsRepaired());
    SetTitle(file, u"After a full save");
    Core::SavePDFFileTo(file, Core::Utf8ToWString(update.string()), Core::SaveMode::Incremental, nullptr);
    Core::PDFFile reloaded;
    reloaded.Load(Core::Utf8ToWString(update.string()), nullptr);
    EXPECT_EQ(TitleOf(reloaded), u"After a full save");
    EXPECT_TRUE(Core::PDFObjectCast<Core::PDFObjectDictionary>(reloaded.LoadObjByRef(Core::PDFObjectReference(3, 0))));
    EXPECT_FALSE(reloaded.IsRepaired());
}

// After a full save the file keeps the objects it wrote instead of reading
// them again, pointed at the written file: a second save writes what a fresh
// load of the first output writes, the streams read their data from the new
// file (a /Length that was a reference, data made in memory and compressed
// on the way), and objects changed after the save are written as changed.
TEST(PDFFileSaver, AFullSaveKeepsTheWrittenObjectsForTheNextSave)
{
    for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "encrypted output" : "plain output");
        TempDir dir;
        PdfTestWriter writer = FixtureObjects();
        writer.Object(4, "<< /Length 7 0 R >>\nstream\n0 0 m 1 1 l\nendstream");
        writer.Object(7, "10");
        const std::filesystem::path input = dir.Path() / "in.pdf";
        std::ofstream(input, std::ios::binary) << writer.Bytes("/Root 1 0 R /Info 5 0 R /ID [<00112233> <00112233>]");
        const auto out = [&](const char* name) { return Core::Utf8ToWString((dir.Path() / name).string()); };

        Core::PDFFile file;
        file.Load(Core::Utf8ToWString(input.string()), nullptr);
        if (encrypt)
            SetSecurity(file, CryptAlgorithmKindRC4_128, u"user", u"owner");
        auto memory = std::make_shared<Core::PDFObjectStream>(std::string("q Q\n"));
        auto memoryRef = file.AddObject(memory);
        auto* page = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(Core::PDFObjectReference(3, 0)));
        ASSERT_NE(page, nullptr);
        page->Set("Thumb", *memoryRef);
        const Core::PDFObject* info = file.LoadObjByRef(Core::PDFObjectReference(5, 0));
        Core::SavePDFFileTo(file, out("first.pdf"), Core::SaveMode::Full, nullptr);
        EXPECT_EQ(file.LoadObjByRef(Core::PDFObjectReference(5, 0)), info) << "read again after the save";

        Core::SavePDFFileTo(file, out("second.pdf"), Core::SaveMode::Full, nullptr);
        Core::PDFFile fresh;
        fresh.Load(out("first.pdf"), nullptr);
        if (encrypt) {
            ASSERT_TRUE(fresh.Authenticate(u"user"));
        }
        Core::SavePDFFileTo(fresh, out("fresh.pdf"), Core::SaveMode::Full, nullptr);
        EXPECT_EQ(ReadAll(dir.Path() / "second.pdf"), ReadAll(dir.Path() / "fresh.pdf"));

        for (const auto& [number, data] : {std::pair{4u, "0 0 m 1 1 l"}, std::pair{memoryRef->GetNumber(), "q Q\n"}}) {
            auto* stream = file.Load_Source_Stream(Core::PDFObjectReference(number, 0));
            EXPECT_EQ(stream->GetDecodedData(&file), data) << number;
        }

        // Changed after the save: written as changed by an update (of the
        // plain file) and by a full save.
        std::vector<std::pair<const char*, std::u16string>> saves;
        if (!encrypt) {
            SetTitle(file, u"Changed");
            Core::SavePDFFileTo(file, out("update.pdf"), Core::SaveMode::Incremental, nullptr);
            saves.emplace_back("update.pdf", u"Changed");
        }
        SetTitle(file, u"Changed again");
        Core::SavePDFFileTo(file, out("full.pdf"), Core::SaveMode::Full, nullptr);
        saves.emplace_back("full.pdf", u"Changed again");
        for (const auto& [name, title] : saves) {
            Core::PDFFile reloaded;
            reloaded.Load(out(name), nullptr);
            if (encrypt) {
                ASSERT_TRUE(reloaded.Authenticate(u"user"));
            }
            EXPECT_FALSE(reloaded.IsRepaired()) << name;
            EXPECT_EQ(TitleOf(reloaded), title) << name;
            auto* stream = reloaded.Load_Source_Stream(Core::PDFObjectReference(4, 0));
            EXPECT_EQ(stream->GetDecodedData(&reloaded), "0 0 m 1 1 l") << name;
        }
    }
}

// A file of exactly 4 GiB - 1 bytes (sparse: objects at the start, the
// cross-reference section at the end) takes an update like any other.
TEST(PDFFileSaver, UpdateOfAFileOfFourGibibytesLessOne)
{
    const int64_t size = 0xFFFFFFFFLL;
    const std::string bytes = FixtureObjects().Bytes("/Root 1 0 R");
    const std::string head = bytes.substr(0, bytes.find("xref\n"));
    std::string tail = bytes.substr(head.size());
    tail = tail.substr(0, tail.rfind("startxref\n"));
    const std::string end = "%%EOF\n";
    // Where the section goes so that the file ends exactly at `size`: the
    // startxref number has ten digits whatever its value here.
    const int64_t at = size - static_cast<int64_t>(tail.size() + std::string("startxref\n").size() + 10 + 1 + end.size());
    tail += "startxref\n" + std::to_string(at) + "\n" + end;
    ASSERT_EQ(std::to_string(at).size(), 10u);

    TempDir dir;
    const auto input = dir.Path() / "big.pdf";
    {
        Common::File file;
        ASSERT_TRUE(file.Create(Core::Utf8ToWString(input.string())));
        ASSERT_TRUE(file.WriteAll(head.data(), static_cast<int32_t>(head.size())));
        ASSERT_TRUE(file.SeekTo(at));
        ASSERT_TRUE(file.WriteAll(tail.data(), static_cast<int32_t>(tail.size())));
        int64_t written = 0;
        ASSERT_TRUE(file.GetSize(written));
        ASSERT_EQ(written, size);
    }
    const auto output = dir.Path() / "out.pdf";
    {
        Core::PDFFile file;
        file.Load(Core::Utf8ToWString(input.string()), nullptr);
        ASSERT_FALSE(file.IsRepaired());
        SetTitle(file, u"Large");
        Core::SavePDFFileTo(file, Core::Utf8ToWString(output.string()), Core::SaveMode::Incremental, nullptr);
    }
    EXPECT_GT(std::filesystem::file_size(output), static_cast<uintmax_t>(size));
    Core::PDFFile reloaded;
    reloaded.Load(Core::Utf8ToWString(output.string()), nullptr);
    EXPECT_FALSE(reloaded.IsRepaired());
    EXPECT_EQ(TitleOf(reloaded), u"Large");
    EXPECT_TRUE(Core::PDFObjectCast<Core::PDFObjectDictionary>(reloaded.LoadObjByRef(Core::PDFObjectReference(3, 0))));
}

} // namespace
