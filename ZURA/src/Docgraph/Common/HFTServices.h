// The four table services. Each interface has one method, ProvideHFT; each
// service object holds its own server, and with it its own table.
#pragma once

#include "Common/HFTServer.h"

#include <service-common/ServiceObjectImpl.h>

#include <ZURA/HFTTypes.h>

#include <memory>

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

template <SOImpl::FixedString Name, class Impl>
using HFTServiceObject =
    SODetails::ServiceObjectCppTheConcrete<SOImpl::Interface<Name, SOImpl::Method<"ProvideHFT", &Impl::ProvideHFT>>,
        Impl>;

using DocgraphHFTService = HFTServiceObject<"DocgraphHFTService", DocgraphHFTServiceImpl>;
using PDEReadHFTService = HFTServiceObject<"PDEReadHFTService", PDEReadHFTServiceImpl>;
using PDEWriteHFTService = HFTServiceObject<"PDEWriteHFTService", PDEWriteHFTServiceImpl>;
using AcroFormHFTService = HFTServiceObject<"AcroFormHFTService", AcroFormHFTServiceImpl>;

} // namespace Docgraph
