// The entries of the JavaScript services that the document calls when it
// starts its scripts: "JSService" (the engine: scopes and scripts made from
// text) and "BLJavaScriptService" (a context per document, entered while its
// scripts run, and the chain of objects through which the document is handed
// to it). Entries are counted from 0 after the common words.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

// The lists, X(slot, Name, kind, (parameters after the object));
// support-proxy/JavaScriptServiceSlots.h makes the typed calls and the
// services' tables from them. Slots this system does not offer are RESERVED
// and answer 1.

// "JSService": GetVersion answers the engine's version; OpenScope (out
// scope word) lets script work of this thread start and CloseScope ends
// it; ScriptFromText compiles UTF-16 text into a script object.
#define JS_SERVICE_SLOTS(X)                                                                                            \
    X(0, GetVersion, ENTRY, (int32_t * version))                                                                       \
    X(1, OpenScope, ENTRY, (void** scope))                                                                             \
    X(2, CloseScope, ENTRY, (void* scope))                                                                             \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, Reserved8, RESERVED, ())                                                                                      \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, Reserved12, RESERVED, ())                                                                                    \
    X(13, ScriptFromText, ENTRY, (const char16_t* text, ServiceObject** script))

// A script object ("JSScript"): Run runs it, with a null argument, in the
// context this thread entered last.
#define JS_SCRIPT_SLOTS(X) X(0, Run, ENTRY, (void* argument))

// "BLJavaScriptService": GetVersion as the engine's; CreateContext makes a
// context with its own global objects.
#define BL_JAVASCRIPT_SERVICE_SLOTS(X)                                                                                 \
    X(0, GetVersion, ENTRY, (int32_t * version))                                                                       \
    X(1, CreateContext, ENTRY, (ServiceObject * *context))

// A context ("BLJavaScriptContext"): the calling thread's scripts run in it
// between Enter and Leave; GetHost begins the chain of objects (host,
// documents, binder) through which the document is handed to it.
#define BL_JAVASCRIPT_CONTEXT_SLOTS(X)                                                                                 \
    X(0, Enter, ENTRY, ())                                                                                             \
    X(1, Leave, ENTRY, ())                                                                                             \
    X(2, GetHost, ENTRY, (ServiceObject * *host))

// "JSHost": GetDocuments hands out the documents object.
#define JS_HOST_SLOTS(X)                                                                                               \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, GetDocuments, ENTRY, (ServiceObject * *documents))

// "JSDocuments": GetBinder hands out the object that takes the document.
#define JS_DOCUMENTS_SLOTS(X)                                                                                          \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, GetBinder, ENTRY, (ServiceObject * *binder))

// "JSDocumentBinder": SetDocument (reserved, null; the document).
#define JS_DOCUMENT_BINDER_SLOTS(X)                                                                                    \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, SetDocument, ENTRY, (void* reserved, ServiceObject* document))

namespace jsapi {

inline constexpr const char* kEngineServiceName = "JSService";
inline constexpr const char* kContextServiceName = "BLJavaScriptService";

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
