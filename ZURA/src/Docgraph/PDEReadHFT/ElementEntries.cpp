// The content entries: a page's content opened for reading or writing under
// the page's lock, its elements walked as a tree, and each element's type,
// box, quad, clip, graphics state and matrix, its hit test and the
// children of marked content.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include "content/GraphicsObject.h"
#include "content/MarkedContent.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"

#include <algorithm>
#include <cmath>

namespace Docgraph {

// The cast is chosen by the type tag, so a type added to this switch must be a class that derives
// from GraphicsObject. Text, marked content and the rest give null, which the callers turn into
// PD_WRONG_KIND. The pointer leads into the element and owns nothing, so it is good just as long
// as the element lives.
Core::GraphicsObject* GraphicsObjectOf(Core::PageElement& element)
{
    switch (element.GetType()) {
    case Core::PageElementType::VectorImage:
    case Core::PageElementType::InlineImage:
    case Core::PageElementType::RasterImage:
    case Core::PageElementType::ShadingImage: return &static_cast<Core::GraphicsObject&>(element);
    default: return nullptr;
    }
}

// Several internal types share one public number: BMC and BDC both read as marked content, MP and
// DP both as a marked point. A bare Sequence or a Phrase has no public kind and falls to
// PDE_ELEMENT_OTHER.
int32_t ElementTypeOf(const Core::PageElement& element)
{
    switch (element.GetType()) {
    case Core::PageElementType::BMC:
    case Core::PageElementType::BDC: return PDE_ELEMENT_MARKED_CONTENT;
    case Core::PageElementType::MP:
    case Core::PageElementType::DP: return PDE_ELEMENT_MARKED_POINT;
    case Core::PageElementType::VectorImage: return PDE_ELEMENT_PATH;
    case Core::PageElementType::TextObject: return PDE_ELEMENT_TEXT;
    case Core::PageElementType::InlineImage: return PDE_ELEMENT_INLINE_IMAGE;
    case Core::PageElementType::RasterImage: return PDE_ELEMENT_IMAGE;
    case Core::PageElementType::ShadingImage: return PDE_ELEMENT_SHADING;
    default: return PDE_ELEMENT_OTHER;
    }
}

namespace {

// Holds and PDEMarkedContentGetContent cast to PageElementSequence on the strength of this test,
// so a type may be added here only if its class derives from that one.
bool IsMarkedContent(const Core::PageElement& element)
{
    const Core::PageElementType type = element.GetType();
    return type == Core::PageElementType::BMC || type == Core::PageElementType::BDC;
}

// Whether the element is the target or has it among its descendants.
bool Holds(const Core::PageElement& element, const Core::PageElement& target)
{
    // Identity is by address: an equal element elsewhere in the tree is not the target.
    if (&element == &target) {
        return true;
    }
    // Guards the cast below, which is valid for sequence types only. A text object has children
    // too but counts as a leaf here, so its phrases are not searched.
    if (!IsMarkedContent(element) && element.GetType() != Core::PageElementType::Sequence) {
        return false;
    }
    // Depth first, stopping at the first match; empty child slots are skipped. The recursion goes
    // as deep as the groups are nested, and ends only because the tree has no cycle, the rule
    // PDEContentAddElem keeps.
    for (const auto& child : static_cast<const Core::PageElementSequence&>(element).GetChildren()) {
        if (child && Holds(*child, target)) {
            return true;
        }
    }
    return false;
}

Core::TextObject* TextOf(Core::PageElement& element)
{
    return element.GetType() == Core::PageElementType::TextObject ? static_cast<Core::TextObject*>(&element) : nullptr;
}

// The phrases of a text object; other children are skipped.
template <class Visit>
void ForEachPhrase(Core::TextObject& text, Visit&& visit)
{
    // The visitor steers the walk: true ends it, false goes on to the next phrase.
    // PDEElementGetMatrix stops after the first one, PDEElementSetMatrix goes through them all.
    for (const auto& child : text.GetChildren()) {
        if (child && child->GetType() == Core::PageElementType::Phrase) {
            if (visit(static_cast<Core::CPhrase&>(*child))) {
                return;
            }
        }
    }
}

PDEMatrix ToRecord(const Math::Matrix& m)
{
    return PDEMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
}

// A null record stands for a default-constructed matrix, which is why PDEElementSetMatrix does not
// refuse a null pointer.
Math::Matrix FromRecord(const PDEMatrix* m)
{
    return m != nullptr ? Math::Matrix(m->a, m->b, m->c, m->d, m->e, m->f) : Math::Matrix();
}

// The order is left, top, right, bottom, with top the larger y, whichever two opposite corners the
// box holds. Corners (30, 10) and (5, 40) give {5, 40, 30, 10}.
SLRectF Normalised(const Math::Rectangle& box)
{
    return SLRectF{
        std::min(box.x1, box.x2), std::max(box.y1, box.y2), std::max(box.x1, box.x2), std::min(box.y1, box.y2)};
}

// Loads the page on this thread when it is not loaded yet, then takes its
// lock in the mode of Lock.
template <class Lock>
int32_t OpenContent(const char* entry, PDPage page, PDEContent* out)
{
    return Guarded(entry, [&]() -> int32_t {
        if (page == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Loading comes before locking, so that the sequence taken from the lock below is that of
        // a loaded page.
        page->page->EnsureLoaded();
        // The lock is made on the heap because it must outlive this call: it moves into the
        // content record and the page stays locked while the record holds it. If anything throws
        // before that, the unique_ptr lets the lock go.
        auto lock = std::make_unique<Lock>(page->page);
        // Fetched in a statement of its own. Written as an argument beside std::move(lock), the
        // call could run after the lock had been moved away, as the order of evaluating arguments
        // is not fixed.
        std::shared_ptr<Core::PageElementSequence> sequence = lock->Get();
        *out = new _PDEContentRec(std::move(sequence), page, std::move(lock));
        return PD_OK;
    });
}

} // namespace

int32_t ZURA_STDCALL PDPageGetReadOnlyContent(PDPage page, PDEContent* out)
{
    return OpenContent<Core::SequenceReadLock>("PDPageGetReadOnlyContent", page, out);
}

int32_t ZURA_STDCALL PDPageGetContent(PDPage page, PDEContent* out)
{
    return OpenContent<Core::SequenceWriteLock>("PDPageGetContent", page, out);
}

int32_t ZURA_STDCALL PDPageEnumReadOnlyContent(PDPage page, PDEElementEnumCallback callback, void* data)
{
    return Guarded("PDPageEnumReadOnlyContent", [&]() -> int32_t {
        if (page == nullptr || callback == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Elements come one at a time from StreamContent and no content record is made; this entry
        // itself neither calls EnsureLoaded nor takes a sequence lock. A nonzero answer from the
        // callback is handed to StreamContent as true.
        page->page->StreamContent([&](const std::shared_ptr<Core::PageElement>& element) {
            // The guard below releases this handle when the callback returns or throws, so the
            // handle is only lent to the callback for the length of that one call.
            const PDEElement handle = MakeElement(element);
            struct Release {
                PDEElement handle;
                ~Release() { HFTHandleRelease(handle); }
            } release{handle};
            return callback(handle, data) != 0;
        });
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageRequestLoad(PDPage page)
{
    return Guarded("PDPageRequestLoad", [&]() -> int32_t {
        if (page == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A page already waiting in the queue is not requested again. PD_OK says that the request
        // stands, not that the page is loaded; PDPageIsLoaded answers that.
        if (page->page->GetLoadState() != Core::PageLoadState::Queued) {
            page->page->RequestBackgroundLoad();
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageIsLoaded(PDPage page, PDBool* out)
{
    if (page == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = page->page->GetLoadState() == Core::PageLoadState::Loaded ? 1 : 0;
    return PD_OK;
}

// Counts direct children only: a marked content group is one element however much it holds, and
// its own children are reached through PDEMarkedContentGetContent. A content without a sequence
// counts as empty.
int32_t ZURA_STDCALL PDEContentGetNumElems(PDEContent content, int32_t* out)
{
    if (content == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = content->sequence ? static_cast<int32_t>(content->sequence->GetChildren().size()) : 0;
    return PD_OK;
}

int32_t ZURA_STDCALL PDEContentGetElem(PDEContent content, int32_t index, PDEElement* out)
{
    return Guarded("PDEContentGetElem", [&]() -> int32_t {
        if (content == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A missing sequence counts as zero children, so every index is then out of range and the
        // null pointer is never followed below. With three children the indices 0 to 2 pass.
        const size_t count = content->sequence ? content->sequence->GetChildren().size() : 0;
        if (index < 0 || static_cast<size_t>(index) >= count) {
            return PD_OUT_OF_RANGE;
        }
        *out = MakeElement(content->sequence->GetChildren()[static_cast<size_t>(index)]);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEContentAddElem(PDEContent content, int32_t index, PDEElement element)
{
    return Guarded("PDEContentAddElem", [&]() -> int32_t {
        if (content == nullptr || element == nullptr || index < 0) {
            return PD_BAD_ARGUMENT;
        }
        if (!content->sequence) {
            return PD_OK;
        }
        // A group inside its own children (or deeper) would make the tree a
        // cycle: its box, its writing and every walk would never end.
        if (Holds(*element->element, *content->sequence)) {
            // Example: group A holds group B. Adding A to the content of B finds B below A and
            // ends here, while adding B to the content of A passes, since B does not hold A. The
            // address test in Holds works because a group's content record shares the group object
            // itself.
            return PD_BAD_ARGUMENT;
        }
        content->sequence->Insert(static_cast<size_t>(index), element->element);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEContentRemoveElem(PDEContent content, int32_t index)
{
    return Guarded("PDEContentRemoveElem", [&]() -> int32_t {
        if (content == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const size_t count = content->sequence ? content->sequence->GetChildren().size() : 0;
        if (index < 0 || static_cast<size_t>(index) >= count) {
            return PD_OUT_OF_RANGE;
        }
        // Bound by reference, as erasing from a copy would leave the page unchanged. Later
        // elements move down by one: after index 1 of four is removed, the old index 2 answers to
        // 1, so a caller removing several should start from the highest. Handles share ownership,
        // so an element taken out lives on while a handle holds it.
        auto& children = content->sequence->GetChildren();
        children.erase(children.begin() + index);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEElementGetType(PDEElement element, int32_t* out)
{
    // A handle whose element pointer is empty is refused like a null handle. The element entries
    // from here on all start with this test, since each of them follows the pointer.
    if (element == nullptr || out == nullptr || !element->element) {
        return PD_BAD_ARGUMENT;
    }
    *out = ElementTypeOf(*element->element);
    return PD_OK;
}

// Works for every element type, because the box comes from the element base class; the quad,
// matrix and clip entries accept only some types.
int32_t ZURA_STDCALL PDEElementGetBBox(PDEElement element, SLRectF* out)
{
    return Guarded("PDEElementGetBBox", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        *out = Normalised(element->element->GetBBox());
        return PD_OK;
    });
}

// Maps the corners of the object's own box through its matrix, so a rotated image gives its
// slanted outline where an upright box would take in more. Text has no such box here and answers
// PD_WRONG_KIND.
int32_t ZURA_STDCALL PDEElementGetQuad(PDEElement element, PDEQuad* out)
{
    return Guarded("PDEElementGetQuad", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        const Core::GraphicsObject* object = GraphicsObjectOf(*element->element);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        const Math::Rectangle local = object->GetLocalBBox();
        // The sides are sorted before mapping, so the order of the points does not depend on which
        // corners the local box happens to store.
        const float x0 = std::min(local.x1, local.x2);
        const float x1 = std::max(local.x1, local.x2);
        const float y0 = std::min(local.y1, local.y2);
        const float y1 = std::max(local.y1, local.y2);
        // The order is top left, top right, bottom left, bottom right: a box from 0 to 1 gives
        // (0,1), (1,1), (0,0), (1,0). It runs in rows and not around the edge, so joining the
        // points as they come would cross over. The names hold in the object's own space; a matrix
        // that flips or turns can put point 0 anywhere on the page.
        const Math::Point corners[4] = {{x0, y1}, {x1, y1}, {x0, y0}, {x1, y0}};
        for (int i = 0; i < 4; ++i) {
            const Math::Point mapped = object->GetMatrix().Transform(corners[i]);
            out->points[i] = PDEPoint{mapped.x, mapped.y};
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEElementGetClip(PDEElement element, PDEClip* out)
{
    return Guarded("PDEElementGetClip", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        // The clip lives in two places: a text object has one of its own, a graphics object has it
        // in its graphics state. An element without a clip answers PD_OK with a null handle, which
        // the caller must expect.
        std::shared_ptr<Core::CClipping> clip;
        if (Core::TextObject* text = TextOf(*element->element)) {
            clip = text->GetClip();
        } else if (const Core::GraphicsObject* object = GraphicsObjectOf(*element->element)) {
            clip = object->GetGraphicsState().clip;
        } else {
            return PD_WRONG_KIND;
        }
        *out = clip ? new _PDEClipRec(std::move(clip)) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEElementSetClip(PDEElement element, PDEClip clip)
{
    return Guarded("PDEElementSetClip", [&]() -> int32_t {
        if (element == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        // A null handle takes the clip off, so what PDEElementGetClip returned, null included, can
        // be passed straight back. The clipping object is shared with the handle and not cloned
        // here.
        std::shared_ptr<Core::CClipping> shared = clip != nullptr ? clip->clip : nullptr;
        if (Core::TextObject* text = TextOf(*element->element)) {
            text->SetClip(std::move(shared));
        } else if (Core::GraphicsObject* object = GraphicsObjectOf(*element->element)) {
            object->ChangeGraphicsState().clip = std::move(shared);
        } else {
            return PD_WRONG_KIND;
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEElementGetGState(PDEElement element, PDEGState* out)
{
    return Guarded("PDEElementGetGState", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        const Core::GraphicsObject* object = GraphicsObjectOf(*element->element);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        auto* copy = new _PDEGStateRec(object->GetFullGraphicsState());
        // The clip is left out of the state handed over, as it travels through PDEElementGetClip
        // and PDEElementSetClip. PDEElementSetGState relies on this split and keeps the element's
        // own clip.
        copy->state.clip.reset();
        *out = copy;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEElementSetGState(PDEElement element, PDEGState given)
{
    return Guarded("PDEElementSetGState", [&]() -> int32_t {
        if (element == nullptr || given == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        Core::GraphicsObject* object = GraphicsObjectOf(*element->element);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        // The element keeps its matrix and its clip.
        std::shared_ptr<Core::CClipping> clip = object->GetGraphicsState().clip;
        // Replaces the whole state, including the clip, which is empty in a state from
        // PDEElementGetGState. The clip therefore has to be saved before this line and put back
        // after it; otherwise reading a state and setting it again would strip the element of its
        // clip.
        object->SetGraphicsState(given->state);
        object->ChangeGraphicsState().clip = std::move(clip);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEElementGetMatrix(PDEElement element, PDEMatrix* out)
{
    return Guarded("PDEElementGetMatrix", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        if (Core::TextObject* text = TextOf(*element->element)) {
            // The CTM part of the first run: its element matrix with its
            // text matrix taken off.
            Math::Matrix ctm;
            ForEachPhrase(*text, [&](Core::CPhrase& phrase) {
                // PDEElementSetMatrix builds a run's matrix as text matrix times CTM, so
                // multiplying by the inverse text matrix on the left leaves the CTM. A run scaled
                // by 24 in all, with a text matrix scaling by 12, gives a scale of 2. Text without
                // a phrase never gets here and returns the default matrix.
                ctm = phrase.GetTextMatrix().GetInverse() * phrase.GetMatrix();
                return true;
            });
            *out = ToRecord(ctm);
            return PD_OK;
        }
        const Core::GraphicsObject* object = GraphicsObjectOf(*element->element);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        *out = ToRecord(object->GetMatrix());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEElementSetMatrix(PDEElement element, const PDEMatrix* matrix)
{
    return Guarded("PDEElementSetMatrix", [&]() -> int32_t {
        if (element == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        const Math::Matrix given = FromRecord(matrix);
        if (Core::TextObject* text = TextOf(*element->element)) {
            // Each run keeps its own text matrix and gets the new CTM behind it, so the runs stay
            // in place relative to each other. With text scales of 12 and 10 and a given scale of
            // 2, they end at 24 and 20, and PDEElementGetMatrix reads 2 again.
            ForEachPhrase(*text, [&](Core::CPhrase& phrase) {
                // Assigning notifies the run's matrix observer.
                phrase.GetMatrix() = phrase.GetTextMatrix() * given;
                return false;
            });
            return PD_OK;
        }
        Core::GraphicsObject* object = GraphicsObjectOf(*element->element);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        // Assigns through the returned reference and replaces the old matrix; nothing is
        // multiplied on, so setting the same matrix twice has the effect of setting it once.
        object->GetMatrix() = given;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEElementHitTest(PDEElement element, PDEPoint point, PDBool* out)
{
    return Guarded("PDEElementHitTest", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        const Math::Point page{point.x, point.y};
        if (Core::TextObject* text = TextOf(*element->element)) {
            bool hit = false;
            ForEachPhrase(*text, [&](Core::CPhrase& phrase) {
                const Core::CCore_Font& font = phrase.GetTextState().font;
                // Without a font there is no ascent or descent to build a box from, so the run
                // cannot be hit and the walk goes on.
                if (!font.font) {
                    return false;
                }
                // The point is taken back into the run's space, where the box is upright, so
                // rotated or skewed text needs no special case.
                const Math::Point local = phrase.GetMatrix().GetInverse().Transform(page);
                float width = 0;
                for (const auto& symbol : phrase.GetSymbols()) {
                    width += symbol.xAdvance;
                }
                // The font's values are per unit of size. With advances 5, 6 and 4 the box is 15
                // wide; at size 12, an ascent of 0.75 and a descent of -0.25 make it run from -3
                // to 9. The local point (14, -2) hits and (16, 0) misses. Taking the smaller and
                // larger of each pair keeps the test right for a negative width or size.
                const float ascent = font.font->GetAscent() * font.size;
                const float descent = font.font->GetDescent() * font.size;
                hit = local.x >= std::min(0.0f, width) && local.x <= std::max(0.0f, width)
                    && local.y >= std::min(ascent, descent) && local.y <= std::max(ascent, descent);
                // Stopping at the first hit is needed, as the next run would overwrite the result.
                return hit;
            });
            *out = hit ? 1 : 0;
            return PD_OK;
        }
        const Core::GraphicsObject* object = GraphicsObjectOf(*element->element);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        // Tests the object's box and not its painted shape: a point in the empty middle of a ring
        // still hits. Edges count as inside, and the clip is not consulted.
        const Math::Point local = object->GetMatrix().GetInverse().Transform(page);
        const Math::Rectangle box = object->GetLocalBBox();
        *out = local.x >= std::min(box.x1, box.x2) && local.x <= std::max(box.x1, box.x2)
                && local.y >= std::min(box.y1, box.y2) && local.y <= std::max(box.y1, box.y2)
            ? 1
            : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEMarkedContentGetContent(PDEElement element, PDEContent* out)
{
    return Guarded("PDEMarkedContentGetContent", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        if (!IsMarkedContent(*element->element)) {
            return PD_WRONG_KIND;
        }
        // Valid only after the type test above. The new content shares the group itself, so adding
        // or removing elements through it changes the page's tree. It carries no page and no lock:
        // the page's lock is held only by the content opened on the page, which should stay open
        // meanwhile.
        auto group = std::static_pointer_cast<Core::PageElementSequence>(element->element);
        *out = new _PDEContentRec(std::move(group), nullptr, {});
        return PD_OK;
    });
}

} // namespace Docgraph
