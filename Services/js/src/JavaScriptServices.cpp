// "JSService" and "BLJavaScriptService" over the mujs interpreter. The
// engine serialises script work: a thread opens a scope before it runs
// scripts and closes it after; a context is a state of its own, with the
// language's own objects only, which a thread enters while its scripts run
// (each run bounded in time; see ScriptState).
// The entries the document model's clients do not call answer 1.
#include <jsengine/ScriptState.h>

#include <support-proxy/JavaScriptServiceSlots.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceObjectWeakReference.h>
#include <support-proxy/Charsetkit.h>

#include <mujs.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace jsengine {
namespace {

// Serves script work through service objects. The engine object turns UTF-16 text into script
// objects and opens and closes scopes; the context service makes contexts, each owning a
// ScriptState. A script's Run takes the engine lock and hands its text to the state of the context
// the calling thread entered last. The lock is one recursive mutex shared by the threads, while
// the scope depth and the entered contexts are kept per thread. A caller opens a scope, enters a
// context, runs scripts, then leaves and closes. A context also leads through a host and its
// documents to a binder, each made when first asked for.
std::recursive_mutex& EngineLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// What a scope word holds.
char scopeToken = 0;
// Scopes this thread holds open. CloseScope looks here before it unlocks, since unlocking a mutex
// the thread does not own is undefined.
thread_local int scopeDepth = 0;

// Declared ahead for the list below. The list holds plain pointers, so entering does not keep a
// context alive: the caller must hold it until it has left it.
class ContextImpl;
// The contexts this thread has entered, innermost last.
thread_local std::vector<ContextImpl*> enteredContexts;

int32_t Unsupported()
{
    return SO_SUCCESS_1;
}

class ContextImpl {
public:
    // Needs no lock, as the list belongs to the thread. Entering may nest and repeat: after A, B,
    // A the list is [A, B, A], and one Leave makes B current again.
    int32_t Enter()
    {
        enteredContexts.push_back(this);
        return SO_OK;
    }
    int32_t Leave()
    {
        // Contexts are left in the reverse order of entering: with [A, B], leaving A is refused
        // and the list stays as it was. The empty test comes first because back() needs an
        // element.
        if (enteredContexts.empty() || enteredContexts.back() != this) {
            SO_THROW(SO_BAD_PARAMETER, u"The context left is not the one this thread entered last.");
        }
        enteredContexts.pop_back();
        return SO_OK;
    }
    int32_t GetHost(ServiceObject** out);
    int32_t Reserved() { return Unsupported(); }

    ScriptState& State() { return state_; }

private:
    ScriptState state_;
    SODetails::BasicServiceObjectPtr host_;
};

// The object that takes the document. The viewer's own objects are not
// offered to scripts, so it only remembers the document, weakly.
class BinderImpl {
public:
    int32_t SetDocument(void*, ServiceObject* document)
    {
        // A null document is refused before the assignment, so the one remembered earlier stays.
        if (document == nullptr) {
            return SO_BAD_PARAMETER;
        }
        document_ = SODetails::ServiceObjectWeakReference(document);
        return SO_OK;
    }
    int32_t Reserved() { return Unsupported(); }

private:
    SODetails::ServiceObjectWeakReference document_;
};

using BinderObject = SODetails::ServiceObjectCppTheConcrete<jsapi::binder::Interface<BinderImpl>, BinderImpl>;
// Stops the build when the table made from the class and the declared number of entries differ.
// The same check follows each interface below.
static_assert(BinderObject::Interface::tableSize == jsapi::binder::kTableSize);

class DocumentsImpl {
public:
    int32_t GetBinder(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Made at the first request and kept, so later requests give the same binder. The caller
        // receives the reference of a detached copy, and the member keeps its own.
        if (!binder_) {
            binder_ = BinderObject::Create();
        }
        *out = SODetails::BasicServiceObjectPtr(binder_).Detach();
        return SO_OK;
    }
    int32_t Reserved() { return Unsupported(); }

private:
    SODetails::BasicServiceObjectPtr binder_;
};

using DocumentsObject =
    SODetails::ServiceObjectCppTheConcrete<jsapi::documents::Interface<DocumentsImpl>, DocumentsImpl>;
static_assert(DocumentsObject::Interface::tableSize == jsapi::documents::kTableSize);

class HostImpl {
public:
    int32_t GetDocuments(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (!documents_) {
            documents_ = DocumentsObject::Create();
        }
        *out = SODetails::BasicServiceObjectPtr(documents_).Detach();
        return SO_OK;
    }
    int32_t Reserved() { return Unsupported(); }

private:
    SODetails::BasicServiceObjectPtr documents_;
};

using HostObject = SODetails::ServiceObjectCppTheConcrete<jsapi::host::Interface<HostImpl>, HostImpl>;
static_assert(HostObject::Interface::tableSize == jsapi::host::kTableSize);

// Defined here because it needs HostObject, which is built on classes that come after ContextImpl.
int32_t ContextImpl::GetHost(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!host_) {
        host_ = HostObject::Create();
    }
    *out = SODetails::BasicServiceObjectPtr(host_).Detach();
    return SO_OK;
}

using ContextObject = SODetails::ServiceObjectCppTheConcrete<jsapi::context::Interface<ContextImpl>, ContextImpl>;
static_assert(ContextObject::Interface::tableSize == jsapi::context::kTableSize);

// A compiled text; it runs in the context the calling thread entered last,
// or in a state of its own when the thread entered none.
class ScriptImpl {
public:
    // Takes UTF-8 that ScriptFromText has already checked for syntax. Only the text is kept, so
    // one script can run in several contexts.
    explicit ScriptImpl(std::string source) : source_(std::move(source)) {}
    int32_t Run(void*)
    {
        // A thread with an open scope already holds this mutex and simply takes it once more; a
        // thread without one waits here until another thread's scopes are closed.
        std::lock_guard<std::recursive_mutex> lock(EngineLock());
        std::string failure;
        if (!enteredContexts.empty()) {
            failure = enteredContexts.back()->State().Run(source_);
        } else {
            // Ends with this block, and its runner with it, so globals set by a script outside any
            // context are gone by the next run.
            ScriptState alone;
            failure = alone.Run(source_);
        }
        // An empty string is the sign of success; any other text becomes the message of the error.
        if (!failure.empty()) {
            SO_THROW(SO_STD_EXCEPTION, Charsetkit::Utf8ToUtf16(failure));
        }
        return SO_OK;
    }

private:
    std::string source_;
};

using ScriptObject = SODetails::ServiceObjectCppTheConcrete<jsapi::script::Interface<ScriptImpl>, ScriptImpl>;
static_assert(ScriptObject::Interface::tableSize == jsapi::script::kTableSize);

class EngineImpl {
public:
    int32_t GetVersion(int32_t* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = JS_VERSION;
        return SO_OK;
    }
    int32_t OpenScope(void** scope)
    {
        if (scope == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Stays locked after the return, so the same thread must call CloseScope, once for each
        // OpenScope.
        EngineLock().lock();
        ++scopeDepth;
        *scope = &scopeToken;
        return SO_OK;
    }
    int32_t CloseScope(void* scope)
    {
        // Every scope gets the same address, so the word only shows that it came from OpenScope;
        // the depth tells whether this thread has one left to close.
        if (scope != &scopeToken || scopeDepth == 0) {
            return SO_BAD_PARAMETER;
        }
        --scopeDepth;
        EngineLock().unlock();
        return SO_OK;
    }
    int32_t ScriptFromText(const char16_t* text, ServiceObject** out)
    {
        if (text == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        const std::u16string_view view(text);
        // Counts UTF-16 units up to the terminating zero, so a surrogate pair counts as two. A
        // text of exactly the limit passes.
        if (view.size() > jsapi::kMaxScriptLength) {
            SO_THROW(SO_BAD_PARAMETER, u"The script is too long.");
        }
        std::string source = Charsetkit::Utf16ToUtf8(view);
        // Compiles in a scratch state without running, so a syntax error is reported here and no
        // script object is made. Run compiles the text again in its runner.
        const std::string failure = CheckSyntax(source);
        if (!failure.empty()) {
            SO_THROW(SO_STD_EXCEPTION, Charsetkit::Utf8ToUtf16(failure));
        }
        *out = ScriptObject::Create(std::move(source)).Detach();
        return SO_OK;
    }
    int32_t Reserved() { return Unsupported(); }
};

using EngineObject = SODetails::ServiceObjectCppTheConcrete<jsapi::engine::Interface<EngineImpl>, EngineImpl>;
static_assert(EngineObject::Interface::tableSize == jsapi::engine::kTableSize);

class ContextServiceImpl {
public:
    int32_t GetVersion(int32_t* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = JS_VERSION;
        return SO_OK;
    }
    int32_t CreateContext(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        SODetails::BasicServiceObjectPtr context = ContextObject::Create();
        // Checked while the local pointer still owns the context, so one without a usable state is
        // released and the caller's pointer is not written.
        if (!ContextObject::ImplOf(context.get()).State().IsUsable()) {
            SO_THROW(SO_NOT_INITIALIZED, u"The script engine cannot make a state.");
        }
        *out = context.Detach();
        return SO_OK;
    }
};

using ContextServiceObject =
    SODetails::ServiceObjectCppTheConcrete<jsapi::context_service::Interface<ContextServiceImpl>, ContextServiceImpl>;
static_assert(ContextServiceObject::Interface::tableSize == jsapi::context_service::kTableSize);

} // namespace
} // namespace jsengine

// Only these two are registered by name; scripts, contexts and the objects behind a context are
// reached through them.
SO_REGISTER_SERVICE("JSService", jsengine::EngineObject);
SO_REGISTER_SERVICE("BLJavaScriptService", jsengine::ContextServiceObject);
