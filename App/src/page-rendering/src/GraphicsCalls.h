// The operations of the graphics service's objects that the renderer uses.
// A missing operation is skipped (status 1); a failing one raises the
// object's last error.
#pragma once
#include <ZURA/PDEContentHFT.h>
#include <graphics/GraphicsTypes.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <support-proxy/GraphicsCalls.h>

namespace paintkit::gfx {

using graphics::GMatrix;
using graphics::GPoint;
using graphics::GRect;
using graphics::GRectI;
using ObjectPtr = SODetails::BasicServiceObjectPtr;

// The typed calls of the graphics service's objects (graphics/GraphicsSlots.h):
// gfx::target::FillRectangle(target, &rect, brush).
namespace service = ::graphics_calls::service;
namespace bitmap = ::graphics_calls::bitmap;
namespace geometry = ::graphics_calls::geometry;
namespace target = ::graphics_calls::target;
namespace bitmap_cache = ::graphics_calls::bitmap_cache;

inline ObjectPtr CreateGeometry(ServiceObject* service)
{
    ServiceObject* out = nullptr;
    service::CreateGeometry(service, &out);
    return ObjectPtr(out);
}

inline ObjectPtr CreateSolidBrush(ServiceObject* service, uint32_t color)
{
    ServiceObject* out = nullptr;
    service::CreateSolidBrush(service, color, &out);
    return ObjectPtr(out);
}

// A bitmap of the format at 96 pixels per inch.
inline ObjectPtr CreateBitmap(ServiceObject* service, int32_t width, int32_t height, int32_t format)
{
    const graphics::BitmapProps props{width, height, format, 96.0f, 96.0f};
    ServiceObject* out = nullptr;
    service::CreateBitmap(service, &props, &out);
    return ObjectPtr(out);
}

inline GMatrix GetTransform(ServiceObject* target)
{
    GMatrix m;
    target::GetTransform(target, &m);
    return m;
}

inline int32_t SetTransform(ServiceObject* target, const GMatrix& m)
{
    return target::SetTransform(target, &m);
}

inline int32_t MultiplyTransform(ServiceObject* target, const GMatrix& m)
{
    return target::MultiplyTransform(target, &m);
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
