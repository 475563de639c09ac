// The text entries: a text element's items (the runs of one text-showing
// operator), each item's codes, Unicode values, advances, matrices and
// states, and the getters of stand-alone text states.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/StringOut.h"

#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"
#include "text/CharIterator.h"

#include <algorithm>
#include <string_view>

namespace Docgraph {

namespace {

// The text object of a text element; null for any other kind.
Core::TextObject* TextOf(PDEElement element)
{
    // The handle itself is dereferenced unchecked, so callers test it for null first. A handle
    // that holds no element gives null like one of another kind, and callers answer both with
    // PD_WRONG_KIND.
    return element->element && element->element->GetType() == Core::PageElementType::TextObject
        ? static_cast<Core::TextObject*>(element->element.get())
        : nullptr;
}

// The child at the index as a phrase; null when the child is something
// else (text objects hold phrases, but a child is checked before it is used
// as one).
std::shared_ptr<Core::CPhrase> PhraseAt(const Core::TextObject& text, size_t index)
{
    // The index is not checked here; callers keep it below the number of children.
    const std::shared_ptr<Core::PageElement>& child = text.GetChildren()[index];
    if (!child || child->GetType() != Core::PageElementType::Phrase) {
        return nullptr;
    }
    return std::static_pointer_cast<Core::CPhrase>(child);
}

// Reads through the item and its phrase without a test, so the null check on the item has to come
// before it.
size_t SymbolCount(PDETextItem item)
{
    return item->phrase->GetSymbols().size();
}

// Gives a reference into the phrase's own symbol list and does no range check. Callers compare the
// index with SymbolCount first.
const Core::CSymbol& SymbolAt(PDETextItem item, uint32_t index)
{
    return item->phrase->GetSymbols()[index];
}

// Hit as the content's hit test decides it: within the advances and between
// the font's descent and ascent, in the run's own space.
bool Hits(const Core::CPhrase& phrase, const Math::Point& page)
{
    // Without a font there is no ascent or descent to measure against, so such a run is never hit.
    const Core::CCore_Font& font = phrase.GetTextState().font;
    if (!font.font) {
        return false;
    }
    // Moving the point into the run's space, rather than the run onto the page, lets rotated or
    // skewed text be tested against a plain upright box.
    const Math::Point local = phrase.GetMatrix().GetInverse().Transform(page);
    float width = 0;
    // Only the horizontal advances are summed, so the box starts at 0 and is as wide as the run
    // moves along x.
    for (const auto& symbol : phrase.GetSymbols()) {
        width += symbol.xAdvance;
    }
    // The font's values are scaled by the size: an ascent of 0.75 at size 12 reaches up to 9.
    const float ascent = font.font->GetAscent() * font.size;
    const float descent = font.font->GetDescent() * font.size;
    // The min and max keep the test right when a range runs backwards. A total advance of -30
    // accepts x from -30 to 0, and a negative font size, which swaps ascent and descent, still
    // gives a proper range. The edges count as hits.
    return local.x >= std::min(0.0f, width) && local.x <= std::max(0.0f, width) && local.y >= std::min(ascent, descent)
        && local.y <= std::max(ascent, descent);
}

// Shared body of the plain state getters. The field is a pointer to a member of the text state, so
// one template serves them all; the value is converted to the type the result pointer has.
template <class Value, class Field>
int32_t GetField(PDETextState state, Value* out, Field field)
{
    if (state == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = static_cast<Value>(state->state.*field);
    return PD_OK;
}

} // namespace

// Counts the children of any kind, so the count can include one that PDETextGetItem refuses. A
// caller looping up to it must be ready for PD_WRONG_KIND.
int32_t ZURA_STDCALL PDETextGetNumItems(PDEElement text, int32_t* out)
{
    if (text == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const Core::TextObject* object = TextOf(text);
    if (object == nullptr) {
        return PD_WRONG_KIND;
    }
    *out = static_cast<int32_t>(object->GetChildren().size());
    return PD_OK;
}

// A child that is not a text run answers PD_WRONG_KIND rather than being
// handed out as one.
int32_t ZURA_STDCALL PDETextGetItem(PDEElement text, uint32_t index, PDETextItem* out)
{
    return Guarded("PDETextGetItem", [&]() -> int32_t {
        if (text == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const Core::TextObject* object = TextOf(text);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        // Must come before PhraseAt, which indexes the children unchecked.
        if (index >= object->GetChildren().size()) {
            return PD_OUT_OF_RANGE;
        }
        // The phrase is shared with the text object and not copied, and the shared pointer moves
        // into the new handle.
        std::shared_ptr<Core::CPhrase> phrase = PhraseAt(*object, index);
        if (!phrase) {
            return PD_WRONG_KIND;
        }
        *out = new _PDETextItemRec(std::move(phrase));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextGetItemsFlag(PDEElement text, PDBool* out)
{
    return Guarded("PDETextGetItemsFlag", [&]() -> int32_t {
        if (text == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const Core::TextObject* object = TextOf(text);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        // The answer is the knockout setting of the first run alone. A text without children, or
        // whose first child is not a phrase, gives 0.
        std::shared_ptr<Core::CPhrase> first = object->GetChildren().empty() ? nullptr : PhraseAt(*object, 0);
        *out = first && first->GetTextState().knockout ? 1 : 0;
        return PD_OK;
    });
}

// A point that hits nothing is not an error: the call returns PD_OK with a null item, so callers
// must test the item as well as the status.
int32_t ZURA_STDCALL PDETextGetItemAtPoint(PDEElement text, PDEPoint point, PDETextItem* out)
{
    return Guarded("PDETextGetItemAtPoint", [&]() -> int32_t {
        if (text == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const Core::TextObject* object = TextOf(text);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        *out = nullptr;
        // Runs are tried in list order and the first hit wins, so where runs overlap the earlier
        // one is returned. Children that are not phrases are passed over.
        for (size_t i = 0; i < object->GetChildren().size(); ++i) {
            std::shared_ptr<Core::CPhrase> phrase = PhraseAt(*object, i);
            if (phrase && Hits(*phrase, Math::Point{point.x, point.y})) {
                *out = new _PDETextItemRec(std::move(phrase));
                break;
            }
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextItemGetText(PDETextItem item, uint8_t* buffer, uint32_t capacity, uint32_t* count)
{
    return Guarded("PDETextItemGetText", [&]() -> int32_t {
        if (item == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The codes of all symbols are joined into one byte string. A code may be longer than one
        // byte, so the length can exceed the number of characters: three symbols with two-byte
        // codes give six bytes.
        std::string codes;
        for (const auto& symbol : item->phrase->GetSymbols()) {
            codes += symbol.code.view();
        }
        // A view of the same bytes as unsigned values, without a copy. It is valid only while the
        // string above lives, which covers the call below.
        const std::basic_string_view<uint8_t> bytes(reinterpret_cast<const uint8_t*>(codes.data()), codes.size());
        return WriteStringOut(bytes, buffer, capacity, count);
    });
}

int32_t ZURA_STDCALL PDETextItemGetCharCode(PDETextItem item, uint32_t index, uint8_t* buffer, uint32_t capacity,
    uint32_t* count)
{
    return Guarded("PDETextItemGetCharCode", [&]() -> int32_t {
        if (item == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Checked before SymbolAt, which does not check. With four symbols, index 3 is the last
        // that passes.
        if (index >= SymbolCount(item)) {
            return PD_OUT_OF_RANGE;
        }
        // One character's code, which can be several bytes, so it goes out through WriteStringOut
        // with a capacity and a count like the whole text does.
        const std::string code = SymbolAt(item, index).code.str();
        const std::basic_string_view<uint8_t> bytes(reinterpret_cast<const uint8_t*>(code.data()), code.size());
        return WriteStringOut(bytes, buffer, capacity, count);
    });
}

int32_t ZURA_STDCALL PDETextItemGetGState(PDETextItem item, PDEGState* out)
{
    return Guarded("PDETextItemGetGState", [&]() -> int32_t {
        if (item == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = new _PDEGStateRec(item->phrase->GetFullGraphicsState());
        return PD_OK;
    });
}

// Makes the handle that the PDETextStateGet functions below read from. They need only that handle,
// not the item.
int32_t ZURA_STDCALL PDETextItemGetTextState(PDETextItem item, PDETextState* out)
{
    return Guarded("PDETextItemGetTextState", [&]() -> int32_t {
        if (item == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = new _PDETextStateRec(item->phrase->GetTextState());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextItemGetMatrix(PDETextItem item, PDEMatrix* out)
{
    if (item == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // This is the phrase's text matrix. Hits inverts the one from GetMatrix, so the two should not
    // be exchanged.
    const Math::Matrix& m = item->phrase->GetTextMatrix();
    *out = PDEMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
    return PD_OK;
}

int32_t ZURA_STDCALL PDETextItemGetNumChars(PDETextItem item, int32_t* out)
{
    if (item == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = static_cast<int32_t>(SymbolCount(item));
    return PD_OK;
}

int32_t ZURA_STDCALL PDETextItemGetCharAdvance(PDETextItem item, uint32_t index, float advance[2])
{
    if (item == nullptr || advance == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    if (index >= SymbolCount(item)) {
        return PD_OUT_OF_RANGE;
    }
    // The x value is the same advance that Hits adds up for a run's width. Neither element is
    // written when the index is out of range.
    advance[0] = SymbolAt(item, index).xAdvance;
    advance[1] = SymbolAt(item, index).yAdvance;
    return PD_OK;
}

int32_t ZURA_STDCALL PDETextItemGetCharQuad(PDETextItem item, uint32_t index, PDEQuad* out)
{
    return Guarded("PDETextItemGetCharQuad", [&]() -> int32_t {
        if (item == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (index >= SymbolCount(item)) {
            return PD_OUT_OF_RANGE;
        }
        // The corners keep the order in which SymbolQuad gives them and are not sorted into an
        // upright box, so a rotated character keeps its slant.
        const Math::Tetragon quad = Core::CharIterator::SymbolQuad(*item->phrase, index);
        const Math::Point corners[4] = {quad.p0, quad.p1, quad.p2, quad.p3};
        for (int i = 0; i < 4; ++i) {
            out->points[i].x = corners[i].x;
            out->points[i].y = corners[i].y;
        }
        return PD_OK;
    });
}

// The count is written before the capacity is compared, so a caller can ask with capacity 0,
// allocate and call again. For five symbols and capacity 3 it gives count 5 and
// PD_BUFFER_TOO_SMALL and writes no values. An item without symbols succeeds even with capacity 0.
int32_t ZURA_STDCALL PDETextItemGetUnicodes(PDETextItem item, int32_t* buffer, uint32_t capacity, uint32_t* count)
{
    if (item == nullptr || count == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const size_t symbols = SymbolCount(item);
    *count = static_cast<uint32_t>(symbols);
    if (capacity < symbols) {
        return PD_BUFFER_TOO_SMALL;
    }
    // A null buffer is accepted: with enough capacity the call returns PD_OK and has only set the
    // count.
    if (buffer != nullptr) {
        for (size_t i = 0; i < symbols; ++i) {
            buffer[i] = static_cast<int32_t>(item->phrase->GetSymbols()[i].unicode);
        }
    }
    return PD_OK;
}

int32_t ZURA_STDCALL PDETextItemGetCharUnicode(PDETextItem item, uint32_t index, int32_t* buffer, uint32_t capacity,
    uint32_t* count)
{
    if (item == nullptr || count == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // Tested before the count is set, so a bad index leaves the count untouched.
    if (index >= SymbolCount(item)) {
        return PD_OUT_OF_RANGE;
    }
    *count = 1;
    // A symbol carries one Unicode value, so the count is 1 and any capacity above 0 is enough.
    // Capacity 0 works as a size query, as in PDETextItemGetUnicodes.
    if (capacity == 0) {
        return PD_BUFFER_TOO_SMALL;
    }
    if (buffer != nullptr) {
        buffer[0] = static_cast<int32_t>(SymbolAt(item, index).unicode);
    }
    return PD_OK;
}

int32_t ZURA_STDCALL PDETextItemGetBBox(PDETextItem item, HFTHandle any, SLRectF* out)
{
    return Guarded("PDETextItemGetBBox", [&]() -> int32_t {
        if (item == nullptr || any == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The corners may come in either order, so the result is sorted into smaller x, larger y,
        // larger x, smaller y. Corners (60, 80) and (10, 100) give 10, 100, 60, 80.
        const Math::Rectangle box = item->phrase->GetBBox();
        *out = SLRectF{
            std::min(box.x1, box.x2), std::max(box.y1, box.y2), std::max(box.x1, box.x2), std::min(box.y1, box.y2)};
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextStateGetCharSpacing(PDETextState state, float* out)
{
    return GetField(state, out, &Core::CText_State::charSpacing);
}

int32_t ZURA_STDCALL PDETextStateGetWordSpacing(PDETextState state, float* out)
{
    return GetField(state, out, &Core::CText_State::wordSpacing);
}

int32_t ZURA_STDCALL PDETextStateGetHorizontalScale(PDETextState state, float* out)
{
    return GetField(state, out, &Core::CText_State::horizontalScale);
}

int32_t ZURA_STDCALL PDETextStateGetLeading(PDETextState state, float* out)
{
    return GetField(state, out, &Core::CText_State::leading);
}

int32_t ZURA_STDCALL PDETextStateGetFontSize(PDETextState state, float* out)
{
    // The size sits inside the state's font, one level deeper than a pointer to a member of the
    // state can reach, so GetField does not serve here and the null checks are repeated.
    if (state == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = state->state.font.size;
    return PD_OK;
}

// The low two bits: the clipping modes read as the painting they add to.
int32_t ZURA_STDCALL PDETextStateGetRenderMode(PDETextState state, int32_t* out)
{
    // In PDF, modes 4 to 7 are modes 0 to 3 with clipping added. Mode 6, fill and stroke with
    // clipping, gives 6 & 3 = 2, and mode 7 gives 3. A caller cannot tell from the result whether
    // the text also clips.
    if (state == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = state->state.renderMode & 3;
    return PD_OK;
}

int32_t ZURA_STDCALL PDETextStateGetRise(PDETextState state, float* out)
{
    return GetField(state, out, &Core::CText_State::rise);
}

} // namespace Docgraph
