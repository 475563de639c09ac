// The saver's own behaviour: cross-reference offsets past 32 bits, the
// target never half-written, cancellation, /ID creation, the layout of an
// update with nothing changed, streams made in memory, and the loaded
// objects left as they were.
#include "file/CPDF_Xref_Table.h"
#include "base/Core_Exception.h"
#include "base/Core_Strings.h"
#include "file/ISaveContext.h"
#include "cos/Output_Buffer.h"
#include "file/PDF_File.h"
#include "file/PDF_File_Saver.h"
#include "cos/PDF_Objects.h"
#include "crypt/Crypt_Settings.h"
#include "crypt/Crypt_System.h"
#include "loader_test_util.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using loadertest::TempDir;

namespace {

// Binary mode matters here, since the tests compare exact CR LF pairs and byte offsets. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a one-page document whose trailer keys come from the caller, so a test decides whether
// /Root, /Info or /ID exist. No other object refers to object 6, and object 5 is reachable only
// when the trailer names it as /Info.
std::filesystem::path WriteFixture(const TempDir& dir, const std::string& name, const std::string& trailer)
{
    PdfTestWriter writer;
    writer.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    writer.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    writer.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
    writer.Object(4, "<< /Length 10 >>\nstream\n0 0 m 1 1 l\nendstream");
    writer.Object(5, "<< /Title (T) >>");
    writer.Object(6, "(unreferenced)");
    const std::filesystem::path path = dir.Path() / name;
    std::ofstream(path, std::ios::binary) << writer.Bytes(trailer);
    return path;
}

// Answers false for the given number of polls and true from then on. With 1, the first poll sees 1
// and goes on, the second sees 0 and cancels; with 0 the very first poll cancels. The count is
// used up by polling, so each save needs a new instance.
class CancelAfter : public ISaveContext {
public:
    explicit CancelAfter(int steps) : m_left(steps) {}
    bool IsCancelled() override { return m_left-- <= 0; }

private:
    int m_left;
};

// Entries are given as offset, generation and type. Objects 1 and 2 join the free entry 0 in the
// section "0 3"; 3 and 4 are unset, so object 5 starts a section of its own, "5 1".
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
    // Only the text before the trailer is compared, which leaves the trailer's own layout out of
    // this test.
    EXPECT_EQ(text.substr(0, text.find("trailer")),
        "xref\r\n0 3\r\n0000000000 65535 f\r\n3000000000 00000 n\r\n9999999999 00002 n\r\n"
        "5 1\r\n0000000017 00000 n\r\n");

    // 10000000000 is the first offset with eleven digits, one more than the fixed-width field
    // holds.
    table.Set_Entry(3, {10000000000LL, 0, 1});
    Core::CMemory_Output_Buffer refused;
    try {
        table.Write_Xref(refused);
        FAIL() << "an eleven-digit offset was written";
    } catch (const Core::CCore_Exception& e) {
        EXPECT_EQ(e.GetCode(), 5);
    }
    // Entries 1 and 2 are still valid and come before entry 3, so an empty buffer shows that the
    // refusal happens before any byte is put out.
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
    // The five characters of the marker are the last bytes of the file, with no line end after
    // them.
    EXPECT_EQ(saved.rfind("%%EOF"), saved.size() - 5);

    Core::PDFFile reloaded;
    reloaded.Load(Core::Utf8ToWString((dir.Path() / "out.pdf").string()), nullptr);
    // The input trailer had no /ID, so the array found here was made by the save.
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
    // Only the first string has to survive a second save; the second one is not compared.
    EXPECT_EQ(Core::AsString(kept->Get(0))->GetBytes(), first);
}

TEST(PDFFileSaver, SavingLeavesTheLoadedObjectsAsTheyWere)
{
    // A plain save writes the loaded objects themselves; one that encrypts
    // works on copies. Either way the file's objects keep their text.
    for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "encrypted output" : "plain output");
        TempDir dir;
        const auto input = WriteFixture(dir, "in.pdf", "/Root 1 0 R /Info 5 0 R /ID [<00112233> <00112233>]");
        Core::PDFFile file;
        file.Load(Core::Utf8ToWString(input.string()), nullptr);
        // Held across the save so that both the object's identity and its text can be checked
        // afterwards.
        Core::PDFObject* info = file.LoadObjByRef(Core::PDFObjectReference(5, 0));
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
        EXPECT_EQ(file.LoadObjByRef(Core::PDFObjectReference(5, 0)), info);
        const auto* title = Core::AsString(Core::PDFObjectCast<Core::PDFObjectDictionary>(info)->Get("Title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetBytes(), "T");
        // The literal title must be in the plain output and missing from the encrypted one, hence
        // the comparison with !encrypt.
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
    // Read before saving, so that it is the offset of the input's own section, which the update's
    // /Prev must name.
    const int64_t oldStart = file.GetLastXrefOffset();
    Core::SavePDFFileTo(file, Core::Utf8ToWString((dir.Path() / "out.pdf").string()), Core::SaveMode::Incremental,
        nullptr);
    const std::string saved = ReadAll(dir.Path() / "out.pdf");
    ASSERT_EQ(saved.substr(0, before.size()), before);
    const std::string update = saved.substr(before.size());
    // 32 is the length of the expected text: 1 for the line feed, 6 for "xref", 5 for "0 1" and 20
    // for the free entry, line ends included.
    EXPECT_EQ(update.substr(0, 32), "\nxref\r\n0 1\r\n0000000000 65535 f\r\n");
    // The closing ">>" is part of the search so that a longer number beginning with the same
    // digits does not match.
    EXPECT_NE(update.find("/Prev " + std::to_string(oldStart) + ">>"), std::string::npos) << update;
    // The line feed sits at offset before.size(), so the xref keyword starts one byte later.
    EXPECT_NE(update.find("startxref\r\n" + std::to_string(before.size() + 1) + "\r\n%%EOF"), std::string::npos);
}

TEST(PDFFileSaver, FailedOrCancelledSaveLeavesTheTargetAsItWas)
{
    TempDir dir;
    const auto target = dir.Path() / "target.pdf";
    std::ofstream(target, std::ios::binary) << "the old file";
    // Counting directory entries reveals a temporary file left behind by a save that stopped.
    const auto count = [&] {
        return std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator());
    };

    const auto input = WriteFixture(dir, "in.pdf", "/Root 1 0 R");
    // Taken once the target and the input both exist; a later fixture would change the number.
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
            EXPECT_EQ(e.GetCode(), 1);
            EXPECT_NE(std::string(e.what()).find("Abort save thread"), std::string::npos);
        }
        EXPECT_EQ(ReadAll(target), "the old file");
        EXPECT_EQ(count(), files);
    }

    // A file without a catalog cannot be saved.
    const auto noRoot = WriteFixture(dir, "noroot.pdf", "");
    // Loading stands outside EXPECT_THROW, so it has to succeed without /Root and the exception
    // must come from the save.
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
    // The hex digits of "ABC", with the ">" that ends ASCIIHex data.
    auto hex = std::make_shared<Core::PDFObjectStream>(std::string("414243>"));
    hex->SetFilter(std::make_unique<Core::PDFObjectName>("ASCIIHexDecode").get());
    auto plainRef = file.AddObject(plain);
    auto hexRef = file.AddObject(hex);
    auto* page = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(Core::PDFObjectReference(3, 0)));
    // The edit goes into a clone, which then replaces object 3 through UpdateObject, so the loaded
    // page dictionary is not altered in place.
    std::shared_ptr<Core::PDFObjectDictionary> changed(page->Clone());
    // The page has to refer to both streams, because a full save drops objects that nothing
    // references.
    auto contents = std::make_unique<Core::PDFObjectArray>();
    contents->Add(*plainRef);
    contents->Add(*hexRef);
    changed->Adopt("Contents", std::move(contents));
    file.UpdateObject(3, changed);
    Core::SavePDFFileTo(file, Core::Utf8ToWString((dir.Path() / "out.pdf").string()), Core::SaveMode::Full, nullptr);

    Core::PDFFile reloaded;
    reloaded.Load(Core::Utf8ToWString((dir.Path() / "out.pdf").string()), nullptr);
    // Looking the streams up by their old references also checks that the full save kept their
    // object numbers.
    auto* first = reloaded.Load_Source_Stream(*plainRef);
    EXPECT_EQ(first->GetFilterKind(), Core::EFK_Flate);
    EXPECT_EQ(first->GetDecodedData(&reloaded), "0 0 m 100 100 l S\n");
    auto* second = reloaded.Load_Source_Stream(*hexRef);
    EXPECT_EQ(second->GetFilterKind(), Core::EFK_ASCIIHex);
    EXPECT_EQ(second->GetDecodedData(&reloaded), "ABC");
}

} // namespace
