// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_paintkit_*_reject_* tests, which expect the compiler to
// refuse it: a call with an argument of another type or a missing argument,
// and a service whose member does not take the parameters its slot
// declares, for "PaintkitService" and "PaintkitContext".
#include <paintkit/PaintkitSlots.h>

namespace paintkit_slots_probe {

using PaintkitApi::RenderParams;

#if defined(PLANT_IN_PAINTKIT_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
// The page drawn from a record the caller may change.
using Params = RenderParams*;
#else
using Params = const RenderParams*;
#endif
#if defined(PLANT_IN_PAINTKIT_CONTEXT) && defined(PLANT_WRONG_SERVER_MEMBER)
#define PURGE_PARAMETERS uint32_t
#else
#define PURGE_PARAMETERS
#endif

struct ServiceImpl {
    int32_t CreateRenderContext(ServiceObject**) { return 0; }
    int32_t DrawContent(PDEContent, const RenderParams*) { return 0; }
    int32_t DrawFormXObject(PDEXObject, const RenderParams*) { return 0; }
    int32_t ConvertPathToGeometry(PDEElement, ServiceObject**) { return 0; }
    int32_t ConvertTextToGeometry(PDEElement, ServiceObject**) { return 0; }
    int32_t DecodeInlineImage(PDEElement, ServiceObject**) { return 0; }
    int32_t DecodeImageXObject(PDEXObject, ServiceObject**) { return 0; }
    int32_t DrawPageContent(PDPage, Params) { return 0; }
};
struct ContextImpl {
    int32_t PurgeCaches(PURGE_PARAMETERS) { return 0; }
};

using ServiceObjectOf =
    SODetails::ServiceObjectCppTheConcrete<PaintkitApi::service::Interface<ServiceImpl>, ServiceImpl>;
using ContextObject = SODetails::ServiceObjectCppTheConcrete<PaintkitApi::context::Interface<ContextImpl>, ContextImpl>;
static_assert(ServiceObjectOf::Interface::tableSize == PaintkitApi::service::kTableSize);
static_assert(ContextObject::Interface::tableSize == PaintkitApi::context::kTableSize);

void Calls(ServiceObject* object, PDPage page, PDEElement element)
{
    const RenderParams params{};
    ServiceObject* made = nullptr;
#if defined(PLANT_IN_PAINTKIT_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    PaintkitApi::service::DrawPageContent(object, element, &params);
#elif defined(PLANT_IN_PAINTKIT_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    PaintkitApi::service::DrawPageContent(object, page);
#else
    PaintkitApi::service::DrawPageContent(object, page, &params);
#endif
    PaintkitApi::service::ConvertPathToGeometry(object, element, &made);
#if defined(PLANT_IN_PAINTKIT_CONTEXT) && defined(PLANT_WRONG_ARGUMENT)
    PaintkitApi::context::PurgeCaches(&made);
#elif defined(PLANT_IN_PAINTKIT_CONTEXT) && defined(PLANT_MISSING_ARGUMENT)
    PaintkitApi::context::PurgeCaches();
#else
    PaintkitApi::context::PurgeCaches(object);
#endif
}

ServiceObject* MakeAll()
{
    ServiceObjectOf::Create().Detach();
    return ContextObject::Create().Detach();
}

} // namespace paintkit_slots_probe
