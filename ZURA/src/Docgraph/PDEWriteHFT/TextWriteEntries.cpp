// The text entries of the write table: stand-alone text states built field
// by field, text elements made of items, the items' codes, characters,
// states and matrices, fonts found by family for new text, and a text
// element laid out from a string.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/PDDocRec.h"

#include <atom/atom.h>

#include "base/CoreStrings.h"
#include "base/Matrix.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"
#include "resources/Repository.h"
#include "text/TextBoxBuilder.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Docgraph {

namespace {

// Null means that the record is empty or holds another kind of element, and the entries turn both
// into PD_WRONG_KIND. The element itself must not be null. The pointer is borrowed and good only
// while the record keeps its element.
Core::TextObject* TextObjectOf(PDEElement element)
{
    return element->element && element->element->GetType() == Core::PageElementType::TextObject
        ? static_cast<Core::TextObject*>(element->element.get())
        : nullptr;
}

// The member pointer picks the field, and Value is deduced from both the field and the argument,
// so the two types must match exactly. Values are stored without a range check. Fields nested
// inside font cannot be named this way, so the font entries write them directly.
template <class Value>
int32_t SetField(PDETextState state, Value Core::CText_State::*field, Value value)
{
    if (state == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    state->state.*field = value;
    return PD_OK;
}

// The symbols the font decodes from the bytes with the item's text state;
// the item's own text matrix does not move.
Core::SymbolList Decode(const Core::CPhrase& phrase, const uint8_t* codes, uint32_t count)
{
    Math::Matrix scratch = phrase.GetTextMatrix();
    // The font is used without a test, so RefuseAdding must have let the item through first.
    // Building the string with a count keeps zero bytes, which are valid codes.
    return phrase.GetTextState().font.font->DecodeString(std::string(reinterpret_cast<const char*>(codes), count),
        phrase.GetTextState(), scratch);
}

// The answer of an entry that adds codes or characters to an item when it
// stops early: a bad argument, nothing to add, or no font to add them in;
// empty when the entry goes on.
std::optional<int32_t> RefuseAdding(PDETextItem item, const void* input, uint32_t count)
{
    // The order of the tests decides the answer. A null input with count 0 is a bad argument,
    // while a count of 0 on an item without a font is PD_OK. It also means that PDETextItemSetText
    // with count 0 leaves the old symbols in place.
    if (item == nullptr || input == nullptr || !item->phrase) {
        return PD_BAD_ARGUMENT;
    }
    if (count == 0) {
        return PD_OK;
    }
    if (!item->phrase->GetTextState().font.font) {
        return PD_FONT_MISSING;
    }
    return std::nullopt;
}

// The installed family's font in the style, else the document's default
// font; null only when even that cannot be had.
std::shared_ptr<Core::FontResource> FontForFamily(_PDDocRec& doc, const std::u16string& family, int32_t technology,
    int32_t style, bool modified)
{
    // The shared pointer is held in a local so that the repository lives through all the lookups
    // below.
    const std::shared_ptr<Core::Repository> repository = doc.GetRepository();
    if (!repository) {
        return nullptr;
    }
    // Only the technology asked for is tried here. When that fails the default fonts follow at
    // once, so a caller that wants the other technology tried must do so before calling.
    if (auto font = repository->CreateFont(Core::FontKey{family, technology}, style, modified)) {
        return font;
    }
    if (auto font = repository->GetDefaultSystemFont()) {
        return font;
    }
    return repository->GetDefaultFont();
}

// The UTF-16 text of an atom; false for the atom -1 or one the atom service
// does not know.
bool FamilyOfAtom(int32_t atom, std::u16string& family)
{
    const char* text = nullptr;
    // On false the caller's string is left as it was. PDEFontCreate refuses such an atom, while
    // PDETextCreateFromString goes on with an empty family.
    if (atom == -1 || SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
        return false;
    }
    family = Core::Utf8ToWString(text);
    return true;
}

} // namespace

PDETextState ZURA_STDCALL PDETextStateCreate()
{
    // The handle is the return value itself, so null is the only sign of failure. Catching
    // everything keeps exceptions from crossing the table's boundary to the client, and the
    // failure is logged while the exception is still being handled.
    try {
        return new _PDETextStateRec();
    } catch (...) {
        LogCaughtFailure("PDETextStateCreate");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDETextStateClone(PDETextState state, PDETextState* out)
{
    return Guarded("PDETextStateClone", [&]() -> int32_t {
        if (state == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = new _PDETextStateRec(state->state);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextStateSetCharSpacing(PDETextState state, float value)
{
    return SetField(state, &Core::CText_State::charSpacing, value);
}

int32_t ZURA_STDCALL PDETextStateSetWordSpacing(PDETextState state, float value)
{
    return SetField(state, &Core::CText_State::wordSpacing, value);
}

int32_t ZURA_STDCALL PDETextStateSetHorizontalScale(PDETextState state, float value)
{
    return SetField(state, &Core::CText_State::horizontalScale, value);
}

int32_t ZURA_STDCALL PDETextStateSetLeading(PDETextState state, float value)
{
    return SetField(state, &Core::CText_State::leading, value);
}

int32_t ZURA_STDCALL PDETextStateSetFont(PDETextState state, PDEFont font)
{
    if (state == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // A null font is allowed and clears the field. An item that then takes this state answers
    // PD_FONT_MISSING when codes or characters are added.
    state->state.font.font = font != nullptr ? font->font : nullptr;
    return PD_OK;
}

int32_t ZURA_STDCALL PDETextStateSetFontSize(PDETextState state, float value)
{
    if (state == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // The size sits inside the font part of the state, out of reach of the member pointers
    // SetField takes.
    state->state.font.size = value;
    return PD_OK;
}

int32_t ZURA_STDCALL PDETextStateSetRenderMode(PDETextState state, int32_t value)
{
    return SetField(state, &Core::CText_State::renderMode, value);
}

int32_t ZURA_STDCALL PDETextStateSetRise(PDETextState state, float value)
{
    return SetField(state, &Core::CText_State::rise, value);
}

PDEElement ZURA_STDCALL PDETextCreate()
{
    try {
        return MakeElement(std::make_shared<Core::TextObject>(nullptr));
    } catch (...) {
        LogCaughtFailure("PDETextCreate");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDETextInsertItem(PDEElement text, int32_t index, PDETextItem item)
{
    return Guarded("PDETextInsertItem", [&]() -> int32_t {
        if (text == nullptr || item == nullptr || !item->phrase) {
            return PD_BAD_ARGUMENT;
        }
        Core::TextObject* object = TextObjectOf(text);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        // The item handle and the text share one phrase, so later changes through the handle show
        // in the text. The index is passed on without a range check here.
        item->phrase->SetParent(object);
        object->InsertElement(index, item->phrase);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextRemoveItem(PDEElement text, uint32_t index)
{
    return Guarded("PDETextRemoveItem", [&]() -> int32_t {
        if (text == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::TextObject* object = TextObjectOf(text);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        if (index >= object->GetChildren().size()) {
            return PD_OUT_OF_RANGE;
        }
        // The child is removed by address, so the index is first turned into a pointer. A phrase
        // that an item handle still holds lives on after it leaves the text.
        object->RemoveElement(object->GetChildren()[index].get());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextSetItemsFlag(PDEElement text, int32_t value)
{
    return Guarded("PDETextSetItemsFlag", [&]() -> int32_t {
        if (text == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::TextObject* object = TextObjectOf(text);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        for (const auto& child : object->GetChildren()) {
            if (child && child->GetType() == Core::PageElementType::Phrase) {
                // Only the low byte of the value counts: 1 sets the flag, 0x100 clears it.
                // Children that are not text runs are passed over, and items inserted later are
                // not touched.
                static_cast<Core::CPhrase&>(*child).ChangeTextState().knockout = (value & 0xFF) != 0;
            }
        }
        return PD_OK;
    });
}

// A child that is not a text run answers PD_WRONG_KIND rather than being
// split as one.
int32_t ZURA_STDCALL PDETextSplitItem(PDEElement text, uint32_t itemIndex, uint32_t charIndex)
{
    return Guarded("PDETextSplitItem", [&]() -> int32_t {
        // Splitting before the first symbol would leave an empty left part. Together with the
        // upper test below, a run of five symbols can be split at 1 to 4.
        if (text == nullptr || charIndex == 0) {
            return PD_BAD_ARGUMENT;
        }
        Core::TextObject* object = TextObjectOf(text);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        if (itemIndex >= object->GetChildren().size()) {
            return PD_OUT_OF_RANGE;
        }
        const std::shared_ptr<Core::PageElement>& child = object->GetChildren()[itemIndex];
        if (!child || child->GetType() != Core::PageElementType::Phrase) {
            return PD_WRONG_KIND;
        }
        // This counted copy keeps the run alive during the split. The reference child points into
        // the list that the split changes, so it must not be used afterwards.
        auto phrase = std::static_pointer_cast<Core::CPhrase>(child);
        if (charIndex >= phrase->GetSymbols().size()) {
            return PD_BAD_ARGUMENT;
        }
        object->SplitPhrase(static_cast<int>(charIndex), phrase);
        return PD_OK;
    });
}

PDETextItem ZURA_STDCALL PDETextItemCreate()
{
    try {
        // Codes and characters can be added only when the item's text state has a font, so
        // PDETextItemSetTextState normally comes before the text entries.
        return new _PDETextItemRec(std::make_shared<Core::CPhrase>(nullptr, Core::CText_State(),
            Core::CElement_Graphics_State()));
    } catch (...) {
        LogCaughtFailure("PDETextItemCreate");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDETextItemSetText(PDETextItem item, const uint8_t* codes, uint32_t count)
{
    return Guarded("PDETextItemSetText", [&]() -> int32_t {
        if (const auto answer = RefuseAdding(item, codes, count)) {
            return *answer;
        }
        // Replaces all the symbols of the item. The codes are decoded with the text state the item
        // has now, so the state has to be set first.
        item->phrase->SetSymbols(Decode(*item->phrase, codes, count));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextItemInsertText(PDETextItem item, uint32_t index, const uint8_t* codes, uint32_t count)
{
    return Guarded("PDETextItemInsertText", [&]() -> int32_t {
        if (const auto answer = RefuseAdding(item, codes, count)) {
            return *answer;
        }
        Core::SymbolList added = Decode(*item->phrase, codes, count);
        Core::SymbolList& symbols = item->phrase->GetSymbols();
        // The index counts symbols, while count is in bytes; the two differ for fonts whose codes
        // take more than one byte. An index past the end appends: 10 in a list of three becomes 3.
        const auto at = symbols.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(index, symbols.size()));
        symbols.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextItemInsertChars(PDETextItem item, uint32_t index, const int32_t* unicodes, uint32_t count)
{
    return Guarded("PDETextItemInsertChars", [&]() -> int32_t {
        if (const auto answer = RefuseAdding(item, unicodes, count)) {
            return *answer;
        }
        Core::CPhrase& phrase = *item->phrase;
        for (uint32_t i = 0; i < count; ++i) {
            // The size is read anew each round because the list grows. With two symbols and index
            // 9, the places are 2, 3, 4, so the characters are appended in their given order.
            // Widening before the addition keeps a large index from wrapping in a 64-bit build.
            const size_t at = std::min<size_t>(static_cast<size_t>(index) + i, phrase.GetSymbols().size());
            // Each value is taken as one UTF-16 unit; the bits above the low 16 are dropped.
            phrase.InsertCharacter(static_cast<int>(at), static_cast<char16_t>(unicodes[i] & 0xFFFF));
        }
        return PD_OK;
    });
}

// A negative count is out of range like one past the end.
int32_t ZURA_STDCALL PDETextItemRemoveChars(PDETextItem item, uint32_t index, int32_t count)
{
    return Guarded("PDETextItemRemoveChars", [&]() -> int32_t {
        if (item == nullptr || !item->phrase) {
            return PD_BAD_ARGUMENT;
        }
        Core::SymbolList& symbols = item->phrase->GetSymbols();
        // The sign is tested before the cast to unsigned, which would turn -1 into a huge number,
        // and the sum is taken in 64 bits so it cannot wrap. With five symbols, index 3 and count
        // 2 pass, count 3 does not. An index equal to the size is refused even with count 0.
        if (count < 0 || index >= symbols.size()
            || static_cast<uint64_t>(index) + static_cast<uint64_t>(count) > symbols.size()) {
            return PD_OUT_OF_RANGE;
        }
        const auto first = symbols.begin() + static_cast<std::ptrdiff_t>(index);
        symbols.erase(first, first + count);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextItemSetGState(PDETextItem item, PDEGState state)
{
    return Guarded("PDETextItemSetGState", [&]() -> int32_t {
        if (item == nullptr || !item->phrase) {
            return PD_BAD_ARGUMENT;
        }
        // The phrase keeps its matrix and its clip.
        const std::shared_ptr<Core::CClipping> clip = item->phrase->GetGraphicsState().clip;
        // Replaces the whole graphics state, the clip included, which is why the clip was saved in
        // its own shared pointer above and is put back below. A null state resets the item to the
        // default state but still keeps the clip.
        item->phrase->SetGraphicsState(state != nullptr ? state->state : Core::CElement_Graphics_State());
        item->phrase->ChangeGraphicsState().clip = clip;
        return PD_OK;
    });
}

// The item keeps its own text matrix; a null text state changes nothing.
int32_t ZURA_STDCALL PDETextItemSetTextState(PDETextItem item, PDETextState state)
{
    return Guarded("PDETextItemSetTextState", [&]() -> int32_t {
        if (item == nullptr || state == nullptr || !item->phrase) {
            return PD_BAD_ARGUMENT;
        }
        // The text matrix is not part of the text state.
        item->phrase->SetTextState(state->state);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextItemSetMatrix(PDETextItem item, const PDEMatrix* matrix)
{
    return Guarded("PDETextItemSetMatrix", [&]() -> int32_t {
        if (item == nullptr || matrix == nullptr || !item->phrase) {
            return PD_BAD_ARGUMENT;
        }
        Core::CPhrase& phrase = *item->phrase;
        const Math::Matrix given(matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
        // Both are references into the phrase, so assigning to them below changes the item itself.
        Math::Matrix& text = phrase.GetTextMatrix();
        Math::Matrix& element = phrase.GetMatrix();
        // The CTM part of the element matrix stays: E' = T' x T^-1 x E.
        const Math::Matrix updated = given * text.GetInverse() * element;
        // Must follow the product above, which needs the old text matrix. Example: the old text
        // matrix scales by 2 and the element matrix scales by 2 and moves by 10 in x. Taking out
        // the old one leaves the move by 10; a new scale of 3 then gives an element matrix that
        // scales by 3 and still moves by 10.
        text = given;
        element = updated;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFontCreate(PDDoc doc, int32_t familyAtom, int32_t style, int32_t flag, PDEFont* out)
{
    return Guarded("PDEFontCreate", [&]() -> int32_t {
        std::u16string family;
        if (doc == nullptr || out == nullptr || !FamilyOfAtom(familyAtom, family)) {
            return PD_BAD_ARGUMENT;
        }
        // The family alone names the font: the installed faces of either
        // technology are tried, TrueType first.
        std::shared_ptr<Core::FontResource> font = doc->GetRepository()
            ? doc->GetRepository()->CreateFont(Core::FontKey{family, 1}, style, flag != 0)
            : nullptr;
        // Technology 1 was tried directly, not through FontForFamily, because that helper would
        // have settled for a default font before technology 0 had its turn. This call tries 0 and
        // only then the defaults.
        if (!font) {
            font = FontForFamily(*doc, family, 0, style, flag != 0);
        }
        // Reached only without a repository or when no default font can be had; a family that is
        // not installed normally yields a default font and PD_OK.
        if (!font) {
            return PD_NOT_FOUND;
        }
        *out = new _PDEFontRec(std::move(font));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextCreateFromString(PDDoc doc, const PDEFontSpec* spec, float size, const float box[4],
    const char16_t* text, PDEElement* out)
{
    return Guarded("PDETextCreateFromString", [&]() -> int32_t {
        if (doc == nullptr || spec == nullptr || text == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::u16string family;
        // The answer is ignored on purpose of the flow: with an unknown atom the family stays
        // empty and FontForFamily still looks for a font to use.
        FamilyOfAtom(spec->familyAtom, family);
        auto object = std::make_shared<Core::TextObject>(nullptr);
        const std::shared_ptr<Core::Repository> repository = doc->GetRepository();
        // The builder gets a bare repository pointer, so the local shared pointer must outlive it.
        // It shares the text object, which Build fills in and which is handed to the client
        // afterwards.
        Core::TextBoxBuilder builder(repository.get(), object);
        // No length is passed, so the text must end with a zero unit; the view stops at the first
        // one.
        builder.SetText(std::u16string_view(text));
        if (box != nullptr) {
            // The corners may come in any order: 300, 700, 100, 500 is passed on as 100, 500, 300,
            // 700.
            builder.SetBox(std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                std::max(box[1], box[3]));
            builder.SetWrap(true);
        } else {
            builder.SetWrap(false);
        }
        builder.SetHonourBreaks(true);
        builder.SetFont(FontForFamily(*doc, family, spec->technology, spec->style, true));
        builder.SetSize(size);
        // Comes last, once text, box, wrapping, font and size are all set. The result stands
        // alone: this entry puts it on no page.
        builder.Build();
        *out = MakeElement(std::move(object));
        return PD_OK;
    });
}

} // namespace Docgraph
