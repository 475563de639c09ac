// The shading setters and the shading element entries: the parts every
// shading has, those of function-based, axial and radial shadings and the
// function of mesh shadings; a new shading element over a shading. A setter
// of one shading type answers PD_BAD_ARGUMENT for a shading of another; a
// changed shading writes its new values on save.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "PDEWriteHFT/TypedWrite.h"

#include "content/GraphicsObject.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Function.h"
#include "graphics/Shading.h"

#include <array>
#include <memory>

namespace Docgraph {

namespace {

// The resource name a new shading element carries until the page it is
// saved with gives the shading its own name.
constexpr const char* kNewShadingName = "theName";

// Stores two numbers at `first` and `first + 1` of one of a Kind's arrays.
template <class Kind, size_t N>
int32_t SetPair(const char* entry, PDEShading shading, const float values[2], std::array<float, N> Kind::*field,
    size_t first)
{
    // The body indexes `values` without a null test of its own, and the pointer also goes to
    // WriteAs as an argument. `first` must leave room for two entries, so it may be at most N - 2:
    // in an array of six numbers the last valid start is 4.
    return WriteAs<Kind>(entry, shading, values, [&](Kind& typed) {
        (typed.*field)[first] = values[0];
        (typed.*field)[first + 1] = values[1];
    });
}

// Stores a flag from the low byte of `value`.
template <class Kind>
int32_t SetFlag(const char* entry, PDEShading shading, int32_t value, bool Kind::*field)
{
    // The cast drops everything above the low eight bits before the comparison, so 1 and 257 both
    // store true while 0 and 256 both store false.
    return WriteAs<Kind>(entry, shading, [&](Kind& typed) { typed.*field = static_cast<uint8_t>(value) != 0; });
}

// A function setter of types 1 to 3: the function is required.
template <class Kind>
int32_t SetRequiredFunction(const char* entry, PDEShading shading, PDEFunction function)
{
    return WriteAs<Kind>(entry, shading, function, [&](Kind& typed) -> int32_t {
        // A handle that is not null can still hold no function. Refusing it before the assignment
        // leaves the shading with the function it already had.
        if (!function->function) {
            return PD_BAD_ARGUMENT;
        }
        // Only the pointer is stored, so the shading and the caller's handle refer to the same
        // function object.
        typed.function = function->function;
        return PD_OK;
    });
}

// A function setter of the mesh types: null removes the function, after
// which the vertices' components are colours.
template <class Kind>
int32_t SetMeshFunction(const char* entry, PDEShading shading, PDEFunction function)
{
    // Unlike in SetRequiredFunction, the handle is not passed to WriteAs as an argument, because
    // null is a meaningful value here and the body deals with it. A handle that holds no function
    // has the same effect as null.
    return WriteAs<Kind>(entry, shading,
        [&](Kind& typed) { typed.function = function != nullptr ? function->function : nullptr; });
}

} // namespace

// Wraps the shading in a page element and hands it back in a newly allocated record. `out` is
// written only on success, so after an error the caller's variable still has its earlier value.
int32_t ZURA_STDCALL PDEShadingElementCreate(PDEShading shading, PDEElement* out)
{
    return Guarded("PDEShadingElementCreate", [&]() -> int32_t {
        if (shading == nullptr || out == nullptr || !shading->shading) {
            return PD_BAD_ARGUMENT;
        }
        // The element starts from a default graphics state, so nothing of the surrounding page's
        // state is taken over. It refers to the same shading object as the handle, so later setter
        // calls on that shading concern this element too.
        auto element =
            std::make_shared<Core::ShadingImage>(kNewShadingName, Core::CElement_Graphics_State(), shading->shading);
        *out = new _PDEElementRec(std::move(element));
        return PD_OK;
    });
}

// Points an existing element at another shading; the shading it used before is not itself edited.
// A missing handle or an empty one answers PD_BAD_ARGUMENT, while an element of another type
// answers PD_WRONG_KIND.
int32_t ZURA_STDCALL PDEShadingElementSetShading(PDEElement element, PDEShading shading)
{
    return Guarded("PDEShadingElementSetShading", [&]() -> int32_t {
        if (element == nullptr || shading == nullptr || !element->element || !shading->shading) {
            return PD_BAD_ARGUMENT;
        }
        // This type test is what makes the static_cast below valid. It has to come after the test
        // of the inner element pointer, which it dereferences.
        if (element->element->GetType() != Core::PageElementType::ShadingImage) {
            return PD_WRONG_KIND;
        }
        static_cast<Core::ShadingImage&>(*element->element).SetShading(shading->shading);
        return PD_OK;
    });
}

// Works on the base type Core::Shading, so one entry serves function-based, axial, radial and mesh
// shadings alike. Only the colour space pointer changes; the numbers and functions already stored
// are not converted to the new space.
int32_t ZURA_STDCALL PDEShadingSetColorSpace(PDEShading shading, PDEColorSpace space)
{
    return WriteAs<Core::Shading>("PDEShadingSetColorSpace", shading, space, [&](Core::Shading& typed) -> int32_t {
        if (!space->space) {
            return PD_BAD_ARGUMENT;
        }
        typed.colorSpace = space->space;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEShadingSetBBox(PDEShading shading, const SLRectF* box)
{
    // Null marks the box absent; a record (left, top, right, bottom) is kept
    // as smallest x, smallest y, largest x, largest y, taken unsorted.
    return WriteAs<Core::Shading>("PDEShadingSetBBox", shading, [&](Core::Shading& typed) {
        // The flag alone tells whether a box is present. With null the old numbers stay in `bbox`,
        // so code that reads the box must test hasBBox first.
        typed.hasBBox = box != nullptr;
        if (box != nullptr) {
            // The middle and last values trade places: left 10, top 200, right 110, bottom 50 is
            // stored as 10, 50, 110, 200.
            typed.bbox = Math::Rectangle{box->left, box->bottom, box->right, box->top};
        }
    });
}

int32_t ZURA_STDCALL PDEShadingSetAntiAlias(PDEShading shading, int32_t value)
{
    return SetFlag<Core::Shading>("PDEShadingSetAntiAlias", shading, value, &Core::Shading::antiAlias);
}

// `domain` keeps both ranges in one array of four: the x range at 0 and 1, the y range at 2 and 3.
// Each of the two domain entries leaves the other's half as it was.
int32_t ZURA_STDCALL PDEFunctionShadingSetDomainX(PDEShading shading, const float values[2])
{
    return SetPair<Core::ShadingFunction>("PDEFunctionShadingSetDomainX", shading, values,
        &Core::ShadingFunction::domain, 0);
}

int32_t ZURA_STDCALL PDEFunctionShadingSetDomainY(PDEShading shading, const float values[2])
{
    return SetPair<Core::ShadingFunction>("PDEFunctionShadingSetDomainY", shading, values,
        &Core::ShadingFunction::domain, 2);
}

// The pointer is not given to WriteAs as an argument; it reaches MatrixOrIdentity as it came, null
// included.
int32_t ZURA_STDCALL PDEFunctionShadingSetMatrix(PDEShading shading, const PDEMatrix* matrix)
{
    return WriteAs<Core::ShadingFunction>("PDEFunctionShadingSetMatrix", shading,
        [&](Core::ShadingFunction& typed) { typed.matrix = MatrixOrIdentity(matrix); });
}

int32_t ZURA_STDCALL PDEFunctionShadingSetFunction(PDEShading shading, PDEFunction function)
{
    return SetRequiredFunction<Core::ShadingFunction>("PDEFunctionShadingSetFunction", shading, function);
}

// `coords` of an axial shading is x0, y0, x1, y1, so the start point takes 0 and 1 and the end
// point takes 2 and 3.
int32_t ZURA_STDCALL PDEAxialShadingSetStartPoint(PDEShading shading, const float values[2])
{
    return SetPair<Core::ShadingAxial>("PDEAxialShadingSetStartPoint", shading, values, &Core::ShadingAxial::coords, 0);
}

int32_t ZURA_STDCALL PDEAxialShadingSetEndPoint(PDEShading shading, const float values[2])
{
    return SetPair<Core::ShadingAxial>("PDEAxialShadingSetEndPoint", shading, values, &Core::ShadingAxial::coords, 2);
}

int32_t ZURA_STDCALL PDEAxialShadingSetFunction(PDEShading shading, PDEFunction function)
{
    return SetRequiredFunction<Core::ShadingAxial>("PDEAxialShadingSetFunction", shading, function);
}

// These are the two values of the function's input variable at the start and end points, not
// positions. With 0 and 1, the middle of the axis is coloured by the function's result at 0.5.
int32_t ZURA_STDCALL PDEAxialShadingSetDomain(PDEShading shading, const float values[2])
{
    return SetPair<Core::ShadingAxial>("PDEAxialShadingSetDomain", shading, values, &Core::ShadingAxial::domain, 0);
}

// An extended start continues the colour of the start point beyond it; the end has its own flag,
// so each side can be set without touching the other.
int32_t ZURA_STDCALL PDEAxialShadingSetExtendStart(PDEShading shading, int32_t value)
{
    return SetFlag<Core::ShadingAxial>("PDEAxialShadingSetExtendStart", shading, value,
        &Core::ShadingAxial::extendStart);
}

int32_t ZURA_STDCALL PDEAxialShadingSetExtendEnd(PDEShading shading, int32_t value)
{
    return SetFlag<Core::ShadingAxial>("PDEAxialShadingSetExtendEnd", shading, value, &Core::ShadingAxial::extendEnd);
}

// `coords` of a radial shading is x0, y0, r0, x1, y1, r1. The start centre therefore fills 0 and
// 1, and its radius sits at 2.
int32_t ZURA_STDCALL PDERadialShadingSetStartCenter(PDEShading shading, const float values[2])
{
    return SetPair<Core::ShadingRadial>("PDERadialShadingSetStartCenter", shading, values, &Core::ShadingRadial::coords,
        0);
}

int32_t ZURA_STDCALL PDERadialShadingSetStartRadius(PDEShading shading, float value)
{
    return WriteAs<Core::ShadingRadial>("PDERadialShadingSetStartRadius", shading,
        [&](Core::ShadingRadial& typed) { typed.coords[2] = value; });
}

// The end centre begins at 3, not at 2 as in an axial shading, because the start radius lies
// between the two centres. Starting at 2 would overwrite that radius.
int32_t ZURA_STDCALL PDERadialShadingSetEndCenter(PDEShading shading, const float values[2])
{
    return SetPair<Core::ShadingRadial>("PDERadialShadingSetEndCenter", shading, values, &Core::ShadingRadial::coords,
        3);
}

// Writes the last of the six coordinates; the end centre at 3 and 4 is kept, so centre and radius
// can be set in either order.
int32_t ZURA_STDCALL PDERadialShadingSetEndRadius(PDEShading shading, float value)
{
    return WriteAs<Core::ShadingRadial>("PDERadialShadingSetEndRadius", shading,
        [&](Core::ShadingRadial& typed) { typed.coords[5] = value; });
}

int32_t ZURA_STDCALL PDERadialShadingSetFunction(PDEShading shading, PDEFunction function)
{
    return SetRequiredFunction<Core::ShadingRadial>("PDERadialShadingSetFunction", shading, function);
}

int32_t ZURA_STDCALL PDERadialShadingSetDomain(PDEShading shading, const float values[2])
{
    return SetPair<Core::ShadingRadial>("PDERadialShadingSetDomain", shading, values, &Core::ShadingRadial::domain, 0);
}

int32_t ZURA_STDCALL PDERadialShadingSetExtendStart(PDEShading shading, int32_t value)
{
    return SetFlag<Core::ShadingRadial>("PDERadialShadingSetExtendStart", shading, value,
        &Core::ShadingRadial::extendStart);
}

int32_t ZURA_STDCALL PDERadialShadingSetExtendEnd(PDEShading shading, int32_t value)
{
    return SetFlag<Core::ShadingRadial>("PDERadialShadingSetExtendEnd", shading, value,
        &Core::ShadingRadial::extendEnd);
}

// The three mesh entries differ only in the type they accept. Null is a valid argument in each, in
// contrast to the function setters of the function-based, axial and radial types.
int32_t ZURA_STDCALL PDEFreeFormShadingSetFunction(PDEShading shading, PDEFunction function)
{
    return SetMeshFunction<Core::ShadingFreeGouraud>("PDEFreeFormShadingSetFunction", shading, function);
}

int32_t ZURA_STDCALL PDELatticeShadingSetFunction(PDEShading shading, PDEFunction function)
{
    return SetMeshFunction<Core::ShadingLatticeGouraud>("PDELatticeShadingSetFunction", shading, function);
}

int32_t ZURA_STDCALL PDEPatchShadingSetFunction(PDEShading shading, PDEFunction function)
{
    return SetMeshFunction<Core::ShadingPatch>("PDEPatchShadingSetFunction", shading, function);
}

} // namespace Docgraph
