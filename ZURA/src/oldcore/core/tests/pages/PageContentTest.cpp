// A page's content: the load states and what a load gives readers and
// writers, unloading, and the content written back by the document's save
// (one Flate stream, /Resources of what the elements name), also after an
// earlier save, and never in place of content that could not be read.
#include "base/Core_Exception.h"
#include "content/ContentBytes.h"
#include "content/GraphicsObject.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "cos/PDFObjectWrapper.h"
#include "cos/PDFObject.h"
#include "doc_test_document.h"
#include "font_test_util.h"
#include "document/OptimizedSaveSettings.h"
#include "file/PDFFile.h"
#include "fonts/FontResource.h"
#include "graphics/Color.h"
#include "resources/PageRepository.h"
#include "graphics/Shading.h"
#include "loader_test_util.h"
#include "pages/Page.h"
#include "pages/PageLoader.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Core;

namespace {

std::string StreamObject(const std::string& dictionaryEntries, const std::string& data)
{
    return "<<" + dictionaryEntries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

// Page 0 draws a blue square and lists a shading; page 1 has no /Contents;
// page 2's only stream does not decode; page 3 shows two streams through an
// array that also holds a direct object; page 4 uses a shading of a type
// that does not exist; page 5 shows text in a font named /F0 that the test
// provides.
std::filesystem::path WriteFixture(const loadertest::TempDir& dir)
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 6/Kids[3 0 R 4 0 R 5 0 R 9 0 R 12 0 R 15 0 R]/MediaBox[0 0 200 200]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/Contents 6 0 R/Resources<</Shading<</Sh1 7 0 R>>>>>>");
    writer.Object(4, "<</Type/Page/Parent 2 0 R>>");
    writer.Object(5, "<</Type/Page/Parent 2 0 R/Contents 8 0 R>>");
    writer.Object(6, StreamObject("", "0 0 1 rg 10 10 50 50 re f"));
    writer.Object(7,
        "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]"
        "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>");
    writer.Object(8, StreamObject("/Filter/FlateDecode", "these bytes are no zlib data at all"));
    writer.Object(9, "<</Type/Page/Parent 2 0 R/Contents[10 0 R (direct) 11 0 R]>>");
    writer.Object(10, StreamObject("", "0 1 0 rg 0 0 2"));
    writer.Object(11, StreamObject("", "0 20 re f"));
    writer.Object(12, "<</Type/Page/Parent 2 0 R/Contents 13 0 R/Resources<</Shading<</Sh9 14 0 R>>>>>>");
    writer.Object(13, StreamObject("", "0 0 1 1 re f /Sh9 sh"));
    writer.Object(14, "<</ShadingType 99>>");
    writer.Object(15, "<</Type/Page/Parent 2 0 R/Contents 16 0 R>>");
    writer.Object(16, StreamObject("", "BT /F0 12 Tf (B) Tj ET 0 0 1 1 re f"));
    const std::filesystem::path path = dir.Path() / "content.pdf";
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    return path;
}

std::u16string Wide(const std::filesystem::path& path)
{
    return Core::Utf8ToWString(path.string());
}

std::shared_ptr<VectorImage> Square(float x, float y, float size)
{
    CElement_Graphics_State state;
    state.fillColor = Color::MakeRgb(1, 0, 0);
    auto square = std::make_shared<VectorImage>(state);
    square->AppendRect(x, y, size, size);
    square->paintOperator = VectorImage::Fill;
    return square;
}

// Appends an element to the page's content and marks the content changed.
void Append(const std::shared_ptr<Page>& page, std::shared_ptr<PageElement> element)
{
    page->EnsureLoaded();
    SequenceWriteLock content(page);
    ASSERT_TRUE(content.Get());
    content->Insert(content->GetChildren().size(), std::move(element));
    page->SetModified(true);
}

// Appends a use of the shading page 0 lists as /Sh1.
void AppendShading(const std::shared_ptr<Page>& page)
{
    page->EnsureLoaded();
    auto shading = std::dynamic_pointer_cast<Shading>(page->GetResources()->GetResource("Sh1", ResourceKind::Shading));
    ASSERT_TRUE(shading);
    Append(page, std::make_shared<ShadingImage>("Sh1", CElement_Graphics_State(), shading));
}

// What a saved file holds for one page.
struct SavedPage {
    std::shared_ptr<PDFObject> contents;
    std::string filter;
    std::string data;
    std::shared_ptr<PDFObject> resources;
};

SavedPage ReadSavedPage(const std::filesystem::path& path, int index)
{
    SavedPage saved;
    TestDocument document;
    EXPECT_TRUE(document.Open(path.string()));
    PDFPage* leaf = document.GetPageWithoutLoad(index)->GetPageObject();
    PDFFile& file = document.GetFile();
    if (leaf->GetContents())
        saved.contents.reset(leaf->GetContents()->Clone());
    if (auto* stream = PDFObjectCast<PDFObjectStream>(ResolveObject(leaf->GetContents(), &file))) {
        if (const PDFObjectName* filter = stream->GetFilterName())
            saved.filter = filter->GetValue();
    }
    bool skipped = false;
    saved.data = ReadContentBytes(leaf->GetContents(), file, &skipped);
    if (skipped)
        saved.data = "(does not decode)";
    if (leaf->GetResources())
        saved.resources.reset(leaf->GetResources()->Get_Dictionary(&file)->Clone());
    return saved;
}

// A Type 3 font whose glyph procedures need a CMap that is not available.
class CMapMissingFont : public FontResource {
public:
    float GetWidth(const std::string&) const override { return 0.5f; }
    std::uint32_t GetGlyphIndex(const std::string&) const override { return 0; }
    bool IsType3() const override { return true; }
    void UpdateGlyphDescription(const std::shared_ptr<PageRepository>&) override
    {
        throw CCore_Exception(ECE_CMapMissing, "CMap file missing");
    }
    const char* GetSubtypeName() const override { return "Type3"; }

protected:
    void LoadFontDictionary(PDFObjectDictionary&, IPDFFile*) override {}
};

} // namespace

TEST(PageContent, LoadGivesEveryPageASequenceAndFiresLoadedOnce)
{
    loadertest::TempDir dir;
    TestDocument document;
    ASSERT_TRUE(document.Open(WriteFixture(dir).string()));
    for (int index : {0, 1, 2, 3}) {
        std::shared_ptr<Page> page = document.GetPageWithoutLoad(index);
        int loaded = 0;
        page->ConnectLoaded([&] { ++loaded; });
        page->EnsureLoaded();
        page->EnsureLoaded();
        EXPECT_EQ(page->GetLoadState(), PageLoadState::Loaded) << index;
        EXPECT_EQ(loaded, 1) << index;
        EXPECT_TRUE(page->AreTextBlocksBuilt()) << index;
        SequenceReadLock content(page);
        EXPECT_TRUE(content.Get()) << index;
    }
    // A page without /Contents has an empty sequence and can be written.
    std::shared_ptr<Page> blank = document.GetPageWithoutLoad(1);
    EXPECT_TRUE(SequenceReadLock(blank).Get()->GetChildren().empty());
    EXPECT_FALSE(blank->IsContentIncomplete());
    EXPECT_TRUE(SequenceWriteLock(blank).Get());
}

TEST(PageContent, ModifiedPageStaysLoadedUntilItsContentIsSaved)
{
    loadertest::TempDir dir;
    TestDocument document;
    ASSERT_TRUE(document.Open(WriteFixture(dir).string()));
    std::shared_ptr<Page> page = document.GetPageWithoutLoad(1);
    Append(page, Square(0, 0, 10));
    page->Unload();
    EXPECT_EQ(page->GetLoadState(), PageLoadState::Loaded);
    page->SaveContent(false);
    EXPECT_FALSE(page->IsModified());
    page->Unload();
    EXPECT_EQ(page->GetLoadState(), PageLoadState::NotLoaded);
    EXPECT_FALSE(SequenceReadLock(page).Get());
    // Loaded again, the page reads the stream written for it.
    page->EnsureLoaded();
    EXPECT_EQ(page->GetLoadState(), PageLoadState::Loaded);
}

TEST(PageContent, EnsureLoadedTakesAQueuedPageOffTheLoaderAndLoadsItHere)
{
    loadertest::TempDir dir;
    TestDocument document;
    ASSERT_TRUE(document.Open(WriteFixture(dir).string()));
    std::shared_ptr<Page> busy = document.GetPageWithoutLoad(0);
    std::shared_ptr<Page> queued = document.GetPageWithoutLoad(1);
    {
        // The worker takes page 0 and waits for its mutex, held here; page 1
        // stays queued behind it.
        std::unique_lock<std::recursive_mutex> hold(busy->GetLoadMutex());
        busy->RequestBackgroundLoad();
        for (int i = 0; i < 400 && document.GetPageLoader().GetQueueSize() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        queued->RequestBackgroundLoad();
        EXPECT_EQ(queued->GetLoadState(), PageLoadState::Queued);
        queued->EnsureLoaded();
        EXPECT_EQ(queued->GetLoadState(), PageLoadState::Loaded);
        EXPECT_EQ(document.GetPageLoader().GetQueueSize(), 0u);
    }
    busy->EnsureLoaded();
    EXPECT_EQ(document.LoadedPages().size(), 2u);
}

TEST(PageContent, SaveWritesOneFlateStreamAndTheResourcesTheElementsName)
{
    loadertest::TempDir dir;
    const std::filesystem::path output = dir.Path() / "out.pdf";
    {
        TestDocument document;
        ASSERT_TRUE(document.Open(WriteFixture(dir).string()));
        std::shared_ptr<Page> page = document.GetPageWithoutLoad(0);
        AppendShading(page);
        Append(page, Square(20, 20, 30));
        ASSERT_EQ(document.Save(Wide(output), false, nullptr, {}), Document::SaveOk);
    }
    const SavedPage saved = ReadSavedPage(output, 0);
    ASSERT_TRUE(PDFObjectCast<PDFObjectReference>(saved.contents.get()));
    EXPECT_EQ(saved.filter, "FlateDecode");
    EXPECT_NE(saved.data.find(" sh\n"), std::string::npos) << saved.data;
    EXPECT_NE(saved.data.find("20 20 30 30 re"), std::string::npos) << saved.data;
    auto* resources = PDFObjectCast<PDFObjectDictionary>(saved.resources.get());
    ASSERT_TRUE(resources);
    auto* shadings = PDFObjectCast<PDFObjectDictionary>(resources->Get("Shading"));
    ASSERT_TRUE(shadings);
    ASSERT_EQ(shadings->GetCount(), 1u);
    const auto* reference = PDFObjectCast<PDFObjectReference>(shadings->GetEntries().begin()->second.get());
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetNumber(), 7u);
    // The name the content uses is the one /Resources lists.
    EXPECT_NE(saved.data.find("/" + shadings->GetEntries().begin()->first + " sh"), std::string::npos);
    // Pages nobody changed keep their content.
    EXPECT_EQ(ReadSavedPage(output, 3).data, "0 1 0 rg 0 0 20 20 re f");
}

TEST(PageContent, EditAfterASaveIsWrittenByTheNextSave)
{
    loadertest::TempDir dir;
    const std::filesystem::path first = dir.Path() / "first.pdf";
    const std::filesystem::path second = dir.Path() / "second.pdf";
    {
        TestDocument document;
        ASSERT_TRUE(document.Open(WriteFixture(dir).string()));
        std::shared_ptr<Page> page = document.GetPageWithoutLoad(1);
        Append(page, Square(1, 1, 11));
        ASSERT_EQ(document.Save(Wide(first), false, nullptr, {}), Document::SaveOk);
        // The save read the document's objects again from the new file; the
        // page edits its loaded content and a page loaded only now reads the
        // new file.
        Append(page, Square(2, 2, 22));
        AppendShading(document.GetPageWithoutLoad(0));
        ASSERT_EQ(document.Save(Wide(second), false, nullptr, {}), Document::SaveOk);
        // A third edit goes in as an incremental update of that file.
        Append(page, Square(4, 4, 44));
        ASSERT_EQ(document.Save(Wide(second), true, nullptr, {}), Document::SaveOk);
        // And once more in place, with nothing changed.
        ASSERT_EQ(document.Save(Wide(second), false, nullptr, {}), Document::SaveOk);
    }
    const SavedPage edited = ReadSavedPage(second, 1);
    EXPECT_EQ(edited.filter, "FlateDecode");
    EXPECT_NE(edited.data.find("1 1 11 11 re"), std::string::npos) << edited.data;
    EXPECT_NE(edited.data.find("2 2 22 22 re"), std::string::npos) << edited.data;
    EXPECT_NE(edited.data.find("4 4 44 44 re"), std::string::npos) << edited.data;
    EXPECT_NE(ReadSavedPage(second, 0).data.find(" sh\n"), std::string::npos);
    EXPECT_EQ(ReadSavedPage(first, 1).data.find("2 2 22 22 re"), std::string::npos);
}

TEST(PageContent, EditSavedAsACopyIsAlsoInTheNextSave)
{
    loadertest::TempDir dir;
    const std::filesystem::path copy = dir.Path() / "copy.pdf";
    const std::filesystem::path saved = dir.Path() / "saved.pdf";
    {
        TestDocument document;
        ASSERT_TRUE(document.Open(WriteFixture(dir).string()));
        std::shared_ptr<Page> page = document.GetPageWithoutLoad(1);
        Append(page, Square(3, 3, 33));
        ASSERT_EQ(document.SaveCopy(Wide(copy), nullptr, {}), Document::SaveOk);
        // The document still reads its own file, where the page has no
        // content yet; the page is unloaded and loaded again from it.
        page->Unload();
        page->EnsureLoaded();
        ASSERT_EQ(document.Save(Wide(saved), false, nullptr, {}), Document::SaveOk);
    }
    EXPECT_NE(ReadSavedPage(copy, 1).data.find("3 3 33 33 re"), std::string::npos);
    EXPECT_NE(ReadSavedPage(saved, 1).data.find("3 3 33 33 re"), std::string::npos);
}

TEST(PageContent, ContentThatCouldNotBeReadIsNeverReplaced)
{
    loadertest::TempDir dir;
    const std::filesystem::path output = dir.Path() / "out.pdf";
    {
        TestDocument document;
        ASSERT_TRUE(document.Open(WriteFixture(dir).string()));
        std::shared_ptr<Page> page = document.GetPageWithoutLoad(2);
        page->EnsureLoaded();
        EXPECT_EQ(page->GetLoadState(), PageLoadState::Loaded);
        EXPECT_TRUE(page->IsContentIncomplete());
        // Readers get an empty sequence, writers none.
        EXPECT_TRUE(SequenceReadLock(page).Get());
        EXPECT_FALSE(SequenceWriteLock(page).Get());
        // Marked changed anyway (a moved page is), the save keeps its stream.
        page->SetModified(true);
        std::shared_ptr<Page> unloadable = document.GetPageWithoutLoad(4);
        unloadable->EnsureLoaded();
        EXPECT_TRUE(unloadable->IsContentIncomplete());
        unloadable->SetModified(true);
        ASSERT_EQ(document.Save(Wide(output), false, nullptr, {}), Document::SaveOk);
        EXPECT_FALSE(page->IsModified());
    }
    const SavedPage saved = ReadSavedPage(output, 2);
    EXPECT_EQ(saved.data, "(does not decode)");
    const auto* reference = PDFObjectCast<PDFObjectReference>(saved.contents.get());
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetNumber(), 8u);
    // A shading that does not load: the page shows the rest, but keeps its
    // stream.
    const SavedPage unloadable = ReadSavedPage(output, 4);
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(unloadable.contents.get())->GetNumber(), 13u);
    EXPECT_EQ(unloadable.data, "0 0 1 1 re f /Sh9 sh");
    std::ifstream in(output, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(bytes.find("these bytes are no zlib data at all"), std::string::npos);
}

TEST(PageContent, MissingCMapIsReportedAndTheContentKeptAsItIs)
{
    loadertest::TempDir dir;
    const std::filesystem::path output = dir.Path() / "out.pdf";
    {
        TestDocument document;
        ASSERT_TRUE(document.Open(WriteFixture(dir).string()));
        std::shared_ptr<Page> page = document.GetPageWithoutLoad(5);
        ASSERT_EQ(page->GetResources()->GetResourceName(std::make_shared<CMapMissingFont>()), "F0");
        int missing = 0;
        page->CMapMissing.Connect([&] { ++missing; });
        page->EnsureLoaded();
        EXPECT_EQ(missing, 1);
        EXPECT_EQ(page->GetLoadState(), PageLoadState::Loaded);
        EXPECT_TRUE(page->IsContentIncomplete());
        // What could be built stays readable; writers get nothing.
        EXPECT_FALSE(SequenceReadLock(page).Get()->GetChildren().empty());
        EXPECT_FALSE(SequenceWriteLock(page).Get());
        page->SetModified(true);
        ASSERT_EQ(document.Save(Wide(output), false, nullptr, {}), Document::SaveOk);
    }
    const SavedPage saved = ReadSavedPage(output, 5);
    const auto* reference = PDFObjectCast<PDFObjectReference>(saved.contents.get());
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetNumber(), 16u);
    EXPECT_EQ(saved.data, "BT /F0 12 Tf (B) Tj ET 0 0 1 1 re f");
}

// An optimised save rebuilds the /Resources of pages nobody changed from what
// their content names: an unused shading goes, a used one stays, and the
// content itself is not written again.
TEST(PageContent, OptimisedSaveListsOnlyTheResourcesUnchangedContentNames)
{
    loadertest::TempDir dir;
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/MediaBox[0 0 200 200]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/Contents 5 0 R/Resources<</Shading<</Sh1 7 0 R>>>>>>");
    writer.Object(4, "<</Type/Page/Parent 2 0 R/Contents 6 0 R/Resources<</Shading<</Sh1 7 0 R>>>>>>");
    writer.Object(5, StreamObject("", "0 0 1 rg 10 10 50 50 re f"));
    writer.Object(6, StreamObject("", "/Sh1 sh"));
    writer.Object(7,
        "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]"
        "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>");
    const std::filesystem::path input = dir.Path() / "in.pdf";
    const std::filesystem::path output = dir.Path() / "out.pdf";
    std::ofstream(input, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    {
        TestDocument document;
        ASSERT_TRUE(document.Open(input.string()));
        OptimizedSaveManager::Instance().SetInForce(true);
        const int32_t result = document.Save(Wide(output), false, nullptr, {});
        OptimizedSaveManager::Instance().Reset();
        ASSERT_EQ(result, Document::SaveOk);
    }
    const SavedPage unused = ReadSavedPage(output, 0);
    EXPECT_FALSE(unused.resources);
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(unused.contents.get())->GetNumber(), 5u);
    const SavedPage used = ReadSavedPage(output, 1);
    auto* resources = PDFObjectCast<PDFObjectDictionary>(used.resources.get());
    ASSERT_TRUE(resources);
    auto* shadings = PDFObjectCast<PDFObjectDictionary>(resources->Get("Shading"));
    ASSERT_TRUE(shadings && shadings->Get("Sh1"));
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(used.contents.get())->GetNumber(), 6u);
}

// A form without /Resources takes its font from its page. The optimised
// save rewrites the unchanged page's /Resources: the form must still reach
// the font and keep its text; when the font cannot be loaded, what was read
// is not the whole form and the form's stream is kept as it was.
TEST(PageContent, OptimisedSaveKeepsWhatAFormTakesFromItsPage)
{
    fonttest::UseBuildResources();
    const std::string formText = "BT /F1 12 Tf 10 10 Td (a) Tj ET";
    for (const bool fontLoads : {true, false}) {
        SCOPED_TRACE(fontLoads ? "font loads" : "font does not load");
        loadertest::TempDir dir;
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 200 200]>>");
        writer.Object(3,
            "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</XObject<</Fm 5 0 R>>/Font<</F1 6 0 R>>>>>>");
        writer.Object(4, StreamObject("", "/Fm Do"));
        writer.Object(5, StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]", formText));
        writer.Object(6, fontLoads ? "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>" : "(not a font)");
        const std::filesystem::path input = dir.Path() / "in.pdf";
        const std::filesystem::path output = dir.Path() / "out.pdf";
        std::ofstream(input, std::ios::binary) << writer.Bytes("/Root 1 0 R");
        {
            TestDocument document;
            ASSERT_TRUE(document.Open(input.string()));
            OptimizedSaveManager::Instance().SetInForce(true);
            const int32_t result = document.Save(Wide(output), false, nullptr, {});
            OptimizedSaveManager::Instance().Reset();
            ASSERT_EQ(result, Document::SaveOk);
        }
        TestDocument document;
        ASSERT_TRUE(document.Open(output.string()));
        PDFFile& file = document.GetFile();
        PDFPage* leaf = document.GetPageWithoutLoad(0)->GetPageObject();
        ASSERT_TRUE(leaf->GetResources());
        PDFObjectDictionary* pageResources = leaf->GetResources()->Get_Dictionary(&file);
        ASSERT_TRUE(pageResources);
        auto* xobjects = GetDictionaryObject(pageResources->Get("XObject"), &file);
        ASSERT_TRUE(xobjects);
        PDFObject* formObject = xobjects->Get("Fm");
        auto* form = PDFObjectCast<PDFObjectStream>(ResolveObject(formObject, &file));
        ASSERT_TRUE(form);
        const std::string content = ReadContentBytes(formObject, file);
        if (fontLoads) {
            PDFObjectDictionary* formResources = GetDictionaryObject(form->GetEntry("Resources"), &file);
            PDFObjectDictionary* fonts =
                GetDictionaryObject((formResources ? formResources : pageResources)->Get("Font"), &file);
            ASSERT_TRUE(fonts);
            EXPECT_EQ(fonts->GetCount(), 1u);
            EXPECT_NE(content.find("(a)Tj"), std::string::npos) << content;
        } else {
            EXPECT_EQ(content, formText);
            auto* fonts = GetDictionaryObject(pageResources->Get("Font"), &file);
            EXPECT_TRUE(fonts && fonts->Get("F1"));
        }
    }
}

// A page drawn as read, never loaded, lets the image its reading loaded go
// with its last holder, as a loaded page lets its resources go: drawing a
// document page after page keeps one page's images, not every page's.
// Another holder of the page keeps them, and so does the first page, as the
// cache purge keeps it.
TEST(PageContent, AStreamedPageLetsTheResourcesItReadGoWithItsLastHolder)
{
    loadertest::TempDir dir;
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/MediaBox[0 0 200 200]>>");
    const std::string page = "<</Type/Page/Parent 2 0 R/Contents 5 0 R/Resources<</XObject<</Im 6 0 R>>>>>>";
    writer.Object(3, page);
    writer.Object(4, page);
    writer.Object(5, StreamObject("", "q 10 0 0 10 0 0 cm /Im Do Q"));
    writer.Object(6,
        StreamObject("/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
            std::string(1, '\x80')));
    const std::filesystem::path path = dir.Path() / "streamed.pdf";
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    const struct {
        const char* name;
        int32_t index;
        bool anotherHolder;
        bool kept;
    } cases[] = {
        {"the last holder of a later page", 1, false, false},
        {"another holder of the page", 1, true, true},
        {"the first page", 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDocument document;
        ASSERT_TRUE(document.Open(path.string()));
        std::shared_ptr<Page> streamed = document.GetPageWithoutLoad(c.index);
        int elements = 0;
        streamed->StreamContent([&](const std::shared_ptr<PageElement>&) {
            ++elements;
            return true;
        });
        EXPECT_EQ(elements, 1);
        EXPECT_EQ(streamed->GetLoadState(), PageLoadState::NotLoaded);
        const auto& images = streamed->GetResources()->GetMap(ResourceKind::XObject);
        ASSERT_EQ(images.size(), 1u);
        const std::weak_ptr<Resource> image = images.begin()->second;
        std::shared_ptr<Page> other = c.anotherHolder ? document.GetPageWithoutLoad(c.index) : nullptr;
        document.ReleasePage(std::move(streamed));
        EXPECT_EQ(image.expired(), !c.kept);
        std::shared_ptr<Page> again = document.GetPageWithoutLoad(c.index);
        EXPECT_EQ(again->GetResources()->GetMap(ResourceKind::XObject).size(), c.kept ? 1u : 0u);
        // Released or not, the page reads as it did.
        elements = 0;
        again->StreamContent([&](const std::shared_ptr<PageElement>&) {
            ++elements;
            return true;
        });
        EXPECT_EQ(elements, 1);
        EXPECT_EQ(again->GetResources()->GetMap(ResourceKind::XObject).size(), 1u);
    }
}
