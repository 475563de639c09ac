// Fuzz target over the renderer as its callers reach it: the input is
// opened as a document through the document tables and its first pages are
// drawn by "PaintkitService" into small bitmaps of "GraphicsService", each
// page scaled to fit a bounded canvas whatever its size. Nothing may crash,
// hang or leak; a document that does not open, or a page the service
// refuses, ends the input.
#include "RenderTestSupport.h"
#include "TestSupport.h"

#include <ZURA/DocgraphNavigationHFT.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int32_t kMaxPages = 3;
// The canvas's longer side: enough pixels for every drawing path (images,
// shadings, patterns, glyphs) to run, few enough for many inputs a second.
constexpr float kCanvasSide = 160.0f;

void DrawPage(PDDoc doc, int32_t index, ServiceObject* graphics, ServiceObject* paintkit)
{
    PDPage page = nullptr;
    if (HFT_DOCGRAPH(rendertest::Docgraph(), PDDocGetPage)(doc, index, &page) != PD_OK || page == nullptr)
        return;
    SLRectF crop{};
    HFT_DOCGRAPH(rendertest::Docgraph(), PDPageGetCropBox)(page, &crop);
    const float width = std::fabs(crop.right - crop.left);
    const float height = std::fabs(crop.top - crop.bottom);
    const float longer = std::max(width, height);
    const float scale = longer > 0 && std::isfinite(longer) ? kCanvasSide / longer : 1.0f;
    const int32_t w = std::clamp(static_cast<int32_t>(std::ceil(width * scale)), 1, int32_t(kCanvasSide));
    const int32_t h = std::clamp(static_cast<int32_t>(std::ceil(height * scale)), 1, int32_t(kCanvasSide));

    rendertest::Ptr bitmap;
    rendertest::Ptr target;
    const graphics::BitmapProps props{w, h, graphics::kFormatPargb32, 72, 72};
    if (graphics_calls::service::CreateBitmap(graphics, &props, bitmap.Receive()) == 0
        && graphics_calls::service::CreateBitmapRenderTarget(graphics, bitmap.get(), 1, target.Receive()) == 0) {
        const float left = std::min(crop.left, crop.right);
        const float top = std::max(crop.bottom, crop.top);
        const graphics::GMatrix device{scale, 0, 0, -scale, -left * scale, top * scale};
        graphics_calls::target::SetTransform(target.get(), &device);
        PDEContent content = nullptr;
        if (HFT_PDE_READ(rendertest::Read(), PDPageGetReadOnlyContent)(page, &content) == PD_OK) {
            const rendertest::RenderParams params{target.get(), {0, 0, w, h}, nullptr, nullptr, {}};
            rendertest::Call(paintkit, rendertest::kDrawContent, content, &params);
            rendertest::Release(content);
        }
        graphics_calls::target::EndPaint(target.get());
    }
    rendertest::Release(page);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const std::filesystem::path file = rendertest::Scratch("fuzz") / "input.pdf";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    rendertest::InitLibrary();
    static const rendertest::Ptr graphics = sotest::Service("GraphicsService");
    static const rendertest::Ptr paintkit = sotest::Service("PaintkitService");
    if (!graphics || !paintkit)
        return 0;
    const std::string name = file.string();
    const std::u16string path(name.begin(), name.end());
    const _PDDocOpenParamsRec params{
        sizeof(_PDDocOpenParamsRec), nullptr, path.c_str(), nullptr, nullptr, nullptr, nullptr};
    PDDoc doc = nullptr;
    if (HFT_DOCGRAPH(rendertest::Docgraph(), PDDocOpen)(&params, &doc) != PD_OK || doc == nullptr)
        return 0;
    int32_t count = 0;
    HFT_DOCGRAPH(rendertest::Docgraph(), PDDocGetPageCount)(doc, &count);
    for (int32_t index = 0; index < std::min(count, kMaxPages); ++index)
        DrawPage(doc, index, graphics.get(), paintkit.get());
    HFT_DOCGRAPH(rendertest::Docgraph(), PDDocClose)(doc);
    return 0;
}
