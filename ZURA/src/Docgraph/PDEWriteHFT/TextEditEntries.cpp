// The text-edit entries of the write table: typing, deleting and replacing
// text at character iterators, changing the font, style, size and colour of
// a range, creating, removing, merging and laying out text blocks, and the
// action handles through which a client undoes, redoes and releases each
// edit. Also the read table's entry that gathers a text block's elements
// into one text element.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/PDDocRec.h"
#include "Common/TextRecords.h"

#include "base/CoreStrings.h"
#include "base/CriticalSection.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "resources/Repository.h"
#include "text/TextActions.h"
#include "text/TextEdit.h"

#include <atom/atom.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

// The action handle: the document's core object (not held) and the applied
// edit, owned; the action may be empty (a line feed typed alone).
struct _PDETextActionRec {
    // A plain pointer that Hand sets. Deleting the handle leaves the document alone, and undo and
    // redo go through the action without reading it.
    Core::Document* doc = nullptr;
    // Goes away with the record, so once PDETextActionRelease has run the edit can no longer be
    // undone or redone through this handle.
    std::unique_ptr<Core::RollableAction> action;
};

namespace Docgraph {

namespace {

// The three 32-bit fields of a PDEFontSpec record: family atom, style,
// technology.
struct FontRecordFields {
    int32_t familyAtom;
    int32_t style;
    int32_t technology;
};

// Copies the first twelve bytes of the client's record, so it depends on family atom, style and
// technology standing there in that order. The pointer must not be null; the entries check that
// before they build a request.
FontRecordFields ReadFontRecord(const PDEFontSpec* font)
{
    FontRecordFields fields{};
    std::memcpy(&fields, font, sizeof(fields));
    return fields;
}

// The family name of an atom as UTF-16; empty for no atom.
std::u16string FamilyOf(int32_t atom)
{
    const char* text = nullptr;
    // The text is also tested for null, since the conversion below needs a real string. An unknown
    // atom is no error here: the request just goes on with an empty family.
    if (atom == -1 || SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
        return std::u16string();
    }
    return Core::Utf8ToWString(text);
}

// The lowest byte goes to the first component: 0xFF336699 fills 0x99, 0x66, 0x33 and then 0xFF,
// the alpha. The colour array must have no more than four entries, because shifting a 32-bit value
// by 32 or more is undefined.
void SetColour(Core::FontRequest& request, uint32_t packed)
{
    for (std::size_t i = 0; i < request.colour.size(); ++i) {
        request.colour[i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
}

// Technology comes before style here, while the font record holds style first. Both are int32_t,
// so the compiler does not notice when a caller swaps them.
Core::FontRequest RequestOf(int32_t familyAtom, int32_t technology, int32_t style, float size, uint32_t colour)
{
    Core::FontRequest request;
    request.family = FamilyOf(familyAtom);
    request.fontFormat = technology;
    request.style = style;
    request.size = size;
    SetColour(request, colour);
    return request;
}

Core::FontRequest RequestOf(const PDEFontSpec* font, float size, uint32_t colour)
{
    const FontRecordFields fields = ReadFontRecord(font);
    return RequestOf(fields.familyAtom, fields.technology, fields.style, size, colour);
}

// Hands the applied edit to a new action handle; the result says whether a
// last-resort font was used when the entry reports it.
int32_t Hand(PDDoc doc, std::unique_ptr<Core::RollableAction> action, PDETextAction* out, bool reportSubstitute,
    const Core::FontRequest* request)
{
    *out = new (std::nothrow) _PDETextActionRec{static_cast<Core::Document*>(doc), std::move(action)};
    // The flag is read from the same request object the edit was given, after the edit has run, so
    // callers must pass that object and not an earlier copy. PD_SUBSTITUTE_FONT_USED still counts
    // as success: the edit stands and its handle is already in out.
    return reportSubstitute && request != nullptr && request->substituted != 0 ? PD_SUBSTITUTE_FONT_USED : PD_OK;
}

// Runs an edit that needs fonts: no font for a character answers
// PD_NO_SYSTEM_FONT and writes no handle.
template <class Body>
int32_t FontEdit(const char* entry, Body body)
{
    // The inner try stands inside Guarded so that the missing font gets its own answer first;
    // other exceptions pass through to Guarded. The body reaches Hand only after its edit has
    // returned, which is why out stays untouched when no font is found.
    return Guarded(entry, [&]() -> int32_t {
        try {
            return body();
        } catch (const Core::AbsentProperSystemFontException&) {
            return PD_NO_SYSTEM_FONT;
        }
    });
}

// Page indexes count from zero: with three pages, 0 to 2 pass, while -1 and 3 do not. The page
// list is locked only while the count is read. The document must not be null, so callers test it
// first.
bool PageIndexValid(PDDoc doc, int32_t pageIndex)
{
    Core::CriticalSectionLock lock(&doc->GetPageListLock());
    return pageIndex >= 0 && pageIndex < doc->GetPageCount();
}

Core::DocumentPages& PagesOf(PDDoc doc)
{
    return doc->Pages().GetDocumentPages();
}

} // namespace

int32_t ZURA_STDCALL PDETextDeleteAt(PDDoc doc, PDECharIterator at, PDETextAction* out)
{
    return Guarded("PDETextDeleteAt", [&]() -> int32_t {
        if (doc == nullptr || at == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The edit is applied while the arguments of Hand are evaluated, so if it throws, no
        // handle is made and out keeps its old value.
        return Hand(doc, Core::TextEdit::DeleteAt(*doc->GetRepository(), at->it), out, false, nullptr);
    });
}

int32_t ZURA_STDCALL PDETextDeleteRange(PDDoc doc, PDECharIterator a, PDECharIterator b, PDETextAction* out)
{
    return Guarded("PDETextDeleteRange", [&]() -> int32_t {
        if (doc == nullptr || a == nullptr || b == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return Hand(doc, Core::TextEdit::DeleteRange(*doc->GetRepository(), a->it, b->it), out, false, nullptr);
    });
}

int32_t ZURA_STDCALL PDETextInsertCharAtIterator(PDDoc doc, PDECharIterator at, const PDEFontSpec* font, float size,
    uint32_t colour, uint16_t character, PDETextAction* out)
{
    return FontEdit("PDETextInsertCharAtIterator", [&]() -> int32_t {
        if (doc == nullptr || at == nullptr || font == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Not const and kept in a local, because Hand looks at its substituted field once the edit
        // is done.
        Core::FontRequest request = RequestOf(font, size, colour);
        auto action = Core::TextEdit::InsertCharacter(*doc->GetRepository(), at->it, character, request);
        return Hand(doc, std::move(action), out, true, &request);
    });
}

int32_t ZURA_STDCALL PDETextInsertAtIterator(PDDoc doc, PDECharIterator at, const PDEFontSpec* font, float size,
    uint32_t colour, const char16_t* text, uint32_t length, PDETextAction* out)
{
    return FontEdit("PDETextInsertAtIterator", [&]() -> int32_t {
        if (doc == nullptr || at == nullptr || font == nullptr || out == nullptr || (text == nullptr && length != 0)) {
            return PD_BAD_ARGUMENT;
        }
        Core::FontRequest request = RequestOf(font, size, colour);
        // Null text gets this far only with length 0, as null with any other length was refused
        // above. The length counts UTF-16 units, and no terminator is looked for.
        const std::u16string_view string(text != nullptr ? text : u"", text != nullptr ? length : 0);
        auto action = Core::TextEdit::InsertString(*doc->GetRepository(), at->it, request, string);
        return Hand(doc, std::move(action), out, true, &request);
    });
}

int32_t ZURA_STDCALL PDETextReplaceRange(PDDoc doc, PDECharIterator a, PDECharIterator b, const PDEFontSpec* font,
    float size, uint32_t colour, const char16_t* text, uint32_t length, PDETextAction* out)
{
    return FontEdit("PDETextReplaceRange", [&]() -> int32_t {
        if (doc == nullptr || a == nullptr || b == nullptr || font == nullptr || out == nullptr
            || (text == nullptr && length != 0)) {
            return PD_BAD_ARGUMENT;
        }
        Core::FontRequest request = RequestOf(font, size, colour);
        const std::u16string_view string(text != nullptr ? text : u"", text != nullptr ? length : 0);
        // Deletion and insertion are one edit with one handle, so a single undo takes back both.
        auto action = Core::TextEdit::ReplaceRange(*doc->GetRepository(), a->it, b->it, request, string);
        return Hand(doc, std::move(action), out, true, &request);
    });
}

namespace {

// Shared by the four range setters, each of which fills in only what it changes and leaves the
// rest of the request at its defaults. The request comes by value; this copy is the one the edit
// works on and Hand reads. Size and colour changes run under FontEdit too, so they can also answer
// PD_NO_SYSTEM_FONT.
int32_t ChangeRange(const char* entry, PDDoc doc, PDECharIterator a, PDECharIterator b, PDETextAction* out,
    Core::FontRequest request, bool reportSubstitute)
{
    return FontEdit(entry, [&]() -> int32_t {
        if (doc == nullptr || a == nullptr || b == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        auto action = Core::TextEdit::ChangeFontOfRange(*doc->GetRepository(), a->it, b->it, request);
        return Hand(doc, std::move(action), out, reportSubstitute, &request);
    });
}

} // namespace

int32_t ZURA_STDCALL PDETextRangeSetFontFamily(PDDoc doc, PDECharIterator a, PDECharIterator b, int32_t familyAtom,
    int32_t technology, PDETextAction* out)
{
    Core::FontRequest request;
    request.family = FamilyOf(familyAtom);
    request.fontFormat = technology;
    // Of the range setters only this one reports a substitute; style, size and colour answer PD_OK
    // even if the request was marked as substituted.
    return ChangeRange("PDETextRangeSetFontFamily", doc, a, b, out, request, true);
}

int32_t ZURA_STDCALL PDETextRangeSetFontStyle(PDDoc doc, PDECharIterator a, PDECharIterator b, int32_t style,
    PDETextAction* out)
{
    Core::FontRequest request;
    request.style = style;
    return ChangeRange("PDETextRangeSetFontStyle", doc, a, b, out, request, false);
}

int32_t ZURA_STDCALL PDETextRangeSetFontSize(PDDoc doc, PDECharIterator a, PDECharIterator b, float size,
    PDETextAction* out)
{
    Core::FontRequest request;
    request.size = size;
    return ChangeRange("PDETextRangeSetFontSize", doc, a, b, out, request, false);
}

int32_t ZURA_STDCALL PDETextRangeSetColor(PDDoc doc, PDECharIterator a, PDECharIterator b, uint32_t colour,
    PDETextAction* out)
{
    // The colour always applies: its alpha is made opaque.
    Core::FontRequest request;
    // 0x00336699 becomes 0xFF336699, so the caller's alpha has no effect. The insert, replace and
    // create entries pass the colour on as given.
    SetColour(request, colour | 0xFF000000u);
    return ChangeRange("PDETextRangeSetColor", doc, a, b, out, request, false);
}

int32_t ZURA_STDCALL PDETextBlockCreateAtPoint(PDDoc doc, int32_t pageIndex, const float point[2], int32_t familyAtom,
    int32_t technology, int32_t style, float size, uint32_t colour, PDETextAction* out)
{
    return Guarded("PDETextBlockCreateAtPoint", [&]() -> int32_t {
        if (doc == nullptr || point == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Comes after the null checks because it locks and counts through the document. A bad
        // index thus answers PD_OUT_OF_RANGE only when the pointers are good.
        if (!PageIndexValid(doc, pageIndex)) {
            return PD_OUT_OF_RANGE;
        }
        const Core::FontRequest request = RequestOf(familyAtom, technology, style, size, colour);
        auto action = Core::TextEdit::CreateTextBlock(*doc->GetRepository(), PagesOf(doc), pageIndex,
            Math::Point(point[0], point[1]), request);
        return Hand(doc, std::move(action), out, false, nullptr);
    });
}

int32_t ZURA_STDCALL PDETextBlocksRemove(PDDoc doc, int32_t pageIndex, PDETextBlock block, PDETextAction* out)
{
    return Guarded("PDETextBlocksRemove", [&]() -> int32_t {
        // The handle may be there without a block inside it, which is refused like a null handle.
        if (doc == nullptr || block == nullptr || out == nullptr || !block->block) {
            return PD_BAD_ARGUMENT;
        }
        if (!PageIndexValid(doc, pageIndex)) {
            return PD_OUT_OF_RANGE;
        }
        // Only a block of that page is removed.
        const std::shared_ptr<Core::Page> page = PagesOf(doc).GetPage(pageIndex);
        bool onPage = false;
        // A null page ends the loop at once and so answers PD_NOT_FOUND. Blocks are compared by
        // identity, not by content: another block with the same text does not match. After a match
        // the || stops further blocks from being fetched.
        for (std::size_t i = 0; page && i < page->GetTextBlockCount(); ++i) {
            onPage = onPage || page->GetTextBlock(i) == block->block;
        }
        if (!onPage) {
            return PD_NOT_FOUND;
        }
        return Hand(doc, Core::TextEdit::RemoveTextBlock(block->block, PagesOf(doc), pageIndex), out, false, nullptr);
    });
}

int32_t ZURA_STDCALL PDETextBlocksMerge(PDDoc doc, PDECharIterator a, PDECharIterator b, PDETextAction* out)
{
    return Guarded("PDETextBlocksMerge", [&]() -> int32_t {
        if (doc == nullptr || a == nullptr || b == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // No page index is asked for; the two iterators alone tell the edit which blocks to join.
        return Hand(doc, Core::TextEdit::MergeTextBlocks(a->it, b->it), out, false, nullptr);
    });
}

int32_t ZURA_STDCALL PDETextBlocksUpdate(PDDoc doc, int32_t pageIndex, PDETextAction* out)
{
    return Guarded("PDETextBlocksUpdate", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (!PageIndexValid(doc, pageIndex)) {
            return PD_OUT_OF_RANGE;
        }
        // Laying out the page's blocks is an edit like the others and gives back a handle that can
        // undo it.
        return Hand(doc, Core::TextEdit::UpdateTextBlocks(PagesOf(doc), pageIndex), out, false, nullptr);
    });
}

int32_t ZURA_STDCALL PDETextActionRelease(PDETextAction action)
{
    return Guarded("PDETextActionRelease", [&]() -> int32_t {
        // Deleting null does nothing, so a null handle answers PD_OK here, unlike in undo and
        // redo. No undo is run first. The handle must not be used or released again afterwards.
        delete action;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextActionRedo(PDETextAction action)
{
    return Guarded("PDETextActionRedo", [&]() -> int32_t {
        if (action == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // An empty action is not an error; there is just nothing to redo. Edits are handed out
        // already applied, so a redo belongs after an undo.
        if (action->action) {
            action->action->Redo();
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextActionUndo(PDETextAction action)
{
    return Guarded("PDETextActionUndo", [&]() -> int32_t {
        if (action == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Handles know nothing of each other, so a client with several edits has to undo them in
        // the right order itself, the latest first.
        if (action->action) {
            action->action->Undo();
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextBlockGetTextElement(PDETextBlock block, PDEElement* out)
{
    return Guarded("PDETextBlockGetTextElement", [&]() -> int32_t {
        if (block == nullptr || out == nullptr || !block->block) {
            return PD_BAD_ARGUMENT;
        }
        const auto elements = block->block->CollectElements(false);
        // An empty block is a success with a null element, so the client must look at out and not
        // only at the answer.
        if (elements.empty()) {
            *out = nullptr;
            return PD_OK;
        }
        // The same elements, shared with the page, in reading order.
        auto text = std::make_shared<Core::TextObject>(nullptr);
        // The cast is not checked at run time and relies on the block collecting nothing but
        // graphics objects. As the elements are not copied, a change made to one through the new
        // text element also changes the page.
        for (const auto& element : elements) {
            text->AddElement(std::static_pointer_cast<Core::GraphicsObject>(element));
        }
        *out = new _PDEElementRec(std::move(text));
        return PD_OK;
    });
}

} // namespace Docgraph
