// Shading brushes and the shading element (the `sh` operator).
#include "ShadingBrush.h"

#include "ElementDrawing.h"
#include "PatchMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

namespace paintkit {

namespace {

using graphics::GradientStop;
using graphics::MeshVertex;

constexpr int32_t kLockForWrite = 2;
// Evaluates the shading's function and converts the outputs to packed
// colours. The component buffer holds as many floats as the colour space or
// the function need, whichever is more, and starts at zero: a missing or
// failing function leaves it as it was.
class ColorSampler {
public:
    ColorSampler(PDEShading shading, PDEFunction function, int32_t intent)
        : function_(function),
          intent_(intent),
          eval_(PK_READ(PDEFunctionEval)),
          convert_(PK_READ(PDEColorSpaceColorToPackedRGB))
    {
        PK_READ(PDEShadingGetColorSpace)(shading, space_.Out());
        int32_t count = 1;
        PK_READ(PDEColorSpaceGetNumComponents)(space_.get(), &count);
        int32_t inputs = 0;
        int32_t outputs = 0;
        if (function != nullptr) {
            PK_READ(PDEFunctionGetNumInputs)(function, &inputs);
            PK_READ(PDEFunctionGetNumOutputs)(function, &outputs);
        }
        // Bounded: a space or function reports at most a few dozen. The
        // function reads as many inputs as it has, which a hostile file may
        // make more than the shading's one or two: those are 0.
        components_.assign(size_t(std::clamp(std::max(count, outputs), 1, 64)), 0.0f);
        inputs_.assign(size_t(std::clamp(inputs, 2, 64)), 0.0f);
    }

    uint32_t At(float s) { return At(s, 0.0f); }

    uint32_t At(float x, float y)
    {
        inputs_[0] = x;
        inputs_[1] = y;
        if (eval_ != nullptr) {
            eval_(function_, inputs_.data(), components_.data());
        }
        uint32_t color = 0;
        if (convert_ != nullptr) {
            convert_(space_.get(), components_.data(), intent_, &color);
        }
        return color;
    }

private:
    paint::ColorSpaceHandle space_;
    PDEFunction function_;
    int32_t intent_;
    PDEFunctionEvalProc* eval_;
    PDEColorSpaceColorToPackedRGBProc* convert_;
    std::vector<float> components_;
    std::vector<float> inputs_;
};

// Whether `probe` lies within the tolerance of the blend of `a` and `b` at
// `f`, in every channel.
bool Blends(uint32_t a, uint32_t b, uint32_t probe, float f)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float((a >> shift) & 0xFF);
        const float cb = float((b >> shift) & 0xFF);
        const float p = float((probe >> shift) & 0xFF);
        if (std::fabs(ca + (cb - ca) * f - p) > float(kStopTolerance)) {
            return false;
        }
    }
    return true;
}

// Whether some channel of `a` and `b` differs by more than a tenth of its
// range: a step, when the two lie less than a pixel apart.
bool Jumps(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kStepLevels) {
            return true;
        }
    }
    return false;
}

// The stops of `function` over the shading's domain (t0, t1).
std::vector<GradientStop> FunctionStops(PDEShading shading, PDEFunction function, int32_t intent, const float domain[2],
    float pixel)
{
    ColorSampler sampler(shading, function, intent);
    return SampleGradientStops(
        [&](float u) { return sampler.At(u >= 1.0f ? domain[1] : domain[0] + (domain[1] - domain[0]) * u); }, pixel);
}

gfx::ObjectPtr AxialBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& m,
    PDEShading shading)
{
    float domain[2] = {0, 1};
    float start[2] = {0, 0};
    float end[2] = {0, 0};
    PK_READ(PDEAxialShadingGetDomain)(shading, domain);
    PK_READ(PDEAxialShadingGetStartPoint)(shading, start);
    PK_READ(PDEAxialShadingGetEndPoint)(shading, end);
    if (start[0] == end[0] && start[1] == end[1]) {
        return {};
    }
    paint::FunctionHandle function;
    PK_READ(PDEAxialShadingGetFunction)(shading, function.Out());
    const std::vector<GradientStop> stops =
        FunctionStops(shading, function.get(), intent, domain, AxialPixelStep(m, start[0], start[1], end[0], end[1]));
    PDBool extendStart = 0;
    PDBool extendEnd = 0;
    PK_READ(PDEAxialShadingGetExtendStart)(shading, &extendStart);
    PK_READ(PDEAxialShadingGetExtendEnd)(shading, &extendEnd);
    const graphics::LinearGradientDesc desc{stops.data(), uint32_t(stops.size()), start[0], start[1], end[0], end[1],
        uint8_t(extendStart != 0), uint8_t(extendEnd != 0)};
    ServiceObject* gradient = nullptr;
    gfx::service::CreateLinearGradient(graphics, &desc, &gradient);
    // The gradient stays in shading space; the matrix places it.
    return paint::CreateGradientBrush(graphics, gfx::ObjectPtr(gradient), opacity, &m);
}

gfx::ObjectPtr RadialBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& m,
    PDEShading shading)
{
    float domain[2] = {0, 1};
    float start[2] = {0, 0};
    float end[2] = {0, 0};
    float r0 = 0;
    float r1 = 0;
    PK_READ(PDERadialShadingGetDomain)(shading, domain);
    PK_READ(PDERadialShadingGetStartCenter)(shading, start);
    PK_READ(PDERadialShadingGetEndCenter)(shading, end);
    PK_READ(PDERadialShadingGetStartRadius)(shading, &r0);
    PK_READ(PDERadialShadingGetEndRadius)(shading, &r1);
    paint::FunctionHandle function;
    PK_READ(PDERadialShadingGetFunction)(shading, function.Out());
    const std::vector<GradientStop> stops = FunctionStops(shading, function.get(), intent, domain,
        RadialPixelStep(m, start[0], start[1], r0, end[0], end[1], r1));
    PDBool extendStart = 0;
    PDBool extendEnd = 0;
    PK_READ(PDERadialShadingGetExtendStart)(shading, &extendStart);
    PK_READ(PDERadialShadingGetExtendEnd)(shading, &extendEnd);
    const graphics::RadialGradientDesc desc{stops.data(), uint32_t(stops.size()), start[0], start[1], r0, end[0],
        end[1], r1, uint8_t(extendStart != 0), uint8_t(extendEnd != 0)};
    ServiceObject* gradient = nullptr;
    gfx::service::CreateRadialGradient(graphics, &desc, &gradient);
    return paint::CreateGradientBrush(graphics, gfx::ObjectPtr(gradient), opacity, &m);
}

// Ends the lock of a bitmap on every path.
class WriteLock {
public:
    WriteLock(ServiceObject* bitmap, int32_t width, int32_t height) : bitmap_(bitmap)
    {
        const gfx::GRectI whole{0, 0, width, height};
        locked_ = gfx::bitmap::Lock(bitmap_, &whole, kLockForWrite, &lock_) == 0 && lock_.data != nullptr;
    }
    ~WriteLock()
    {
        if (locked_) {
            try {
                gfx::bitmap::Unlock(bitmap_);
            } catch (...) {
            }
        }
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    uint8_t* Row(int32_t y) const { return locked_ ? lock_.data + int64_t(y) * lock_.stride : nullptr; }

private:
    ServiceObject* bitmap_;
    graphics::BitmapLock lock_{};
    bool locked_ = false;
};

// The inverse of an affine matrix in double precision: a function's domain
// may be mapped to the page by a matrix too small to invert in floats.
bool InvertPrecisely(const gfx::GMatrix& m, double out[6])
{
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    if (!std::isfinite(det) || det == 0) {
        return false;
    }
    out[0] = m.d / det;
    out[1] = -m.b / det;
    out[2] = -m.c / det;
    out[3] = m.a / det;
    out[4] = (double(m.c) * m.f - double(m.d) * m.e) / det;
    out[5] = (double(m.b) * m.e - double(m.a) * m.f) / det;
    return std::isfinite(out[0] + out[1] + out[2] + out[3] + out[4] + out[5]);
}

// A function-based shading: its function sampled at the centre of every
// device pixel of its domain that is visible (more coarsely past
// kMaxFunctionSamples), into a bitmap with a transparent border that the
// brush stretches over the pixels: outside the domain it paints nothing.
gfx::ObjectPtr FunctionBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& m,
    const gfx::GRectI& visible, PDEShading shading)
{
    float xDomain[2] = {0, 1};
    float yDomain[2] = {0, 1};
    PDEMatrix placed{1, 0, 0, 1, 0, 0};
    PK_READ(PDEFunctionShadingGetDomainX)(shading, xDomain);
    PK_READ(PDEFunctionShadingGetDomainY)(shading, yDomain);
    PK_READ(PDEFunctionShadingGetMatrix)(shading, &placed);
    const gfx::GMatrix toDevice = gfx::Concat(gfx::ToMatrix(placed), m);
    double toDomain[6];
    const gfx::GRect box = MapBox(toDevice, SLRectF{xDomain[0], yDomain[1], xDomain[1], yDomain[0]});
    const bool finite =
        std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1);
    const gfx::GRectI area = finite ? IntersectRect(Widen(box), visible) : gfx::GRectI{};
    const int64_t width = int64_t(area.x1) - area.x0;
    const int64_t height = int64_t(area.y1) - area.y0;
    if (width <= 0 || height <= 0 || !InvertPrecisely(toDevice, toDomain)) {
        return gfx::CreateSolidBrush(graphics, 0x00000000u);
    }
    const double shrink = std::min(1.0, std::sqrt(double(kMaxFunctionSamples) / double(width * height)));
    const int32_t columns = std::max(1, int32_t(double(width) * shrink));
    const int32_t rows = std::max(1, int32_t(double(height) * shrink));
    const double sx = double(width) / columns;
    const double sy = double(height) / rows;

    const gfx::ObjectPtr bitmap = gfx::CreateBitmap(graphics, columns + 2, rows + 2, graphics::kFormatPargb32);
    {
        paint::FunctionHandle function;
        PK_READ(PDEFunctionShadingGetFunction)(shading, function.Out());
        ColorSampler sampler(shading, function.get(), intent);
        const float xLow = std::min(xDomain[0], xDomain[1]);
        const float xHigh = std::max(xDomain[0], xDomain[1]);
        const float yLow = std::min(yDomain[0], yDomain[1]);
        const float yHigh = std::max(yDomain[0], yDomain[1]);
        WriteLock lock(bitmap.get(), columns + 2, rows + 2);
        for (int32_t row = 0; row < rows + 2; ++row) {
            uint8_t* line = lock.Row(row);
            if (line == nullptr) {
                break;
            }
            std::memset(line, 0, size_t(columns + 2) * 4);
            if (row == 0 || row == rows + 1) {
                continue;
            }
            const double y = area.y0 + (row - 0.5) * sy;
            for (int32_t column = 1; column <= columns; ++column) {
                const double x = area.x0 + (column - 0.5) * sx;
                const float u = float(toDomain[0] * x + toDomain[2] * y + toDomain[4]);
                const float v = float(toDomain[1] * x + toDomain[3] * y + toDomain[5]);
                // A pixel whose centre is off the domain is left clear.
                if (!(u >= xLow && u <= xHigh && v >= yLow && v <= yHigh)) {
                    continue;
                }
                const uint32_t color = 0xFF000000u | sampler.At(u, v);
                std::memcpy(line + size_t(column) * 4, &color, 4);
            }
        }
    }
    const bool exact = columns == width && rows == height;
    const graphics::BitmapBrushProps brushProps{
        exact ? graphics::kInterpolationNearest : graphics::kInterpolationLinear, graphics::kExtendClamp,
        graphics::kExtendClamp};
    const gfx::GMatrix brushMatrix{float(sx), 0, 0, float(sy), float(area.x0 - sx), float(area.y0 - sy)};
    ServiceObject* made = nullptr;
    gfx::service::CreateBitmapBrush(graphics, bitmap.get(), opacity, &brushProps, &brushMatrix, &made);
    return gfx::ObjectPtr(made);
}

// Free-form and lattice-form meshes. The document model keeps either as one
// triangle strip (separate triangles and rows joined by repeated vertices,
// which make triangles without area), so its vertices are handed on in
// order, mapped to the device. A vertex the model cannot give keeps the
// values of the one before.
template <class CountEntry, class VertexEntry, class ColorEntry>
gfx::ObjectPtr StripBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& m,
    PDEShading shading, CountEntry count, VertexEntry vertex, ColorEntry color)
{
    int32_t n = 0;
    count(shading, &n);
    std::vector<MeshVertex> vertices;
    vertices.reserve(size_t(std::max(n, 0)));
    float point[2] = {0, 0};
    uint32_t packed = 0;
    for (int32_t i = 0; i < n; ++i) {
        vertex(shading, uint32_t(i), point);
        color(shading, uint32_t(i), intent, &packed);
        const gfx::GPoint p = gfx::Map(m, point[0], point[1]);
        // The graphics service takes no vertex off the finite plane; a
        // vertex there is left out (a strip stays a strip without it).
        if (std::isfinite(p.x) && std::isfinite(p.y)) {
            vertices.push_back({p.x, p.y, packed});
        }
    }
    return MakeMeshBrush(graphics, vertices, opacity);
}

// The stops without those the straight blend of their neighbours gives
// within the tolerance. From each kept stop the next is the farthest one
// whose chord stays within the tolerance of every stop it passes: the
// slopes that pass within the tolerance of each stop so far narrow down
// channel by channel, so that the whole walk is linear.
std::vector<GradientStop> DropCollinearStops(const std::vector<GradientStop>& samples)
{
    if (samples.size() <= 2) {
        return samples;
    }
    std::vector<GradientStop> kept{samples.front()};
    size_t anchor = 0;
    float low[4];
    float high[4];
    const auto level = [](uint32_t color, int channel) { return float((color >> (8 * channel)) & 0xFF); };
    const auto restart = [&]() {
        std::fill(low, low + 4, -std::numeric_limits<float>::infinity());
        std::fill(high, high + 4, std::numeric_limits<float>::infinity());
    };
    restart();
    for (size_t end = anchor + 1; end < samples.size(); ++end) {
        const GradientStop& a = samples[anchor];
        const GradientStop& e = samples[end];
        float run = e.position - a.position;
        bool straight = run > 0;
        for (int channel = 0; straight && channel < 4; ++channel) {
            const float slope = (level(e.color, channel) - level(a.color, channel)) / run;
            straight = slope >= low[channel] && slope <= high[channel];
        }
        if (!straight) {
            anchor = end - 1;
            kept.push_back(samples[anchor]);
            restart();
            run = e.position - samples[anchor].position;
        }
        if (!(run > 0)) {
            continue;
        }
        const GradientStop& from = samples[anchor];
        for (int channel = 0; channel < 4; ++channel) {
            const float rise = level(e.color, channel) - level(from.color, channel);
            low[channel] = std::max(low[channel], (rise - float(kStopTolerance)) / run);
            high[channel] = std::min(high[channel], (rise + float(kStopTolerance)) / run);
        }
    }
    kept.push_back(samples.back());
    return kept;
}

// One interval of a gradient being sampled: its ends and middle coloured.
struct StopInterval {
    float a;
    float b;
    uint32_t atA;
    uint32_t atB;
    uint32_t atMiddle;
};

// Where the colour of an interval that steps crosses half way between its
// ends, in the channel that changes most, to a millionth of the gradient.
float LocateStep(const GradientColorAt& colorAt, const StopInterval& v)
{
    int widest = 0;
    int change = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((v.atB >> shift) & 0xFF) - int((v.atA >> shift) & 0xFF);
        if (std::abs(d) > std::abs(change)) {
            change = d;
            widest = shift;
        }
    }
    const float half = float((v.atA >> widest) & 0xFF) + float(change) / 2;
    float low = v.a;
    float high = v.b;
    for (int i = 0; i < 20 && high - low > 1e-6f; ++i) {
        const float middle = (low + high) / 2;
        const float level = float((colorAt(middle) >> widest) & 0xFF);
        ((change > 0) == (level < half) ? low : high) = middle;
    }
    return (low + high) / 2;
}

} // namespace

std::vector<GradientStop> SampleGradientStops(const GradientColorAt& colorAt, float pixel)
{
    // Below a millionth the positions themselves lose precision.
    constexpr float kFinest = 1.0f / float(1 << 20);
    pixel = std::isfinite(pixel) ? std::clamp(pixel, kFinest, 1.0f) : 1.0f;
    const int32_t first = int32_t(std::clamp(std::ceil(1.0f / pixel), 1.0f, float(kFirstStopIntervals)));
    std::vector<uint32_t> ends(size_t(first) + 1);
    for (int32_t i = 0; i <= first; ++i) {
        ends[size_t(i)] = colorAt(float(i) / float(first));
    }
    // First in, first out: every interval of one width is looked at before
    // any of half that width.
    std::deque<StopInterval> pending;
    for (int32_t i = 0; i < first; ++i) {
        const float a = float(i) / float(first);
        const float b = float(i + 1) / float(first);
        pending.push_back({a, b, ends[size_t(i)], ends[size_t(i) + 1], colorAt((a + b) / 2)});
    }
    size_t count = ends.size();
    std::vector<GradientStop> samples;
    // Where the colour steps (only the position is used).
    std::vector<GradientStop> steps;
    while (!pending.empty()) {
        const StopInterval v = pending.front();
        pending.pop_front();
        const float width = v.b - v.a;
        if (width <= pixel && Jumps(v.atA, v.atB)) {
            steps.push_back({LocateStep(colorAt, v), 0});
        }
        bool settled = width <= pixel || count >= kMaxGradientStops;
        uint32_t atQuarter = 0;
        uint32_t atThreeQuarters = 0;
        if (!settled) {
            atQuarter = colorAt(v.a + width / 4);
            atThreeQuarters = colorAt(v.a + width * 3 / 4);
            settled = Blends(v.atA, v.atB, atQuarter, 0.25f) && Blends(v.atA, v.atB, v.atMiddle, 0.5f)
                && Blends(v.atA, v.atB, atThreeQuarters, 0.75f);
        }
        if (settled) {
            samples.push_back({v.a, v.atA});
            continue;
        }
        const float middle = v.a + width / 2;
        pending.push_back({v.a, middle, v.atA, v.atMiddle, atQuarter});
        pending.push_back({middle, v.b, v.atMiddle, v.atB, atThreeQuarters});
        ++count;
    }
    samples.push_back({1.0f, ends.back()});
    const auto before = [](const GradientStop& x, const GradientStop& y) { return x.position < y.position; };
    std::sort(samples.begin(), samples.end(), before);
    std::sort(steps.begin(), steps.end(), before);
    // A step blends over the pixel it falls in by the pixel's share on
    // either side: its colour ramps over one pixel centred on it. Steps
    // closer together than a pixel keep their samples.
    for (size_t i = 0; i < steps.size(); ++i) {
        const float at = steps[i].position;
        const bool alone = (i == 0 || at - steps[i - 1].position > pixel)
            && (i + 1 == steps.size() || steps[i + 1].position - at > pixel);
        if (!alone) {
            continue;
        }
        const float low = std::max(0.0f, at - pixel / 2);
        const float high = std::min(1.0f, at + pixel / 2);
        std::erase_if(samples, [&](const GradientStop& stop) { return stop.position > low && stop.position < high; });
        samples.push_back({low, colorAt(low)});
        samples.push_back({high, colorAt(high)});
    }
    std::sort(samples.begin(), samples.end(), before);
    samples.erase(std::unique(samples.begin(), samples.end(),
                      [](const GradientStop& x, const GradientStop& y) { return x.position == y.position; }),
        samples.end());
    return DropCollinearStops(samples);
}

float AxialPixelStep(const gfx::GMatrix& m, float x0, float y0, float x1, float y1)
{
    // The axis frame maps u = 0 to the start and u = 1 to the end, with a
    // second axis of the same length at a right angle.
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const gfx::GMatrix frame{dx, dy, -dy, dx, x0, y0};
    gfx::GMatrix inverse;
    if (!InvertMatrix(gfx::Concat(frame, m), &inverse)) {
        return 1.0f;
    }
    // The extent of u over the four corners of one device pixel.
    const float u[4] = {
        gfx::Map(inverse, 0, 0).x, gfx::Map(inverse, 1, 0).x, gfx::Map(inverse, 1, 1).x, gfx::Map(inverse, 0, 1).x};
    const float extent = *std::max_element(u, u + 4) - *std::min_element(u, u + 4);
    return std::isfinite(extent) && extent > 0 ? extent : 1.0f;
}

float RadialPixelStep(const gfx::GMatrix& m, float x0, float y0, float r0, float x1, float y1, float r1)
{
    // The matrix stretches no length by more than its largest singular value.
    const double sum = double(m.a) * m.a + double(m.b) * m.b + double(m.c) * m.c + double(m.d) * m.d;
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    const double stretch = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
    const double travel = std::hypot(double(x1) - x0, double(y1) - y0) + std::fabs(double(r1) - r0);
    const double pixel = 1.0 / (stretch * travel);
    return std::isfinite(pixel) && pixel > 0 ? float(std::min(pixel, 1.0)) : 1.0f;
}

gfx::ObjectPtr MakeShadingBrush(ServiceObject* graphics, int32_t intent, float opacity, const gfx::GMatrix& matrix,
    const gfx::GRectI& visible, PDEShading shading)
{
    int32_t type = 0;
    PK_READ(PDEShadingGetType)(shading, &type);
    switch (type) {
    case 1: return FunctionBrush(graphics, intent, opacity, matrix, visible, shading);
    case 2: return AxialBrush(graphics, intent, opacity, matrix, shading);
    case 3: return RadialBrush(graphics, intent, opacity, matrix, shading);
    case 4:
        return StripBrush(graphics, intent, opacity, matrix, shading, PK_READ(PDEFreeFormShadingGetVertexCount),
            PK_READ(PDEFreeFormShadingGetVertex), PK_READ(PDEFreeFormShadingGetVertexColor));
    case 5:
        return StripBrush(graphics, intent, opacity, matrix, shading, PK_READ(PDELatticeShadingGetVertexCount),
            PK_READ(PDELatticeShadingGetVertex), PK_READ(PDELatticeShadingGetVertexColor));
    case 6:
    case 7: return MakePatchMeshBrush(graphics, intent, opacity, matrix, shading);
    default: return gfx::CreateSolidBrush(graphics, 0xFF000000u);
    }
}

void DrawShadingElement(DrawingState& state, PDEElement element, const RenderCancelCallback* cancel)
{
    paint::ShadingHandle shading;
    PK_READ(PDEShadingElementGetShading)(element, shading.Out());
    if (ShouldStop(cancel) || !shading) {
        return;
    }
    ServiceObject* target = state.Target();
    const gfx::GMatrix m = gfx::GetTransform(target);
    gfx::GRect r{float(state.Rect().x0), float(state.Rect().y0), float(state.Rect().x1), float(state.Rect().y1)};
    SLRectF box{};
    if (PK_READ(PDEShadingGetBBox)(shading.get(), &box) == PD_OK) {
        r = MapBox(m, box);
    }
    GStateHandle gs;
    PK_READ(PDEElementGetGState)(element, gs.Out());
    int32_t intent = 0;
    float opacity = 1.0f;
    PK_READ(PDEGStateGetRenderingIntent)(gs.get(), &intent);
    PK_READ(PDEGStateGetFillAlpha)(gs.get(), &opacity);
    const gfx::GRectI visible = IntersectRect(Widen(r), state.Rect());
    const gfx::ObjectPtr brush = MakeShadingBrush(state.Graphics(), intent, opacity, m, visible, shading.get());
    if (ShouldStop(cancel)) {
        return;
    }
    // The rectangle is in device space: draw it there, then put the
    // element's transform back.
    gfx::target::SetTransform(target, static_cast<const gfx::GMatrix*>(nullptr));
    if (brush) {
        gfx::target::FillRectangle(target, &r, brush.get());
    }
    gfx::SetTransform(target, m);
}

} // namespace paintkit
