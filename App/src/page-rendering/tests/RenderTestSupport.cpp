/*
 * Builds small PDF files, opens them through the library's function tables and draws them onto a
 * 100 by 100 bitmap whose pixels can be read back. WritePdf makes the file, Document opens it and
 * hands out pages, content and elements, and Canvas supplies the render target; DrawPage runs that
 * path once from start to end. The function tables are fetched once and shared by all threads, and
 * opening a Document initialises the library first. Handles returned by Document belong to the
 * caller, who gives them back with Release.
 */
#include "RenderTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include <unistd.h>

namespace rendertest {

namespace {

HFTTable Table(const char* name)
{
    // A table lives as long as its service object: held for the program.
    static std::mutex lock;
    // Docgraph and Read can get here at the same time from two threads, so the lock guards this
    // list.
    static std::vector<Ptr> held;
    Ptr service = sotest::Service(name);
    HFTTable table = nullptr;
    auto provide = SODetails::EntryAt<ProvideHFTFn>(service.get(), ZURA::kProvideHFTEntry);
    EXPECT_NE(nullptr, provide);
    if (provide != nullptr) {
        EXPECT_EQ(0, provide(service.get(), &table));
    }
    std::lock_guard guard(lock);
    held.push_back(std::move(service));
    return table;
}

// Widens char by char without decoding, so the text has to be ASCII.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

// The local static is set once even when several threads arrive together. A null table from a
// failed lookup is kept too and not fetched again.
HFTTable Docgraph()
{
    static HFTTable table = Table(ZURA::kDocgraphServiceName);
    return table;
}

HFTTable Read()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

// The process id keeps test programs running side by side apart. Within one process a repeated
// name empties the earlier folder, so two users of a name must not overlap.
std::filesystem::path Scratch(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() / ("paintkit-test-" + std::to_string(getpid())) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void InitLibrary()
{
    static std::once_flag once;
    // A failed assert leaves only the lambda, and call_once still counts it as done: the failure
    // is reported once and callers carry on.
    std::call_once(once, [] {
        const std::u16string resources = Wide(ZURA_RESOURCES_DIR);
        const std::u16string temporary = Wide(Scratch("temporary").string());
        const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), temporary.c_str(), temporary.c_str()};
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDInit)(&data));
    });
}

// Object numbers are fixed: 1 is the catalog, 2 the page tree, page i is 10 + 2i with its stream
// one above, and extra objects start at 100, which is how resources can name "100 0 R". With extra
// objects there is room for 45 pages, since a 46th would take number 100 itself.
void WritePdf(const std::filesystem::path& path, const std::vector<std::string>& pages, const std::string& resources,
    const std::vector<std::string>& extra)
{
    std::vector<std::pair<int, std::string>> objects;
    objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) {
        const int page = 10 + 2 * int(i);
        kids += std::to_string(page) + " 0 R ";
        objects.emplace_back(page,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << " + resources + " >> /Contents "
                + std::to_string(page + 1) + " 0 R >>");
        objects.emplace_back(page + 1,
            "<< /Length " + std::to_string(pages[i].size()) + " >>\nstream\n" + pages[i] + "\nendstream");
    }
    objects.emplace_back(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    for (size_t i = 0; i < extra.size(); ++i) {
        objects.emplace_back(100 + int(i), extra[i]);
    }
    // Puts the highest number last, which sizes the offset table: one page without extras ends at
    // 11 and gives 12 entries.
    std::sort(objects.begin(), objects.end());
    std::string file = "%PDF-1.7\n";
    std::vector<size_t> offsets(size_t(objects.back().first + 1), 0);
    for (const auto& [number, body] : objects) {
        offsets[size_t(number)] = file.size();
        file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t xref = file.size();
    file += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    for (size_t n = 1; n < offsets.size(); ++n) {
        char line[32];
        // Offset 0 marks an unused number, as the header comes before every object. Both forms are
        // exactly 20 bytes with the space before the newline, the entry size the format demands.
        std::snprintf(line, sizeof line, offsets[n] != 0 ? "%010zu 00000 n \n" : "0000000000 65535 f \n", offsets[n]);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anyone opens it.
    std::ofstream(path, std::ios::binary) << file;
}

Document::Document(const std::filesystem::path& path)
{
    InitLibrary();
    const std::u16string wide = Wide(path.string());
    const _PDDocOpenParamsRec params{
        sizeof(_PDDocOpenParamsRec), nullptr, wide.c_str(), nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocOpen)(&params, &doc_));
}

Document::~Document()
{
    if (doc_ != nullptr) {
        HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
    }
}

// The page is released here and only the content goes to the caller, who must release it.
PDEContent Document::Content(int32_t index) const
{
    PDPage page = nullptr;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, index, &page));
    PDEContent content = nullptr;
    EXPECT_EQ(PD_OK, HFT_PDE_READ(Read(), PDPageGetReadOnlyContent)(page, &content));
    Release(page);
    return content;
}

PDPage Document::Page(int32_t index) const
{
    PDPage page = nullptr;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, index, &page));
    return page;
}

// Looks through the page's top-level elements in order and stops at the first of the given type.
// Those passed over are released; the match is the caller's to release, and null means there was
// none.
PDEElement Document::FirstElement(int32_t index, int32_t type) const
{
    PDEContent content = Content(index);
    int32_t count = 0;
    HFT_PDE_READ(Read(), PDEContentGetNumElems)(content, &count);
    PDEElement found = nullptr;
    for (int32_t i = 0; i < count && found == nullptr; ++i) {
        PDEElement element = nullptr;
        HFT_PDE_READ(Read(), PDEContentGetElem)(content, i, &element);
        int32_t kind = 0;
        HFT_PDE_READ(Read(), PDEElementGetType)(element, &kind);
        if (kind == type) {
            found = element;
        } else {
            Release(element);
        }
    }
    Release(content);
    return found;
}

// Accepts null, so callers can release whatever a failed lookup left them.
void Release(void* handle)
{
    if (handle != nullptr) {
        HFT_PDE_READ(Read(), HFTHandleRelease)(handle);
    }
}

Canvas::Canvas() : graphics(sotest::Service("GraphicsService"))
{
    const graphics::BitmapProps props{100, 100, graphics::kFormatPargb32, 72, 72};
    EXPECT_EQ(0, graphics_calls::service::CreateBitmap(graphics.get(), &props, bitmap.Receive()));
    EXPECT_EQ(0, graphics_calls::service::CreateBitmapRenderTarget(graphics.get(), bitmap.get(), 1, target.Receive()));
    EXPECT_EQ(0, graphics_calls::target::Clear(target.get(), 0xFFFFFFFFu));
    // Maps y to 100 - y, because PDF pages count up from the bottom and the bitmap's rows run down
    // from the top.
    const graphics::GMatrix flip{1, 0, 0, -1, 0, 100};
    EXPECT_EQ(0, graphics_calls::target::SetTransform(target.get(), &flip));
}

// Holds plain pointers to this canvas's target and to the context, so both must outlive the
// drawing call.
RenderParams Canvas::Params(ServiceObject* context, CancelRecord cancel) const
{
    return RenderParams{target.get(), {0, 0, 100, 100}, nullptr, context, cancel};
}

// Takes page coordinates with y from the bottom and ends painting before it reads. At(80, 20)
// reads row 79, at byte 79 * stride + 320; the stride comes from the lock, as rows may be padded.
uint32_t Canvas::At(int x, int y)
{
    EXPECT_EQ(0, graphics_calls::target::EndPaint(target.get()));
    graphics::BitmapLock lock{};
    EXPECT_EQ(0, graphics_calls::bitmap::Lock(bitmap.get(), nullptr, graphics::kLockRead, &lock));
    uint32_t pixel = 0;
    std::memcpy(&pixel, lock.data + size_t(100 - 1 - y) * size_t(lock.stride) + size_t(x) * 4, 4);
    graphics_calls::bitmap::Unlock(bitmap.get());
    return pixel;
}

Canvas DrawPage(ServiceObject* service, const std::string& content, const std::string& resources,
    const std::vector<std::string>& extra)
{
    const auto file = Scratch("page") / "page.pdf";
    WritePdf(file, {content}, resources, extra);
    Document doc(file);
    Canvas canvas;
    PDEContent c = doc.Content(0);
    const RenderParams params = canvas.Params();
    EXPECT_EQ(0, Call(service, 1, c, &params));
    // Given back before doc closes the document on return; the canvas keeps its own bitmap and
    // stays readable.
    Release(c);
    return canvas;
}

} // namespace rendertest
