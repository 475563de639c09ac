// The built-in action handlers. Each carries out one action (not its Next
// actions) on a view; opening files and addresses is the launcher's work
// ("SLWinServices" entry 4), which asks the user where its policy says so.
#include "ActionService.h"

#include "common/Support.h"

#include <bl/details/Controllers.h>
#include <bl/details/Document.h>
#include <docgraph-proxy/WrapperBase.h>
#include <support-proxy/JavaScriptServiceSlots.h>
#include <support-proxy/WinServicesSlots.h>

#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>

#include <string>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;

// Hands the target to the launcher: 0 handed, 1 no launcher.
int32_t Launch(const std::u16string& target)
{
    // Both a missing service and a service without a launcher give SO_SUCCESS_1. The action
    // service treats that as a failure, so the rest of the branch does not run.
    BasicServiceObjectPtr services = Query(slwin::kServiceName);
    if (!services) {
        return SO_SUCCESS_1;
    }
    BasicServiceObjectPtr launcher;
    slwin::GetActionLauncher(services.get(), launcher.Receive());
    if (!launcher) {
        return SO_SUCCESS_1;
    }
    // The launcher's own answer is not looked at: SO_OK means that the target was handed over, not
    // that it was opened.
    slwin::launcher::Open(launcher.get(), target.c_str());
    return SO_OK;
}

// The folder of the view's document file, empty when there is none.
std::u16string DocumentFolder(ServiceObject* view)
{
    if (view == nullptr) {
        return {};
    }
    BasicServiceObjectPtr document;
    BLDocumentViewApi::GetDocument(view, document.Receive());
    if (!document) {
        return {};
    }
    const char16_t* path = nullptr;
    BLDocumentApi::GetFilePath(document.get(), &path);
    if (path == nullptr) {
        return {};
    }
    // The path is copied while the document is still held, so the result does not depend on the
    // document's lifetime.
    std::u16string folder(path);
    const size_t slash = folder.find_last_of(u"/\\");
    // The separator stays on the folder so that a name can be appended directly: "/docs/a.pdf"
    // gives "/docs/", and "a.pdf" without a separator gives an empty folder.
    return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}

// A PDF file-spec dictionary's file name as the system reads it: '/' between
// folders, and relative to the document's folder unless it is absolute.
std::u16string ResolveFileName(std::u16string name, const std::u16string& folder)
{
    // Separators are unified first, because the tests for a leading "/" and "./" below know only
    // the forward slash.
    for (char16_t& c : name) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    if (name.empty() || name.front() == u'/' || folder.empty()) {
        return name;
    }
    // Repeated prefixes are removed too: ".\.\img\a.pdf" in "/docs/" becomes "././img/a.pdf", then
    // "img/a.pdf", and is returned as "/docs/img/a.pdf".
    while (name.rfind(u"./", 0) == 0) {
        name.erase(0, 2);
    }
    return folder + name;
}

// Moves the view to the action's destination. A nonzero result from the table is returned
// unchanged, which makes the action service end the branch.
class GoToHandler {
public:
    int32_t Execute(ServiceObject* view, PDAction action)
    {
        if (view == nullptr) {
            return SO_BAD_PARAMETER;
        }
        ZURA::DestWrapper destination;
        const int32_t result = ZP_DOCGRAPH(PDActionGetDest)(action, destination.Receive());
        if (result != 0) {
            return result;
        }
        BLDocumentViewApi::GoToDestination(view, destination.Get());
        return SO_OK;
    }
};

// Reads the action's address in two calls, first the length and then the bytes, converts it to
// UTF-16 and passes it to Launch. The view plays no part, so it may be null.
class URIHandler {
public:
    int32_t Execute(ServiceObject*, PDAction action)
    {
        if (action == nullptr) {
            return SO_BAD_PARAMETER;
        }
        uint32_t length = 0;
        int32_t result = ZP_DOCGRAPH(PDActionGetURI)(action, nullptr, 0, &length);
        // With no buffer given, PD_BUFFER_TOO_SMALL is the answer that promises text. Any other
        // result is returned as it is, so a 0 here ends the action successfully without launching
        // anything.
        if (result != PD_BUFFER_TOO_SMALL) {
            return result;
        }
        if (length == 0) {
            return SO_OK;
        }
        std::string uri(length, '\0');
        result = ZP_DOCGRAPH(PDActionGetURI)(action, uri.data(), length, &length);
        if (result != 0) {
            return result;
        }
        // The second call writes length again. Taking the smaller value can shorten the string but
        // never pads it with zeros beyond what the buffer held.
        uri.resize(std::min<size_t>(length, uri.size()));
        return Launch(Charsetkit::AcpToWide(uri));
    }
};

// Resolves the action's file specification to a path and passes it to Launch. The name is read
// with the same two calls as in URIHandler, but arrives as UTF-16 and needs no conversion.
class LaunchHandler {
public:
    int32_t Execute(ServiceObject* view, PDAction action)
    {
        if (action == nullptr) {
            return SO_BAD_PARAMETER;
        }
        ZURA::FileSpecWrapper spec;
        int32_t result = ZP_DOCGRAPH(PDActionGetFileSpec)(action, spec.Receive());
        if (result != 0) {
            return result;
        }
        // The table reported success yet gave no file specification. The exception carries
        // SO_NOT_INITIALIZED to the action service, which logs it and ends that branch.
        if (!spec) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "BLPDActionLaunchHandler::Execute",
                __FILE__, __LINE__);
        }
        uint32_t length = 0;
        result = ZP_DOCGRAPH(PDFileSpecGetFileName)(spec.Get(), nullptr, 0, &length);
        if (result != PD_BUFFER_TOO_SMALL) {
            return result;
        }
        if (length == 0) {
            return SO_OK;
        }
        std::u16string name(length, u'\0');
        result = ZP_DOCGRAPH(PDFileSpecGetFileName)(spec.Get(), name.data(), length, &length);
        if (result != 0) {
            return result;
        }
        name.resize(std::min<size_t>(length, name.size()));
        // A relative name means the document's folder, not the program's.
        return Launch(ResolveFileName(std::move(name), DocumentFolder(view)));
    }
};

// Runs the action's script in the document's own JavaScript context. The steps depend on each
// other: open an engine scope, enter the context, compile, run. The local guards undo the first
// two in reverse order on every way out.
class JavaScriptHandler {
public:
    int32_t Execute(ServiceObject* view, PDAction action)
    {
        if (action == nullptr || view == nullptr) {
            return SO_BAD_PARAMETER;
        }
        uint32_t length = 0;
        // The result is not needed: if the call leaves length at 0, the script is empty, and the
        // code below still compiles and runs it.
        ZP_DOCGRAPH(PDActionGetJavaScript)(action, nullptr, 0, &length);
        // A script longer than the engine compiles is left empty.
        if (length > jsapi::kMaxScriptLength) {
            length = 0;
        }
        std::u16string script(length, u'\0');
        if (length > 0 && ZP_DOCGRAPH(PDActionGetJavaScript)(action, script.data(), length, &length) == 0) {
            script.resize(std::min<size_t>(length, script.size()));
        } else {
            script.clear();
        }
        BasicServiceObjectPtr document;
        BLDocumentViewApi::GetDocument(view, document.Receive());
        if (!document) {
            return SO_SUCCESS_1;
        }
        BasicServiceObjectPtr service = Query(jsapi::kEngineServiceName);
        if (!service) {
            return SO_SUCCESS_1;
        }
        void* cookie = nullptr;
        jsapi::engine::OpenScope(service.get(), &cookie);
        // The scope closes, and the context is left, however the run ends.
        struct Scope {
            // Declared before the context and the compiled script, so it is destroyed after both:
            // the script is released first, then the context is left and released, and last the
            // scope closes.
            ServiceObject* service;
            void* cookie;
            ~Scope()
            {
                const auto close = SODetails::EntryAt<jsapi::engine::CloseScopeFn>(service, jsapi::engine::kCloseScope);
                if (close != nullptr) {
                    close(service, cookie);
                }
            }
        } scope{service.get(), cookie};
        BasicServiceObjectPtr context;
        SODetails::CallEntry<BLDocumentApi::ObjectOutFn>(document.get(), BLDocumentApi::kGetJavaScriptContext,
            context.Receive());
        if (!context) {
            return SO_SUCCESS_1;
        }
        jsapi::context::Enter(context.get());
        struct Entered {
            ServiceObject* context;
            ~Entered()
            {
                // A destructor must not fail, so the entry is looked up first and the call is
                // skipped when there is none.
                if (const auto leave = SODetails::EntryAt<jsapi::context::LeaveFn>(context, jsapi::context::kLeave)) {
                    leave(context);
                }
            }
        } entered{context.get()};
        BasicServiceObjectPtr compiled;
        if (!SODetails::CallEntryIfPresent<jsapi::engine::ScriptFromTextFn>(service.get(),
                jsapi::engine::kScriptFromText, script.c_str(), compiled.Receive())) {
            return SO_SUCCESS_1;
        }
        if (!compiled) {
            return SO_SUCCESS_1;
        }
        // The outcome of the run is not passed on, so whatever Run returns, the Next actions go
        // on.
        jsapi::script::Run(compiled.get(), nullptr);
        return SO_OK;
    }
};

// Carries out the "Print" name through the view's UI host. Other names are just logged and still
// return SO_OK, so an unsupported name does not end the action chain.
class NamedHandler {
public:
    int32_t Execute(ServiceObject* view, PDAction action)
    {
        if (action == nullptr || view == nullptr) {
            return SO_BAD_PARAMETER;
        }
        int32_t name = -1;
        if (ZP_DOCGRAPH(PDActionGetNamedAction)(action, &name) != 0) {
            name = -1;
        }
        LogLine("Executing named action '" + NameOf(name) + "'", 2, __FILE__, __LINE__,
            "BLPDActionNamedHandler::Execute");
        // The test for -1 comes first so that a name that could not be read cannot match, whatever
        // AtomOf returns.
        if (name != -1 && name == AtomOf("Print")) {
            BasicServiceObjectPtr host;
            BLDocumentViewApi::GetUIHost(view, host.Receive());
            if (host) {
                BLUIHostApi::PrintDocument(host.get());
            }
        }
        return SO_OK;
    }
};

// Wraps a plain class with a matching Execute method into a service object, so the handlers above
// need no reference counting or entry table of their own.
template <class Impl>
using HandlerObject = SODetails::ServiceObjectCppTheConcrete<BLPDActionHandlerApi::Interface<Impl>, Impl>;

} // namespace

BasicServiceObjectPtr CreateGoToHandler()
{
    return HandlerObject<GoToHandler>::Create();
}
BasicServiceObjectPtr CreateURIHandler()
{
    return HandlerObject<URIHandler>::Create();
}
BasicServiceObjectPtr CreateLaunchHandler()
{
    return HandlerObject<LaunchHandler>::Create();
}
BasicServiceObjectPtr CreateJavaScriptHandler()
{
    return HandlerObject<JavaScriptHandler>::Create();
}
BasicServiceObjectPtr CreateNamedHandler()
{
    return HandlerObject<NamedHandler>::Create();
}

} // namespace domainflow
