// The text-block entries of the read table: a page's text blocks, each
// block's position, size, rotation, flip flag and box, character iterators
// at the start or end of a block, and a block's words.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/PDDocRec.h"
#include "Common/TextRecords.h"

#include "base/CriticalSection.h"
#include "base/Tetragon.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <algorithm>
#include <cstddef>

namespace Docgraph {

namespace {

// Pi / 180. A rotation of 90 becomes about 1.5708.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Shared front of the block getters. It rejects a null handle, a null result pointer or a handle
// that holds no block, and only then runs the body inside Guarded, so a body can use the block
// without checks of its own. The result pointer comes in as const void* because it is only tested
// for null; each body writes through its own typed pointer.
template <class Body>
int32_t OnBlock(const char* entry, PDETextBlock block, const void* out, Body body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (block == nullptr || out == nullptr || !block->block) {
            return PD_BAD_ARGUMENT;
        }
        return body(*block->block);
    });
}

// The iterator at the first position of the block in the list of the page
// at the index.
int32_t BlockStart(PDDoc doc, int32_t pageIndex, PDETextBlock block, Core::CharIterator& at)
{
    // Taken before the count is read and held until return, so the range check, the page lookup
    // and the scan all work on the same page list.
    Core::CriticalSectionLock lock(&doc->GetPageListLock());
    if (pageIndex < 0 || pageIndex >= doc->GetPageCount()) {
        return PD_OUT_OF_RANGE;
    }
    const std::shared_ptr<Core::Page> page = doc->GetPage(pageIndex);
    if (!page) {
        return PD_NOT_FOUND;
    }
    for (std::size_t b = 0; b < page->GetTextBlockCount(); ++b) {
        // Blocks are matched by the pointer they hold, not by their text or position, so a block
        // that merely looks the same is not found.
        if (page->GetTextBlock(b) == block->block) {
            // The iterator is built from indexes, the page's and the block's, which is why the
            // block has to be searched for first.
            at = Core::CharIterator(&doc->Pages().GetDocumentPages(), pageIndex, static_cast<int>(b));
            return PD_OK;
        }
    }
    // A block that belongs to another page ends here, since only the page at the given index is
    // searched.
    return PD_NOT_FOUND;
}

} // namespace

int32_t ZURA_STDCALL PDPageGetNumTextBlocks(PDPage page, int32_t* out)
{
    return Guarded("PDPageGetNumTextBlocks", [&]() -> int32_t {
        if (page == nullptr || out == nullptr || !page->page) {
            return PD_BAD_ARGUMENT;
        }
        // The count is taken from a list that loading fills, so the load has to come first.
        page->page->EnsureLoaded();
        *out = static_cast<int32_t>(page->page->GetTextBlockCount());
        return PD_OK;
    });
}

// Each successful call makes a new handle, so two calls with the same index give two handles to
// one block. PDPageFindTextBlock therefore compares the blocks inside the handles and not the
// handles. On failure the result is left as it was.
int32_t ZURA_STDCALL PDPageGetTextBlock(PDPage page, int32_t index, PDETextBlock* out)
{
    return Guarded("PDPageGetTextBlock", [&]() -> int32_t {
        if (page == nullptr || out == nullptr || !page->page) {
            return PD_BAD_ARGUMENT;
        }
        page->page->EnsureLoaded();
        // The negative test comes first, so the cast only sees values from 0 up. With three
        // blocks, 0 to 2 pass and 3 is out of range.
        if (index < 0 || static_cast<std::size_t>(index) >= page->page->GetTextBlockCount()) {
            return PD_OUT_OF_RANGE;
        }
        *out = new _PDETextBlockRec(page->page->GetTextBlock(static_cast<std::size_t>(index)));
        return PD_OK;
    });
}

// The way back from PDPageGetTextBlock: it gives the index under which the page lists the block.
// The result is written only when the block is found.
int32_t ZURA_STDCALL PDPageFindTextBlock(PDPage page, PDETextBlock block, int32_t* out)
{
    return Guarded("PDPageFindTextBlock", [&]() -> int32_t {
        if (page == nullptr || block == nullptr || out == nullptr || !page->page) {
            return PD_BAD_ARGUMENT;
        }
        // The list is built by the page's first load.
        page->page->EnsureLoaded();
        for (std::size_t b = 0; b < page->page->GetTextBlockCount(); ++b) {
            if (page->page->GetTextBlock(b) == block->block) {
                *out = static_cast<int32_t>(b);
                return PD_OK;
            }
        }
        return PD_NOT_FOUND;
    });
}

int32_t ZURA_STDCALL PDETextBlockGetPosition(PDETextBlock block, float out[2])
{
    return OnBlock("PDETextBlockGetPosition", block, out, [&](const Core::TextBlock& core) {
        // The stored x and y are in the block's own frame; PointToPage brings them into page
        // space.
        const Math::Point origin = core.PointToPage({core.x, core.y});
        out[0] = origin.x;
        out[1] = origin.y;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextBlockGetSize(PDETextBlock block, float out[2])
{
    // Width and height are handed out as stored, with no rotation applied. The extent on the page
    // comes from PDETextBlockGetBBox.
    return OnBlock("PDETextBlockGetSize", block, out, [&](const Core::TextBlock& core) {
        out[0] = core.width;
        out[1] = core.height;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextBlockGetRotation(PDETextBlock block, float* out)
{
    // The block keeps its rotation in degrees and the caller gets radians. The product is formed
    // in double and narrowed to float at the end.
    return OnBlock("PDETextBlockGetRotation", block, out, [&](const Core::TextBlock& core) {
        *out = static_cast<float>(core.rotation * kRadiansPerDegree);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextBlockIsFlipped(PDETextBlock block, PDBool* out)
{
    return OnBlock("PDETextBlockIsFlipped", block, out, [&](const Core::TextBlock& core) {
        *out = core.flipped ? 1 : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextBlockGetBBox(PDETextBlock block, float out[4])
{
    return OnBlock("PDETextBlockGetBBox", block, out, [&](const Core::TextBlock& core) {
        Math::Rectangle rect;
        // The block's y is its top edge and the height runs down from it. With x 10, y 100, width
        // 50 and height 20 the rectangle spans 10 to 60 across and 80 to 100 up.
        rect.x1 = core.x;
        rect.y1 = core.y - core.height;
        rect.x2 = core.x + core.width;
        rect.y2 = core.y;
        // The rectangle is turned into a page-space quad first and boxed second, so a rotated
        // block gets the upright box around its four corners.
        const Math::Rectangle box = core.RectToQuad(rect).GetBoundingRect();
        // Written as left, top, right, bottom with y growing upwards, whichever way round the box
        // holds its corners. A box from (10, 80) to (60, 100) gives 10, 100, 60, 80.
        out[0] = std::min(box.x1, box.x2);
        out[1] = std::max(box.y1, box.y2);
        out[2] = std::max(box.x1, box.x2);
        out[3] = std::min(box.y1, box.y2);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageGetCharIteratorAtBeginTextBlock(PDDoc doc, int32_t pageIndex, PDETextBlock block,
    PDECharIterator* out)
{
    return Guarded("PDPageGetCharIteratorAtBeginTextBlock", [&]() -> int32_t {
        if (doc == nullptr || block == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::CharIterator at;
        // BlockStart does the index check, so a bad page index comes back from here as
        // PD_OUT_OF_RANGE and no handle is made.
        const int32_t found = BlockStart(doc, pageIndex, block, at);
        if (found != PD_OK) {
            return found;
        }
        *out = new _PDECharIteratorRec(doc, at);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageGetCharIteratorAtEndTextBlock(PDDoc doc, int32_t pageIndex, PDETextBlock block,
    PDECharIterator* out)
{
    return Guarded("PDPageGetCharIteratorAtEndTextBlock", [&]() -> int32_t {
        if (doc == nullptr || block == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::CharIterator at;
        // The same search as for the start; the end is then derived from the start iterator by
        // GetBlockEnd.
        const int32_t found = BlockStart(doc, pageIndex, block, at);
        if (found != PD_OK) {
            return found;
        }
        *out = new _PDECharIteratorRec(doc, at.GetBlockEnd());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextBlockEnumWords(PDETextBlock block, PDETextWordEnumCallback callback, void* data)
{
    return Guarded("PDETextBlockEnumWords", [&]() -> int32_t {
        if (block == nullptr || callback == nullptr || !block->block) {
            return PD_BAD_ARGUMENT;
        }
        const Core::TextBlock& core = *block->block;
        Core::ForEachTextWord(core, [&](const Core::TextWord& word, const std::u16string& text, int line) {
            // The word's box is in the block's frame. It is passed on as four page-space corners
            // and not as an upright box, so the slant of a rotated word is kept.
            const Math::Tetragon quad = core.RectToQuad(word.GetBBox());
            PDEQuad box{};
            const Math::Point corners[4] = {quad.p0, quad.p1, quad.p2, quad.p3};
            for (int i = 0; i < 4; ++i) {
                box.points[i].x = corners[i].x;
                box.points[i].y = corners[i].y;
            }
            // The text goes out as a pointer and a count of UTF-16 units, so a character outside
            // the basic plane counts as two. The quad is a local of this call, so a callback that
            // wants to keep it must copy it.
            return callback(text.data(), static_cast<uint32_t>(text.size()), line, &box, data) != 0;
        });
        // The status does not depend on what the callback answered, and a block without words also
        // ends here.
        return PD_OK;
    });
}

} // namespace Docgraph
