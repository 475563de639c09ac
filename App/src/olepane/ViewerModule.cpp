// The olepane module a Linux host loads by path: the viewer control made
// through the exported factory, the process's one viewer application with
// the host's lifecycle steps, the main frames made by "UIMainFrameFactoryAx",
// accelerators offered to "UIEngine", and the unloading check.
//
// The module also carries the framework's two module exports (it registers
// no service object), so that a service provider that meets it in the
// modules folder loads it quietly.
#include "PDFViewerControl.h"

#include <olepane/ViewerControl.h>

#include <app-lib/HostSteps.h>
#include <app-lib/internal/ZURAInitializerImpl.h>
#include <support-proxy/PluginsManagerSlots.h>
#include <ui/MainFrameAx.h>
#include <support-proxy/UIFrameSlots.h>
#include <support-proxy/SplashModelSlots.h>
#include <ui/UIService.h>
#include <uiengine-service/EngineService.h>

#include <atom/atom.h>
#include <platform/IgnoreError.h>
#include <hubloader/hubloader.h>
#include <notification-service/DirectResponder.h>
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/LoggerClient.h>
#include <support-proxy/ModulesRoot.h>
#include <support-proxy/Options.h>

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using SODetails::BasicServiceObjectPtr;

// Every entry made through this helper carries this function's own file and line, since both
// macros expand here and not at the caller. Callers tell entries apart by their text alone.
void LogLine(int level, const std::string& line)
{
    try {
        LoggerClient::Instance().LogNarrow(line, level, __FILE__, __LINE__, "olepane");
    } catch (const std::exception&) {
        platform::IgnoreError("a failure of the logging itself changes no result");
    }
}

// Where the desktop control would show a message box: a level-1 line and a
// line on standard error.
void Report(const char* caption, const std::string& text)
{
    LogLine(LoggerClient::kFailure, std::string(caption) + " " + text);
    std::fprintf(stderr, "%s %s\n", caption, text.c_str());
}

// Turns a service exception into a standard one with its message in UTF-8. The exported functions
// catch std::exception, so steps that must report a failure to the application or the host throw
// this form.
std::runtime_error Plain(const ServiceObjectException& error)
{
    return std::runtime_error(Charsetkit::Utf16ToUtf8(error.Message()));
}

// The folder of this module's file, as the loader knows it.
std::u16string ModuleFolder()
{
    // The address of this very function is looked up, so the answer is the shared object that
    // contains it and not the host's executable.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The loader may know the file by a relative path, which is resolved against the current
    // directory at the time of the call. The normalising is purely textual: a symbolic link to the
    // module gives the link's folder, not the target's.
    const std::filesystem::path file = std::filesystem::absolute(info.dli_fname).lexically_normal();
    return Charsetkit::Utf8ToUtf16(file.parent_path().string());
}

int32_t AtomOf(const char* name)
{
    // A lookup that stores nothing leaves -1, which is then what the caller gets.
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

// Declared ahead because of a circle: App() builds the application from MakeLifecycle, whose steps
// use SetTitle, which needs App() again.
Olepane::PDFViewerApp& App();

// What the lifecycle's steps keep between start-up and cleanup.
struct ViewerHost {
    BasicServiceObjectPtr uiService;
    std::unique_ptr<ZURAInitializer> core;
    // The application's own stop flag is tested between the steps; the
    // steps' own tests never see it raised.
    AppHost::ExitFlag neverRaised{0};
};
// Defined before gReaper on purpose of order: objects of one file are destroyed in reverse, so
// cleanup steps run by the application's destructor at unload still find this one alive.
ViewerHost gHost;

void SetTitle(const std::u16string& text)
{
    App().SetSplashActionTitle(text);
}

// One shutdown step of the plug-ins manager; the application sends the
// step's events itself.
void PluginStep(uint32_t entry, const char* failure)
{
    // The manager is asked for anew at each step. A missing manager or entry is passed over and a
    // service exception is only logged, so the rest of the cleanup still runs.
    try {
        BasicServiceObjectPtr manager = SP::QueryServiceObject("PluginsManager");
        if (manager)
            SODetails::CallEntryIfPresent<plugins_abi::StepFn>(manager.get(), entry);
    } catch (const ServiceObjectException& error) {
        LogLine(LoggerClient::kError, std::string(failure) + Charsetkit::Utf16ToUtf8(error.Message()));
    }
}

// The application names its events as text, while the sender takes an enumerator, so the name is
// searched in the table. "UIIsFinished", for example, fails on the first entry and matches the
// second. A name outside the table is dropped silently, so a new event must be added there too.
void SendHostEvent(const std::string& name)
{
    static constexpr std::array<AppHost::HostEvent, 8> kEvents{AppHost::HostEvent::UIIsInitialized,
        AppHost::HostEvent::UIIsFinished, AppHost::HostEvent::PluginsDeinitializing,
        AppHost::HostEvent::PluginsDeinitialized, AppHost::HostEvent::UIAppIsCleaningUp,
        AppHost::HostEvent::AppIsCleaningUp, AppHost::HostEvent::PluginsUnloading, AppHost::HostEvent::PluginsUnloaded};
    for (AppHost::HostEvent event : kEvents) {
        if (name != AppHost::HostEventName(event))
            continue;
        try {
            AppHost::SendEvent(event);
        } catch (const ServiceObjectException& error) {
            LogLine(LoggerClient::kError, "Fail to send " + name + ": " + Charsetkit::Utf16ToUtf8(error.Message()));
        }
        return;
    }
}

void PreloadModules(const std::function<void(const std::u16string&)>& title)
{
    // The subscriptions live only in this vector: they end when the function returns, after the
    // preload, so later module loads no longer change the title.
    std::vector<std::unique_ptr<ns::DirectResponder>> subscriptions;
    for (const char* event :
        {"ROOTSP_OnServiceModuleLoading", "BLSP_OnServiceModuleLoading", "UISP_OnServiceModuleLoading"}) {
        // Each event has its own try block, so one failed subscription does not cost the others.
        try {
            subscriptions.push_back(std::make_unique<ns::DirectResponder>(AtomOf(event),
                [title](BasicServiceObjectPtr, void* data, uint8_t*) {
                    const char* name = static_cast<const char*>(data);
                    if (name != nullptr && name[0] != '\0')
                        title(Charsetkit::AcpToWide(name));
                }));
        } catch (const ServiceObjectException& error) {
            // Without a signaler the modules load without their titles.
            LogLine(LoggerClient::kVerbose, Charsetkit::Utf16ToUtf8(error.Message()));
        }
    }
    ServiceProviderPreloadForceModules();
}

Olepane::ViewerLifecycle MakeLifecycle(const std::u16string& folder)
{
    Olepane::ViewerLifecycle steps;
    // The folder is captured by copy because the step runs long after this function has returned.
    steps.init = [folder] {
        AppHost::InstallCrashHandler(u" ActiveX PDF Viewer", {});
        AppHost::InitRootServiceProvider(false, folder);
        AppHost::RegisterProcessServices("FileLogger");
        static_cast<void>(AppHost::LoginSessionId());
        APP_LOG(u"Application is initializing", LoggerClient::kInformation);
        AppHost::SetupLocale(std::nullopt);
    };
    // There are two ways to fail: an exception carries the service's message on, while an empty
    // pointer without one gives false.
    steps.initUIService = [] {
        try {
            gHost.uiService = SP::QueryServiceObject("UIService");
        } catch (const ServiceObjectException& error) {
            throw Plain(error);
        }
        return static_cast<bool>(gHost.uiService);
    };
    steps.preloadModules = PreloadModules;
    steps.initCore = [] {
        // The old core goes first. Without this line a restart would construct the new one while
        // the old still existed, because the assignment replaces it only afterwards. If the
        // constructor throws, the pointer stays empty.
        gHost.core.reset();
        try {
            gHost.core = std::make_unique<ZURAInitializer>(SetTitle);
        } catch (const ServiceObjectException& error) {
            throw Plain(error);
        }
    };
    steps.loadUserSettings = [] { AppHost::LoadUserSettings(gHost.neverRaised, nullptr, {}); };
    steps.loadPlugins = [] { AppHost::LoadPlugins(gHost.neverRaised, false, SetTitle); };
    steps.initPlugins = [] { AppHost::InitPlugins(gHost.neverRaised, false, {}); };
    steps.deinitPlugins = [] { PluginStep(plugins_abi::kDeinitialize, "Fail to de-initialize plug-in modules. "); };
    steps.unloadPlugins = [] { PluginStep(plugins_abi::kUnload, "Fail to unload plug-in modules! "); };
    // Resetting an empty pointer does nothing, so this step may also follow a start-up that ended
    // before the core was made.
    steps.cleanupCore = [] { gHost.core.reset(); };
    steps.releaseUIService = [] { gHost.uiService.Reset(); };
    // The host process goes on after a cleanup, and a control made after an
    // unloading check starts the application again in it. So the modules stay
    // loaded, with the logger, the signaler and the process's singleton
    // storage: unloading them is final for what they hold (a cleared storage
    // refuses every later singleton; a module that thread-local destructors
    // keep mapped would go on using objects of modules unloaded under it).
    steps.releaseProvider = [] {
        SP::LocaleManagerHolder::ForgetInstance();
        __TypeSettingOptions::ForgetInstance();
    };
    steps.notify = SendHostEvent;
    steps.log = LogLine;
    return steps;
}

// The process's viewer application: made on first use, destroyed when the
// module unloads (which stops it when no unloading check did).
std::mutex gAppMutex;
Olepane::PDFViewerApp* gApp = nullptr;
// Deleting a null pointer does nothing, so a module that was loaded but never asked for its
// application unloads without making one.
struct AppReaper {
    ~AppReaper()
    {
        delete gApp;
        gApp = nullptr;
    }
} gReaper;

Olepane::PDFViewerApp& App()
{
    // The lock covers the making of the application, not its later use. The mutex is not
    // recursive, so neither MakeLifecycle nor the constructor may call App(); the steps may,
    // because they run later. If the construction throws, gApp stays null and the next call tries
    // again.
    std::lock_guard hold(gAppMutex);
    if (gApp == nullptr)
        gApp = new Olepane::PDFViewerApp(MakeLifecycle(ModuleFolder()));
    return *gApp;
}

// Control objects alive: the module's locks.
std::atomic<int32_t> gObjects{0};

class SplashAdapter : public Olepane::SplashModel {
public:
    explicit SplashAdapter(BasicServiceObjectPtr model) : model_(std::move(model)) {}
    void Show() override { Call<ui_abi::splash::BeginFn>(ui_abi::splash::kBegin); }
    void SetActionTitle(const std::u16string& title) override
    {
        // The pointer borrows the caller's string and is good only for the length of the call.
        Call<ui_abi::splash::SetActionTitleFn>(ui_abi::splash::kSetActionTitle, title.c_str());
    }
    void Close() override { Call<ui_abi::splash::FinishFn>(ui_abi::splash::kFinish); }

private:
    // The entry is a plain number, so the compiler cannot check that Fn fits it; each caller must
    // pair the two correctly. Service exceptions leave here as standard ones, unlike in
    // FrameModel, which logs them.
    template <class Fn, class... A>
    void Call(uint32_t entry, A... arguments)
    {
        try {
            SODetails::CallEntry<Fn>(model_.get(), entry, arguments...);
        } catch (const ServiceObjectException& error) {
            throw Plain(error);
        }
    }
    BasicServiceObjectPtr model_;
};

// The main frame's model as the control uses it.
class FrameModel : public Olepane::MainFrameModel {
public:
    FrameModel(BasicServiceObjectPtr frame, BasicServiceObjectPtr model)
        : frame_(std::move(frame)), model_(std::move(model))
    {
    }

    void FrameWindowKnown() override
    {
        Guard([&] { ui_abi::main_frame_model::FrameWindowKnown(model_.get()); });
    }

    uint32_t FrameWindow() override
    {
        // Besides answering, this fills window_ and handle_, on which the other methods depend.
        // Until it has succeeded, Close does nothing and Resize would name window 0. After a
        // failure the last known handle is returned, 0 at first.
        Guard([&] {
            ui_abi::main_frame_model::GetEngineWindow(model_.get(), window_.Receive());
            if (window_)
                ui_abi::main_frame_wnd::GetWindowHandle(window_.get(), &handle_);
        });
        return handle_;
    }

    std::shared_ptr<Olepane::SplashModel> Splash() override
    {
        BasicServiceObjectPtr splash;
        // A failed request is only logged, so it ends like a model without a splash: the caller
        // gets null. Each successful call wraps the result in a new adapter.
        Guard([&] {
            ui_abi::main_frame_model::GetInterface(model_.get(), SODetails::HashName(ui_abi::kSplashModelInterface),
                splash.Receive());
        });
        if (!splash)
            return nullptr;
        return std::make_shared<SplashAdapter>(std::move(splash));
    }

    int32_t Open(const Olepane::MainFrameOpenRequest& request) override
    {
        // The record holds pointers into the request's strings, so it must not be kept beyond this
        // call.
        const ui_abi::MainFrameOpenRequestRecord record{
            request.path.c_str(), request.flag1, request.flag2, request.text.c_str()};
        try {
            return ui_abi::main_frame_model::OpenRequest(model_.get(), &record);
        } catch (const ServiceObjectException& error) {
            LogLine(LoggerClient::kFailure, Charsetkit::Utf16ToUtf8(error.Message()));
            // The exception's code takes the place of a returned status, so the caller handles
            // both kinds of refusal alike.
            return error.Code();
        }
    }

    // The frame window covers the control's client area.
    void Resize(int32_t width, int32_t height) override
    {
        Guard([&] {
            BasicServiceObjectPtr engine = SP::QueryServiceObject("UIEngine");
            uiengine::EngineState* state = nullptr;
            SODetails::CallEntryIfPresent<uiengine::engine::StateFn>(engine.get(), uiengine::engine::kState, &state);
            // The state stays null when the engine lacks the entry, and then nothing is resized.
            // The two zeros are no new position: kSwpNoMove leaves the window where it is.
            if (state != nullptr)
                state->windows.SetWindowPos(handle_, 0, 0, width, height,
                    uiengine::kSwpNoOwnerZOrder | uiengine::kSwpNoZOrder | uiengine::kSwpNoMove);
        });
    }

    void Close() override
    {
        Guard([&] {
            if (window_)
                ui_abi::main_frame_wnd::Close(window_.get(), 1);
        });
    }

private:
    // Only service exceptions are swallowed; others pass through. The body may stop halfway, so
    // callers set defaults beforehand and return whatever had been reached.
    template <class Body>
    static void Guard(Body&& body)
    {
        try {
            body();
        } catch (const ServiceObjectException& error) {
            LogLine(LoggerClient::kFailure, Charsetkit::Utf16ToUtf8(error.Message()));
        }
    }

    // No method calls through this pointer; it holds the frame for as long as the model is in use.
    // Members go in reverse order, so the window and the model are released before the frame.
    BasicServiceObjectPtr frame_;
    BasicServiceObjectPtr model_;
    BasicServiceObjectPtr window_;
    uint32_t handle_ = 0;
};

// "UIMainFrameFactoryAx" and the root frames it makes.
class FrameFactory : public Olepane::MainFrameFactory {
public:
    std::unique_ptr<Olepane::MainFrameModel> CreateFrame(uint32_t mode, uint32_t parent, uint32_t thread) override
    {
        // A bad status or an empty pointer gives null, while a service exception is thrown on with
        // its message, so the caller has to be ready for both. The local pointers release a
        // half-made frame on each early return.
        try {
            // Asked for and released at once, as the control's start does.
            SP::QueryServiceObject("UIService").Reset();
            BasicServiceObjectPtr factory = SP::QueryServiceObject(ui_abi::kMainFrameFactoryAxName);
            BasicServiceObjectPtr frame;
            if (ui_abi::root_frame_factory::Create(factory.get(), frame.Receive()) != SO_OK || !frame)
                return nullptr;
            const int32_t value = static_cast<int32_t>(mode);
            // The mode is pushed before Initialize, so that the frame already has it while it
            // initialises. The parameter is passed by address, hence the signed local copy.
            if (ui_abi::root_frame::PushParam(frame.get(), ui_abi::kMainFrameModeParam, &value) != SO_OK)
                return nullptr;
            const ui_abi::RootFrameInitCtx context{parent, 0, 0, 0, thread, 0};
            if (ui_abi::root_frame::Initialize(frame.get(), &context) != SO_OK)
                return nullptr;
            BasicServiceObjectPtr model;
            if (ui_abi::root_frame::GetModel(frame.get(), model.Receive()) != SO_OK || !model)
                return nullptr;
            // The frame is handed over only here, after the last call that needs it; an earlier
            // move would leave GetModel with an empty pointer.
            return std::make_unique<FrameModel>(std::move(frame), std::move(model));
        } catch (const ServiceObjectException& error) {
            throw Plain(error);
        }
    }
};

// The UI engine's accelerators; there is none while the application is not
// up.
class Accelerators : public Olepane::AcceleratorEngine {
public:
    int32_t TranslateMessage(uint32_t message, bool& handled) override
    {
        // The state is tested before the engine is asked for, so a message that arrives before
        // start-up or during the stop does not reach for the service. The output flag is left
        // untouched on this path.
        const int32_t state = App().state();
        if (state != Olepane::kInitializing && state != Olepane::kInitialized)
            return SO_NOT_INITIALIZED;
        // The atom is looked up once, at the first message that passes the state test, and kept
        // for later ones.
        static const int32_t engineAtom = AtomOf("UIEngine");
        try {
            BasicServiceObjectPtr engine = SP::GetServiceObject(engineAtom);
            int32_t flag = 0;
            const auto status = SODetails::CallEntryIfPresent<uiengine::engine::TranslateAcceleratorFn>(engine.get(),
                uiengine::engine::kTranslateAccelerator, message, &flag);
            // An empty status means the engine has no such entry, which is different from an entry
            // that returned an error; that error is passed on as it is.
            if (!status)
                return SO_NOT_INITIALIZED;
            handled = flag != 0;
            return *status;
        } catch (const ServiceObjectException& error) {
            throw Plain(error);
        }
    }
};

// These two are shared by all controls through plain pointers. They keep no data of their own
// about a control, so nothing has to be reset between controls.
FrameFactory gFactory;
Accelerators gAccelerators;

class Control final : public OlepaneApi::ViewerControl {
public:
    // The count rises only after the inner control has been constructed. If that throws, the
    // destructor does not run either, so the count stays balanced.
    Control() : control_(App(), &gFactory, &gAccelerators, LogLine) { ++gObjects; }

    OlepaneApi::HRESULT Create(uint32_t parentWindow) override
    {
        try {
            const std::u16string folder = ModuleFolder();
            // The module's own folder becomes the modules root before the inner control starts the
            // application, whose steps look up services. A failure is reported, but the creation
            // still goes on and gives its own result.
            const int32_t result = ServiceProviderSetModulesRootDirectory(folder.c_str(), 1, 1, 1);
            if (result != 0)
                SP::_CheckSetModulesRootDirectoryResult(result);
        } catch (const ServiceObjectException& error) {
            Report("Service Provider Critical Error!", Charsetkit::Utf16ToUtf8(error.Message()));
        }
        std::string error;
        if (!control_.Create(parentWindow, error)) {
            Report("Fail to initialize olepane!", error);
            return OlepaneApi::kE_FAIL;
        }
        return OlepaneApi::kS_OK;
    }

    OlepaneApi::HRESULT OpenDocument(const char16_t* path) override
    {
        // Null is passed on rather than turned into a string, which could not be built from it;
        // the inner control decides the result.
        if (path == nullptr)
            return control_.OpenDocument(nullptr);
        const std::u16string copy(path);
        return control_.OpenDocument(&copy);
    }

    void Resize(int32_t width, int32_t height) override { control_.Resize(width, height); }
    OlepaneApi::HRESULT TranslateAccelerator(const uint32_t* message) override
    {
        return control_.TranslateAccelerator(message);
    }
    void Destroy() override { control_.Destroy(); }
    uint32_t FrameMode() const override { return control_.ready() ? control_.mode() : 0; }
    // The host's pointer is dead after this call.
    void Release() override { delete this; }

private:
    // Private, so that a host can end a control only through Release, and none can be made on the
    // stack outside the class.
    ~Control() { --gObjects; }
    Olepane::PDFViewerControl control_;
};

} // namespace

extern "C" {

SL_EXPORT OlepaneApi::HRESULT CreateViewerControl(int32_t version, OlepaneApi::ViewerControl** control)
{
    // The order matters: the out pointer is tested before it is written, and cleared before the
    // version test, so each later failure leaves the host with null and not an old value.
    if (control == nullptr)
        return OlepaneApi::kE_POINTER;
    *control = nullptr;
    // Only the exact version is accepted, so with version 1 both 0 and 2 are refused.
    if (version != OlepaneApi::kViewerControlVersion)
        return OlepaneApi::kE_INVALIDARG;
    try {
        *control = new Control();
        return OlepaneApi::kS_OK;
    } catch (const std::exception& error) {
        Report("Fail to initialize olepane!", error.what());
        return OlepaneApi::kE_FAIL;
    }
}

SL_EXPORT OlepaneApi::HRESULT CanUnloadNow()
{
    // Live control objects are counted here; the application then looks at its own windows. Zero
    // is passed as the lock count below because this test has already ruled out any other value.
    if (gObjects.load() > 0)
        return OlepaneApi::kS_FALSE;
    try {
        return Olepane::CanUnloadNow(App(), 0);
    } catch (const std::exception& error) {
        // A failing cleanup does not keep the module loaded.
        LogLine(LoggerClient::kError, error.what());
        return OlepaneApi::kS_OK;
    }
}

SL_EXPORT OlepaneApi::HRESULT GetViewerApplicationState(int32_t* state, int32_t* startupThreads)
{
    if (state == nullptr || startupThreads == nullptr)
        return OlepaneApi::kE_POINTER;
    // The two values are read one after the other, so a start-up running meanwhile can change one
    // between the reads. Asking makes the application object if there was none, but does not start
    // it.
    Olepane::PDFViewerApp& app = App();
    *state = app.state();
    *startupThreads = app.startupThreads();
    return OlepaneApi::kS_OK;
}

} // extern "C"
