// The XObject entries: the XObject an image element draws, its subtype, and
// a form's box, matrix and content.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include "content/RasterImage.h"
#include "graphics/XObject.h"

#include <algorithm>

namespace Docgraph {

namespace {

// Callers test the handle for null before they come here. An empty handle and another kind of
// XObject both give null, which the form getters report as PD_WRONG_KIND.
Core::XObjectForm* FormOf(PDEXObject xobject)
{
    return xobject->xobject && xobject->xobject->GetXObjectKind() == Core::XObject::Form
        ? static_cast<Core::XObjectForm*>(xobject->xobject.get())
        : nullptr;
}

} // namespace

int32_t ZURA_STDCALL PDEImageGetXObject(PDEElement image, PDEXObject* out)
{
    return Guarded("PDEImageGetXObject", [&]() -> int32_t {
        if (image == nullptr || out == nullptr || !image->element) {
            return PD_BAD_ARGUMENT;
        }
        // Guards the static_cast below, which does no check of its own.
        if (image->element->GetType() != Core::PageElementType::RasterImage) {
            return PD_WRONG_KIND;
        }
        // An image element without an XObject is not an error: the call returns PD_OK with a null
        // handle.
        const auto& xobject = static_cast<Core::RasterImage&>(*image->element).GetXObject();
        *out = xobject ? new _PDEXObjectRec(xobject) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEXObjectGetSubtype(PDEXObject xobject, int32_t* out)
{
    if (xobject == nullptr || out == nullptr || !xobject->xobject) {
        return PD_BAD_ARGUMENT;
    }
    // Kinds other than the three named are reported as PDE_XOBJECT_OTHER, so the call still
    // succeeds for them.
    switch (xobject->xobject->GetXObjectKind()) {
    case Core::XObject::Form: *out = PDE_XOBJECT_FORM; break;
    case Core::XObject::Image: *out = PDE_XOBJECT_IMAGE; break;
    case Core::XObject::PostScript: *out = PDE_XOBJECT_POSTSCRIPT; break;
    default: *out = PDE_XOBJECT_OTHER; break;
    }
    return PD_OK;
}

int32_t ZURA_STDCALL PDEFormGetBBox(PDEXObject form, SLRectF* out)
{
    if (form == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const Core::XObjectForm* object = FormOf(form);
    if (object == nullptr) {
        return PD_WRONG_KIND;
    }
    // The box is in the form's own space; the form's matrix is not applied to it. The corners are
    // sorted, because a form can store them in either order: PDEFormSetBBox keeps what it is
    // given.
    const Math::Rectangle& box = object->GetFormBBox();
    *out =
        SLRectF{std::min(box.x1, box.x2), std::max(box.y1, box.y2), std::max(box.x1, box.x2), std::min(box.y1, box.y2)};
    return PD_OK;
}

int32_t ZURA_STDCALL PDEFormGetMatrix(PDEXObject form, PDEMatrix* out)
{
    if (form == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const Core::XObjectForm* object = FormOf(form);
    if (object == nullptr) {
        return PD_WRONG_KIND;
    }
    // The six values are copied out, so changing the result does not change the form; that takes
    // PDEFormSetMatrix.
    const Math::Matrix& m = object->GetMatrix();
    *out = PDEMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
    return PD_OK;
}

int32_t ZURA_STDCALL PDEFormGetContent(PDEXObject form, PDEContent* out)
{
    return Guarded("PDEFormGetContent", [&]() -> int32_t {
        if (form == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // An empty handle or an image XObject stops here with PD_WRONG_KIND, and the result is not
        // written. The content handle is made from the form's content alone, with the record's
        // other two arguments left empty.
        const Core::XObjectForm* object = FormOf(form);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        *out = new _PDEContentRec(object->GetContent(), nullptr, {});
        return PD_OK;
    });
}

} // namespace Docgraph
