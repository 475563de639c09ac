// The plain records and numbers of the 2-D graphics layer: what callers hand
// in across a library boundary (C layouts) and what the C++ classes take.
// Matrices are six floats (a b c d e f) mapping (x, y) to
// (a*x + c*y + e, b*x + d*y + f); "M followed by N" applies M first. Colours
// are 32-bit 0xAARRGGBB, not premultiplied.
#pragma once
#include <cstdint>

struct ServiceObject;

namespace graphics {

// Status codes of every operation (nothing throws out of the layer).
enum Status : int32_t {
    kOk = 0,
    kWrongState = 2,   // not allowed now (a bitmap already locked, an unbalanced pop)
    kBadParameter = 3, // a null, out-of-range or non-finite argument
    kFailed = 4,       // the drawing library failed (out of memory)
};

// Pixel formats of bitmaps, numbered as the bitmaps report them to other
// modules (a bitmap's entry 0); 4 is not offered.
enum PixelFormat : int32_t {
    kFormatBgr24 = 1,    // three bytes: blue, green, red
    kFormatPargb32 = 2,  // 32-bit 0xAARRGGBB, premultiplied alpha
    kFormatArgb32 = 3,   // 32-bit 0xAARRGGBB, straight alpha
    kFormatAlpha8 = 5,   // one alpha byte
    kFormatIndexed8 = 6, // one palette-index byte
    kFormatGray8 = 7,    // one gray byte
    kFormatMask1 = 8,    // one bit, most significant first: 0 paints, 1 masks out
    kFormatIndexed1 = 9, // one palette-index bit
    kFormatGray1 = 10,   // one bit: 0 black, 1 white
};

// Blend modes, numbered as the graphics state numbers them.
enum BlendMode : int32_t {
    kBlendNormal = 0,
    kBlendMultiply,
    kBlendScreen,
    kBlendOverlay,
    kBlendDarken,
    kBlendLighten,
    kBlendColorBurn,
    kBlendColorDodge,
    kBlendHardLight,
    kBlendSoftLight,
    kBlendDifference,
    kBlendExclusion,
    kBlendHue,
    kBlendSaturation,
    kBlendColor,
    kBlendLuminosity,
    kBlendModeCount
};

// Interpolation of bitmaps: nearest neighbour, bilinear, and a smoother
// filter that also averages when a bitmap is shrunk.
enum InterpolationMode : int32_t { kInterpolationNearest = 0, kInterpolationLinear = 1, kInterpolationGood = 2 };

// How a bitmap brush continues past its bitmap: edge pixels repeat, the
// bitmap tiles, or it tiles mirrored.
enum ExtendMode : int32_t { kExtendClamp = 0, kExtendWrap = 1, kExtendMirror = 2 };

// What a mask takes from its brush: the alpha, the coverage of a stencil
// (its alpha as well), or the luminosity of the colour over black.
enum MaskMode : int32_t { kMaskAlpha = 0, kMaskStencil = 1, kMaskLuminosity = 2 };

enum FillRule : int32_t { kFillNonZero = 0, kFillEvenOdd = 1 };

// Lock flags.
enum LockFlags : int32_t { kLockRead = 1, kLockWrite = 2 };

struct GPoint {
    float x;
    float y;
};

struct GRect {
    float x0;
    float y0;
    float x1;
    float y1;
};

struct GRectI {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

struct GMatrix {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

struct BitmapProps {
    int32_t width;
    int32_t height;
    int32_t format;
    float dpiX;
    float dpiY;
};

// Filled by Lock: the first byte of the locked area, its size in bytes and
// the row stride.
struct BitmapLock {
    uint8_t* data;
    uint32_t size;
    int32_t stride;
};

struct BitmapBrushProps {
    int32_t interpolationMode;
    int32_t extendX;
    int32_t extendY;
};

// Line join and cap take the PDF values (join 0 miter, 1 round, 2 bevel; cap
// 0 butt, 1 round, 2 projecting square).
struct StrokeParameters {
    int32_t lineJoin;
    int32_t lineCap;
    float miterLimit;
    float dashPhase;
    float dashes[11];
    int32_t dashCount;
};

// Bounds are in the user space in effect at BeginLayer, corners in any order.
struct LayerParameters {
    GRect bounds;
    float opacity;
    uint8_t isolated;
    uint8_t knockout;
};

struct GradientStop {
    float position;
    uint32_t color;
};

struct LinearGradientDesc {
    const GradientStop* stops;
    uint32_t stopCount;
    float x0, y0, x1, y1;
    uint8_t extendStart;
    uint8_t extendEnd;
};

struct RadialGradientDesc {
    const GradientStop* stops;
    uint32_t stopCount;
    float x0, y0, r0;
    float x1, y1, r1;
    uint8_t extendStart;
    uint8_t extendEnd;
};

// A vertex of a triangle mesh, in device pixels.
struct MeshVertex {
    float x;
    float y;
    uint32_t color;
};

// Handed to a geometry object's SendToSink so that its figures are appended
// to another geometry: `target` is passed first to every call; a call's
// non-zero status ends the replay with that status.
struct GeometrySinkCallbacks {
    ServiceObject* target;
    int32_t (*setFillRule)(ServiceObject* target, int32_t rule);
    int32_t (*beginFigure)(ServiceObject* target, GPoint point);
    int32_t (*endFigure)(ServiceObject* target);
    int32_t (*endFigureClosed)(ServiceObject* target);
    int32_t (*lineTo)(ServiceObject* target, GPoint point);
    int32_t (*cubicTo)(ServiceObject* target, GPoint c1, GPoint c2, GPoint end);
};

// Largest side of a bitmap or render target, in pixels (the drawing
// library's own limit).
constexpr int32_t kMaxBitmapSide = 32767;
// Largest number of bytes one bitmap may hold.
constexpr uint64_t kMaxBitmapBytes = uint64_t(1) << 30;

} // namespace graphics
