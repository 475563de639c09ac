// The text-block entries that change a page's or a form's list of blocks
// and a block's position, size, rotation and flip flag, scale a block and
// lay it out again, and those that read a form XObject's blocks. A page's
// list is built when its content first loads, so the page entries load the
// page before they touch the list: a list changed first would be replaced
// by the load.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/PDDocRec.h"
#include "Common/TextRecords.h"

#include "base/Matrix.h"
#include "content/Phrase.h"
#include "graphics/XObject.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace Docgraph {

namespace {

// This is 180 divided by pi, kept as a double so that the product is rounded to float only once,
// at the end.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The form behind an XObject handle; null for an image or another kind.
Core::XObjectForm* FormBlocksOwner(PDEXObject xobject)
{
    return xobject->xobject->GetXObjectKind() == Core::XObject::Form
        ? static_cast<Core::XObjectForm*>(xobject->xobject.get())
        : nullptr;
}

// The list operations of a page and of a form, for the entries that serve
// both.
struct PageBlocks {
    // Holds a reference, not a share in the page, so a PageBlocks must not outlive the entry call
    // that made it.
    Core::Page& page;
    std::size_t Count() const { return page.GetTextBlockCount(); }
    std::shared_ptr<Core::TextBlock> At(std::size_t index) const { return page.GetTextBlock(index); }
    // The method is const although it changes the page: const covers the view, not the page behind
    // its reference. That lets the entries pass the view as a const reference and still edit the
    // list.
    void Insert(std::size_t index, std::shared_ptr<Core::TextBlock> block) const
    {
        page.InsertTextBlock(index, std::move(block));
    }
    void Remove(std::size_t index) const { page.RemoveTextBlock(index); }
};

// Offers the same four operations as PageBlocks, which is all that the block templates below rely
// on. A new operation used there has to be added to both structs.
struct FormBlocks {
    Core::XObjectForm& form;
    std::size_t Count() const { return form.GetTextBlockCount(); }
    std::shared_ptr<Core::TextBlock> At(std::size_t index) const { return form.GetTextBlock(index); }
    void Insert(std::size_t index, std::shared_ptr<Core::TextBlock> block) const
    {
        form.InsertTextBlock(index, std::move(block));
    }
    void Remove(std::size_t index) const { form.RemoveTextBlock(index); }
};

// Runs the body on the page's blocks after loading the page.
template <class Body>
int32_t OnPage(const char* entry, PDPage page, Body body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (page == nullptr || !page->page) {
            return PD_BAD_ARGUMENT;
        }
        // This runs before the body, so the index checks in the body compare against the count of
        // the loaded list.
        page->page->EnsureLoaded();
        return body(PageBlocks{*page->page});
    });
}

// Counterpart of OnPage for forms. It makes no load call of its own, and it separates a missing
// XObject, PD_BAD_ARGUMENT, from one that is not a form, PD_WRONG_KIND.
template <class Body>
int32_t OnForm(const char* entry, PDEXObject xobject, Body body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (xobject == nullptr || !xobject->xobject) {
            return PD_BAD_ARGUMENT;
        }
        Core::XObjectForm* form = FormBlocksOwner(xobject);
        if (form == nullptr) {
            return PD_WRONG_KIND;
        }
        return body(FormBlocks{*form});
    });
}

template <class Blocks>
int32_t CreateBlock(const Blocks& blocks, int32_t index, PDETextBlock* out)
{
    // An index equal to the count is allowed and appends. With three blocks, 0 to 3 are accepted
    // and 4 is refused; an empty list accepts only 0.
    if (index < 0 || static_cast<std::size_t>(index) > blocks.Count()) {
        return PD_OUT_OF_RANGE;
    }
    blocks.Insert(static_cast<std::size_t>(index),
        std::make_shared<Core::TextBlock>(Math::Point{0, 0}, 0.0f, 0.0f, false));
    // `out` is optional: with null the block is still created. The record is filled by reading the
    // list back at the same index, so the handle refers to the block the list holds.
    if (out != nullptr) {
        *out = new _PDETextBlockRec(blocks.At(static_cast<std::size_t>(index)));
    }
    return PD_OK;
}

template <class Blocks>
int32_t InsertBlock(const Blocks& blocks, int32_t index, PDETextBlock block)
{
    if (index < 0 || static_cast<std::size_t>(index) > blocks.Count()) {
        return PD_OUT_OF_RANGE;
    }
    // The pointer is passed on, not a copy of the block, so the caller's handle and the list can
    // refer to one object.
    blocks.Insert(static_cast<std::size_t>(index), block->block);
    return PD_OK;
}

template <class Blocks>
int32_t RemoveBlock(const Blocks& blocks, int32_t index)
{
    // Here the count itself is out of range, unlike on insertion: with three blocks, 0 to 2 are
    // valid, and an empty list refuses every index.
    if (index < 0 || static_cast<std::size_t>(index) >= blocks.Count()) {
        return PD_OUT_OF_RANGE;
    }
    blocks.Remove(static_cast<std::size_t>(index));
    return PD_OK;
}

template <class Blocks>
int32_t FindBlock(const Blocks& blocks, PDETextBlock block, int32_t* out)
{
    for (std::size_t b = 0; b < blocks.Count(); ++b) {
        // Compares the blocks behind the handles, not the handles, because PDEFormGetTextBlock
        // allocates a new record on each call. Two different blocks with equal text do not match.
        if (blocks.At(b) == block->block) {
            *out = static_cast<int32_t>(b);
            return PD_OK;
        }
    }
    // `out` has not been written at this point, so the caller must look at the result code before
    // using the index.
    return PD_NOT_FOUND;
}

// Gives the body the block itself, once both the handle and the block in it are known to exist.
// Bodies need no null test for the block, only for their own arguments.
template <class Body>
int32_t OnBlock(const char* entry, PDETextBlock block, Body body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (block == nullptr || !block->block) {
            return PD_BAD_ARGUMENT;
        }
        return body(*block->block);
    });
}

// Multiplies the linear part of the matrix by the factor; the translation
// stays. Assigning tells the matrix's observer.
void ScaleLinear(Math::Matrix& matrix, float factor)
{
    // With factor 0.5, the matrix 2, 0, 0, 2, 50, 70 becomes 1, 0, 0, 1, 50, 70. The new matrix is
    // complete before the assignment, so every product uses the old values.
    matrix =
        Math::Matrix(matrix.a * factor, matrix.b * factor, matrix.c * factor, matrix.d * factor, matrix.e, matrix.f);
}

// Changes the phrase's two matrices in place. Null is accepted, so callers can pass a part or a
// separator that has no phrase.
void ScalePhrase(Core::CPhrase* phrase, float factor)
{
    if (phrase != nullptr) {
        ScaleLinear(phrase->GetMatrix(), factor);
        ScaleLinear(phrase->GetTextMatrix(), factor);
    }
}

} // namespace

int32_t ZURA_STDCALL PDEFormGetNumTextBlocks(PDEXObject form, int32_t* out)
{
    return OnForm("PDEFormGetNumTextBlocks", form, [&](const FormBlocks& blocks) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = static_cast<int32_t>(blocks.Count());
        return PD_OK;
    });
}

// The caller receives a new record on each call, even for the same index. To learn whether two
// handles mean the same block, use PDEFormFindTextBlock rather than comparing them.
int32_t ZURA_STDCALL PDEFormGetTextBlock(PDEXObject form, int32_t index, PDETextBlock* out)
{
    return OnForm("PDEFormGetTextBlock", form, [&](const FormBlocks& blocks) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= blocks.Count()) {
            return PD_OUT_OF_RANGE;
        }
        *out = new _PDETextBlockRec(blocks.At(static_cast<std::size_t>(index)));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormFindTextBlock(PDEXObject form, PDETextBlock block, int32_t* out)
{
    return OnForm("PDEFormFindTextBlock", form, [&](const FormBlocks& blocks) -> int32_t {
        if (block == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return FindBlock(blocks, block, out);
    });
}

int32_t ZURA_STDCALL PDPageCreateTextBlock(PDPage page, int32_t index, PDETextBlock* out)
{
    return OnPage("PDPageCreateTextBlock", page,
        [&](const PageBlocks& blocks) { return CreateBlock(blocks, index, out); });
}

int32_t ZURA_STDCALL PDPageInsertTextBlock(PDPage page, int32_t index, PDETextBlock block)
{
    // InsertBlock dereferences the handle, so null has to be stopped first. Doing it here also
    // means that a call with no block does not load the page.
    if (block == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return OnPage("PDPageInsertTextBlock", page,
        [&](const PageBlocks& blocks) { return InsertBlock(blocks, index, block); });
}

int32_t ZURA_STDCALL PDPageRemoveTextBlock(PDPage page, int32_t index)
{
    return OnPage("PDPageRemoveTextBlock", page, [&](const PageBlocks& blocks) { return RemoveBlock(blocks, index); });
}

int32_t ZURA_STDCALL PDEFormCreateTextBlock(PDEXObject form, int32_t index, PDETextBlock* out)
{
    return OnForm("PDEFormCreateTextBlock", form,
        [&](const FormBlocks& blocks) { return CreateBlock(blocks, index, out); });
}

int32_t ZURA_STDCALL PDEFormInsertTextBlock(PDEXObject form, int32_t index, PDETextBlock block)
{
    if (block == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return OnForm("PDEFormInsertTextBlock", form,
        [&](const FormBlocks& blocks) { return InsertBlock(blocks, index, block); });
}

int32_t ZURA_STDCALL PDEFormRemoveTextBlock(PDEXObject form, int32_t index)
{
    return OnForm("PDEFormRemoveTextBlock", form, [&](const FormBlocks& blocks) { return RemoveBlock(blocks, index); });
}

int32_t ZURA_STDCALL PDETextBlockSetPosition(PDETextBlock block, const float point[2])
{
    if (point == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return OnBlock("PDETextBlockSetPosition", block, [&](Core::TextBlock& core) {
        // The caller's point is in page coordinates, while x and y are stored in the coordinates
        // PointFromPage returns. Storing the raw point would misplace a block wherever the two
        // systems differ.
        const Math::Point origin = core.PointFromPage({point[0], point[1]});
        core.x = origin.x;
        core.y = origin.y;
        return PD_OK;
    });
}

// Sets the box only; paragraphs and glyph sizes are left alone, which is the difference from
// PDETextBlockScale. A zero stored here makes a later PDETextBlockScale answer PD_BAD_ARGUMENT.
int32_t ZURA_STDCALL PDETextBlockSetSize(PDETextBlock block, const float size[2])
{
    if (size == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return OnBlock("PDETextBlockSetSize", block, [&](Core::TextBlock& core) {
        core.width = size[0];
        core.height = size[1];
        return PD_OK;
    });
}

// A block without width or height, or a new size that is not a finite
// positive pair, has no factor to scale by: PD_BAD_ARGUMENT, nothing
// changes.
int32_t ZURA_STDCALL PDETextBlockScale(PDETextBlock block, const float size[2])
{
    if (size == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return OnBlock("PDETextBlockScale", block, [&](Core::TextBlock& core) -> int32_t {
        if (core.width == 0 || core.height == 0) {
            return PD_BAD_ARGUMENT;
        }
        // One factor serves both directions, so the proportions are kept and the result may be
        // smaller than asked on one side. A 200 by 50 block scaled to 100 by 40 has ratios 0.5 and
        // 0.8; 0.5 is used and the block becomes 100 by 25.
        const float factor = std::fmin(size[0] / core.width, size[1] / core.height);
        if (!std::isfinite(factor)) {
            return PD_BAD_ARGUMENT;
        }
        // Everything from here on multiplies stored values in place, so scaling by 0.5 twice gives
        // a quarter of the original. The factor must be computed before this line, since it
        // depends on the old width and height.
        core.width *= factor;
        core.height *= factor;
        for (Core::TextParagraph& paragraph : core.paragraphs) {
            paragraph.spaceBefore *= factor;
            paragraph.leftIndent *= factor;
            paragraph.rightIndent *= factor;
            paragraph.firstLineIndent *= factor;
            // Only mode 1 has its spacing multiplied, for instance 12 becomes 6 at a factor of
            // 0.5. In other modes the stored number is kept.
            if (paragraph.lineSpacingMode == 1) {
                paragraph.lineSpacing *= factor;
            }
            for (Core::TextWord& word : paragraph.words) {
                for (Core::TextWordPart& part : word.parts) {
                    ScalePhrase(part.phrase.get(), factor);
                    part.gapAfter *= factor;
                    part.rise *= factor;
                }
                // The separator after a word has its own phrase and distances, apart from the
                // word's parts. Leaving it out would keep the spaces at their old size between
                // scaled words.
                ScalePhrase(word.separator.character.phrase.get(), factor);
                word.separator.rise *= factor;
                word.separator.extraAdvance *= factor;
            }
        }
        // No layout is run here; a caller who wants the scaled text laid out again calls
        // PDETextBlockLayout afterwards.
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextBlockSetRotation(PDETextBlock block, float radians)
{
    return OnBlock("PDETextBlockSetRotation", block, [&](Core::TextBlock& core) {
        // SetRotation is given degrees while the entry takes radians: 1.5708 becomes about 90.
        core.SetRotation(static_cast<float>(radians * kDegreesPerRadian));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextBlockSetFlipped(PDETextBlock block, PDBool flipped)
{
    return OnBlock("PDETextBlockSetFlipped", block, [&](Core::TextBlock& core) {
        core.flipped = flipped != 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDETextBlockLayout(PDETextBlock block)
{
    return OnBlock("PDETextBlockLayout", block, [&](Core::TextBlock& core) {
        core.Layout(true);
        return PD_OK;
    });
}

} // namespace Docgraph
