// Where the converter meets the 2-D graphics layer: glyph outlines and page
// paths written into geometries, geometries read back as paths, and a
// drawing's path cut to its clipping paths.
#pragma once

#include "base/Matrix.h"
#include "content/Path_Element.h"
#include "fonts/FreeTypeFace.h"

#include <graphics/Geometry.h>

#include <memory>

namespace Core {
class CPhrase;
}

namespace Converter {

// Receives a glyph outline from a font, maps each point through a matrix and
// feeds it to a sink. A quadratic segment becomes the cubic that traces it
// exactly. The last figure is left open for the caller to close.
class _OutlineConvertion : public Core::IOutlineConverter {
public:
    _OutlineConvertion(std::shared_ptr<graphics::GeometrySink> sink, const Math::Matrix& matrix);

    void MoveTo(const Math::Point& point) override;
    void LineTo(const Math::Point& point) override;
    void ConicTo(const Math::Point& control, const Math::Point& end) override;
    void CubicTo(const Math::Point& control1, const Math::Point& control2, const Math::Point& end) override;

private:
    graphics::GPoint Map(const Math::Point& point) const;

    std::shared_ptr<graphics::GeometrySink> sink_;
    bool figureOpen_ = false;
    Math::Matrix matrix_;
    // The last point handed on (after mapping): a quadratic's start.
    graphics::GPoint current_{0, 0};
};

// Writes a path element (a whole subpath recursively) into the geometry in
// the path's own coordinates. `closeRoot` closes the last figure of a
// subpath, as the closing painting operators do. Answers the first failing
// status of the geometry (a point that is not finite), kOk otherwise.
int32_t WritePathToGeometry(graphics::Geometry& geometry, const Core::CPath_Element& element, bool closeRoot = false);

// Rebuilds a path from whatever a geometry sends: moves, lines, cubic
// curves and closers. The caller takes the path over (TakePath).
class GeometryToVectorImageConverter : public graphics::GeometrySink {
public:
    GeometryToVectorImageConverter();

    int32_t SetFillRule(int32_t rule) override;
    int32_t BeginFigure(graphics::GPoint point) override;
    int32_t EndFigure(bool closed) override;
    int32_t LineTo(graphics::GPoint point) override;
    int32_t CurveTo(graphics::GPoint c1, graphics::GPoint c2, graphics::GPoint end) override;

    std::unique_ptr<Core::CPE_Subpath> TakePath() { return std::move(path_); }

private:
    std::unique_ptr<Core::CPE_Subpath> path_;
};

// The drawing's path as a geometry in its content coordinates, closed for
// the closing and filling operators and filled even-odd for the even-odd
// ones. The matrix is passed for the callers' sake and not applied.
std::shared_ptr<graphics::Geometry> VectorImageToGeometry(const Core::VectorImage& image, const Math::Matrix* matrix);

// The geometry of the phrase's glyph outlines in the space of its text
// matrix's parent (the phrase's text matrix applied, not the page's);
// empty for a Type 3 font or a phrase without a font.
std::shared_ptr<graphics::Geometry> BuildPhraseGeometry(const Core::CPhrase& phrase);

// The page-space box of the phrase's glyph outlines: their geometry's bounds
// under the inverse of the text matrix followed by the element matrix, y
// ascending, both flags cleared. False when the geometry is empty or its
// box is not finite.
bool GetPhraseOutlineBox(const Core::CPhrase& phrase, Math::Rectangle& box);

// Replaces the drawing's path by its part inside all its clipping paths, in
// page space under the identity matrix. True and nothing changed without a
// clip, or when every clip is a convex polygon that holds the whole path
// (a page-sized clip, say); otherwise false (nothing changed) when not
// `allowed`, when a clip is not a path, when the geometry cannot be built
// or when the path has more than 20,000 elements.
bool ApplyClipPaths(Core::VectorImage& drawing, bool allowed);

} // namespace Converter
