// Saving a document: in place, save as (which rebinds the document), save a
// copy (which does not), the replace step made to fail, documents with a
// signed signature, which are always saved as an incremental update, new
// security settings, which the document then reads and saves with, and
// information text and dates, which read back as they were.
#include "base/CoreStrings.h"
#include "cos/PDFObject.h"
#include "security/CryptSystem.h"
#include "file/ISaveContext.h"
#include "file/PDFFile.h"
#include "pages/DocumentPageEdit.h"
#include "document/FileInfo.h"
#include "navigation/EmbeddedFileManager.h"
#include "navigation/PDFFileSpecification.h"
#include "doc_test_document.h"
#include "loader_test_util.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::u16string Wide(const std::filesystem::path& path)
{
    return Core::Utf8ToWString(path.string());
}

// A document whose replace step can be made to fail.
class FaultyDocument : public TestDocument {
public:
    bool failReplace = false;

protected:
    bool ReplaceFile(const std::u16string& temporary, const std::u16string& target) override
    {
        return !failReplace && TestDocument::ReplaceFile(temporary, target);
    }
};

std::filesystem::path WriteFlat(const loadertest::TempDir& dir, const char* name, int pages)
{
    const std::filesystem::path path = dir.Path() / name;
    std::ofstream(path, std::ios::binary) << PdfTestWriter::Flat(pages).Bytes("/Root 1 0 R");
    return path;
}

int PagesIn(const std::filesystem::path& path)
{
    TestDocument document;
    return document.Open(path.string()) ? document.GetPageCount() : -1;
}

} // namespace

TEST(DocumentSave, AFailedReplaceLeavesTheOriginalAndTheDocumentIntact)
{
    loadertest::TempDir dir;
    const auto path = WriteFlat(dir, "in.pdf", 2);
    const std::string before = Bytes(path);
    FaultyDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    document.CreatePageObject(0, Math::Rectangle(0, 0, 90, 90));
    document.failReplace = true;
    for (bool incremental : {false, true})
        EXPECT_EQ(document.Save(Wide(path), incremental, nullptr, {}), Core::Document::SaveReplaceFailed);
    EXPECT_EQ(Bytes(path), before);
    // No temporary file is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // Still usable: it reads its file and a later save succeeds.
    EXPECT_EQ(document.GetPageCount(), 3);
    EXPECT_EQ(document.GetPageWithoutLoad(2)->GetPageObject()->GetMediaBox().x2, 101);
    document.failReplace = false;
    EXPECT_EQ(document.Save(Wide(path), false, nullptr, {}), Core::Document::SaveOk);
    EXPECT_EQ(PagesIn(path), 3);
}

TEST(DocumentSave, SaveAsRebindsAndALaterIncrementalSaveAppendsToTheNewFile)
{
    loadertest::TempDir dir;
    const auto path = WriteFlat(dir, "a.pdf", 2);
    const auto other = dir.Path() / "b.pdf";
    const std::string original = Bytes(path);
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    ASSERT_EQ(document.Save(Wide(other), false, nullptr, {}), Core::Document::SaveOk);
    EXPECT_EQ(document.GetFilePath(), Wide(other));
    const std::string saved = Bytes(other);

    document.CreatePageObject(1, Math::Rectangle(0, 0, 50, 60));
    ASSERT_EQ(document.Save(Wide(other), true, nullptr, {}), Core::Document::SaveOk);
    const std::string updated = Bytes(other);
    ASSERT_GT(updated.size(), saved.size());
    EXPECT_EQ(updated.substr(0, saved.size()), saved);
    EXPECT_EQ(Bytes(path), original);
    EXPECT_EQ(PagesIn(other), 3);
    // The document reads the new file after the save.
    EXPECT_EQ(document.GetPageCount(), 3);
    EXPECT_EQ(document.GetPageWithoutLoad(2)->GetPageObject()->GetMediaBox().x2, 50);
}

TEST(DocumentSave, SaveCopyLeavesTheDocumentOnItsFile)
{
    loadertest::TempDir dir;
    const auto path = WriteFlat(dir, "a.pdf", 2);
    const auto copy = dir.Path() / "copy.pdf";
    std::ofstream(copy) << "an old file the copy replaces";
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    document.RemovePage(0);
    // Runs on one thread holding the file as a reader: it must not wait for
    // itself.
    ASSERT_EQ(document.SaveCopy(Wide(copy), nullptr, {}), Core::Document::SaveOk);
    EXPECT_EQ(PagesIn(copy), 1);
    EXPECT_EQ(document.GetFilePath(), Wide(path));
    // The document still reads its own file and saves into it.
    ASSERT_EQ(document.Save(Wide(path), true, nullptr, {}), Core::Document::SaveOk);
    EXPECT_EQ(PagesIn(path), 1);
}

TEST(DocumentSave, ASignedSignatureForcesAnIncrementalSave)
{
    loadertest::TempDir dir;
    PdfTestWriter writer = PdfTestWriter::Flat(1);
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]/SigFlags 3>>>>");
    writer.Object(10, "<</FT/Sig/T(sig)/V 11 0 R>>");
    writer.Object(11, "<</Type/Sig/Filter/Adobe.PPKLite/Contents<00>/ByteRange[0 1 2 3]>>");
    const auto path = dir.Path() / "signed.pdf";
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    const std::string original = Bytes(path);
    const auto out = dir.Path() / "out.pdf";

    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    EXPECT_TRUE(document.HasSignedSignatures());
    ASSERT_EQ(document.Save(Wide(out), false, nullptr, {}), Core::Document::SaveOk);
    EXPECT_EQ(Bytes(out).substr(0, original.size()), original);

    // Without a value the field is not signed: a full save rewrites the file.
    TestDocument unsigned_;
    writer.Object(10, "<</FT/Sig/T(sig)>>");
    const auto plain = dir.Path() / "plain.pdf";
    std::ofstream(plain, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    ASSERT_TRUE(unsigned_.Open(plain.string()));
    EXPECT_FALSE(unsigned_.HasSignedSignatures());
}

TEST(DocumentSave, DocumentWithoutPagesIsNotSaved)
{
    loadertest::TempDir dir;
    const auto path = WriteFlat(dir, "a.pdf", 1);
    const std::string original = Bytes(path);
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    document.RemovePage(0);
    EXPECT_EQ(document.Save(Wide(path), false, nullptr, {}), Core::Document::SaveNoPages);
    EXPECT_EQ(Bytes(path), original);
}

TEST(DocumentSave, DocumentReadWithoutPagesSavesAnEmptyPageTree)
{
    // A root with neither /Kids nor a true /Count is written anew.
    for (const char* root : {"<</Type/Pages/Kids[]/Count 0>>", "<</Type/Pages/Count 3>>"}) {
        SCOPED_TRACE(root);
        loadertest::TempDir dir;
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, root);
        const auto path = dir.Path() / "empty.pdf";
        std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
        TestDocument document;
        ASSERT_TRUE(document.Open(path.string()));
        ASSERT_EQ(document.GetPageCount(), 0);
        const auto out = dir.Path() / "out.pdf";
        ASSERT_EQ(document.Save(Wide(out), false, nullptr, {}), Core::Document::SaveOk);
        EXPECT_EQ(PagesIn(out), 0);
        const std::string saved = Bytes(out);
        EXPECT_NE(saved.find("<</Count 0/Kids[]/Type/Pages>>"), std::string::npos) << saved;
    }
}

TEST(DocumentSave, CancellingLeavesTheTargetUnchanged)
{
    struct CancelAfterFirstPage : ISaveContext {
        bool cancelled = false;
        bool IsCancelled() override { return cancelled; }
        void OnPageSaved(int32_t) override { cancelled = true; }
    };
    loadertest::TempDir dir;
    const auto path = WriteFlat(dir, "a.pdf", 3);
    const std::string original = Bytes(path);
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    document.RemovePage(1);
    CancelAfterFirstPage context;
    EXPECT_EQ(document.Save(Wide(path), false, &context, {}), Core::Document::SaveCancelled);
    EXPECT_EQ(Bytes(path), original);
    // The same file named another way is a save in place.
    const auto sameFile = dir.Path() / "." / "a.pdf";
    EXPECT_EQ(document.Save(Wide(sameFile), false, nullptr, {}), Core::Document::SaveOk);
    EXPECT_EQ(PagesIn(path), 2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(DocumentSave, AnOutlineThatCannotBeReadIsKept)
{
    loadertest::TempDir dir;
    PdfTestWriter writer = PdfTestWriter::Flat(1);
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 20 0 R>>");
    // /First without /Last: the outline cannot be built.
    writer.Object(20, "<</Type/Outlines/First 21 0 R/Count 1>>");
    writer.Object(21, "<</Title(Kept chapter)/Parent 20 0 R/Dest[3 0 R]>>");
    const auto path = dir.Path() / "outline.pdf";
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    const auto out = dir.Path() / "out.pdf";
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    ASSERT_EQ(document.Save(Wide(out), false, nullptr, {}), Core::Document::SaveOk);
    EXPECT_NE(Bytes(out).find("Kept chapter"), std::string::npos);
}

TEST(DocumentSave, APageKeepsItsOwnRotationUnderARotatedNode)
{
    // The copy of an upright page lands in a node that turns its pages by
    // 90: saved and read again it must stay upright.
    loadertest::TempDir dir;
    PdfTestWriter target;
    target.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    target.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]/Rotate 90>>");
    target.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>");
    const auto path = dir.Path() / "rotated.pdf";
    std::ofstream(path, std::ios::binary) << target.Bytes("/Root 1 0 R");
    const auto sourcePath = WriteFlat(dir, "upright.pdf", 1);

    TestDocument document, source;
    ASSERT_TRUE(document.Open(path.string()));
    ASSERT_TRUE(source.Open(sourcePath.string()));
    Core::InsertPageContext context;
    ASSERT_TRUE(document.InsertPages(source, 0, {0}, context));
    ASSERT_EQ(document.Save(Wide(path), false, nullptr, {}), Core::Document::SaveOk);

    TestDocument reread;
    ASSERT_TRUE(reread.Open(path.string()));
    ASSERT_EQ(reread.GetPageCount(), 2);
    EXPECT_EQ(reread.GetPageWithoutLoad(0)->GetPageObject()->GetRotate(), 90);
    EXPECT_EQ(reread.GetPageWithoutLoad(1)->GetPageObject()->GetRotate(), 0);
}

namespace {

// The information dictionary's title as the document's file reads it now.
std::u16string TitleInFile(Core::PDFFile& file)
{
    const auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(file.Get_Xref_Table()->Get_Info());
    if (!reference)
        return u"<no /Info>";
    const auto* info = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(*reference));
    const Core::PDFObjectString* title = info ? Core::AsString(info->Get("Title")) : nullptr;
    return title ? title->GetTextString() : u"<no /Title>";
}

} // namespace

TEST(DocumentSave, NewSecuritySettingsAreTheDocumentsOwnAfterTheSave)
{
    loadertest::TempDir dir;
    const auto path = dir.Path() / "plain.pdf";
    PdfTestWriter writer = PdfTestWriter::Flat(1);
    writer.Object(9, "<</Title (Quarterly figures)>>");
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R /Info 9 0 R");

    const auto first = dir.Path() / "first.pdf";
    const auto second = dir.Path() / "second.pdf";
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    CryptSettings settings;
    settings.SetAlgorithmKind(CryptAlgorithmKindAES_128);
    settings.userPassword = u"user";
    settings.ownerPassword = u"owner";
    document.GetFile().GetSecurityHandler()->SetSettings(settings);
    ASSERT_EQ(document.Save(Wide(first), false, nullptr, {}), Core::Document::SaveOk);

    // The document reads its new, encrypted file with the new key.
    EXPECT_TRUE(document.GetFile().IsEncrypted());
    EXPECT_EQ(TitleInFile(document.GetFile()), u"Quarterly figures");
    // Saved again without changes, it writes a file its password opens.
    ASSERT_EQ(document.Save(Wide(second), false, nullptr, {}), Core::Document::SaveOk);
    for (const auto& saved : {first, second}) {
        SCOPED_TRACE(saved.string());
        Core::PDFFile reread;
        reread.Load(Wide(saved), nullptr);
        EXPECT_FALSE(reread.Authenticate(u""));
        ASSERT_TRUE(reread.Authenticate(u"user"));
        EXPECT_EQ(TitleInFile(reread), u"Quarterly figures");
    }
}

TEST(DocumentSave, InformationTextAndDateOffsetsSurviveTheSave)
{
    loadertest::TempDir dir;
    const auto path = dir.Path() / "in.pdf";
    // A no-break space, a soft hyphen and C1 controls have no PDFDocEncoding
    // byte: written one byte each, they would read back as other characters.
    const std::u16string title = u"a\u00A0b\u00ADc\u0085d \u00E9\u20AC";
    std::string hex = "<FEFF";
    for (char16_t unit : title) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04X", unsigned(unit));
        hex += digits;
    }
    PdfTestWriter writer = PdfTestWriter::Flat(1);
    writer.Object(9, "<</Title " + hex + ">/CreationDate (D:20240301101500+05'30')>>");
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R /Info 9 0 R");

    const auto saved = dir.Path() / "out.pdf";
    {
        TestDocument document;
        ASSERT_TRUE(document.Open(path.string()));
        ASSERT_EQ(document.GetFileInfo()->title, title);
        ASSERT_EQ(document.Save(Wide(saved), false, nullptr, {}), Core::Document::SaveOk);
    }
    TestDocument reread;
    ASSERT_TRUE(reread.Open(saved.string()));
    EXPECT_EQ(reread.GetFileInfo()->title, title);
    EXPECT_EQ(reread.GetFileInfo()->GetCreationDate().ToString(), "D:20240301101500+05'30'");
}

// Values read from the file are borrowed: a holder across an edit of the
// object and across saves (which forget what they did not write) still reads
// what it loaded, while a new read gives the object's value as it is now.
// Run under AddressSanitizer, a value freed too early fails here.
TEST(DocumentSave, ValuesHeldAcrossAnEditAndSavesStayReadable)
{
    loadertest::TempDir dir;
    const auto path = WriteFlat(dir, "in.pdf", 2);
    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    Core::PDFFile& file = document.GetFile();
    const Core::PDFObjectReference edited(3, 0);
    const Core::PDFObjectReference untouched(4, 0);
    auto* before = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(edited));
    auto* other = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(untouched));
    ASSERT_TRUE(before && other);
    auto widthOf = [&](const Core::PDFObjectDictionary& page) {
        auto* box = Core::PDFObjectCast<Core::PDFObjectArray>(page.Get("MediaBox"));
        return box ? box->GetNumbers(&file).at(2) : -1.0f;
    };

    auto replacement = std::shared_ptr<Core::PDFObjectDictionary>(before->Clone());
    replacement->Set("Rotate", Core::PDFObjectInt(90));
    file.UpdateObject(3, replacement);
    // A model object that read its page before the edit and the saves.
    const auto page = document.GetPageWithoutLoad(1);
    ASSERT_NE(page, nullptr);
    for (const bool incremental : {true, false, true}) {
        ASSERT_EQ(document.Save(Wide(path), incremental, nullptr, {}), Core::Document::SaveOk);
        EXPECT_EQ(widthOf(*before), 100);
        EXPECT_EQ(before->Get("Rotate"), nullptr);
        EXPECT_EQ(widthOf(*other), 101);
        EXPECT_EQ(page->GetPageObject()->GetMediaBox().x2, 101);
    }
    auto* now = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(edited));
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now->Get("Rotate"), nullptr);
    EXPECT_EQ(widthOf(*now), 100);
}

// The phases a save reports, in order, as short names; the steps of the
// objects and of the cross-reference lines are counted, not listed.
struct RecordingSaveContext : ISaveContext {
    std::vector<std::string> phases;
    int32_t objectSteps = 0;
    int32_t xrefSteps = 0;
    int32_t xrefCount = -1;
    // Set: the save is cancelled once this many attachments are written.
    int32_t cancelAfterAttachments = -1;
    int32_t attachmentsWritten = 0;

    bool IsCancelled() override { return cancelAfterAttachments >= 0 && attachmentsWritten >= cancelAfterAttachments; }
    void OnPagesSaving(int32_t count) override { phases.push_back("pages " + std::to_string(count)); }
    void OnPageSaved(int32_t index) override { phases.push_back("page " + std::to_string(index)); }
    void OnPagesSaved() override { phases.push_back("pages saved"); }
    void OnAttachmentsSaving(int32_t count) override { phases.push_back("attachments " + std::to_string(count)); }
    void OnAttachmentSaved(int32_t index) override
    {
        phases.push_back("attachment " + std::to_string(index));
        ++attachmentsWritten;
    }
    void OnAttachmentsSaved() override { phases.push_back("attachments saved"); }
    void OnStructureSaving() override { phases.push_back("structure"); }
    void OnStructureSaved() override { phases.push_back("structure saved"); }
    void OnFileSaving() override { phases.push_back("file"); }
    void OnHeaderSaving() override { phases.push_back("header"); }
    void OnHeaderSaved() override { phases.push_back("header saved"); }
    void OnObjectsSaving(int32_t) override { phases.push_back("objects"); }
    void OnProgressStep() override { ++objectSteps; }
    void OnObjectsSaved() override { phases.push_back("objects saved"); }
    void OnXRefSaving(int32_t count) override
    {
        phases.push_back("xref");
        xrefCount = count;
    }
    void OnXRefEntrySaved() override { ++xrefSteps; }
    void OnWriteEnd() override { phases.push_back("write end"); }
    void OnFileSaved() override { phases.push_back("file saved"); }
};

TEST(DocumentSave, ReportsEachPhaseAttachmentAndCrossReferenceLineToTheContext)
{
    loadertest::TempDir dir;
    const auto path = WriteFlat(dir, "in.pdf", 2);
    const std::string original = Bytes(path);
    for (const char* name : {"b.txt", "a.txt"})
        std::ofstream(dir.Path() / name, std::ios::binary) << name;
    auto attach = [&](TestDocument& document) {
        for (const char* name : {"b.txt", "a.txt"})
            document.GetEmbeddedFileManager()->Set(Core::Utf8ToWString(name),
                Core::EmbeddedFileManager::CreateFromFile(Wide(dir.Path() / name)));
    };

    TestDocument document;
    ASSERT_TRUE(document.Open(path.string()));
    attach(document);
    RecordingSaveContext context;
    const auto out = dir.Path() / "out.pdf";
    ASSERT_EQ(document.Save(Wide(out), false, &context, {}), Core::Document::SaveOk);
    EXPECT_EQ(context.phases,
        (std::vector<std::string>{"pages 2", "page 0", "page 1", "pages saved", "attachments 2", "attachment 0",
            "attachment 1", "attachments saved", "structure", "structure saved", "file", "header", "header saved",
            "objects", "objects saved", "xref", "write end", "file saved", "file saved"}));
    EXPECT_GT(context.objectSteps, 0);
    // One step for each entry line the section holds, object 0's included.
    const std::string saved = Bytes(out);
    const std::regex line("\\d{10} \\d{5} [nf]\\r\\n");
    const auto lines = std::distance(std::sregex_iterator(saved.begin(), saved.end(), line), std::sregex_iterator());
    EXPECT_EQ(context.xrefCount, lines);
    EXPECT_EQ(context.xrefSteps, lines);
    TestDocument reopened;
    ASSERT_TRUE(reopened.Open(out.string()));
    EXPECT_EQ(reopened.GetEmbeddedFileManager()->GetNames(), (std::vector<std::u16string>{u"a.txt", u"b.txt"}));

    // A cancel asked for between two attachments stops the save there.
    TestDocument cancelled;
    ASSERT_TRUE(cancelled.Open(path.string()));
    attach(cancelled);
    RecordingSaveContext stopping;
    stopping.cancelAfterAttachments = 1;
    EXPECT_EQ(cancelled.Save(Wide(path), false, &stopping, {}), Core::Document::SaveCancelled);
    EXPECT_EQ(Bytes(path), original);
    EXPECT_EQ(std::count(stopping.phases.begin(), stopping.phases.end(), "attachment 0"), 1);
    EXPECT_EQ(std::count(stopping.phases.begin(), stopping.phases.end(), "attachment 1"), 0);
    EXPECT_EQ(std::count(stopping.phases.begin(), stopping.phases.end(), "file"), 0);
}
