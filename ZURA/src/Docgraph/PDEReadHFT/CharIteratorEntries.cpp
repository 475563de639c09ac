// The character-iterator entries: iterators over a document's text made at
// the begin or end of the document or a page, or near a point, then moved,
// compared and read. An iterator handle keeps its document alive, and
// answers PD_FAILED once the client has closed that document. Reads and the
// moves that start from a character answer PD_OUT_OF_RANGE at a position
// that holds no character (the end, or indices a page change left behind)
// instead of reading past the text.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/PDDocRec.h"
#include "Common/TextRecords.h"

#include "base/CoreStrings.h"
#include "base/CriticalSection.h"
#include "content/Phrase.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "text/CharIterator.h"
#include "text/PhrasesStoreWrapper.h"
#include "text/TextBlock.h"

#include <atom/atom.h>
#include <platform/IgnoreError.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Docgraph {

namespace {

Core::DocumentPages& PagesOf(_PDDocRec& doc)
{
    return doc.Pages().GetDocumentPages();
}

bool Stale(PDECharIterator at)
{
    return at->doc.get() == nullptr || at->doc->closedByClient.load();
}

// Every index lies inside the text it names: the position holds a character
// (or a word's separator).
bool HoldsCharacter(const Core::CharIterator& at)
{
    if (at.GetPages() == nullptr || at.IsAtEnd() || at.GetPageIndex() < 0) {
        return false;
    }
    // The count is 0 unless the page, block, paragraph, word and part
    // indices all lie inside the text: one look-up rather than one for each.
    return at.GetCharacterIndex() >= 0 && at.GetCharacterIndex() < at.GetCharacterCount();
}

template <class Make>
int32_t FromDocument(const char* entry, PDDoc doc, PDECharIterator* out, Make make)
{
    return Guarded(entry, [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::CriticalSectionLock lock(&doc->GetPageListLock());
        *out = new _PDECharIteratorRec(doc, make(PagesOf(*doc)));
        return PD_OK;
    });
}

template <class Make>
int32_t FromPage(const char* entry, PDPage page, PDECharIterator* out, Make make)
{
    return Guarded(entry, [&]() -> int32_t {
        if (page == nullptr || out == nullptr || page->doc.get() == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        _PDDocRec* doc = page->doc.get();
        Core::CriticalSectionLock lock(&doc->GetPageListLock());
        const int32_t index = doc->FindPageIndex(page->page);
        if (index < 0) {
            return PD_NOT_FOUND;
        }
        std::unique_ptr<_PDECharIteratorRec> made;
        try {
            made = std::make_unique<_PDECharIteratorRec>(doc, make(PagesOf(*doc), index));
        } catch (const Core::CharIterator::HitTestException&) {
            platform::IgnoreError("no text at the place: no iterator, which is not a failure");
            *out = nullptr;
            return PD_OK;
        }
        *out = made.release();
        return PD_OK;
    });
}

// A new iterator derived from the one given; `positioned` asks for a
// position that holds a character first.
template <class Move>
int32_t Derived(const char* entry, PDECharIterator at, PDECharIterator* out, bool positioned, Move move)
{
    return Guarded(entry, [&]() -> int32_t {
        if (at == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (Stale(at)) {
            return PD_FAILED;
        }
        if (positioned && !HoldsCharacter(at->it)) {
            return PD_OUT_OF_RANGE;
        }
        *out = new _PDECharIteratorRec(at->doc.get(), move(at->it));
        return PD_OK;
    });
}

} // namespace

int32_t ZURA_STDCALL PDPageGetCharIteratorAtBeginDoc(PDDoc doc, PDECharIterator* out)
{
    return FromDocument("PDPageGetCharIteratorAtBeginDoc", doc, out,
        [](Core::DocumentPages& pages) { return Core::CharIterator::MakeBeginDoc(pages); });
}

int32_t ZURA_STDCALL PDPageGetCharIteratorAtEndDoc(PDDoc doc, PDECharIterator* out)
{
    return FromDocument("PDPageGetCharIteratorAtEndDoc", doc, out,
        [](Core::DocumentPages& pages) { return Core::CharIterator::MakeEndDoc(pages); });
}

int32_t ZURA_STDCALL PDPageGetCharIteratorAtBeginPage(PDPage page, PDECharIterator* out)
{
    return FromPage("PDPageGetCharIteratorAtBeginPage", page, out,
        [](Core::DocumentPages& pages, int index) { return Core::CharIterator::MakeAtPage(pages, index); });
}

int32_t ZURA_STDCALL PDPageGetCharIteratorAtEndPage(PDPage page, PDECharIterator* out)
{
    return FromPage("PDPageGetCharIteratorAtEndPage", page, out,
        [](Core::DocumentPages& pages, int index) { return Core::CharIterator::MakeAtPageEnd(pages, index); });
}

int32_t ZURA_STDCALL PDPageGetCharIteratorNearPoint(PDPage page, const float point[2], PDECharIterator* out)
{
    if (point == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const Math::Point at(point[0], point[1]);
    return FromPage("PDPageGetCharIteratorNearPoint", page, out,
        [&](Core::DocumentPages& pages, int index) { return Core::CharIterator::MakeNearPoint(pages, index, at); });
}

// The character index is checked against the item's symbols first; an item
// that is not on the page gives a null iterator.
int32_t ZURA_STDCALL PDPageGetCharIteratorAtTextItem(PDPage page, PDETextItem item, uint32_t index,
    PDECharIterator* out)
{
    if (item == nullptr || !item->phrase) {
        return PD_BAD_ARGUMENT;
    }
    if (index >= item->phrase->GetSymbols().size()) {
        return PD_OUT_OF_RANGE;
    }
    return FromPage("PDPageGetCharIteratorAtTextItem", page, out, [&](Core::DocumentPages& pages, int pageIndex) {
        return Core::CharIterator::MakeAtItem(pages, pageIndex, *item->phrase, static_cast<int>(index));
    });
}

int32_t ZURA_STDCALL PDPageGetCharIteratorNearPointInTextItem(PDPage page, PDETextItem item, const float point[2],
    PDECharIterator* out)
{
    if (item == nullptr || !item->phrase || point == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const Math::Point at(point[0], point[1]);
    return FromPage("PDPageGetCharIteratorNearPointInTextItem", page, out,
        [&](Core::DocumentPages& pages, int pageIndex) {
            return Core::CharIterator::MakeNearPointInItem(pages, pageIndex, *item->phrase, at);
        });
}

int32_t ZURA_STDCALL PDECharIteratorGetBlockStart(PDECharIterator at, PDECharIterator* out)
{
    return Derived("PDECharIteratorGetBlockStart", at, out, true,
        [](const Core::CharIterator& it) { return it.GetBlockStart(); });
}

int32_t ZURA_STDCALL PDECharIteratorGetBlockEnd(PDECharIterator at, PDECharIterator* out)
{
    return Derived("PDECharIteratorGetBlockEnd", at, out, true,
        [](const Core::CharIterator& it) { return it.GetBlockEnd(); });
}

int32_t ZURA_STDCALL PDECharIteratorGetLineStart(PDECharIterator at, PDECharIterator* out)
{
    return Derived("PDECharIteratorGetLineStart", at, out, true,
        [](const Core::CharIterator& it) { return it.GetLineStart(); });
}

int32_t ZURA_STDCALL PDECharIteratorGetLineEnd(PDECharIterator at, PDECharIterator* out)
{
    return Derived("PDECharIteratorGetLineEnd", at, out, true,
        [](const Core::CharIterator& it) { return it.GetLineEnd(); });
}

int32_t ZURA_STDCALL PDECharIteratorGetWordStart(PDECharIterator at, PDECharIterator* out)
{
    return Derived("PDECharIteratorGetWordStart", at, out, true,
        [](const Core::CharIterator& it) { return it.GetWordStart(); });
}

int32_t ZURA_STDCALL PDECharIteratorGetNextWord(PDECharIterator at, PDECharIterator* out)
{
    return Derived("PDECharIteratorGetNextWord", at, out, true,
        [](const Core::CharIterator& it) { return it.GetNextWord(); });
}

int32_t ZURA_STDCALL PDECharIteratorGetPrevLine(PDECharIterator at, PDECharIterator* out)
{
    return Derived("PDECharIteratorGetPrevLine", at, out, true,
        [](const Core::CharIterator& it) { return it.GetPrevLine(); });
}

int32_t ZURA_STDCALL PDECharIteratorGetNextLine(PDECharIterator at, PDECharIterator* out)
{
    return Derived("PDECharIteratorGetNextLine", at, out, true,
        [](const Core::CharIterator& it) { return it.GetNextLine(); });
}

int32_t ZURA_STDCALL PDECharIteratorClone(PDECharIterator at, PDECharIterator* out)
{
    return Derived("PDECharIteratorClone", at, out, false, [](const Core::CharIterator& it) { return it; });
}

int32_t ZURA_STDCALL PDECharIteratorAdvance(PDECharIterator at, int32_t count, PDECharIterator* out)
{
    return Derived("PDECharIteratorAdvance", at, out, false,
        [&](const Core::CharIterator& it) { return it.Advance(static_cast<std::uint32_t>(count)); });
}

int32_t ZURA_STDCALL PDECharIteratorRetreat(PDECharIterator at, int32_t count, PDECharIterator* out)
{
    return Derived("PDECharIteratorRetreat", at, out, false,
        [&](const Core::CharIterator& it) { return it.Retreat(static_cast<std::uint32_t>(count)); });
}

int32_t ZURA_STDCALL PDECharIteratorGoToPageWithText(PDECharIterator at, PDECharIterator* out)
{
    return Guarded("PDECharIteratorGoToPageWithText", [&]() -> int32_t {
        if (at == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (at->it.GetPages() == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        if (Stale(at)) {
            return PD_FAILED;
        }
        *out = new _PDECharIteratorRec(at->doc.get(), at->it.GoToPageWithText());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDECharIteratorIncrement(PDECharIterator at)
{
    return Guarded("PDECharIteratorIncrement", [&]() -> int32_t {
        if (at == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (Stale(at)) {
            return PD_FAILED;
        }
        at->it.Increment();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDECharIteratorDecrement(PDECharIterator at)
{
    return Guarded("PDECharIteratorDecrement", [&]() -> int32_t {
        if (at == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (Stale(at)) {
            return PD_FAILED;
        }
        at->it.Decrement();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDECharIteratorLess(PDECharIterator a, PDECharIterator b, PDBool* out)
{
    if (a == nullptr || b == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = a->it < b->it ? 1 : 0;
    return PD_OK;
}

int32_t ZURA_STDCALL PDECharIteratorEqual(PDECharIterator a, PDECharIterator b, PDBool* out)
{
    if (a == nullptr || b == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = a->it == b->it ? 1 : 0;
    return PD_OK;
}

namespace {

// The character the iterator stands on: PD_FAILED for an iterator of a
// changed page, PD_OUT_OF_RANGE past the text; throws when the reference
// lies past its phrase's symbols.
int32_t CurrentChar(PDECharIterator at, const Core::TextCharRef** ref)
{
    if (Stale(at)) {
        return PD_FAILED;
    }
    if (!HoldsCharacter(at->it)) {
        return PD_OUT_OF_RANGE;
    }
    at->it.Dereference();
    *ref = &at->it.GetCharRef();
    return PD_OK;
}

} // namespace

int32_t ZURA_STDCALL PDECharIteratorDereference(PDECharIterator at, int32_t* out)
{
    return Guarded("PDECharIteratorDereference", [&]() -> int32_t {
        if (at == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const Core::TextCharRef* ref = nullptr;
        if (const int32_t status = CurrentChar(at, &ref); status != PD_OK) {
            return status;
        }
        // A ligature glyph whose map gives its letters reads as the ligature
        // character rather than as its first letter, so that a reader can
        // give back every letter.
        *out = static_cast<int32_t>(Core::SymbolCharacter(*ref->phrase, ref->index));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDECharIteratorGetText(PDECharIterator at, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return Guarded("PDECharIteratorGetText", [&]() -> int32_t {
        if (at == nullptr || count == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (Stale(at)) {
            return PD_FAILED;
        }
        // One look-up of the character and its word; a position that holds
        // none takes the checked way, which answers for it.
        const Core::TextWord* word = nullptr;
        const Core::TextCharRef* ref = at->it.FindCharRef(&word);
        if (ref == nullptr) {
            if (const int32_t status = CurrentChar(at, &ref); status != PD_OK) {
                return status;
            }
            word = &at->it.GetWord();
        }
        // A space inside a word, one whose spacings take its advance back,
        // joins the letters around it and reads as nothing, as the word's
        // text does.
        std::u16string text;
        if (!Core::IsSingleSpacePhrase(*ref->phrase) || word->separator.character.phrase == ref->phrase) {
            Core::AppendSymbolText(text, *ref->phrase, ref->index);
        }
        *count = static_cast<uint32_t>(text.size());
        if (buffer == nullptr) {
            return PD_OK;
        }
        if (capacity < text.size()) {
            return PD_BUFFER_TOO_SMALL;
        }
        std::copy(text.begin(), text.end(), buffer);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDECharIteratorGetPageIndex(PDECharIterator at, int32_t* out)
{
    return Guarded("PDECharIteratorGetPageIndex", [&]() -> int32_t {
        if (at == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (Stale(at)) {
            return PD_FAILED;
        }
        *out = at->it.GetClampedPage();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDECharIteratorGetCharQuad(PDECharIterator at, PDEQuad* out)
{
    return Guarded("PDECharIteratorGetCharQuad", [&]() -> int32_t {
        if (at == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (Stale(at)) {
            return PD_FAILED;
        }
        // One look-up of the character; a position that holds none takes
        // the checked way, which answers for it.
        const Core::TextCharRef* ref = at->it.FindCharRef();
        if (ref == nullptr && !HoldsCharacter(at->it)) {
            return PD_OUT_OF_RANGE;
        }
        const Math::Tetragon quad =
            ref != nullptr ? Core::CharIterator::SymbolQuad(*ref->phrase, ref->index) : at->it.GetCharQuad();
        const Math::Point corners[4] = {quad.p0, quad.p1, quad.p2, quad.p3};
        for (int i = 0; i < 4; ++i) {
            out->points[i].x = corners[i].x;
            out->points[i].y = corners[i].y;
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDECharIteratorGetTextBlock(PDECharIterator at, PDETextBlock* out)
{
    return Guarded("PDECharIteratorGetTextBlock", [&]() -> int32_t {
        if (at == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (Stale(at)) {
            return PD_FAILED;
        }
        if (!HoldsCharacter(at->it)) {
            return PD_OUT_OF_RANGE;
        }
        *out = new _PDETextBlockRec(at->it.GetTextBlock());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDECharIteratorGetFontInfo(PDECharIterator at, PDEFontSpec* font, float* size, uint32_t* colour)
{
    return Guarded("PDECharIteratorGetFontInfo", [&]() -> int32_t {
        if (at == nullptr || font == nullptr || size == nullptr || colour == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (Stale(at)) {
            return PD_FAILED;
        }
        if (!HoldsCharacter(at->it)) {
            return PD_OUT_OF_RANGE;
        }
        const std::shared_ptr<Core::CPhrase> phrase = at->it.GetPhrase();
        if (!phrase) {
            return PD_OUT_OF_RANGE;
        }
        const Core::FontInfo info = phrase->GetFontInfo();
        int32_t atom = -1;
        SLGetAtomFromString(Core::WStringToUtf8(info.family).c_str(), &atom);
        font->familyAtom = atom;
        font->style = info.style < 0 ? 0 : info.style;
        font->technology = info.fontFormat;
        *size = info.size;
        // The colour bytes run from blue (byte 0) to red (byte 2).
        *colour = 0xFF000000u | (static_cast<uint32_t>(info.colour[2]) << 16)
            | (static_cast<uint32_t>(info.colour[1]) << 8) | static_cast<uint32_t>(info.colour[0]);
        return PD_OK;
    });
}

} // namespace Docgraph
