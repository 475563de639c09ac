// The slot constants, entry types, typed calls and service interfaces of the
// JavaScript services and the objects they hand out, made from their lists
// (js/JavaScriptSlots.h): "JSService" (jsapi::engine), "JSScript"
// (jsapi::script), "BLJavaScriptService" (jsapi::context_service),
// "BLJavaScriptContext" (jsapi::context), "JSHost" (jsapi::host),
// "JSDocuments" (jsapi::documents) and "JSDocumentBinder" (jsapi::binder).
#pragma once
#include <js/JavaScriptSlots.h>

#include <service-common/SlotLists.h>

namespace jsapi {
namespace engine {
SO_DECLARE_SLOTS("JSService", JS_SERVICE_SLOTS)
} // namespace engine
namespace script {
SO_DECLARE_SLOTS("JSScript", JS_SCRIPT_SLOTS)
} // namespace script
namespace context_service {
SO_DECLARE_SLOTS("BLJavaScriptService", BL_JAVASCRIPT_SERVICE_SLOTS)
} // namespace context_service
namespace context {
SO_DECLARE_SLOTS("BLJavaScriptContext", BL_JAVASCRIPT_CONTEXT_SLOTS)
} // namespace context
namespace host {
SO_DECLARE_SLOTS("JSHost", JS_HOST_SLOTS)
} // namespace host
namespace documents {
SO_DECLARE_SLOTS("JSDocuments", JS_DOCUMENTS_SLOTS)
} // namespace documents
namespace binder {
SO_DECLARE_SLOTS("JSDocumentBinder", JS_DOCUMENT_BINDER_SLOTS)
} // namespace binder
} // namespace jsapi
