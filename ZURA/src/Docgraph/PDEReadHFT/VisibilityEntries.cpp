// Optional content and transparency groups of page content: whether an
// element shows under a configuration, a form's membership and its group.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"

#include "content/MarkedContent.h"
#include "content/RasterImage.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

namespace Docgraph {

namespace {

// The handle must not be null. One that holds no XObject gives null just like another kind, so the
// callers answer both with PD_WRONG_KIND.
const Core::XObjectForm* FormOfXObject(PDEXObject xobject)
{
    return xobject->xobject && xobject->xobject->GetXObjectKind() == Core::XObject::Form
        ? static_cast<const Core::XObjectForm*>(xobject->xobject.get())
        : nullptr;
}

// The membership an element is shown under: a marked-content group's own,
// an image's that of its XObject; none for every other kind.
std::shared_ptr<Core::OCMembership> MembershipOf(const Core::PageElement& element)
{
    // The type test is what makes each static_cast below valid, so a new case must cast to the
    // class that belongs to its type.
    switch (element.GetType()) {
    case Core::PageElementType::BDC: return static_cast<const Core::BDCElement&>(element).GetMembership();
    case Core::PageElementType::RasterImage: {
        // The image element may have no XObject, and the XObject no membership; either way the
        // result is null, which the caller reads as visible.
        const auto& xobject = static_cast<const Core::RasterImage&>(element).GetXObject();
        return xobject ? xobject->GetOptionalContent() : nullptr;
    }
    default: return nullptr;
    }
}

} // namespace

int32_t ZURA_STDCALL PDEElementIsVisible(PDOCConfig config, PDEElement element, PDBool* out)
{
    return Guarded("PDEElementIsVisible", [&]() -> int32_t {
        if (config == nullptr || element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        // Only the element's own membership is asked. A marked-content group around the element is
        // not looked at, so a caller has to ask about that group separately. Without a membership
        // the element counts as visible and the configuration is not consulted.
        const std::shared_ptr<Core::OCMembership> membership = MembershipOf(*element->element);
        *out = !membership || membership->IsVisible(config->config) ? 1 : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormGetOCMD(PDEXObject form, PDOCMD* out)
{
    return Guarded("PDEFormGetOCMD", [&]() -> int32_t {
        if (form == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = nullptr;
        // The result has already been cleared, so a PD_WRONG_KIND answer leaves a null handle and
        // not an old value.
        const Core::XObjectForm* object = FormOfXObject(form);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        std::shared_ptr<Core::OCMembership> membership = object->GetOptionalContent();
        // A form without optional content returns PD_OK with a null handle.
        if (membership) {
            *out = new _PDOCMDRec(std::move(membership));
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormGetGroup(PDEXObject form, PDEXGroup* out)
{
    return Guarded("PDEFormGetGroup", [&]() -> int32_t {
        if (form == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = nullptr;
        const Core::XObjectForm* object = FormOfXObject(form);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        // As with the membership, PD_OK with a null handle means that the form has no group.
        if (object->GetTransparencyGroup()) {
            *out = new _PDEXGroupRec(object->GetTransparencyGroup());
        }
        return PD_OK;
    });
}

// Bit 0 isolated, bit 1 knockout.
int32_t ZURA_STDCALL PDEXGroupGetFlags(PDEXGroup group, uint8_t* out)
{
    // An isolated group that is also knockout gives 1 | 2 = 3. PDEXGroupSetFlags takes the same
    // two bits, so a value read here can be written back there.
    if (group == nullptr || out == nullptr || !group->group) {
        return PD_BAD_ARGUMENT;
    }
    *out = uint8_t((group->group->isolated ? 1 : 0) | (group->group->knockout ? 2 : 0));
    return PD_OK;
}

} // namespace Docgraph
