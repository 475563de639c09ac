// Compiled as it is with the tests, and once per planted fault by the
// typed_slots_hft_service_reject_* tests, which expect the compiler to refuse
// it: a call with an argument of another type or a missing argument, and a
// service whose member does not take the parameters its slot declares, for
// the table services' slot list.
#include "Common/HFTServices.h"

namespace hft_service_slots_probe {

#if defined(PLANT_WRONG_SERVER_MEMBER)
// The table handed out by value.
using Out = HFTTable;
#else
using Out = HFTTable*;
#endif

struct ServiceImpl {
    int32_t ProvideHFT(Out) { return 0; }
};

using ProbeService = Docgraph::HFTServiceObject<"ProbeHFTService", ServiceImpl>;
static_assert(ProbeService::Interface::tableSize == Docgraph::hft_service_slots::kTableSize);

int32_t Calls(ServiceObject* object)
{
    HFTTable table = nullptr;
    const HFTEntry* fixed = nullptr;
#if defined(PLANT_WRONG_ARGUMENT)
    (void)table;
    return Docgraph::hft_service_slots::ProvideHFT(object, &fixed);
#elif defined(PLANT_MISSING_ARGUMENT)
    (void)table;
    (void)fixed;
    return Docgraph::hft_service_slots::ProvideHFT(object);
#else
    (void)fixed;
    return Docgraph::hft_service_slots::ProvideHFT(object, &table);
#endif
}

ServiceObject* Make()
{
    return ProbeService::Create().Detach();
}

} // namespace hft_service_slots_probe
