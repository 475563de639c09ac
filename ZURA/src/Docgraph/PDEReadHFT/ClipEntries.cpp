// The clip entries: a clip's members (clipping paths and clipping text)
// read and edited as a list; the clip is shared with the elements that use
// it.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include "content/Clip_Objects.h"
#include "content/Path_Element.h"
#include "content/TextObject.h"
#include "graphics/Clip_Object.h"

#include <algorithm>

namespace Docgraph {

namespace {

// A record whose clip pointer is null counts as having no members. The entries that check an index
// against this count therefore reject every index for such a record, before they would reach
// through the null pointer.
size_t CountOf(const PDEClip clip)
{
    return clip->clip ? clip->clip->GetObjects().size() : 0;
}

} // namespace

int32_t ZURA_STDCALL PDEClipGetNumElems(PDEClip clip, int32_t* out)
{
    if (clip == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = static_cast<int32_t>(CountOf(clip));
    return PD_OK;
}

int32_t ZURA_STDCALL PDEClipGetElem(PDEClip clip, int32_t index, PDEElement* out)
{
    return Guarded("PDEClipGetElem", [&]() -> int32_t {
        if (clip == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The sign is tested before the cast, since a negative index cast to size_t would turn
        // into a huge number.
        if (index < 0 || static_cast<size_t>(index) >= CountOf(clip)) {
            return PD_OUT_OF_RANGE;
        }
        *out = MakeElement(clip->clip->GetObjects()[static_cast<size_t>(index)]->GetElement());
        return PD_OK;
    });
}

// Joins the boxes of all members, fetching each through PDEClipGetElem. A clip without members
// answers 0, 0, 0, 0. The first member that fails ends the walk with its status, and the caller's
// rectangle is then left unwritten.
int32_t ZURA_STDCALL PDEClipGetBBox(PDEClip clip, SLRectF* out)
{
    return Guarded("PDEClipGetBBox", [&]() -> int32_t {
        if (clip == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        SLRectF box{0, 0, 0, 0};
        bool first = true;
        for (size_t i = 0; i < CountOf(clip); ++i) {
            PDEElement member = nullptr;
            int32_t result = PDEClipGetElem(clip, static_cast<int32_t>(i), &member);
            SLRectF part{};
            if (result == PD_OK) {
                result = member != nullptr ? PDEElementGetBBox(member, &part) : PD_FAILED;
            }
            // Released before the status is looked at, so that the early return below leaves no
            // member handle behind.
            HFTHandleRelease(member);
            if (result != PD_OK) {
                return result;
            }
            // The first box replaces the zero box instead of joining it. Joined, a lone member
            // with left 100 would come out with left 0, because the origin would count as covered.
            if (first) {
                box = part;
                first = false;
            } else {
                // The y axis points up, so the larger top and the smaller bottom win. Left 10, top
                // 50, right 40, bottom 20 joined with 30, 70, 60, 40 gives 10, 70, 60, 20.
                box = SLRectF{std::min(box.left, part.left), std::max(box.top, part.top),
                    std::max(box.right, part.right), std::min(box.bottom, part.bottom)};
            }
        }
        // Keeps top from lying below bottom: a lone member box with top 20 and bottom 50 is
        // answered as top 50 and bottom 20.
        if (box.top < box.bottom) {
            std::swap(box.top, box.bottom);
        }
        *out = box;
        return PD_OK;
    });
}

// Answers the handle itself rather than a status, so a failure is logged here and shows to the
// caller as null.
PDEClip ZURA_STDCALL PDEClipCreate()
{
    try {
        return new _PDEClipRec(std::make_shared<Core::CClipping>());
    } catch (...) {
        LogCaughtFailure("PDEClipCreate");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDEClipClone(PDEClip clip, PDEClip* out)
{
    return Guarded("PDEClipClone", [&]() -> int32_t {
        if (clip == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = new _PDEClipRec(clip->clip ? clip->clip->Clone() : std::make_shared<Core::CClipping>());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEClipAddElem(PDEClip clip, int32_t index, PDEElement element)
{
    return Guarded("PDEClipAddElem", [&]() -> int32_t {
        if (clip == nullptr || element == nullptr || !clip->clip || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        // An index equal to the count is allowed, unlike in the read and remove entries: with
        // three members, index 3 adds after the last.
        if (index < 0 || static_cast<size_t>(index) > CountOf(clip)) {
            return PD_OUT_OF_RANGE;
        }
        std::shared_ptr<Core::CClip_Object> member;
        switch (element->element->GetType()) {
        case Core::PageElementType::TextObject:
            // The text element itself: later changes to its text change the clip.
            member = std::make_shared<Core::CPhrase_Clip_Object>(
                std::static_pointer_cast<Core::TextObject>(element->element));
            break;
        case Core::PageElementType::VectorImage:
            // A copy: later changes to the path do not reach the clip.
            member = std::make_shared<Core::CVector_Clip_Object>(
                std::static_pointer_cast<Core::VectorImage>(element->element)->Clone());
            break;
        default: return PD_WRONG_KIND;
        }
        clip->clip->Insert(static_cast<size_t>(index), std::move(member));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEClipRemoveElem(PDEClip clip, int32_t index)
{
    return Guarded("PDEClipRemoveElem", [&]() -> int32_t {
        if (clip == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (index < 0 || static_cast<size_t>(index) >= CountOf(clip)) {
            return PD_OUT_OF_RANGE;
        }
        clip->clip->Remove(static_cast<size_t>(index));
        return PD_OK;
    });
}

} // namespace Docgraph
