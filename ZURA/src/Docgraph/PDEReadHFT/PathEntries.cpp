// The path entries: a path element built segment by segment, its painting
// operation set and read, and its segments walked through the caller's
// callbacks.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include "content/Path_Element.h"

namespace Docgraph {

namespace {

// The handle must not be null here; the entries test that first. The answer is a borrowed pointer
// that the element still owns. It is null for an empty handle as well as for another kind of
// element, and the entries report both as PD_WRONG_KIND.
Core::VectorImage* PathOf(PDEElement element)
{
    return element->element && element->element->GetType() == Core::PageElementType::VectorImage
        ? static_cast<Core::VectorImage*>(element->element.get())
        : nullptr;
}

// Hands each segment of the path to its callback; a rectangle as two
// corners.
class LocalPathVisitor final : public Core::BaseVectorVisitor {
public:
    // The callbacks are held by reference, so the caller's table has to outlive the visitor.
    // PDEPathEnum builds the visitor on the stack for a single walk.
    LocalPathVisitor(const PDEPathCallbacks& callbacks, void* data) : callbacks_(callbacks), data_(data) {}

    void VisitMove(const Core::CPE_Move& element) override
    {
        // A null callback drops this kind of segment and the walk goes on. The numbers are passed
        // as a pointer into the element's own storage, not as a copy.
        if (callbacks_.moveTo != nullptr && Has(element, 2)) {
            callbacks_.moveTo(data_, element.GetCoordinates().data());
        }
    }
    void VisitLine(const Core::CPE_Line& element) override
    {
        if (callbacks_.lineTo != nullptr && Has(element, 2)) {
            callbacks_.lineTo(data_, element.GetCoordinates().data());
        }
    }
    void VisitCCurve(const Core::CPE_C_Curve& element) override
    {
        if (callbacks_.curveTo != nullptr && Has(element, 6)) {
            const float* p = element.GetCoordinates().data();
            callbacks_.curveTo(data_, p, p + 2, p + 4);
        }
    }
    void VisitVCurve(const Core::CPE_V_Curve& element) override
    {
        // The two points go out as stored, not made into a full three-point curve. A caller that
        // wants that form has to supply the missing control point, which is why the V and Y forms
        // have separate callbacks.
        if (callbacks_.curveToV != nullptr && Has(element, 4)) {
            const float* p = element.GetCoordinates().data();
            callbacks_.curveToV(data_, p, p + 2);
        }
    }
    void VisitYCurve(const Core::CPE_Y_Curve& element) override
    {
        if (callbacks_.curveToY != nullptr && Has(element, 4)) {
            const float* p = element.GetCoordinates().data();
            callbacks_.curveToY(data_, p, p + 2);
        }
    }
    void VisitRect(const Core::CPE_Rect& element) override
    {
        if (callbacks_.rect != nullptr && Has(element, 4)) {
            const Core::PathCoordinates& p = element.GetCoordinates();
            // The element keeps a corner with a width and a height: 10, 20, 30, 40 goes out as 10,
            // 20, 40, 60. The corners are not sorted, so a negative width puts the second x below
            // the first. The array is local and valid only during the call.
            const float corners[4] = {p[0], p[1], p[0] + p[2], p[1] + p[3]};
            callbacks_.rect(data_, corners);
        }
    }
    void VisitCloser(const Core::CPE_Closer&) override
    {
        if (callbacks_.closePath != nullptr) {
            callbacks_.closePath(data_);
        }
    }

private:
    // A segment short of numbers (never made by the parser) is skipped
    // rather than read past its end.
    static bool Has(const Core::CPath_Element& element, size_t count)
    {
        return element.GetCoordinates().size() >= count;
    }

    const PDEPathCallbacks& callbacks_;
    void* data_;
};

} // namespace

PDEElement ZURA_STDCALL PDEPathCreate()
{
    // The result is a handle and not a code, so a failure can only show as null. Exceptions stop
    // here and do not cross into the caller.
    try {
        return MakeElement(std::make_shared<Core::VectorImage>(Core::CElement_Graphics_State()));
    } catch (...) {
        LogCaughtFailure("PDEPathCreate");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDEPathAddSegment(PDEElement path, uint32_t type, float a, float b, float c, float d, float e,
    float f)
{
    return Guarded("PDEPathAddSegment", [&]() -> int32_t {
        // The type is tested before the element's kind, so an unknown type answers PD_BAD_ARGUMENT
        // even for an element that is not a path.
        if (path == nullptr || type > PDE_SEGMENT_CLOSE) {
            return PD_BAD_ARGUMENT;
        }
        Core::VectorImage* image = PathOf(path);
        if (image == nullptr) {
            return PD_WRONG_KIND;
        }
        // A segment takes as many of the six numbers as it needs, starting from a, and the rest
        // are ignored: a line reads a and b, a close reads none.
        switch (type) {
        case PDE_SEGMENT_MOVETO: image->MoveTo(a, b); break;
        case PDE_SEGMENT_LINETO: image->LineTo(a, b); break;
        case PDE_SEGMENT_CURVETO: image->CurveTo(a, b, c, d, e, f); break;
        case PDE_SEGMENT_CURVETO_V: image->CurveToV(a, b, c, d); break;
        case PDE_SEGMENT_CURVETO_Y: image->CurveToY(a, b, c, d); break;
        case PDE_SEGMENT_RECT: image->AppendRect(a, b, c, d); break;
        default: image->ClosePath(); break;
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEPathSetPaintOp(PDEElement path, int32_t op)
{
    if (path == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    Core::VectorImage* image = PathOf(path);
    if (image == nullptr) {
        return PD_WRONG_KIND;
    }
    // The operator is chosen from three flags: stroke with even-odd gives FillStrokeEvenOdd,
    // stroke alone gives Stroke, and none of the three gives None. The variants that also close
    // the path are not set here.
    const bool fill = (op & PDE_PAINT_FILL) != 0;
    const bool evenOdd = (op & PDE_PAINT_EOFILL) != 0;
    if ((op & PDE_PAINT_STROKE) != 0) {
        image->paintOperator = fill ? Core::VectorImage::FillStroke
            : evenOdd               ? Core::VectorImage::FillStrokeEvenOdd
                                    : Core::VectorImage::Stroke;
    } else {
        image->paintOperator = fill ? Core::VectorImage::Fill
            : evenOdd               ? Core::VectorImage::FillEvenOdd
                                    : Core::VectorImage::None;
    }
    image->evenOdd = evenOdd;
    return PD_OK;
}

// A clipping path that paints nothing answers its clipping rule as a fill;
// one that also paints answers what it paints, so that its stroke is kept.
int32_t ZURA_STDCALL PDEPathGetPaintOp(PDEElement path, uint8_t* out)
{
    if (path == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const Core::VectorImage* image = PathOf(path);
    if (image == nullptr) {
        return PD_WRONG_KIND;
    }
    if (image->clips && image->paintOperator == Core::VectorImage::None) {
        *out = image->evenOdd ? PDE_PAINT_EOFILL : PDE_PAINT_FILL;
        return PD_OK;
    }
    // Indexed by the operator's numeric value, so the table has to follow the order of the enum,
    // and the limit of 8 below has to match its nine entries. Operators 5 and 7 both read as 3, so
    // the code does not tell them apart.
    static constexpr uint8_t kCodes[] = {0, 1, 1, 2, 4, 3, 5, 3, 5};
    if (image->paintOperator < 0 || image->paintOperator > 8) {
        return PD_NOT_SUPPORTED;
    }
    *out = kCodes[image->paintOperator];
    return PD_OK;
}

int32_t ZURA_STDCALL PDEPathEnum(PDEElement path, const PDEPathCallbacks* callbacks, void* data)
{
    return Guarded("PDEPathEnum", [&]() -> int32_t {
        if (path == nullptr || callbacks == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const Core::VectorImage* image = PathOf(path);
        if (image == nullptr) {
            return PD_WRONG_KIND;
        }
        // An element may have no path yet; the closing call below is still made if the operator
        // asks for it.
        if (const Core::CPE_Subpath* subpath = image->GetPath()) {
            LocalPathVisitor visitor(*callbacks, data);
            subpath->Accept(visitor);
        }
        // Filling treats open subpaths as closed, and the Close operators close by definition, so
        // a closing call follows the segments. Stroke and FillStroke get none, as it would add a
        // visible edge to an open path. A path of move, line and close under Fill ends with two
        // closePath calls in a row.
        switch (image->paintOperator) {
        case Core::VectorImage::CloseStroke:
        case Core::VectorImage::Fill:
        case Core::VectorImage::FillEvenOdd:
        case Core::VectorImage::CloseFillStroke:
        case Core::VectorImage::CloseFillStrokeEvenOdd:
            if (callbacks->closePath != nullptr) {
                callbacks->closePath(data);
            }
            break;
        default: break;
        }
        return PD_OK;
    });
}

} // namespace Docgraph
