// The shading entries: the shading a shading element paints, the parts
// every shading has, and those of function-based, axial and radial
// shadings. A type-specific getter answers PD_BAD_ARGUMENT for a shading of
// another type.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/TypedRead.h"

#include "content/GraphicsObject.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Function.h"
#include "graphics/Shading.h"

#include <algorithm>

namespace Docgraph {

namespace {

// A function getter: a missing output answers 0 and writes nothing.
template <class Kind>
int32_t GetFunction(const char* entry, PDEShading shading, PDEFunction* out)
{
    // The test comes before ReadAs, so the shading's kind is not checked on this path: a null out
    // answers PD_OK even for a shading that is not a Kind. A null shading still goes to ReadAs.
    if (shading != nullptr && out == nullptr) {
        return PD_OK;
    }
    return ReadAs<Kind>(entry, shading, out,
        [&](const Kind& typed) { *out = typed.function ? new _PDEFunctionRec(typed.function) : nullptr; });
}

// Writes two neighbouring numbers of a shading, a point or a range, to the caller's array. The
// lambdas that use it return nothing and leave the result code to ReadAs.
void Pair(float out[2], float a, float b)
{
    out[0] = a;
    out[1] = b;
}

} // namespace

int32_t ZURA_STDCALL PDEShadingElementGetShading(PDEElement element, PDEShading* out)
{
    return Guarded("PDEShadingElementGetShading", [&]() -> int32_t {
        if (element == nullptr || out == nullptr || !element->element) {
            return PD_BAD_ARGUMENT;
        }
        // The kind has to be settled before the cast below, because static_cast makes no check of
        // its own at run time.
        if (element->element->GetType() != Core::PageElementType::ShadingImage) {
            return PD_WRONG_KIND;
        }
        // A shading element without a shading is not an error: the answer is PD_OK with a null
        // handle, so callers have to test the handle as well as the code.
        const auto& shading = static_cast<Core::ShadingImage&>(*element->element).GetShading();
        *out = shading ? new _PDEShadingRec(shading) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEShadingGetType(PDEShading shading, int32_t* out)
{
    if (shading == nullptr || out == nullptr || !shading->shading) {
        return PD_BAD_ARGUMENT;
    }
    const int32_t type = shading->shading->GetShadingType();
    // Only the seven shading types that PDF defines are passed on. A 0 or an 8 answers
    // PD_NOT_SUPPORTED and leaves out as it was, so a caller can switch on the result without a
    // case for strange numbers.
    if (type < 1 || type > 7) {
        return PD_NOT_SUPPORTED;
    }
    *out = type;
    return PD_OK;
}

int32_t ZURA_STDCALL PDEShadingGetColorSpace(PDEShading shading, PDEColorSpace* out)
{
    // A missing colour space gives a null handle and not an error. When there is one, each call
    // makes a new handle record, so two calls give two different handles.
    return ReadAs<Core::Shading>("PDEShadingGetColorSpace", shading, out, [&](const Core::Shading& typed) {
        *out = typed.colorSpace ? new _PDEColorSpaceRec(typed.colorSpace) : nullptr;
    });
}

int32_t ZURA_STDCALL PDEShadingGetBackground(PDEShading shading, PDEColor* out)
{
    // The background is optional in a shading; null here means that none was given, which is not
    // the same as a black one.
    return ReadAs<Core::Shading>("PDEShadingGetBackground", shading, out,
        [&](const Core::Shading& typed) { *out = typed.background ? new _PDEColorRec(typed.background) : nullptr; });
}

int32_t ZURA_STDCALL PDEShadingGetBBox(PDEShading shading, SLRectF* out)
{
    if (shading == nullptr || out == nullptr || !shading->shading) {
        return PD_BAD_ARGUMENT;
    }
    // The box is optional too, but a rectangle has no null to stand for its absence, so the code
    // says it: PD_NOT_FOUND, with out unwritten.
    if (!shading->shading->hasBBox) {
        return PD_NOT_FOUND;
    }
    // The corners may be stored in either order, so they are sorted into left, top (the largest
    // y), right, bottom. Corners (100, 50) and (20, 80) give 20, 80, 100, 50.
    const Math::Rectangle& box = shading->shading->bbox;
    *out =
        SLRectF{std::min(box.x1, box.x2), std::max(box.y1, box.y2), std::max(box.x1, box.x2), std::min(box.y1, box.y2)};
    return PD_OK;
}

int32_t ZURA_STDCALL PDEShadingGetAntiAlias(PDEShading shading, PDBool* out)
{
    return ReadAs<Core::Shading>("PDEShadingGetAntiAlias", shading, out,
        [&](const Core::Shading& typed) { *out = typed.antiAlias ? 1 : 0; });
}

// The domain is one array of four numbers, the x range followed by the y range. With 0, 1, 0, 2
// this entry gives 0 and 1, and the one for Y gives 0 and 2 from places 2 and 3.
int32_t ZURA_STDCALL PDEFunctionShadingGetDomainX(PDEShading shading, float out[2])
{
    return ReadAs<Core::ShadingFunction>("PDEFunctionShadingGetDomainX", shading, out,
        [&](const Core::ShadingFunction& typed) { Pair(out, typed.domain[0], typed.domain[1]); });
}

int32_t ZURA_STDCALL PDEFunctionShadingGetDomainY(PDEShading shading, float out[2])
{
    return ReadAs<Core::ShadingFunction>("PDEFunctionShadingGetDomainY", shading, out,
        [&](const Core::ShadingFunction& typed) { Pair(out, typed.domain[2], typed.domain[3]); });
}

int32_t ZURA_STDCALL PDEFunctionShadingGetMatrix(PDEShading shading, PDEMatrix* out)
{
    return ReadAs<Core::ShadingFunction>("PDEFunctionShadingGetMatrix", shading, out,
        [&](const Core::ShadingFunction& typed) {
            // The six numbers are copied in the same order, a to f, with the translation in e and
            // f.
            const Math::Matrix& m = typed.matrix;
            *out = PDEMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
        });
}

int32_t ZURA_STDCALL PDEFunctionShadingGetFunction(PDEShading shading, PDEFunction* out)
{
    return GetFunction<Core::ShadingFunction>("PDEFunctionShadingGetFunction", shading, out);
}

// The axis is kept as four numbers, the start point and then the end point: 0, 0, 100, 50 starts
// at (0, 0) and ends at (100, 50).
int32_t ZURA_STDCALL PDEAxialShadingGetStartPoint(PDEShading shading, float out[2])
{
    return ReadAs<Core::ShadingAxial>("PDEAxialShadingGetStartPoint", shading, out,
        [&](const Core::ShadingAxial& typed) { Pair(out, typed.coords[0], typed.coords[1]); });
}

int32_t ZURA_STDCALL PDEAxialShadingGetEndPoint(PDEShading shading, float out[2])
{
    return ReadAs<Core::ShadingAxial>("PDEAxialShadingGetEndPoint", shading, out,
        [&](const Core::ShadingAxial& typed) { Pair(out, typed.coords[2], typed.coords[3]); });
}

int32_t ZURA_STDCALL PDEAxialShadingGetFunction(PDEShading shading, PDEFunction* out)
{
    return GetFunction<Core::ShadingAxial>("PDEAxialShadingGetFunction", shading, out);
}

// This is the range of the function's input t, not a position: the first number belongs to the
// start point and the second to the end point.
int32_t ZURA_STDCALL PDEAxialShadingGetDomain(PDEShading shading, float out[2])
{
    return ReadAs<Core::ShadingAxial>("PDEAxialShadingGetDomain", shading, out,
        [&](const Core::ShadingAxial& typed) { Pair(out, typed.domain[0], typed.domain[1]); });
}

// Tells whether the colour goes on past the start point; the other end has its own flag. The
// answer is exactly 1 or 0.
int32_t ZURA_STDCALL PDEAxialShadingGetExtendStart(PDEShading shading, PDBool* out)
{
    return ReadAs<Core::ShadingAxial>("PDEAxialShadingGetExtendStart", shading, out,
        [&](const Core::ShadingAxial& typed) { *out = typed.extendStart ? 1 : 0; });
}

int32_t ZURA_STDCALL PDEAxialShadingGetExtendEnd(PDEShading shading, PDBool* out)
{
    return ReadAs<Core::ShadingAxial>("PDEAxialShadingGetExtendEnd", shading, out,
        [&](const Core::ShadingAxial& typed) { *out = typed.extendEnd ? 1 : 0; });
}

// A radial shading keeps six numbers, x, y and radius of the start circle and then of the end
// circle. With 10, 20, 5, 30, 40, 15 the start centre is (10, 20) and its radius 5.
int32_t ZURA_STDCALL PDERadialShadingGetStartCenter(PDEShading shading, float out[2])
{
    return ReadAs<Core::ShadingRadial>("PDERadialShadingGetStartCenter", shading, out,
        [&](const Core::ShadingRadial& typed) { Pair(out, typed.coords[0], typed.coords[1]); });
}

int32_t ZURA_STDCALL PDERadialShadingGetStartRadius(PDEShading shading, float* out)
{
    return ReadAs<Core::ShadingRadial>("PDERadialShadingGetStartRadius", shading, out,
        [&](const Core::ShadingRadial& typed) { *out = typed.coords[2]; });
}

// The end centre begins at place 3, not at 2 as the axial end point does, because the start radius
// sits between. In the example above it is (30, 40).
int32_t ZURA_STDCALL PDERadialShadingGetEndCenter(PDEShading shading, float out[2])
{
    return ReadAs<Core::ShadingRadial>("PDERadialShadingGetEndCenter", shading, out,
        [&](const Core::ShadingRadial& typed) { Pair(out, typed.coords[3], typed.coords[4]); });
}

// The last of the six numbers, 15 in the same example.
int32_t ZURA_STDCALL PDERadialShadingGetEndRadius(PDEShading shading, float* out)
{
    return ReadAs<Core::ShadingRadial>("PDERadialShadingGetEndRadius", shading, out,
        [&](const Core::ShadingRadial& typed) { *out = typed.coords[5]; });
}

int32_t ZURA_STDCALL PDERadialShadingGetFunction(PDEShading shading, PDEFunction* out)
{
    return GetFunction<Core::ShadingRadial>("PDERadialShadingGetFunction", shading, out);
}

// As for the axial shading, the two values of t that belong to the two ends, here the start circle
// and the end circle.
int32_t ZURA_STDCALL PDERadialShadingGetDomain(PDEShading shading, float out[2])
{
    return ReadAs<Core::ShadingRadial>("PDERadialShadingGetDomain", shading, out,
        [&](const Core::ShadingRadial& typed) { Pair(out, typed.domain[0], typed.domain[1]); });
}

// Extension is kept for each circle apart, so a shading may go on past one of them and stop at the
// other.
int32_t ZURA_STDCALL PDERadialShadingGetExtendStart(PDEShading shading, PDBool* out)
{
    return ReadAs<Core::ShadingRadial>("PDERadialShadingGetExtendStart", shading, out,
        [&](const Core::ShadingRadial& typed) { *out = typed.extendStart ? 1 : 0; });
}

int32_t ZURA_STDCALL PDERadialShadingGetExtendEnd(PDEShading shading, PDBool* out)
{
    return ReadAs<Core::ShadingRadial>("PDERadialShadingGetExtendEnd", shading, out,
        [&](const Core::ShadingRadial& typed) { *out = typed.extendEnd ? 1 : 0; });
}

} // namespace Docgraph
