// The operations of the graphics service's objects that the renderer uses,
// called by their positions in the objects' tables. A missing operation is
// skipped (status 1); a failing one raises the object's last error.
#pragma once
#include <ZURA/PDEContentHFT.h>
#include <graphics/GraphicsTypes.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EntryCall.h>

namespace paintkit::gfx {

using graphics::GMatrix;
using graphics::GPoint;
using graphics::GRect;
using graphics::GRectI;
using ObjectPtr = SODetails::BasicServiceObjectPtr;

template <class... A>
int32_t Call(ServiceObject* object, uint32_t k, A... args)
{
    return SODetails::CallEntry<int32_t(SL_STDCALL*)(ServiceObject*, A...)>(object, k, args...);
}

// "GraphicsService".
enum ServiceEntry : uint32_t { kCreateGeometry = 9, kCreateSolidBrush = 14 };
// GRenderTarget.
enum TargetEntry : uint32_t {
    kGetSize = 1,
    kPushState = 5,
    kPopState = 6,
    kGetTransform = 7,
    kSetTransform = 8,
    kMultiplyTransform = 9,
    kSetBlendMode = 14,
    kSetRenderOption = 15,
    kSetShapeMask = 17,
    kBeginLayer = 18,
    kEndLayer = 19,
    kFillGeometry = 20,
    kStrokeGeometry = 24,
    kClipGeometry = 28,
    kClipRectangle = 29,
};
// GGeometry.
enum GeometryEntry : uint32_t {
    kSetFillRule = 0,
    kBeginFigure = 6,
    kEndFigure = 7,
    kEndFigureClose = 8,
    kLineTo = 9,
    kCurveToFromCurrent = 10,
    kCurveTo = 11,
    kRectangle = 12,
    kSendToSink = 16,
};

inline ObjectPtr CreateGeometry(ServiceObject* service)
{
    ServiceObject* out = nullptr;
    Call(service, kCreateGeometry, &out);
    return ObjectPtr(out);
}

inline ObjectPtr CreateSolidBrush(ServiceObject* service, uint32_t color)
{
    ServiceObject* out = nullptr;
    Call(service, kCreateSolidBrush, color, &out);
    return ObjectPtr(out);
}

inline GMatrix GetTransform(ServiceObject* target)
{
    GMatrix m;
    Call(target, kGetTransform, &m);
    return m;
}

inline int32_t SetTransform(ServiceObject* target, const GMatrix& m)
{
    return Call(target, kSetTransform, &m);
}

inline int32_t MultiplyTransform(ServiceObject* target, const GMatrix& m)
{
    return Call(target, kMultiplyTransform, &m);
}

inline GMatrix ToMatrix(const PDEMatrix& m)
{
    return GMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
}

inline GPoint Map(const GMatrix& m, float x, float y)
{
    return GPoint{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// `first` applied first, then `second`.
inline GMatrix Concat(const GMatrix& first, const GMatrix& second)
{
    return GMatrix{first.a * second.a + first.b * second.c, first.a * second.b + first.b * second.d,
        first.c * second.a + first.d * second.c, first.c * second.b + first.d * second.d,
        first.e * second.a + first.f * second.c + second.e, first.e * second.b + first.f * second.d + second.f};
}

} // namespace paintkit::gfx
