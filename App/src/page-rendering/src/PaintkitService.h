// The implementations of "PaintkitService" and "PaintkitContext"
// (paintkit/PaintkitSlots.h).
#pragma once
#include "DrawingState.h"
#include "ImagesCache.h"

#include <paintkit/PaintkitSlots.h>

#include <service-common/ServiceObjectImpl.h>

#include <memory>
#include <mutex>

namespace paintkit {

using PaintkitApi::RenderParams;

// The status for an element or XObject of the wrong kind.
constexpr int32_t kWrongElementKind = 0x2000a;

class PaintkitContextImpl {
public:
    PaintkitContextImpl() : cache_(std::make_shared<pdview::ImagesCache>()) {}
    int32_t PurgeCaches();
    // The current cache, shared with the caller for one drawing.
    std::shared_ptr<pdview::ImagesCache> Cache() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<pdview::ImagesCache> cache_;
};

class PaintkitServiceImpl {
public:
    int32_t CreateRenderContext(ServiceObject** out);
    int32_t DrawContent(PDEContent content, const RenderParams* params);
    // A page's content, each element drawn as the content is read.
    int32_t DrawPageContent(PDPage page, const RenderParams* params);
    int32_t DrawFormXObject(PDEXObject xobject, const RenderParams* params);
    int32_t ConvertPathToGeometry(PDEElement element, ServiceObject** out);
    int32_t ConvertTextToGeometry(PDEElement element, ServiceObject** out);
    int32_t DecodeInlineImage(PDEElement element, ServiceObject** out);
    int32_t DecodeImageXObject(PDEXObject xobject, ServiceObject** out);
};

using PaintkitContextObject =
    SODetails::ServiceObjectCppTheConcrete<PaintkitApi::context::Interface<PaintkitContextImpl>, PaintkitContextImpl>;
using PaintkitServiceObject =
    SODetails::ServiceObjectCppTheConcrete<PaintkitApi::service::Interface<PaintkitServiceImpl>, PaintkitServiceImpl>;

} // namespace paintkit
