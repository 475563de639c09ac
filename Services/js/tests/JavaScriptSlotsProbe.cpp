// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_javascript_*_reject_* tests, which expect the compiler
// to refuse it: a call with an argument of another type or a missing
// argument, and a service whose member does not take the parameters its slot
// declares, for the JavaScript services and their objects: "JSService",
// "JSScript", "BLJavaScriptService", "BLJavaScriptContext", "JSHost",
// "JSDocuments" and "JSDocumentBinder".
#include <support-proxy/JavaScriptServiceSlots.h>

namespace javascript_slots_probe {

#if defined(PLANT_IN_JS_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Text = const char*;
#else
using Text = const char16_t*;
#endif
#if defined(PLANT_IN_JS_SCRIPT) && defined(PLANT_WRONG_SERVER_MEMBER)
using Argument = const char*;
#else
using Argument = void*;
#endif
#if defined(PLANT_IN_BL_JAVASCRIPT_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Context = ServiceObject*;
#else
using Context = ServiceObject**;
#endif
#if defined(PLANT_IN_BL_JAVASCRIPT_CONTEXT) && defined(PLANT_WRONG_SERVER_MEMBER)
using Host = void**;
#else
using Host = ServiceObject**;
#endif
#if defined(PLANT_IN_JS_HOST) && defined(PLANT_WRONG_SERVER_MEMBER)
using Documents = ServiceObject*;
#else
using Documents = ServiceObject**;
#endif
#if defined(PLANT_IN_JS_DOCUMENTS) && defined(PLANT_WRONG_SERVER_MEMBER)
using Binder = const ServiceObject**;
#else
using Binder = ServiceObject**;
#endif
#if defined(PLANT_IN_JS_DOCUMENT_BINDER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Document = void*;
#else
using Document = ServiceObject*;
#endif

// These classes stand in for the real services: their bodies return fixed statuses, and what
// counts is their parameter types, from which the interface templates build the tables. The
// aliases above change one parameter when a wrong member is planted, here the text from char16_t
// to char, and leave the other classes correct.
struct EngineImpl {
    int32_t GetVersion(int32_t*) { return 0; }
    int32_t OpenScope(void**) { return 0; }
    int32_t CloseScope(void*) { return 0; }
    int32_t ScriptFromText(Text, ServiceObject**) { return 0; }
    int32_t Reserved() { return 1; }
};
// The planted parameter is const char*, to which a void* does not convert implicitly in C++.
struct ScriptImpl {
    int32_t Run(Argument) { return 0; }
};
struct ContextServiceImpl {
    int32_t GetVersion(int32_t*) { return 0; }
    int32_t CreateContext(Context) { return 0; }
};
// The planted parameter is void**. It has the same shape as ServiceObject** but is a distinct
// type, and neither converts to the other.
struct ContextImpl {
    int32_t Enter() { return 0; }
    int32_t Leave() { return 0; }
    int32_t GetHost(Host) { return 0; }
};
struct HostImpl {
    int32_t GetDocuments(Documents) { return 0; }
    int32_t Reserved() { return 1; }
};
// The planted parameter only adds a const, yet ServiceObject** does not convert to const
// ServiceObject**.
struct DocumentsImpl {
    int32_t GetBinder(Binder) { return 0; }
    int32_t Reserved() { return 1; }
};
// The planted parameter is void*, to which a ServiceObject* converts silently. Refusing it takes a
// check that compares the types exactly; a check that the call would compile is not enough.
struct BinderImpl {
    int32_t SetDocument(void*, Document) { return 0; }
    int32_t Reserved() { return 1; }
};

// Names the implementing class once and uses it for both the table and the object, so the two
// cannot be paired wrongly.
template <template <class> class Interface, class Impl>
using ObjectOf = SODetails::ServiceObjectCppTheConcrete<Interface<Impl>, Impl>;
using EngineObject = ObjectOf<jsapi::engine::Interface, EngineImpl>;
using ScriptObject = ObjectOf<jsapi::script::Interface, ScriptImpl>;
using ContextServiceObject = ObjectOf<jsapi::context_service::Interface, ContextServiceImpl>;
using ContextObject = ObjectOf<jsapi::context::Interface, ContextImpl>;
using HostObject = ObjectOf<jsapi::host::Interface, HostImpl>;
using DocumentsObject = ObjectOf<jsapi::documents::Interface, DocumentsImpl>;
using BinderObject = ObjectOf<jsapi::binder::Interface, BinderImpl>;
// An alias alone does not make the compiler build the class behind it. Naming tableSize does, so a
// wrong member is met here even in builds where MakeAll creates nothing.
static_assert(EngineObject::Interface::tableSize == jsapi::engine::kTableSize);
static_assert(ScriptObject::Interface::tableSize == jsapi::script::kTableSize);
static_assert(ContextServiceObject::Interface::tableSize == jsapi::context_service::kTableSize);
static_assert(ContextObject::Interface::tableSize == jsapi::context::kTableSize);
static_assert(HostObject::Interface::tableSize == jsapi::host::kTableSize);
static_assert(DocumentsObject::Interface::tableSize == jsapi::documents::kTableSize);
static_assert(BinderObject::Interface::tableSize == jsapi::binder::kTableSize);

// Passes one object to all seven interfaces, so it is there to be compiled, not run. Each group
// below falls back to the correct call unless its own fault is planted, which leaves a single
// reason for the compiler to refuse.
void Calls(ServiceObject* object)
{
    ServiceObject* made = nullptr;
    const char16_t* text = u"1;";
#if defined(PLANT_IN_JS_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    // A narrow literal where char16_t text is declared.
    jsapi::engine::ScriptFromText(object, "1;", &made);
#elif defined(PLANT_IN_JS_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    jsapi::engine::ScriptFromText(object, text);
#else
    jsapi::engine::ScriptFromText(object, text, &made);
#endif
    int32_t version = 0;
#if defined(PLANT_IN_JS_SCRIPT) && defined(PLANT_WRONG_ARGUMENT)
    // The const is what makes this wrong: a pointer to non-const data would convert to void*
    // without complaint.
    jsapi::script::Run(object, text);
#elif defined(PLANT_IN_JS_SCRIPT) && defined(PLANT_MISSING_ARGUMENT)
    jsapi::script::Run(object);
#else
    jsapi::script::Run(object, nullptr);
#endif
#if defined(PLANT_IN_BL_JAVASCRIPT_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    // The address of an object pointer where an int32_t* is declared. The missing argument is
    // planted on CreateContext instead, so this interface has both its entries tried.
    jsapi::context_service::GetVersion(object, &made);
#elif defined(PLANT_IN_BL_JAVASCRIPT_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    jsapi::context_service::CreateContext(object);
#else
    jsapi::context_service::GetVersion(object, &version);
    jsapi::context_service::CreateContext(object, &made);
#endif
#if defined(PLANT_IN_BL_JAVASCRIPT_CONTEXT) && defined(PLANT_WRONG_ARGUMENT)
    // Passes the pointer itself instead of its address, one level of indirection too few.
    jsapi::context::GetHost(object, made);
#elif defined(PLANT_IN_BL_JAVASCRIPT_CONTEXT) && defined(PLANT_MISSING_ARGUMENT)
    jsapi::context::GetHost(object);
#else
    jsapi::context::GetHost(object, &made);
#endif
#if defined(PLANT_IN_JS_HOST) && defined(PLANT_WRONG_ARGUMENT)
    jsapi::host::GetDocuments(object, &version);
#elif defined(PLANT_IN_JS_HOST) && defined(PLANT_MISSING_ARGUMENT)
    jsapi::host::GetDocuments(object);
#else
    jsapi::host::GetDocuments(object, &made);
#endif
#if defined(PLANT_IN_JS_DOCUMENTS) && defined(PLANT_WRONG_ARGUMENT)
    // The address of a text pointer: two levels as declared, but to another type.
    jsapi::documents::GetBinder(object, &text);
#elif defined(PLANT_IN_JS_DOCUMENTS) && defined(PLANT_MISSING_ARGUMENT)
    jsapi::documents::GetBinder(object);
#else
    jsapi::documents::GetBinder(object, &made);
#endif
#if defined(PLANT_IN_JS_DOCUMENT_BINDER) && defined(PLANT_WRONG_ARGUMENT)
    jsapi::binder::SetDocument(object, nullptr, &version);
#elif defined(PLANT_IN_JS_DOCUMENT_BINDER) && defined(PLANT_MISSING_ARGUMENT)
    // Here made converts to the void* of the first parameter, so the missing document is the only
    // fault.
    jsapi::binder::SetDocument(object, made);
#else
    jsapi::binder::SetDocument(object, nullptr, made);
#endif
}

ServiceObject* MakeAll()
{
#ifdef ZURA_PLANTED_FAULT
    // A planted fault is refused where its call is made or its table's size
    // is named; the tables themselves are built by the probe without one.
    return nullptr;
#else
    // Creating an object needs its whole table, Reserved entries included, which goes further than
    // the size checks above. Detach gives up the pointer's ownership, and only the binder is
    // handed to the caller.
    EngineObject::Create().Detach();
    ScriptObject::Create().Detach();
    ContextServiceObject::Create().Detach();
    ContextObject::Create().Detach();
    HostObject::Create().Detach();
    DocumentsObject::Create().Detach();
    return BinderObject::Create().Detach();
#endif
}

} // namespace javascript_slots_probe
