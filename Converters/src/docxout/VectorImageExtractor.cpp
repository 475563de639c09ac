/*
 * Turns a vector drawing from the page into an output object with a frame, a path and painting
 * parameters. Extract works out the frame in output space, gathers the path in the drawing's own
 * space together with the clip bounds, and then moves the segments with the page and drawing
 * matrices. An element of another type gives no object.
 */
#include "docxout/VectorImageExtractor.h"

#include "converter/PathSegments.h"
#include "converter/VectorImageAnalysis.h"
#include "docxout/ImageExtractors.h"

#include "content/Path_Element.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "pages/Page.h"

#include <algorithm>
#include <cmath>

namespace Converter {

namespace {

// The colour's RGB value; none for a missing colour or one without a
// colour space (a pattern).
std::optional<uint32_t> RgbOf(const std::shared_ptr<Core::Color>& color)
{
    if (!color || !color->GetColorSpace() || color->GetPattern())
        return std::nullopt;
    // The mask keeps the lower 24 bits, whatever the conversion leaves in the top byte.
    return color->GetColorSpace()->ToRgb(color->GetComponents()) & 0xFFFFFF;
}

// The overlap of the clip objects' boxes, in page space; false without
// clipping.
bool ClipBounds(const Core::GraphicsParameters& state, Math::Rectangle& bounds)
{
    if (!state.HasClip())
        return false;
    bool first = true;
    for (const auto& object : state.clip->GetObjects()) {
        if (!object)
            continue;
        const Math::Rectangle box = object->GetBBox();
        const float x1 = std::min(box.x1, box.x2);
        const float x2 = std::max(box.x1, box.x2);
        const float y1 = std::min(box.y1, box.y2);
        const float y2 = std::max(box.y1, box.y2);
        if (first) {
            bounds = Math::Rectangle(x1, y1, x2, y2);
            first = false;
            continue;
        }
        bounds = Math::Rectangle(std::max(bounds.x1, x1), std::max(bounds.y1, y1), std::min(bounds.x2, x2),
            std::min(bounds.y2, y2));
        // Boxes that do not overlap collapse to an empty range instead of a reversed one: 0 to 10
        // with 20 to 30 gives 20 to 10, which becomes 20 to 20.
        if (bounds.x2 < bounds.x1)
            bounds.x2 = bounds.x1;
        if (bounds.y2 < bounds.y1)
            bounds.y2 = bounds.y1;
    }
    // A clip with nothing but null objects counts as no clipping, and bounds is left untouched.
    return !first;
}

} // namespace

GraphicsParametrs MakeGraphicsParametrs(const Core::VectorImage& drawing)
{
    const Core::GraphicsParameters& state = drawing.GetGraphicsState();
    GraphicsParametrs parameters;
    // A quarter turn leaves a at 0 and puts the scale into c: a line width of 2 with c at 3 gives
    // 6. The page matrix is not part of this width.
    parameters.strokeWidth = std::fabs(state.lineWidth * (drawing.GetMatrix().a + drawing.GetMatrix().c));
    parameters.miterLimit = state.miterLimit;
    parameters.lineCap = state.lineCap;
    parameters.lineJoin = state.lineJoin;
    parameters.fillColor = RgbOf(state.fillColor);
    parameters.strokeColor = RgbOf(state.strokeColor);
    parameters.dashArray = state.dashArray;
    parameters.strokeOpacity = state.strokeAlpha;
    parameters.fillOpacity = state.fillAlpha;
    parameters.paintingKind = drawing.paintOperator;
    return parameters;
}

std::shared_ptr<VectorImageObject> VectorImageExtractor::Extract(const Math::Matrix& pageMatrix,
    const std::shared_ptr<Core::PageElement>& element, const std::shared_ptr<Core::Page>& page) const
{
    const auto drawing = std::dynamic_pointer_cast<Core::VectorImage>(element);
    if (!drawing || !page)
        return nullptr;
    const Core::GraphicsParameters& state = drawing->GetGraphicsState();
    ObjectFrame frame;
    Math::Rectangle box = drawing->GetBBox();
    pageMatrix.TransformRect(box);
    // Output boxes keep the larger y in y1.
    if (box.y1 < box.y2)
        std::swap(box.y1, box.y2);
    box.flag1 = true;
    box.flag2 = true;
    frame.rect = box;
    const Math::MatrixDecomposition decomposition = drawing->GetMatrix().Decompose();
    // The remainder keeps its sign, so a drawing turned by 90 on an unrotated page gets -90, not
    // 270.
    frame.angle = std::fmod(static_cast<float>(PageRotation(*page)) - decomposition.rotation, 360.0f);
    frame.mirrored = decomposition.mirrored;
    auto object = std::make_shared<VectorImageObject>(frame, FirstMovePoint(*drawing));

    Math::Rectangle clip(0, 0, 0, 0);
    if (ClipBounds(state, clip)) {
        // The clip is in page space while the path is still in drawing coordinates, so the clip is
        // taken back through the inverse matrix before the visitor gets it.
        Math::Matrix inverse = drawing->GetMatrix();
        inverse.Invert();
        inverse.TransformRect(clip);
    }
    PathVisitor visitor(object->path, clip);
    if (const Core::CPE_Subpath* path = drawing->GetPath())
        path->Accept(visitor);
    object->parameters = std::make_shared<GraphicsParametrs>(MakeGraphicsParametrs(*drawing));
    // Has to follow the visit, which works with untransformed coordinates.
    object->path.TransformSegments(pageMatrix, drawing->GetMatrix());
    return object;
}

} // namespace Converter
