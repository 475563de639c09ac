// The font entries: what a font of page content tells of itself (kind,
// descriptor, matrix, box, embedding, writing mode, widths, style, family,
// Unicode), the font of a text state, and a text item's glyph outlines.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include <atom/atom.h>

#include "base/CoreStrings.h"
#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/Symbol.h"
#include "fonts/Type3FontResource.h"
#include "standard-fonts/FontDescription.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Docgraph {

namespace {

// The length is passed explicitly, so zero bytes inside a code survive: the bytes 00 41 make a
// string of two characters. Callers refuse a null code and a zero count beforehand.
std::string CodeOf(const uint8_t* code, uint32_t count)
{
    return std::string(reinterpret_cast<const char*>(code), count);
}

int16_t Truncated(float value)
{
    // Cuts towards zero and clamps before the cast, since converting a float outside the range of
    // int16_t is undefined. 712.9 gives 712, -212.7 gives -212 and 40000 gives 32767.
    return static_cast<int16_t>(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
}

// Forwards the steps of a glyph outline to the caller's callbacks.
class OutlineForwarder final : public Core::IOutlineConverter {
public:
    OutlineForwarder(const PDEGlyphOutlineCallbacks& callbacks, void* data) : callbacks_(callbacks), data_(data) {}
    void MoveTo(const Math::Point& p) override
    {
        // Each callback is optional: a null one drops its own kind of step and leaves the others
        // running.
        if (callbacks_.moveTo != nullptr) {
            // The array lives on this stack frame, so a callback that wants the point later must
            // copy it.
            const float point[2] = {p.x, p.y};
            callbacks_.moveTo(data_, point);
        }
    }
    void LineTo(const Math::Point& p) override
    {
        if (callbacks_.lineTo != nullptr) {
            const float point[2] = {p.x, p.y};
            callbacks_.lineTo(data_, point);
        }
    }
    void ConicTo(const Math::Point& c, const Math::Point& e) override
    {
        // A conic is not rewritten as a cubic when conicTo is null; the curve is simply left out.
        // A caller that needs whole outlines has to supply both curve callbacks.
        if (callbacks_.conicTo != nullptr) {
            const float control[2] = {c.x, c.y}, end[2] = {e.x, e.y};
            callbacks_.conicTo(data_, control, end);
        }
    }
    void CubicTo(const Math::Point& c1, const Math::Point& c2, const Math::Point& e) override
    {
        if (callbacks_.cubicTo != nullptr) {
            const float first[2] = {c1.x, c1.y}, second[2] = {c2.x, c2.y}, end[2] = {e.x, e.y};
            callbacks_.cubicTo(data_, first, second, end);
        }
    }

private:
    // Held by reference, so the caller's callback table must outlive the forwarder. That holds in
    // PDETextItemGetCharOutline, where the forwarder is a local.
    const PDEGlyphOutlineCallbacks& callbacks_;
    void* data_;
};

} // namespace

int32_t ZURA_STDCALL PDETextStateGetFont(PDETextState state, PDEFont* out)
{
    return Guarded("PDETextStateGetFont", [&]() -> int32_t {
        if (state == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A text state with no font set is not an error: the answer is PD_OK with a null handle.
        const std::shared_ptr<Core::FontResource>& font = state->state.font.font;
        *out = font ? new _PDEFontRec(font) : nullptr;
        return PD_OK;
    });
}

// The kind only separates Type 3 fonts, given as 3, from all others, given as 2; it does not tell
// those others apart.
int32_t ZURA_STDCALL PDEFontGetKind(PDEFont font, int32_t* out)
{
    if (font == nullptr || out == nullptr || !font->font) {
        return PD_BAD_ARGUMENT;
    }
    *out = font->font->IsType3() ? 3 : 2;
    return PD_OK;
}

int32_t ZURA_STDCALL PDEFontGetDescriptor(PDEFont font, PDEFontDescriptorRec* out)
{
    return Guarded("PDEFontGetDescriptor", [&]() -> int32_t {
        if (font == nullptr || out == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        // The size field is input: the caller fills it in before the call, and it must match
        // exactly. The test comes before any write, so a record of another layout is left
        // untouched.
        if (out->size != sizeof(PDEFontDescriptorRec)) {
            return PD_NOT_SUPPORTED;
        }
        const std::shared_ptr<const Core::FontDescription> descriptor = font->font->GetFontDescriptor();
        if (!descriptor) {
            return PD_FONT_MISSING;
        }
        // The box may store its corners either way round, so the sides are sorted below, top being
        // the larger y. The reference stays valid because the local descriptor pointer keeps its
        // object alive.
        const Math::Rectangle& box = descriptor->FontBBox;
        out->flags = descriptor->Flags;
        out->left = std::min(box.x1, box.x2);
        out->top = std::max(box.y1, box.y2);
        out->right = std::max(box.x1, box.x2);
        out->bottom = std::min(box.y1, box.y2);
        // Fractions are lost towards zero: an ascent of 905.3 becomes 905 and a descent of -211.9
        // becomes -211, not -212.
        out->missingWidth = Truncated(descriptor->MissingWidth);
        out->ascent = Truncated(descriptor->Ascent);
        out->descent = Truncated(descriptor->Descent);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontGetMatrix(PDEFont font, PDEMatrix* out)
{
    return Guarded("PDEFontGetMatrix", [&]() -> int32_t {
        if (font == nullptr || out == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        const Math::Matrix m = font->font->GetFontMatrix();
        *out = PDEMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontGetBBox(PDEFont font, SLRectF* out)
{
    return Guarded("PDEFontGetBBox", [&]() -> int32_t {
        if (font == nullptr || out == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        Math::Rectangle box;
        // A Type 3 font carries its box in the font itself, so it is answered without a
        // descriptor. For the others the descriptor is the only source, and its absence gives
        // PD_FONT_MISSING.
        if (font->font->IsType3()) {
            box = static_cast<const Core::Type3FontResource&>(*font->font).GetFontBBox();
        } else {
            const std::shared_ptr<const Core::FontDescription> descriptor = font->font->GetFontDescriptor();
            if (!descriptor) {
                return PD_FONT_MISSING;
            }
            box = descriptor->FontBBox;
        }
        *out = SLRectF{
            std::min(box.x1, box.x2), std::max(box.y1, box.y2), std::max(box.x1, box.x2), std::min(box.y1, box.y2)};
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontIsEmbedded(PDEFont font, PDBool* out)
{
    return Guarded("PDEFontIsEmbedded", [&]() -> int32_t {
        if (font == nullptr || out == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<const Core::FontDescription> descriptor = font->font->GetFontDescriptor();
        // A font without a descriptor gives an error and not a plain no. With one, the answer is 1
        // only if a font file is named and has also been loaded; a file that is named but not
        // loaded reads as 0.
        if (!descriptor) {
            return PD_FONT_MISSING;
        }
        *out = descriptor->fontFile.fontFileKind != 0 && descriptor->fontFile.fontFileLoaded ? 1 : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontIsVertical(PDEFont font, int32_t* out)
{
    if (font == nullptr || out == nullptr || !font->font) {
        return PD_BAD_ARGUMENT;
    }
    *out = font->font->IsVertical() ? 1 : 0;
    return PD_OK;
}

int32_t ZURA_STDCALL PDEFontGetWidth(PDEFont font, const uint8_t* code, uint32_t count, int16_t* out)
{
    return Guarded("PDEFontGetWidth", [&]() -> int32_t {
        if (font == nullptr || code == nullptr || count == 0 || out == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        *out = Truncated(font->font->GetWidth(CodeOf(code, count)) * 1000);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontGetVerticalMetrics(PDEFont font, const uint8_t* code, uint32_t count, float metrics[3])
{
    return Guarded("PDEFontGetVerticalMetrics", [&]() -> int32_t {
        if (font == nullptr || code == nullptr || count == 0 || metrics == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        // The caller's array needs room for three floats: the vertical advance, then the x and y
        // of the position vector. They are passed on as the font gives them, without the factor of
        // 1000 that PDEFontGetWidth applies.
        const Core::FontResource::VerticalMetrics vertical = font->font->GetVerticalMetrics(CodeOf(code, count));
        metrics[0] = vertical.w1y;
        metrics[1] = vertical.vx;
        metrics[2] = vertical.vy;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontGetStyle(PDEFont font, int32_t* out)
{
    return Guarded("PDEFontGetStyle", [&]() -> int32_t {
        if (font == nullptr || out == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        *out = font->font->GetStyle();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontGetFamilyName(PDEFont font, _PDFontFamilyRec* out)
{
    return Guarded("PDEFontGetFamilyName", [&]() -> int32_t {
        if (font == nullptr || out == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        const Core::FontKey key = font->font->GetFamilyName();
        // Stays -1 in the result if SLGetAtomFromString stores nothing, as its return value is not
        // looked at.
        int32_t atom = -1;
        SLGetAtomFromString(Core::WStringToUtf8(key.name).c_str(), &atom);
        *out = _PDFontFamilyRec{atom, font->font->GetStyle(), key.number};
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontGetUnicode(PDEFont font, const uint8_t* code, uint32_t count, char16_t* buffer,
    uint32_t capacity, uint32_t* written)
{
    return Guarded("PDEFontGetUnicode", [&]() -> int32_t {
        if (font == nullptr || code == nullptr || count == 0 || written == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        // One code gives exactly one UTF-16 unit, so the written count is 1 even when the buffer
        // is null or too small. A caller can thus ask for the size first; capacity counts units,
        // not bytes.
        const char16_t unicode = font->font->GetUnicode(CodeOf(code, count));
        *written = 1;
        if (buffer != nullptr) {
            if (capacity == 0) {
                return PD_BUFFER_TOO_SMALL;
            }
            buffer[0] = unicode;
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontGetCodeForUnicode(PDEFont font, const char16_t* units, uint32_t count, uint8_t* buffer,
    uint32_t capacity, uint32_t* written)
{
    return Guarded("PDEFontGetCodeForUnicode", [&]() -> int32_t {
        if (font == nullptr || units == nullptr || count == 0 || written == nullptr || !font->font) {
            return PD_BAD_ARGUMENT;
        }
        // Only the first unit is looked up, whatever the count. The length of the code is stored
        // before the buffer is checked, so a null buffer serves as a size query.
        const std::string code = font->font->GetCodeForUnicode(units[0]);
        *written = static_cast<uint32_t>(code.size());
        if (buffer != nullptr) {
            // Nothing is copied unless the whole code fits: a code of two bytes with a capacity of
            // 1 reports 2 and leaves the buffer alone. An empty code succeeds with a length of 0,
            // even at zero capacity.
            if (capacity < code.size()) {
                return PD_BUFFER_TOO_SMALL;
            }
            std::copy(code.begin(), code.end(), buffer);
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextItemGetCharOutline(PDETextItem item, uint32_t index,
    const PDEGlyphOutlineCallbacks* callbacks, void* data)
{
    return Guarded("PDETextItemGetCharOutline", [&]() -> int32_t {
        if (item == nullptr || callbacks == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const auto& symbols = item->phrase->GetSymbols();
        // The index counts the symbols of the item's phrase, not bytes or Unicode characters. It
        // is unsigned, so the upper bound is the only test needed.
        if (index >= symbols.size()) {
            return PD_OUT_OF_RANGE;
        }
        const std::shared_ptr<Core::FontResource>& font = item->phrase->GetTextState().font.font;
        // Type 3 glyphs are drawn by content streams and have no outline to forward, so they get
        // the same answer as a missing font.
        if (!font || font->IsType3()) {
            return PD_FONT_MISSING;
        }
        const Core::CSymbol& symbol = symbols[index];
        OutlineForwarder forwarder(*callbacks, data);
        // The callbacks run inside this call. No matrix is applied here: the points arrive as the
        // font yields them, and placing them on the page with the run's size and matrix is left to
        // the caller.
        font->GetGlyphOutline(static_cast<uint32_t>(symbol.glyphIndex), symbol.width, forwarder);
        return PD_OK;
    });
}

} // namespace Docgraph
