// "PaintkitService": draws content and forms into render targets of the
// graphics service, converts paths and text into its geometries and decodes
// images into its bitmaps. "PaintkitContext": a document's render context,
// owning the images cache its drawings share; PurgeCaches drops it.
#pragma once
#include <ZURA/DocgraphHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

namespace PaintkitApi {

// Supplied by the caller of a drawing entry: `shouldStop` asks to end the
// drawing, `elementDone` hears of every graphic element drawn; either may be
// null.
struct RenderCancelCallback {
    uint8_t(SL_STDCALL* shouldStop)(void* userData);
    int32_t(SL_STDCALL* elementDone)(void* userData);
    void* userData;
};

// What a caller hands to DrawContent, DrawPageContent and DrawFormXObject:
// the target, its visible pixels (left, top, right, bottom), the optional
// content configuration (null: the document's), the document's render
// context (null: a cache for this drawing only) and the cancel callback.
struct RenderParams {
    ServiceObject* renderTarget;
    int32_t visible[4];
    PDOCConfig ocConfig;
    ServiceObject* renderContext;
    RenderCancelCallback cancel;
};

} // namespace PaintkitApi

// The geometries and bitmaps handed out carry one reference for the caller.
#define PAINTKIT_SERVICE_SLOTS(X)                                                                                      \
    X(0, CreateRenderContext, ENTRY, (ServiceObject * *out))                                                           \
    X(1, DrawContent, ENTRY, (PDEContent content, const PaintkitApi::RenderParams* params))                            \
    X(2, DrawFormXObject, ENTRY, (PDEXObject xobject, const PaintkitApi::RenderParams* params))                        \
    X(3, ConvertPathToGeometry, ENTRY, (PDEElement element, ServiceObject * *out))                                     \
    X(4, ConvertTextToGeometry, ENTRY, (PDEElement element, ServiceObject * *out))                                     \
    X(5, DecodeInlineImage, ENTRY, (PDEElement element, ServiceObject * *out))                                         \
    X(6, DecodeImageXObject, ENTRY, (PDEXObject xobject, ServiceObject * *out))                                        \
    X(7, DrawPageContent, ENTRY, (PDPage page, const PaintkitApi::RenderParams* params))

#define PAINTKIT_CONTEXT_SLOTS(X) X(0, PurgeCaches, ENTRY, ())

namespace PaintkitApi {

constexpr const char* kServiceName = "PaintkitService";

namespace service {
SO_DECLARE_SLOTS("PaintkitService", PAINTKIT_SERVICE_SLOTS)
} // namespace service

namespace context {
SO_DECLARE_SLOTS("PaintkitContext", PAINTKIT_CONTEXT_SLOTS)
} // namespace context

} // namespace PaintkitApi
