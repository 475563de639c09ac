// uistub: a headless stand-in for the outside "UIService", for the tests of
// the desktop program. It serves the entries the host calls, its frame
// factories, root frames and splash model, and writes one line per call to
// the file named by UISTUB_LOG:
//   call<TAB>NAME<TAB>ARGS      each entry called
//   event<TAB>NAME              each host event received
//   option<TAB>NAME<TAB>VALUE   the options the command line overrides, when
//                               the main frame is made
//   handover<TAB>PATH           a file a later instance handed over
//   refused<TAB>PATH            one it refused (UISTUB_REFUSE=PATTERN: the
//                               paths that contain PATTERN)
//   navigate<TAB>TOKEN          a request to come forward
//   registered<TAB>PATH         a document the single-document form shows
// Its message loop returns at once, or waits for SIGTERM when
// UISTUB_LOOP=wait.
//
// Like the real UI's main window, its main frame completes the instance's
// record and sets the instance's started flag once it exists (not with
// UISTUB_NO_SIGNAL=1), and listens for the files and navigation of later
// instances; the start-page and updater frames announce their instances.
#include <notification-service/DirectResponder.h>
#include <platform/IgnoreError.h>
#include <service-common/EntryCall.h>
#include <service-common/Registration.h>
#include <service-common/ServiceProvider.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>
#include <charsetkit/Paths.h>
#include <support-proxy/Options.h>
#include <support-proxy/SplashModelSlots.h>
#include <support-proxy/UIFrameSlots.h>
#include <ui/UIService.h>
#include <win/InstanceAnnouncement.h>
#include <win/InstanceChannel.h>
#include <win/InstanceFolder.h>
#include <win/SdiRegistry.h>
#include <win/SingleAppSharedData.h>
#include <win/WinException.h>

#include <atom/atom.h>
#include <brand/brand.h>

#include <unistd.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using SODetails::BasicServiceObjectPtr;
using ui_abi::FrameHandle;

std::mutex gMutex;

void Line(const std::string& line)
{
    const char* path = std::getenv("UISTUB_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

void Call(const std::string& name, const std::string& args = {})
{
    Line("call\t" + name + "\t" + args);
}

std::string Utf8(const char16_t* text)
{
    return text != nullptr ? Charsetkit::Utf16ToUtf8(text) : std::string();
}

// What the stand-in made: the kind of each factory, and of each frame.
std::map<ServiceObject*, std::string> gFactoryKinds;
std::map<FrameHandle, std::string> gFrameKinds;
// The root frames of the module's start page, by frame handle.
std::map<FrameHandle, BasicServiceObjectPtr> gStartPages;
std::vector<BasicServiceObjectPtr> gModuleFactories;
FrameHandle gNextFrame = 1;

class SplashModelImpl {
public:
    int32_t Begin()
    {
        Call("SplashBegin");
        return 0;
    }
    int32_t SetActionTitle(const char16_t* title)
    {
        Call("SplashTitle", Utf8(title));
        return 0;
    }
    int32_t Finish()
    {
        Call("SplashFinish");
        return 0;
    }
};
using SplashModelObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::splash::Interface<SplashModelImpl>, SplashModelImpl>;
static_assert(SplashModelObject::Interface::tableSize == ui_abi::splash::kTableSize);

class RootFrameImpl {
public:
    RootFrameImpl(FrameHandle frame, std::string kind) : frame_(frame), kind_(std::move(kind)) {}
    int32_t PushParam(const char* name, const void* value) { return 0; }
    int32_t Initialize(const ui_abi::RootFrameInitCtx* context) { return 0; }
    int32_t GetUIWndPtr(ServiceObject** out) { return 0; }
    int32_t GetWindowHandle(uint32_t* out) { return 0; }
    int32_t Show() { return 0; }
    int32_t Close()
    {
        Call("Close", kind_ + " " + std::to_string(frame_));
        return 0;
    }
    int32_t GetModel(ServiceObject** model)
    {
        Call("GetModel", kind_);
        if (model == nullptr) {
            return 3;
        }
        *model = kind_ == "splash" ? SplashModelObject::Create().Detach() : nullptr;
        return 0;
    }

private:
    FrameHandle frame_;
    std::string kind_;
};
using RootFrameObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::root_frame::Interface<RootFrameImpl>, RootFrameImpl>;
static_assert(RootFrameObject::Interface::tableSize == ui_abi::root_frame::kTableSize);

class FactoryImpl {
public:
    int32_t Create(ServiceObject** frame) { return 3; }
    // The value is read through its pointer, as a UI reads a 32-bit
    // parameter; a null pointer is recorded as such.
    int32_t PushParam(const char* name, const void* value)
    {
        const std::string shown = value != nullptr ? std::to_string(*static_cast<const int32_t*>(value)) : "null";
        Call("PushParam", std::string(name != nullptr ? name : "") + "=" + shown);
        return 0;
    }
};
using FactoryObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::root_frame_factory::Interface<FactoryImpl>, FactoryImpl>;
static_assert(FactoryObject::Interface::tableSize == ui_abi::root_frame_factory::kTableSize);

template <class T>
std::string Text(const T& value)
{
    if constexpr (std::is_same_v<T, std::u16string>) {
        return Charsetkit::Utf16ToUtf8(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else {
        return std::to_string(value);
    }
}

template <class Record>
void OptionLine(const char* name, Record& record)
{
    Line(std::string("option\t") + name + "\t" + Text(TypedValue::Get(record)));
}

void OptionLines()
{
    auto& options = __TypeSettingOptions::Instance();
    OptionLine("DocInterface", options.General.DocInterface);
    OptionLine("ViewState", options.Layout.ViewState);
    OptionLine("PageView", options.Layout.PageView);
    OptionLine("NumDeferredRenderThreads", options.Graphics.NumDeferredRenderThreads);
    OptionLine("UseGPUAcceleratedGraphics", options.Graphics.UseGPUAcceleratedGraphics);
    OptionLine("ViewCornerAnimation", options.Graphics.ViewCornerAnimation);
    OptionLine("ImageFiltering", options.Graphics.ImageFiltering);
    OptionLine("UIResources_UseFilesystem", options.General.UIResources_UseFilesystem);
    OptionLine("UIResources_RootDir", options.General.UIResources_RootDir);
    OptionLine("DefaultPath", options.General.DefaultPath);
}

// The host's events, each logged as it arrives.
struct EventLog {
    std::vector<std::unique_ptr<ns::DirectResponder>> responders;
    EventLog()
    {
        for (const char* name : {"UIIsInitialized", "UIIsFinished", "PluginsDeinitializing", "PluginsDeinitialized",
                 "UIAppIsCleaningUp", "AppIsCleaningUp", "PluginsUnloading", "PluginsUnloaded"}) {
            int32_t atom = -1;
            SLGetAtomFromString(name, &atom);
            const std::string text = name;
            responders.push_back(std::make_unique<ns::DirectResponder>(atom,
                [text](BasicServiceObjectPtr, void*, uint8_t*) { Line("event\t" + text); }));
        }
    }
};

std::u16string ProductName()
{
    const char16_t* name = nullptr;
    return GetProductNameDll(&name) == 0 && name != nullptr ? std::u16string(name) : std::u16string();
}

std::u16string InstanceNameOf(const char16_t* kindWord)
{
    return WinCommon::BuildInstanceName(ProductName(), kindWord, WinCommon::LoginSessionId());
}

bool NoSignal()
{
    const char* value = std::getenv("UISTUB_NO_SIGNAL");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// What the main frame serves for later instances, until the loop ends.
struct InstanceSide {
    std::unique_ptr<WinCommon::InstanceListener> listener;
    std::vector<std::u16string> registered;
    std::string folder;
};
InstanceSide gInstance;

WinCommon::InstanceListener::Handlers LoggingHandlers()
{
    return {[](const std::u16string& path) {
                const char* refuse = std::getenv("UISTUB_REFUSE");
                const std::string text = Utf8(path.c_str());
                if (refuse != nullptr && *refuse != '\0' && text.find(refuse) != std::string::npos) {
                    Line("refused\t" + text);
                    return false;
                }
                Line("handover\t" + text);
                return true;
            },
        [](const std::u16string& token) { Line("navigate\t" + Utf8(token.c_str())); }};
}

// The main frame exists: listen, register the documents of the
// single-document form, complete the record and set the started flag.
void MainFrameMade(FrameHandle frame, const std::vector<std::u16string>& documents)
{
    try {
        const int32_t form = TypedValue::Get(__TypeSettingOptions::Instance().General.DocInterface);
        const std::u16string name = InstanceNameOf(form == 0 ? u"MDI-APP" : u"SDI-APP");
        gInstance.folder = WinCommon::InstanceFolder(ProductName());
        const std::string socket = form == 0 ? WinCommon::InstanceSocketPath(gInstance.folder, name)
                                             : gInstance.folder + "/sdi-" + std::to_string(::getpid()) + ".sock";
        try {
            gInstance.listener = std::make_unique<WinCommon::InstanceListener>(socket, LoggingHandlers());
        } catch (const WinCommon::Exception& error) {
            Line(std::string("listener\t") + error.what());
        }
        if (form != 0 && gInstance.listener) {
            WinCommon::SdiRegistry registry(gInstance.folder);
            for (const std::u16string& document : documents) {
                registry.Register(document, ::getpid(), socket);
                gInstance.registered.push_back(document);
                Line("registered\t" + Utf8(document.c_str()));
            }
        }
        if (!NoSignal()) {
            const uint32_t tag = form == 0 ? WinCommon::AppMdiData::kTag : WinCommon::AppSdiData::kTag;
            WinCommon::AnnounceInstanceStarted(tag, ProductName(), name, static_cast<uint32_t>(frame), false);
        }
    } catch (const WinCommon::Exception& error) {
        Line(std::string("instance\t") + error.what());
    }
}

// The start page's and the updater's frames announce their instances.
void KindFrameMade(const std::string& kind, FrameHandle frame)
{
    if (NoSignal()) {
        return;
    }
    try {
        if (kind == "start-page") {
            WinCommon::AnnounceInstanceStarted(WinCommon::AppGettingStartedData::kTag, ProductName(),
                InstanceNameOf(u"GettingStarted"), static_cast<uint32_t>(frame), true);
        } else if (kind == "updater") {
            WinCommon::AnnounceInstanceStarted(WinCommon::AppCheckUpdatesData::kTag, ProductName(),
                InstanceNameOf(u"CheckUpdates"), static_cast<uint32_t>(frame), true);
        }
    } catch (const WinCommon::Exception& error) {
        Line(std::string("instance\t") + error.what());
    }
}

void InstanceSideEnds()
{
    gInstance.listener.reset();
    if (gInstance.registered.empty()) {
        return;
    }
    try {
        WinCommon::SdiRegistry registry(gInstance.folder);
        for (const std::u16string& document : gInstance.registered) {
            registry.Unregister(document, ::getpid());
        }
    } catch (const WinCommon::Exception& error) {
        Line(std::string("instance\t") + error.what());
    }
    gInstance.registered.clear();
}

class UIServiceImpl {
public:
    UIServiceImpl()
    {
        // Once per module, kept until it unloads: the host's last events
        // come after it released the service.
        static EventLog events;
    }
    int32_t Reserved() { return static_cast<int32_t>(0x80004001u); }
    int32_t SplashFrameFactory(ServiceObject** factory) { return MakeFactory("splash", factory); }
    int32_t MainFrameFactory(ServiceObject** factory) { return MakeFactory("main", factory); }
    int32_t UpdaterFrameFactory(ServiceObject** factory) { return MakeFactory("updater", factory); }
    int32_t StartPageFrameFactory(ServiceObject** factory)
    {
        BasicServiceObjectPtr module;
        try {
            module = SP::QueryServiceObject("WelcomepaneFrameFactory");
        } catch (const ServiceObjectException& error) {
            Line(std::string("start-page\tno module: ") + error.what());
        }
        if (!module || factory == nullptr) {
            return MakeFactory("start-page", factory);
        }
        Call("Factory", "start-page");
        std::lock_guard<std::mutex> lock(gMutex);
        gFactoryKinds[module.get()] = "start-page";
        gModuleFactories.push_back(module);
        *factory = BasicServiceObjectPtr(module).Detach();
        return 0;
    }
    int32_t CreateFrame(ServiceObject* factory, FrameHandle* frame)
    {
        const std::string kind = KindOf(factory);
        Call("CreateFrame", kind);
        if (kind == "main") {
            OptionLines();
        }
        const int32_t status = NewFrame(kind, frame);
        if (status == 0 && kind == "main") {
            MainFrameMade(*frame, {});
        } else if (status == 0 && kind == "start-page" && IsModuleFactory(factory)) {
            return StartPageFrame(factory, *frame);
        } else if (status == 0) {
            KindFrameMade(kind, *frame);
        }
        return status;
    }
    int32_t CreateMainFrame(ServiceObject* factory, FrameHandle* frame, const ui_abi::MainFrameDocuments* documents)
    {
        if (documents == nullptr) {
            return 3;
        }
        std::string args = KindOf(factory) + " new=" + std::to_string(documents->newDocument) + " files=";
        for (uint32_t index = 0; index < documents->count; ++index) {
            // A file name's own bytes, which need not be UTF-8.
            std::string name;
            charsetkit::Utf16ToPath(documents->paths[index], &name);
            args += (index != 0 ? "|" : "") + name;
        }
        Call("CreateMainFrame", args);
        OptionLines();
        const int32_t status = NewFrame(KindOf(factory), frame);
        if (status == 0) {
            std::vector<std::u16string> paths;
            for (uint32_t index = 0; index < documents->count; ++index) {
                paths.emplace_back(documents->paths[index]);
            }
            MainFrameMade(*frame, paths);
        }
        return status;
    }
    int32_t ShowFrame(FrameHandle frame)
    {
        Call("ShowFrame", FrameKind(frame) + " " + std::to_string(frame));
        if (ServiceObject* root = StartPageOf(frame)) {
            const int32_t status = ui_abi::root_frame::Show(root);
            Line("start-page\tshow " + std::to_string(status));
        }
        return 0;
    }
    int32_t MessageLoop(int32_t mode)
    {
        Call("MessageLoop", std::to_string(mode));
        const char* loop = std::getenv("UISTUB_LOOP");
        if (loop != nullptr && std::strcmp(loop, "wait") == 0) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &set, nullptr);
            int received = 0;
            sigwait(&set, &received);
        }
        InstanceSideEnds();
        CloseStartPages();
        return 0;
    }
    int32_t RootFrame(FrameHandle frame, ServiceObject** root)
    {
        Call("RootFrame", FrameKind(frame) + " " + std::to_string(frame));
        if (root == nullptr) {
            return 3;
        }
        *root = RootFrameObject::Create(frame, FrameKind(frame)).Detach();
        return 0;
    }

private:
    static bool IsModuleFactory(ServiceObject* factory)
    {
        std::lock_guard<std::mutex> lock(gMutex);
        for (const BasicServiceObjectPtr& module : gModuleFactories) {
            if (module.get() == factory) {
                return true;
            }
        }
        return false;
    }
    // The module's frame: made, initialised (the page comes up and
    // publishes the instance), kept until the loop ends.
    static int32_t StartPageFrame(ServiceObject* factory, FrameHandle frame)
    {
        BasicServiceObjectPtr root;
        ui_abi::root_frame_factory::Create(factory, root.Receive());
        if (!root) {
            Line("start-page\tno frame");
            return 3;
        }
        static const ui_abi::RootFrameInitCtx context{};
        const int32_t status = ui_abi::root_frame::Initialize(root.get(), &context);
        Line("start-page\tinit " + std::to_string(status));
        std::lock_guard<std::mutex> lock(gMutex);
        gStartPages[frame] = root;
        return 0;
    }
    static ServiceObject* StartPageOf(FrameHandle frame)
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const auto found = gStartPages.find(frame);
        return found != gStartPages.end() ? found->second.get() : nullptr;
    }
    static void CloseStartPages()
    {
        std::map<FrameHandle, BasicServiceObjectPtr> pages;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            pages.swap(gStartPages);
            gModuleFactories.clear();
        }
        for (auto& [frame, root] : pages) {
            const int32_t status = ui_abi::root_frame::Close(root.get());
            Line("start-page\tclose " + std::to_string(status));
        }
    }
    static int32_t MakeFactory(const char* kind, ServiceObject** factory)
    {
        Call(std::string("Factory"), kind);
        if (factory == nullptr) {
            return 3;
        }
        *factory = FactoryObject::Create().Detach();
        std::lock_guard<std::mutex> lock(gMutex);
        gFactoryKinds[*factory] = kind;
        return 0;
    }
    static std::string KindOf(ServiceObject* factory)
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const auto found = gFactoryKinds.find(factory);
        return found != gFactoryKinds.end() ? found->second : "unknown";
    }
    static std::string FrameKind(FrameHandle frame)
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const auto found = gFrameKinds.find(frame);
        return found != gFrameKinds.end() ? found->second : "unknown";
    }
    static int32_t NewFrame(const std::string& kind, FrameHandle* frame)
    {
        if (frame == nullptr) {
            return 3;
        }
        std::lock_guard<std::mutex> lock(gMutex);
        *frame = gNextFrame++;
        gFrameKinds[*frame] = kind;
        return 0;
    }
};

using UIServiceObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::service::Interface<UIServiceImpl>, UIServiceImpl>;
static_assert(UIServiceObject::Interface::tableSize == ui_abi::service::kTableSize);

} // namespace

SO_REGISTER_SERVICE("UIService", UIServiceObject);
