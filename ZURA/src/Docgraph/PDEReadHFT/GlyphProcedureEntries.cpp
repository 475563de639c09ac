// The glyph entries of text items that reach into the item's font: a Type 3
// glyph's procedure as content of its own, and a code's vertical metrics.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"

#include <string_view>

namespace Docgraph {

// A content handle over the glyph's procedure; it takes no lock, as the
// font's procedures are parsed once and read only afterwards.
int32_t ZURA_STDCALL PDETextItemGetCharProc(PDETextItem item, uint32_t index, PDEContent* out)
{
    return Guarded("PDETextItemGetCharProc", [&]() -> int32_t {
        if (item == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = nullptr;
        const auto& symbols = item->phrase->GetSymbols();
        if (index >= symbols.size()) {
            return PD_OUT_OF_RANGE;
        }
        const std::shared_ptr<Core::FontResource>& font = item->phrase->GetTextState().font.font;
        if (!font || !font->IsType3()) {
            return PD_FONT_MISSING;
        }
        std::shared_ptr<Core::PageElementSequence> procedure =
            font->GetGlyphProcedure(font->GetGlyphIndex(symbols[index].code));
        if (procedure) {
            *out = new _PDEContentRec(std::move(procedure), nullptr, _PDEContentRec::Lock{});
        }
        return PD_OK;
    });
}

// w1y, vx and vy of the symbol's code, in thousandths of the font size.
int32_t ZURA_STDCALL PDETextItemGetCharVerticalMetrics(PDETextItem item, uint32_t index, float metrics[3])
{
    return Guarded("PDETextItemGetCharVerticalMetrics", [&]() -> int32_t {
        if (item == nullptr || metrics == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const auto& symbols = item->phrase->GetSymbols();
        if (index >= symbols.size()) {
            return PD_OUT_OF_RANGE;
        }
        const std::shared_ptr<Core::FontResource>& font = item->phrase->GetTextState().font.font;
        if (!font || font->IsType3()) {
            return PD_FONT_MISSING;
        }
        const std::string code = symbols[index].code.str();
        // A composite font keeps metrics per CID; a simple font has none.
        if (font->IsVertical() || std::string_view(font->GetSubtypeName()) == "Type0") {
            const Core::FontResource::VerticalMetrics vertical = font->GetVerticalMetrics(code);
            metrics[0] = vertical.w1y;
            metrics[1] = vertical.vx;
            metrics[2] = vertical.vy;
        } else {
            metrics[0] = -1000;
            metrics[1] = font->GetWidth(code) * 1000 / 2;
            metrics[2] = font->GetAscent() * 1000;
        }
        return PD_OK;
    });
}

} // namespace Docgraph
