// The four table services. Each interface has one method, ProvideHFT; each
// service object holds its own server, and with it its own table.
#pragma once

#include "Common/HFTServer.h"

#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <ZURA/HFTTypes.h>

#include <memory>
#include <type_traits>

namespace Docgraph {

template <class Server>
class HFTServiceImpl {
public:
    HFTServiceImpl() : server_(std::make_shared<Server>()) {}

    int32_t ProvideHFT(HFTTable* table)
    {
        if (table == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *table = server_->Table();
        return SO_OK;
    }

private:
    std::shared_ptr<Server> server_;
};

class DocgraphHFTServiceImpl : public HFTServiceImpl<DocgraphHFTServer> {};
class PDEReadHFTServiceImpl : public HFTServiceImpl<PDEReadHFTServer> {};
class PDEWriteHFTServiceImpl : public HFTServiceImpl<PDEWriteHFTServer> {};
class AcroFormHFTServiceImpl : public HFTServiceImpl<AcroFormHFTServer> {};

// The clients' typed call and the entry's type and slot; the C names the
// public header gives them agree.
namespace hft_service_slots {
SO_DECLARE_SLOTS("HFTService", ZURA_HFT_SERVICE_SLOTS)
static_assert(std::is_same_v<ProvideHFTFn, ::ProvideHFTFn>);
static_assert(kProvideHFT == ZURA::kProvideHFTEntry);
} // namespace hft_service_slots

// The four services differ only in their interface's name.
template <SOImpl::FixedString Name, class Impl>
using HFTServiceObject = SODetails::ServiceObjectCppTheConcrete<
    typename SOImpl::SlotInterface<Name, void ZURA_HFT_SERVICE_SLOTS(SO_SLOT_METHOD)>::type, Impl>;

using DocgraphHFTService = HFTServiceObject<"DocgraphHFTService", DocgraphHFTServiceImpl>;
using PDEReadHFTService = HFTServiceObject<"PDEReadHFTService", PDEReadHFTServiceImpl>;
using PDEWriteHFTService = HFTServiceObject<"PDEWriteHFTService", PDEWriteHFTServiceImpl>;
using AcroFormHFTService = HFTServiceObject<"AcroFormHFTService", AcroFormHFTServiceImpl>;

} // namespace Docgraph
