// The entries of the JavaScript services that the document calls when it
// starts its scripts: "JSService" (the engine: scopes and scripts made from
// text) and "BLJavaScriptService" (a context per document, entered while its
// scripts run, and the chain of objects through which the document is handed
// to it). Entries are counted from 0 after the common words.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

namespace jsapi {

inline constexpr const char* kEngineServiceName = "JSService";
inline constexpr const char* kContextServiceName = "BLJavaScriptService";

// "JSService".
enum EngineEntry : uint32_t {
    kOpenScope = 1,       // (out scope word): script work of this thread may start
    kCloseScope = 2,      // (scope word): ends what kOpenScope began
    kScriptFromText = 13, // (UTF-16 text, out script): compiles the text
};
// A script object.
enum ScriptEntry : uint32_t {
    kRun = 0, // (argument, null): runs the script in the context this thread entered
};
// "BLJavaScriptService".
enum ContextServiceEntry : uint32_t {
    kCreateContext = 1, // (out context): a new context with its own global objects
};
// A context, and the chain from it to the object that takes the document.
enum ContextEntry : uint32_t {
    kEnter = 0,   // the calling thread's scripts run in this context
    kLeave = 1,   // ends the last kEnter
    kGetHost = 2, // (out host)
};
enum HostEntry : uint32_t { kGetDocuments = 6 };   // (out documents)
enum DocumentsEntry : uint32_t { kGetBinder = 8 }; // (out binder)
enum BinderEntry : uint32_t { kSetDocument = 4 };  // (reserved, null; document)

using OpenScopeFn = int32_t(SL_STDCALL*)(ServiceObject* engine, void** scope);
using CloseScopeFn = int32_t(SL_STDCALL*)(ServiceObject* engine, void* scope);
using ScriptFromTextFn = int32_t(SL_STDCALL*)(ServiceObject* engine, const char16_t* text, ServiceObject** script);
using RunFn = int32_t(SL_STDCALL*)(ServiceObject* script, void* argument);
using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject* object, ServiceObject** out);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject* object);
using SetDocumentFn = int32_t(SL_STDCALL*)(ServiceObject* binder, void* reserved, ServiceObject* document);

// The longest script text the engine compiles, in UTF-16 units, and the
// memory one script state may take: a script is outside input, and a state
// keeps every name it has seen until it goes.
inline constexpr uint32_t kMaxScriptLength = 4u << 20;
inline constexpr uint64_t kMaxStateMemory = 64ull << 20;
// The longest one run of a script may take, in milliseconds: a script that
// loops (or backtracks, or throws for ever) is stopped with an error then,
// and the viewer goes on.
inline constexpr uint32_t kMaxRunMilliseconds = 2000;

} // namespace jsapi
