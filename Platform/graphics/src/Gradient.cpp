/*
 * Holds linear, radial and mesh gradients and makes cairo patterns from them. The create functions
 * check and copy the caller's arrays, so those may be freed afterwards; linear and radial ones
 * share the path through CreateStops and CopyStops, and get their coordinates once that has
 * succeeded. MakePattern builds a new pattern on each call, with the opacity worked into the alpha
 * of every color, and gives it to the caller to destroy. It returns null when cairo fails or a
 * mesh has nothing to paint.
 */
#include <graphics/Gradient.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace graphics {
namespace {

void AddStop(cairo_pattern_t* pattern, double offset, uint32_t color, double opacity)
{
    // Cairo wants colors here that are not premultiplied, so opacity scales the alpha alone:
    // 0x80FF0000 at opacity 0.5 is full red with an alpha of about 0.25.
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
        (color & 0xFF) / 255.0, (color >> 24) / 255.0 * opacity);
}

void SetCorner(cairo_pattern_t* pattern, unsigned corner, uint32_t color, double opacity)
{
    cairo_mesh_pattern_set_corner_color_rgba(pattern, corner, ((color >> 16) & 0xFF) / 255.0,
        ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0, (color >> 24) / 255.0 * opacity);
}

bool AllFinite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

int32_t Gradient::CopyStops(const GradientStop* stops, uint32_t count, std::vector<GradientStop>* out)
{
    // Refusing an empty list here is what lets AddStops take the first and last stop without a
    // check.
    if (stops == nullptr || count == 0) {
        return kBadParameter;
    }
    try {
        // The list is filled before the positions are tested, so on failure it may hold raw stops;
        // CreateStops then drops the whole object.
        out->assign(stops, stops + count);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    for (GradientStop& stop : *out) {
        if (!std::isfinite(stop.position)) {
            return kBadParameter;
        }
        // A position of 1.2 becomes 1. Clamping comes before sorting, so stops moved to the same
        // end keep the order in which they were given.
        stop.position = std::clamp(stop.position, 0.0f, 1.0f);
    }
    // The library keeps stops of equal position in the order they come.
    std::stable_sort(out->begin(), out->end(),
        [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
    return kOk;
}

int32_t Gradient::CreateStops(Kind kind, const GradientStop* stops, uint32_t count, bool extendStart, bool extendEnd,
    std::shared_ptr<Gradient>* out)
{
    std::shared_ptr<Gradient> made(new (std::nothrow) Gradient);
    if (!made) {
        return kFailed;
    }
    if (const int32_t status = CopyStops(stops, count, &made->stops_); status != kOk) {
        return status;
    }
    made->kind_ = kind;
    made->extendStart_ = extendStart;
    made->extendEnd_ = extendEnd;
    *out = std::move(made);
    return kOk;
}

int32_t Gradient::CreateLinear(const LinearGradientDesc& desc, std::shared_ptr<Gradient>* out)
{
    if (out == nullptr || !AllFinite({desc.x0, desc.y0, desc.x1, desc.y1})) {
        return kBadParameter;
    }
    const int32_t status =
        CreateStops(Kind::Linear, desc.stops, desc.stopCount, desc.extendStart != 0, desc.extendEnd != 0, out);
    if (status == kOk) {
        // The coordinates are stored in the order of cairo's create call, since MakePattern passes
        // them on by index. The radial case does the same with six values.
        const float coords[4] = {desc.x0, desc.y0, desc.x1, desc.y1};
        std::copy(coords, coords + 4, (*out)->coords_);
    }
    return status;
}

int32_t Gradient::CreateRadial(const RadialGradientDesc& desc, std::shared_ptr<Gradient>* out)
{
    if (out == nullptr || !AllFinite({desc.x0, desc.y0, desc.r0, desc.x1, desc.y1, desc.r1}) || desc.r0 < 0
        || desc.r1 < 0) {
        return kBadParameter;
    }
    const int32_t status =
        CreateStops(Kind::Radial, desc.stops, desc.stopCount, desc.extendStart != 0, desc.extendEnd != 0, out);
    if (status == kOk) {
        const float coords[6] = {desc.x0, desc.y0, desc.r0, desc.x1, desc.y1, desc.r1};
        std::copy(coords, coords + 6, (*out)->coords_);
    }
    return status;
}

int32_t Gradient::CreateMesh(const MeshVertex* vertices, uint32_t count, std::shared_ptr<Gradient>* out)
{
    if (out == nullptr || (vertices == nullptr && count != 0)) {
        return kBadParameter;
    }
    // An empty mesh is accepted; it simply yields no pattern later.
    for (uint32_t i = 0; i < count; ++i) {
        if (!AllFinite({vertices[i].x, vertices[i].y})) {
            return kBadParameter;
        }
    }
    std::shared_ptr<Gradient> made(new (std::nothrow) Gradient);
    if (!made) {
        return kFailed;
    }
    try {
        made->vertices_.assign(vertices, vertices + count);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    made->kind_ = Kind::Mesh;
    *out = std::move(made);
    return kOk;
}

void Gradient::AddStops(cairo_pattern_t* pattern, float opacity) const
{
    // The library extends both ends or neither; an end that does not extend
    // gets a transparent stop beyond it, so padding paints nothing there.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Order matters: cairo keeps stops of equal offset as they were added, so the clear one must
    // come first here and last at the other end. With stops at 0 and 1 and neither end extended,
    // the list is 0 clear, 0 color, 1 color, 1 clear.
    if (!extendStart_) {
        AddStop(pattern, stops_.front().position, stops_.front().color & 0x00FFFFFFu, opacity);
    }
    for (const GradientStop& stop : stops_) {
        AddStop(pattern, stop.position, stop.color, opacity);
    }
    if (!extendEnd_) {
        AddStop(pattern, stops_.back().position, stops_.back().color & 0x00FFFFFFu, opacity);
    }
}

cairo_pattern_t* Gradient::MakePattern(float opacity) const
{
    cairo_pattern_t* pattern = nullptr;
    switch (kind_) {
    case Kind::Linear:
        pattern = cairo_pattern_create_linear(coords_[0], coords_[1], coords_[2], coords_[3]);
        AddStops(pattern, opacity);
        break;
    case Kind::Radial:
        pattern = cairo_pattern_create_radial(coords_[0], coords_[1], coords_[2], coords_[3], coords_[4], coords_[5]);
        AddStops(pattern, opacity);
        break;
    case Kind::Mesh: {
        pattern = cairo_pattern_create_mesh();
        int patches = 0;
        // The vertices form a strip: each one after the second makes a triangle with the two
        // before it, so four give (0, 1, 2) and (1, 2, 3). Adding to i, rather than subtracting
        // from the unsigned size, keeps short lists from wrapping around.
        for (size_t i = 0; i + 2 < vertices_.size(); ++i) {
            const MeshVertex& a = vertices_[i];
            const MeshVertex& b = vertices_[i + 1];
            const MeshVertex& c = vertices_[i + 2];
            // Twice the signed area. Repeated vertices or three in a line give about zero, and
            // such a triangle is skipped because it covers nothing.
            const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
            if (std::fabs(area) < 1e-9) {
                continue;
            }
            cairo_mesh_pattern_begin_patch(pattern);
            cairo_mesh_pattern_move_to(pattern, a.x, a.y);
            cairo_mesh_pattern_line_to(pattern, b.x, b.y);
            // Two lines set three corners; ending the patch closes the shape back to a.
            cairo_mesh_pattern_line_to(pattern, c.x, c.y);
            SetCorner(pattern, 0, a.color, opacity);
            SetCorner(pattern, 1, b.color, opacity);
            SetCorner(pattern, 2, c.color, opacity);
            cairo_mesh_pattern_end_patch(pattern);
            ++patches;
        }
        if (patches == 0) {
            cairo_pattern_destroy(pattern);
            return nullptr;
        }
        break;
    }
    }
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    return pattern;
}

} // namespace graphics
