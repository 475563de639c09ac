// A gradient: linear or radial colour stops in gradient space, or a mesh of
// Gouraud-shaded triangles in device pixels. Brushes paint with it.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <cstdint>
#include <memory>
#include <vector>

struct _cairo_pattern;

namespace graphics {

class Gradient {
public:
    enum class Kind { Linear, Radial, Mesh };

    // Stops are copied; positions are clamped to 0..1. At least one stop;
    // coordinates finite; radii not negative.
    static int32_t CreateLinear(const LinearGradientDesc& desc, std::shared_ptr<Gradient>* out);
    static int32_t CreateRadial(const RadialGradientDesc& desc, std::shared_ptr<Gradient>* out);
    // Vertices read as one triangle strip: every three consecutive vertices
    // form a triangle; triangles without area draw nothing.
    static int32_t CreateMesh(const MeshVertex* vertices, uint32_t count, std::shared_ptr<Gradient>* out);

    Kind GetKind() const { return kind_; }
    // A new pattern in gradient space with every colour's alpha scaled by
    // `opacity`; null when there is nothing to paint.
    _cairo_pattern* MakePattern(float opacity) const;

private:
    Gradient() = default;
    static int32_t CreateStops(Kind kind, const GradientStop* stops, uint32_t count, bool extendStart, bool extendEnd,
        std::shared_ptr<Gradient>* out);
    static int32_t CopyStops(const GradientStop* stops, uint32_t count, std::vector<GradientStop>* out);
    void AddStops(_cairo_pattern* pattern, float opacity) const;

    Kind kind_ = Kind::Linear;
    std::vector<GradientStop> stops_;
    float coords_[6] = {};
    bool extendStart_ = false;
    bool extendEnd_ = false;
    std::vector<MeshVertex> vertices_;
};

} // namespace graphics
