// Core::PolyLineAnnotation: the Polygon and PolyLine annotations, a list of
// vertices drawn as one path fitted into the annotation rectangle, stroked
// in the annotation colour and, with an interior colour, filled. Only the
// proportions of the vertices matter: drawing normalises them by their
// bounding box and fits them, inset by the border width, into the
// rectangle, so a new rectangle refits the shape. A list whose first and
// last points are equal is a closed shape.
//
// Core::BlockArrowAnnotation: a polyline of eight vertices shaped as a block
// arrow (vertex 3 the tip, 1 and 5 where the shaft meets the head, 2 and 4
// the barbs, 0 and 6 the tail). Before each rebuild the head base is moved
// so that the head is half as long as the box is thick, which keeps the
// head's proportions when the rectangle changes.
//
//   auto shape = Core::PolyLineAnnotation::CreateNew(repository, vertices);
//   shape->SetRect(rect); // builds the appearance
#pragma once

#include "annots/MarkupAnnotation.h"
#include "base/Matrix.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Core {

struct BorderEffect;
struct BorderStyle;

class PolyLineAnnotation : public MarkupAnnotation {
public:
    explicit PolyLineAnnotation(Repository* document);
    PolyLineAnnotation(Repository* document, std::vector<Math::Point> vertices);
    ~PolyLineAnnotation() override;

    // A new shape with the shape colour, a default border style and a
    // subject naming the shape by its number of vertices. The caller sets
    // the rectangle (which builds the appearance), colour, popup and title.
    static std::shared_ptr<PolyLineAnnotation> CreateNew(Repository* document, std::vector<Math::Point> vertices);
    // The subject of a new shape of that many vertices.
    static std::u16string ShapeSubject(size_t vertexCount);

    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    std::unique_ptr<PDFObject> Save(PDFObjectArray* collector, const PDFObjectReference* parent) override;
    void UpdateAppearance() override { GenerateAppearance(); }
    // Stores the rectangle and rebuilds: the shape is refitted into it.
    void SetRect(const Math::Rectangle& rect) override;
    void SetColor(uint32_t rgb) override;
    virtual void GenerateAppearance();

    const std::vector<Math::Point>& GetVertices() const { return vertices_; }
    // Replaces the list; the appearance is rebuilt by the caller.
    void SetVertices(std::vector<Math::Point> vertices);
    // A polygon, which is closed by definition, or a polyline whose first
    // and last vertices are the same point.
    bool IsClosed() const;
    // The bounding box of the vertices; all zero without vertices.
    Math::Rectangle GetVertexBounds() const;

    std::shared_ptr<BorderStyle> GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(std::shared_ptr<BorderStyle> style);
    std::shared_ptr<Color> GetInteriorColor() const { return interiorColor_; }
    // Only a closed shape of two or more vertices takes an interior colour.
    void SetInteriorColor(std::shared_ptr<Color> color);
    void BorderStyleFromBorder();
    // The border effect (/BE) is written and read back; a cloudy border is
    // drawn as a plain outline. Setting it neither dates nor redraws.
    std::shared_ptr<BorderEffect> GetBorderEffect() const { return borderEffect_; }
    void SetBorderEffect(std::shared_ptr<BorderEffect> effect) { borderEffect_ = std::move(effect); }
    // True when the shape was read from a /Polygon dictionary (and is
    // written back as one).
    bool IsPolygon() const { return polygon_; }
    // Makes a new shape a closed /Polygon (or an open /PolyLine).
    void SetPolygon(bool polygon) { polygon_ = polygon; }

    const Math::Matrix& GetShapeMatrix() const { return shapeMatrix_; }
    void SetShapeMatrix(const Math::Matrix& matrix) { shapeMatrix_ = matrix; }
    // The shape matrix turned back by its own rotation about the centre of
    // the box: it maps the unit square onto the upright box.
    Math::Matrix GetUnrotatedShapeMatrix() const;

protected:
    std::vector<Math::Point> vertices_;
    std::shared_ptr<BorderStyle> borderStyle_;
    std::shared_ptr<BorderEffect> borderEffect_;

private:
    std::shared_ptr<Color> interiorColor_;
    Math::Matrix shapeMatrix_;
    bool polygon_ = false;
};

class BlockArrowAnnotation;

// The object for a Polygon or PolyLine dictionary, not loaded yet: a block
// arrow when its /Subj is "Block Arrow", else a plain polyline.
std::shared_ptr<PolyLineAnnotation> CreatePolyAnnotation(const PDFObjectDictionary& dictionary, Repository* document);

class BlockArrowAnnotation : public PolyLineAnnotation {
public:
    using PolyLineAnnotation::PolyLineAnnotation;
    ~BlockArrowAnnotation() override;

    // A new block arrow; its subject is always "Block Arrow".
    static std::shared_ptr<BlockArrowAnnotation> CreateNew(Repository* document, std::vector<Math::Point> vertices);

    // Places the head base, then draws the shape.
    void GenerateAppearance() override;
    // Moves vertices 1, 2, 4 and 5 so that the head is half as long as the
    // box is thick; nothing for fewer than six vertices or a flat shape.
    void AdjustArrowHead();

private:
    // The head base's coordinate along the shaft, in vertex space: the tip
    // moved towards vertex 1 by the head length, measured in the upright
    // box. Nothing when the vertices or the box have no extent.
    std::optional<float> ComputeHeadCoordinate(const Math::Matrix& upright, float headLength, bool horizontal) const;
};

} // namespace Core
