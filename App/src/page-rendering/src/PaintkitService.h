// "PaintkitService": draws content and forms into render targets of the
// graphics service, converts paths and text into its geometries and decodes
// images into its bitmaps. "PaintkitContext": a document's render context,
// owning the images cache its drawings share.
#pragma once
#include "DrawingState.h"
#include "ImagesCache.h"

#include <service-common/ServiceObjectImpl.h>

#include <memory>
#include <mutex>

namespace paintkit {

// What a caller hands to DrawContent, DrawPageContent and DrawFormXObject.
struct RenderParams {
    ServiceObject* renderTarget;
    int32_t visible[4];
    PDOCConfig ocConfig;
    ServiceObject* renderContext;
    RenderCancelCallback cancel;
};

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

using PaintkitContextObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"PaintkitContext", SOImpl::Method<"PurgeCaches", &PaintkitContextImpl::PurgeCaches>>,
    PaintkitContextImpl>;

using PaintkitServiceObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"PaintkitService",
        SOImpl::Method<"CreateRenderContext", &PaintkitServiceImpl::CreateRenderContext>,
        SOImpl::Method<"DrawContent", &PaintkitServiceImpl::DrawContent>,
        SOImpl::Method<"DrawFormXObject", &PaintkitServiceImpl::DrawFormXObject>,
        SOImpl::Method<"ConvertPathToGeometry", &PaintkitServiceImpl::ConvertPathToGeometry>,
        SOImpl::Method<"ConvertTextToGeometry", &PaintkitServiceImpl::ConvertTextToGeometry>,
        SOImpl::Method<"DecodeInlineImage", &PaintkitServiceImpl::DecodeInlineImage>,
        SOImpl::Method<"DecodeImageXObject", &PaintkitServiceImpl::DecodeImageXObject>,
        SOImpl::Method<"DrawPageContent", &PaintkitServiceImpl::DrawPageContent>>,
    PaintkitServiceImpl>;

} // namespace paintkit
