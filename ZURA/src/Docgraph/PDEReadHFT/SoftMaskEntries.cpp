// The soft-mask entries: the SMask of a graphics state, read and changed
// through a handle that shares the core mask, so that a change through one
// handle is seen by every handle and every state that holds the mask. Also
// the colour space of a transparency-group handle.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Function.h"
#include "graphics/Graphics_State.h"
#include "graphics/XObject.h"

#include <memory>

// The handle behind PDESoftMask. The base is initialised before the member, so core.get() is read
// while core still holds the mask; the move that follows empties it. The handle owns a share, so
// the mask lives on even if the state it came from drops it.
struct _PDESoftMaskRec final : public Docgraph::RefCounted<_PDESoftMaskRec> {
    explicit _PDESoftMaskRec(std::shared_ptr<Core::SoftMask> core) : RefCounted(core.get()), mask(std::move(core)) {}
    std::shared_ptr<Core::SoftMask> mask;
};

namespace Docgraph {

namespace {

// Covers a null handle and a handle without a mask, in that order, so the second test never reads
// through null. The mask entries rely on it before they use mask->mask.
bool HoldsMask(PDESoftMask mask)
{
    return mask != nullptr && mask->mask;
}

} // namespace

int32_t ZURA_STDCALL PDEGStateGetSoftMask(PDEGState state, PDESoftMask* out)
{
    return Guarded("PDEGStateGetSoftMask", [&]() -> int32_t {
        if (state == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A state without a soft mask answers PD_OK with a null handle. Otherwise each call makes
        // a new record, but all of them share the one mask.
        const std::shared_ptr<Core::SoftMask>& mask = state->state.softMask;
        *out = mask ? new _PDESoftMaskRec(mask) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEGStateSetSoftMask(PDEGState state, PDESoftMask mask)
{
    if (state == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // A null handle takes the soft mask away from the state. Otherwise the state gets its own
    // share of the mask, so the handle may be released afterwards.
    state->state.softMask = mask != nullptr ? mask->mask : nullptr;
    return PD_OK;
}

// The matrix belongs to the mask, so every state sharing it sees the change.
int32_t ZURA_STDCALL PDEGStateSetSoftMaskMatrix(PDEGState state, const PDEMatrix* matrix)
{
    if (state == nullptr || matrix == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // The new matrix replaces the old one and is not multiplied with it. A state without a mask
    // has nothing to change and still answers PD_OK.
    if (Core::SoftMask* mask = state->state.softMask.get()) {
        mask->matrix = Math::Matrix(matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
    }
    return PD_OK;
}

// Mirrors PDESoftMaskSetType, but the answer is only ever 0 or 1: a type set as 5 reads back as 1.
int32_t ZURA_STDCALL PDESoftMaskGetType(PDESoftMask mask, int32_t* out)
{
    if (!HoldsMask(mask) || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = mask->mask->luminosity ? 1 : 0;
    return PD_OK;
}

int32_t ZURA_STDCALL PDESoftMaskGetGroup(PDESoftMask mask, PDEXObject* out)
{
    return Guarded("PDESoftMaskGetGroup", [&]() -> int32_t {
        if (!HoldsMask(mask) || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::XObject>& group = mask->mask->group;
        *out = group ? new _PDEXObjectRec(group) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDESoftMaskGetBackdropColor(PDESoftMask mask, PDEColor* out)
{
    return Guarded("PDESoftMaskGetBackdropColor", [&]() -> int32_t {
        if (!HoldsMask(mask) || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::Color>& color = mask->mask->backdrop;
        *out = color ? new _PDEColorRec(color) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDESoftMaskGetTransferFunction(PDESoftMask mask, PDEFunction* out)
{
    return Guarded("PDESoftMaskGetTransferFunction", [&]() -> int32_t {
        if (!HoldsMask(mask) || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Only transferFunction is read, not the transfer member beside it, so a null handle tells
        // nothing about the latter.
        const std::shared_ptr<Core::Function>& function = mask->mask->transferFunction;
        *out = function ? new _PDEFunctionRec(function) : nullptr;
        return PD_OK;
    });
}

// The mask knows two kinds: 0 is alpha, any other number luminosity.
int32_t ZURA_STDCALL PDESoftMaskSetType(PDESoftMask mask, int32_t type)
{
    if (!HoldsMask(mask)) {
        return PD_BAD_ARGUMENT;
    }
    mask->mask->luminosity = type != 0;
    mask->mask->MarkChanged();
    return PD_OK;
}

int32_t ZURA_STDCALL PDESoftMaskSetGroup(PDESoftMask mask, PDEXObject form)
{
    // Unlike the backdrop and the transfer function, the group cannot be cleared with null: it can
    // only be replaced by another form. Both refusals come before the mask is touched, so it is
    // then neither altered nor marked as changed.
    if (!HoldsMask(mask) || form == nullptr || !form->xobject) {
        return PD_BAD_ARGUMENT;
    }
    if (form->xobject->GetXObjectKind() != Core::XObject::Form) {
        return PD_WRONG_KIND;
    }
    mask->mask->group = form->xobject;
    mask->mask->MarkChanged();
    return PD_OK;
}

int32_t ZURA_STDCALL PDESoftMaskSetBackdropColor(PDESoftMask mask, PDEColor color)
{
    if (!HoldsMask(mask)) {
        return PD_BAD_ARGUMENT;
    }
    // A null colour removes the backdrop, and that counts as a change like any other.
    mask->mask->backdrop = color != nullptr ? color->color : nullptr;
    mask->mask->MarkChanged();
    return PD_OK;
}

// The function given replaces TR as it stood in the file.
int32_t ZURA_STDCALL PDESoftMaskSetTransferFunction(PDESoftMask mask, PDEFunction function)
{
    if (!HoldsMask(mask)) {
        return PD_BAD_ARGUMENT;
    }
    // Both members go together, even when the function given is null. Without the reset, the old
    // entry would stay in the mask beside the new function.
    mask->mask->transfer.reset();
    mask->mask->transferFunction = function != nullptr ? function->function : nullptr;
    mask->mask->MarkChanged();
    return PD_OK;
}

int32_t ZURA_STDCALL PDEXGroupGetColorSpace(PDEXGroup group, PDEColorSpace* out)
{
    return Guarded("PDEXGroupGetColorSpace", [&]() -> int32_t {
        if (group == nullptr || out == nullptr || !group->group) {
            return PD_BAD_ARGUMENT;
        }
        // A group without a colour space of its own answers PD_OK with a null handle;
        // PD_BAD_ARGUMENT is kept for a handle that holds no group.
        const std::shared_ptr<Core::ColorSpace>& space = group->group->colorSpace;
        *out = space ? new _PDEColorSpaceRec(space) : nullptr;
        return PD_OK;
    });
}

} // namespace Docgraph
