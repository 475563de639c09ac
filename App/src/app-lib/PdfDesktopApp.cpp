/*
 * Drives the desktop start-up as a fixed chain of steps, from permission checks and the UI service
 * through plugins to the main frame, and supplies the hooks that undo parts of it at shutdown. The
 * steps share splashModel_: SetupSplash fills it, the later steps send their progress texts
 * through SetSplashText, and CloseSplash empties it. While it is null, progress texts are dropped,
 * so no step has to know whether there is a splash.
 */
#include "PdfDesktopApp.h"

#include <support-proxy/SplashModelSlots.h>
#include <support-proxy/UIFrameSlots.h>
#include <atom/atom.h>
#include <win/InstanceFolder.h>
#include <hubloader/hubloader.h>

#include <notification-service/DirectResponder.h>
#include <service-common/EntryCall.h>
#include <service-common/MessageFormat.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/Options.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// How long the splash stays after it starts and before it closes.
constexpr std::chrono::milliseconds kSplashPause{400};

constexpr std::array<const char*, 3> kModuleLoadingEvents{
    "ROOTSP_OnServiceModuleLoading", "BLSP_OnServiceModuleLoading", "UISP_OnServiceModuleLoading"};

// The atoms of the module-loading events, made once per process.
struct LoadingAtoms {
    std::array<int32_t, kModuleLoadingEvents.size()> atoms{};
    LoadingAtoms()
    {
        for (size_t index = 0; index < atoms.size(); ++index) {
            // An atom the call does not write stays -1.
            atoms[index] = -1;
            SLGetAtomFromString(kModuleLoadingEvents[index], &atoms[index]);
        }
    }
};
// Built during static initialisation, so the atom calls run before any PdfDesktopApp code needs
// them.
const LoadingAtoms kLoadingAtoms;

// The factory one of the UI service's factory entries hands out.
SODetails::BasicServiceObjectPtr GetFactory(ServiceObject* service, decltype(ui_abi::service::MainFrameFactory) entry)
{
    SODetails::BasicServiceObjectPtr factory;
    entry(service, factory.Receive());
    return factory;
}

// Turns a frame handle into its root object; callers test the result, since it stays null when the
// service writes none.
SODetails::BasicServiceObjectPtr RootFrame(ServiceObject* service, ui_abi::FrameHandle frame)
{
    SODetails::BasicServiceObjectPtr root;
    ui_abi::service::RootFrame(service, frame, root.Receive());
    return root;
}

} // namespace

PdfDesktopApp::PdfDesktopApp(std::shared_ptr<AppExecOptions> options) : AppUIBase(std::move(options)) {}

PdfDesktopApp::~PdfDesktopApp()
{
    // The instance's objects go first (the lock file and the shared memory
    // with their last user), then the folder that held them, when empty.
    guard_.reset();
    sdiData_.reset();
    mdiData_.reset();
    // Members are otherwise destroyed only after this body ends, so without the explicit resets
    // above the folder would still hold their objects here.
    WinCommon::RemoveInstanceFolderIfEmpty(instanceFolder_);
}

AppHost::SplashText PdfDesktopApp::SplashSetter()
{
    // The setter captures this and must not outlive the app. It looks at splashModel_ on each
    // call, so a copy kept past CloseSplash does nothing.
    return [this](const std::u16string& text) { SetSplashText(text); };
}

void PdfDesktopApp::SetSplashText(const std::u16string& text)
{
    if (splashModel_) {
        ui_abi::splash::SetActionTitle(splashModel_.get(), text.c_str());
    }
}

void PdfDesktopApp::UIInit()
{
    // Each step runs only while the exit flag is clear.
    const auto steps = {
        +[](PdfDesktopApp& app) { app.Init(); },
        +[](PdfDesktopApp& app) { app.CheckLaunchPermissions(); },
        +[](PdfDesktopApp& app) { app.InitUIService(); },
        +[](PdfDesktopApp& app) { app.SetupSplash(); },
        +[](PdfDesktopApp& app) { app.PreloadModules(); },
        +[](PdfDesktopApp& app) { app.InitZURA(); },
        +[](PdfDesktopApp& app) { app.LoadUserSettings(app.SplashSetter()); },
        +[](PdfDesktopApp& app) { AppHost::LoadPlugins(app.exitRequested_, app.NoPlugins(), app.SplashSetter()); },
        +[](PdfDesktopApp& app) { AppHost::InitPlugins(app.exitRequested_, app.NoPlugins(), app.SplashSetter()); },
        +[](PdfDesktopApp& app) { app.SetupTheUI(); },
        +[](PdfDesktopApp& app) { app.CloseSplash(); },
        +[](PdfDesktopApp& app) { app.OnUIIsInitialized(); },
    };
    // The unary plus makes each lambda a plain function pointer, which gives the list a single
    // element type. The flag is read only between steps: a step that requests the exit still runs
    // to its end, and those after it are skipped, CloseSplash included.
    for (auto step : steps) {
        if (ExitRequested()) {
            return;
        }
        step(*this);
    }
}

void PdfDesktopApp::SetupSplash()
{
    // Without a splash the model stays null, so CloseSplash returns early too and start-up saves
    // both pauses, 2 x 400 = 800 ms.
    if (CommandLine().Has("no-splash")) {
        return;
    }
    APP_LOG(u"Initialize splash window ...", LoggerClient::kInformation);
    ServiceObject* service = UIService();
    SODetails::BasicServiceObjectPtr factory = GetFactory(service, ui_abi::service::SplashFrameFactory);
    ui_abi::service::CreateFrame(service, factory.get(), &splashFrame_);
    ui_abi::service::ShowFrame(service, splashFrame_);
    SODetails::BasicServiceObjectPtr root = RootFrame(service, splashFrame_);
    if (root) {
        ui_abi::root_frame::GetModel(root.get(), splashModel_.Receive());
    }
    if (splashModel_) {
        ui_abi::splash::Begin(splashModel_.get());
    }
    std::this_thread::sleep_for(kSplashPause);
}

void PdfDesktopApp::PreloadModules()
{
    // The provider announces each module it loads; the splash shows its name.
    std::vector<std::unique_ptr<ns::DirectResponder>> subscriptions;
    for (int32_t atom : kLoadingAtoms.atoms) {
        subscriptions.push_back(std::make_unique<ns::DirectResponder>(atom,
            [this](SODetails::BasicServiceObjectPtr, void* data, uint8_t*) {
                const char* name = static_cast<const char*>(data);
                // An event without a name leaves the last text standing.
                if (name == nullptr || name[0] == '\0' || !splashModel_) {
                    return;
                }
                // The pattern is translated before the name goes in, so one catalogue entry serves
                // every module.
                const std::u16string text = SP::LocaleManagerHolder::Instance().Translate(u"Loading %1% ...");
                SetSplashText(SODetails::FormatPositional(text, {Charsetkit::AcpToWide(name)}));
            }));
    }
    // Must run while subscriptions is in scope: the responders are destroyed on return.
    ServiceProviderPreloadForceModules();
}

void PdfDesktopApp::InitZURA()
{
    // Assignment alone would build the new initializer while the old one still lived; the reset
    // ensures there are never two.
    core_.reset();
    core_ = std::make_unique<ZURAInitializer>([this](const std::u16string& text) { SetSplashText(text); });
}

void PdfDesktopApp::SetupTheUI()
{
    AppHost::ShowStepText(SplashSetter(), u"Starting the UI ...");
    ServiceObject* service = UIService();
    SODetails::BasicServiceObjectPtr factory = GetFactory(service, ui_abi::service::MainFrameFactory);
    const bool newDocument = CommandLine().Has("new-document");
    const std::vector<std::u16string> files =
        CommandLine().Has("file") ? CommandLine().GetList("file") : std::vector<std::u16string>();
    ui_abi::FrameHandle frame = 0;
    int32_t status = 0;
    // Two files give a count of 2 and flag 0; "new-document" alone gives a count of 0 and flag 1;
    // with neither, a plain frame is made.
    if (!files.empty() || newDocument) {
        std::vector<const char16_t*> paths;
        for (const std::u16string& file : files) {
            // These pointers borrow from files, which must stay unchanged until CreateMainFrame
            // returns.
            paths.push_back(file.c_str());
        }
        const ui_abi::MainFrameDocuments documents{
            paths.data(), static_cast<uint32_t>(paths.size()), static_cast<uint8_t>(newDocument ? 1 : 0)};
        status = ui_abi::service::CreateMainFrame(service, factory.get(), &frame, &documents);
    } else {
        status = ui_abi::service::CreateFrame(service, factory.get(), &frame);
    }
    // The exception also leaves UIInit, so neither ShowFrame nor the remaining steps run.
    if (!SODetails::IsSuccessStatus(status)) {
        throw ServiceObjectException(status, u"Fail to start UIService!", "PdfDesktopApp::SetupTheUI", __FILE__,
            __LINE__);
    }
    ui_abi::service::ShowFrame(service, frame);
}

void PdfDesktopApp::CloseSplash()
{
    if (!splashModel_) {
        return;
    }
    SetSplashText(u"...");
    // Keeps the closing text on screen for 400 ms before the splash is told to finish.
    std::this_thread::sleep_for(kSplashPause);
    ui_abi::splash::Finish(splashModel_.get());
    SODetails::BasicServiceObjectPtr root = RootFrame(UIService(), splashFrame_);
    if (root) {
        ui_abi::root_frame::Close(root.get());
    }
    // From here on SetSplashText does nothing, and a second CloseSplash returns at once.
    splashModel_.Reset();
}

void PdfDesktopApp::DeInitPluginsStep()
{
    // Takes the same "no-plugins" answer as the load, init and unload calls, so all four agree.
    AppHost::DeInitPlugins(NoPlugins());
}

void PdfDesktopApp::DestroyCore()
{
    // Harmless when start-up ended before InitZURA, as core_ is then null.
    core_.reset();
}

void PdfDesktopApp::ForgetCachedAddresses()
{
    SP::LocaleManagerHolder::ForgetInstance();
    __TypeSettingOptions::ForgetInstance();
}

void PdfDesktopApp::UnloadPluginsStep()
{
    AppHost::UnloadPlugins(NoPlugins());
}
