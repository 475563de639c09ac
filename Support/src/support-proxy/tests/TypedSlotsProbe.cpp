// Compiled as it is with the tests, and once per planted fault by the
// typed_slots_reject_* tests, which expect the compiler to refuse it: a
// client call of a graphics entry with an argument of another type or a
// missing argument, and a service whose member does not take the parameters
// its slot declares.
#include <support-proxy/GraphicsCalls.h>

#include <service-common/SlotLists.h>

namespace typed_slots_probe {

#ifdef PLANT_WRONG_SERVER_MEMBER
using CurveEnd = float;
#else
using CurveEnd = graphics::GPoint;
#endif

struct GeometryImpl {
    int32_t SetFillRule(int32_t) { return 0; }
    int32_t BeginFigure(graphics::GPoint) { return 0; }
    int32_t EndFigure() { return 0; }
    int32_t EndFigureClose() { return 0; }
    int32_t LineTo(graphics::GPoint) { return 0; }
    int32_t CurveToFromCurrent(graphics::GPoint, graphics::GPoint) { return 0; }
    int32_t CurveTo(graphics::GPoint, graphics::GPoint, CurveEnd) { return 0; }
    int32_t Rectangle(const graphics::GRect*) { return 0; }
    int32_t SendToSink(const graphics::GeometrySinkCallbacks*) { return 0; }
    int32_t GetBounds(const graphics::GMatrix*, graphics::GRect*) { return 0; }
    int32_t FillContainsPoint(graphics::GPoint, uint8_t*) { return 0; }
    int32_t Reserved() { return 1; }
};

template <class Impl>
using GeometryInterface =
    typename SOImpl::SlotInterface<"GGeometry", void GRAPHICS_GEOMETRY_SLOTS(SO_SLOT_METHOD)>::type;
using GeometryObject = SODetails::ServiceObjectCppTheConcrete<GeometryInterface<GeometryImpl>, GeometryImpl>;
static_assert(GeometryInterface<GeometryImpl>::slotCount == 21);

int32_t Draw(ServiceObject* target, ServiceObject* brush)
{
    const graphics::GMatrix shift{1, 0, 0, 1, 4, 4};
    const graphics::GRect rect{0, 0, 8, 8};
#if defined(PLANT_WRONG_POINTER_ARGUMENT)
    graphics_calls::target::SetTransform(target, &rect);
#elif defined(PLANT_MISSING_ARGUMENT)
    graphics_calls::target::FillRectangle(target, &rect);
#else
    graphics_calls::target::SetTransform(target, &shift);
#endif
    return graphics_calls::target::FillRectangle(target, &rect, brush);
}

ServiceObject* MakeGeometry()
{
    return GeometryObject::Create().Detach();
}

} // namespace typed_slots_probe
