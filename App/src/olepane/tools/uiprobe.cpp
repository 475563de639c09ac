// zura debug ui: drives the start page and the embedded viewer over the
// headless UI engine (its old name uiprobe is a link to zura; not installed).
//   startpage [--position "L;T;R;B"] [--workarea WxH] [--locale L]
//       [--click SEL]... [--expand PANEL] [--initialize-twice] [--no-brand]
//       [--hold S]
//   archive OUT.zip
//   viewer [--controls N] [--open PATH] [--open-early PATH]
//       [--fail-startup] [--unload] [--module PATH]
// The viewer loads olepane.so (by default from the modules folder) by path;
// its folder must also offer a "UIService".
// Log lines of level 1 and 2 go to standard error as "log N TEXT".
#include "GettingStartedFrame.h"

#include <olepane/ViewerControl.h>

#include <cli/DebugGroup.h>

#include <atom/atom.h>
#include <bl/details/DocManagerNotification.h>
#include <bl/details/Document.h>
#include <brand/brand.h>
#include <charsetkit/Paths.h>
#include <charsetkit/Strings.h>
#include <hubloader/hubloader.h>
#include <notification-service/DirectResponder.h>
#include <notification-service/Signaler.h>
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/UIEngineSlots.h>
#include <support-proxy/UIFrameSlots.h>
#include <ui/UIService.h>
#include <uiengine-service/EngineService.h>
#include <support-proxy/Settings.h>
#include <win/InstanceFolder.h>
#include <win/SingleAppGuard.h>
#include <win/SingleAppSharedData.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

std::mutex gOut;
void Line(const std::string& text)
{
    std::lock_guard hold(gOut);
    std::cout << text << '\n' << std::flush;
}

void LogLine(int level, const std::string& text)
{
    if (level > 2)
        return;
    std::lock_guard hold(gOut);
    std::cerr << "log " << level << ' ' << text << '\n';
}

std::u16string ProductName()
{
    const char16_t* name = nullptr;
    if (GetProductNameDll(&name) != 0 || name == nullptr)
        return u"";
    return name;
}

void SetModulesRoot()
{
    const char* env = std::getenv("ZURA_MODULES_DIR");
    const std::u16string modules = charsetkit::WidePath(env != nullptr && *env ? env : ZURA_MODULES_DIR);
    ServiceProviderSetModulesRootDirectory(modules.c_str(), 0, 0, 0);
}

using Usage = zura::UsageError;

// ---- start page ----

int RunStartPage(const zura::Invocation& invocation)
{
    std::optional<std::u16string> position;
    std::optional<std::pair<int32_t, int32_t>> workArea;
    std::string locale;
    // Clicks and expansions, in command-line order: (true: click, selector
    // or panel).
    std::vector<std::pair<bool, std::string>> actions;
    bool twice = false, noBrand = false;
    double hold = 0;
    for (const zura::GivenOption& given : invocation.sequence) {
        const std::string& a = given.name;
        const std::string& value = given.Value();
        if (a == "position")
            position = charsetkit::Utf16(value).value_or(std::u16string());
        else if (a == "workarea") {
            int w = 0, h = 0;
            if (std::sscanf(value.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
                throw Usage("--workarea takes WxH");
            workArea = {w, h};
        } else if (a == "locale")
            locale = value;
        else if (a == "click")
            actions.emplace_back(true, value);
        else if (a == "expand")
            actions.emplace_back(false, value);
        else if (a == "initialize-twice")
            twice = true;
        else if (a == "no-brand")
            noBrand = true;
        else if (a == "hold")
            hold = std::atof(value.c_str());
    }
    SetModulesRoot();
    // Without a brand, "Brand" names an implementation no module offers.
    if (noBrand)
        ServiceProviderRegService("Brand", "NoSuchBrand", "welcomepane.so", nullptr, 0);
    if (position) {
        // The main window's saved rectangle, as the desktop program keeps it.
        try {
            auto view = Settings::OpenApplicationRoot()->GetNode(u"View");
            view->CreateNode();
            view->SetString(u"Position", *position);
        } catch (const std::exception& e) {
            LogLine(2, std::string("Can't store the main frame position: ") + e.what());
        }
    }

    SODetails::BasicServiceObjectPtr engine = SP::QueryServiceObject("UIEngine");
    // The screen: the engine's own state of this build.
    uiengine::EngineState* state = nullptr;
    uiengine::engine::State(engine.get(), &state);
    if (state == nullptr)
        throw std::runtime_error("the UI engine gives no state");
    if (workArea)
        state->windows.SetMonitors({{{0, 0, workArea->first, workArea->second},
            {0, 0, workArea->first, workArea->second}}});

    const std::u16string product = ProductName();
    const uint32_t session = WinCommon::LoginSessionId();
    // As the desktop program's getting-started kind does, the probe holds the
    // instance's guard while the page runs, so that the published record
    // lives as long as the page, and loads and saves the user's settings.
    std::unique_ptr<WinCommon::SingleAppGuard> guard;
    if (!noBrand) {
        try {
            guard = std::make_unique<WinCommon::SingleAppGuard>(WinCommon::InstanceFolder(product),
                Welcomepane::GettingStartedInstanceName(product, session));
        } catch (const std::exception& e) {
            LogLine(2, e.what());
        }
    }
    // Without a brand there are no options either.
    decltype(&__TypeSettingOptions::Instance().General.ShowGettingStartedatStart) option = nullptr;
    try {
        option = &__TypeSettingOptions::Instance().General.ShowGettingStartedatStart;
        option->Load();
    } catch (const std::exception& e) {
        LogLine(2, std::string("Fail to load user settings. ") + e.what());
    }

    namespace abi = ui_engine_abi;
    namespace frames = ui_abi::root_frame;
    SODetails::BasicServiceObjectPtr factory = SP::QueryServiceObject("WelcomepaneFrameFactory");
    SODetails::BasicServiceObjectPtr frame;
    ui_abi::root_frame_factory::Create(factory.get(), frame.Receive());
    if (!frame)
        throw std::runtime_error("the frame factory made no frame");
    // Its status is printed as it is, a refusal among them.
    auto initialize = SODetails::EntryAt<frames::InitializeFn>(frame.get(), frames::kInitialize);
    const ui_abi::RootFrameInitCtx context{};
    const int32_t init = initialize(frame.get(), &context);
    Line("init " + std::to_string(init));
    if (twice)
        Line("init " + std::to_string(initialize(frame.get(), &context)));
    if (init != 0)
        return 0;
    SODetails::EntryAt<frames::ShowFn>(frame.get(), frames::kShow)(frame.get());
    uint32_t handle = 0;
    SODetails::EntryAt<frames::GetWindowHandleFn>(frame.get(), frames::kGetWindowHandle)(frame.get(), &handle);
    // The page as the frame's engine window shows it.
    SODetails::BasicServiceObjectPtr window;
    frames::GetUIWndPtr(frame.get(), window.Receive());
    auto info = state->windows.Info(handle);
    if (!info || !window)
        throw std::runtime_error("the start page has no engine window");
    Welcomepane::RootBinding page;
    abi::UIElement root = nullptr;
    abi::window::RootElement(window.get(), &root);
    page.Bind(window.get(), root);
    Line("title " + charsetkit::Utf8Replacing(info->title));
    Line("window " + std::to_string(info->rect.left) + ' ' + std::to_string(info->rect.top) + ' '
        + std::to_string(info->rect.width()) + ' ' + std::to_string(info->rect.height()));
    // Every element that carries "localize" and text keeps its source.
    const char* translated = "[localize][__l_o_c_a_l_e__t_o_k_e_n__]";
    Line("translated " + std::to_string(page.Select(translated).size()));
    if (!locale.empty()) {
        // A text the page shows is changed, then the language: the new pass
        // starts from the source again.
        abi::UIElement first = page.SelectFirst(translated);
        const std::string before = first != nullptr ? page.Text(first) : std::string();
        if (first != nullptr)
            page.SetText(first, "changed");
        abi::window::SetLocale(window.get(), locale.c_str());
        Line("locale " + locale);
        Line("translated " + std::to_string(page.Select(translated).size()));
        Line(std::string("retranslated ") + (first != nullptr && page.Text(first) == before ? "yes" : "no"));
    }
    for (const auto& [click, sel] : actions) {
        if (!click) {
            // The tab behaviour opens the panel and reports the expansion.
            page.CallMethod(page.SelectFirst("#TabsMenu"), "select", sel);
            continue;
        }
        int32_t found = 0;
        abi::window::Click(window.get(), sel.c_str(), &found);
        if (found == 0)
            Line("missing " + sel);
    }
    abi::UIElement selected = page.SelectFirst("#TabsMenu > .strip > [selected]");
    Line(std::string("panel ") + (selected ? page.Attribute(selected, "panel").value_or("panel-default") : "none"));
    Line(std::string("compact ") + (page.Select("div[class=\"strip\"][compact]").empty() ? "no" : "yes"));
    abi::UIElement box = page.SelectFirst("#DonotShowWindow");
    Line(std::string("checkbox ") + (box && (page.State(box) & abi::kStateChecked) ? "checked" : "clear"));
    try {
        const std::string published = WinCommon::InstanceMemoryName(WinCommon::InstanceFolder(product),
            Welcomepane::GettingStartedInstanceName(product, session));
        if (std::filesystem::exists("/dev/shm/" + published.substr(published.front() == '/' ? 1 : 0)))
            Line("published " + published);
    } catch (const std::exception& e) {
        LogLine(2, e.what());
    }
    if (hold > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(hold));
    SODetails::EntryAt<frames::CloseFn>(frame.get(), frames::kClose)(frame.get());
    int32_t alive = 1;
    abi::window::Alive(window.get(), &alive);
    Line(std::string("closed ") + (alive == 0 && !state->windows.IsWindow(handle) ? "yes" : "no"));
    page.Release();
    window.Reset();
    frame.Reset();
    // The option the check box set is saved as the desktop program does
    // when the start page ends, and read back from the store.
    if (option == nullptr)
        return 0;
    try {
        option->Save();
        option->Load();
    } catch (const std::exception& e) {
        LogLine(1, std::string("Fail to save: ") + e.what());
    }
    Line(std::string("option ShowGettingStartedatStart ") + (TypedValue::Get(*option) ? "true" : "false"));
    return 0;
}

int RunArchive(const zura::Invocation& invocation)
{
    std::ofstream out(invocation.arguments[0], std::ios::binary);
    out.write(reinterpret_cast<const char*>(Welcomepane::kResourceArchive),
        static_cast<std::streamsize>(Welcomepane::kResourceArchiveSize));
    return out ? 0 : 1;
}

// ---- viewer ----

// The olepane module, loaded by path as a host loads it.
struct ViewerModule {
    void* handle = nullptr;
    OlepaneApi::CreateViewerControlFn create = nullptr;
    OlepaneApi::CanUnloadNowFn canUnload = nullptr;
    OlepaneApi::ViewerStateFn state = nullptr;

    explicit ViewerModule(const std::string& path)
    {
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = ::dlerror();
            throw std::runtime_error("cannot load " + path + ": " + (error ? error : "unknown error"));
        }
        create = reinterpret_cast<OlepaneApi::CreateViewerControlFn>(::dlsym(handle,
            OlepaneApi::kCreateViewerControlExport));
        canUnload = reinterpret_cast<OlepaneApi::CanUnloadNowFn>(::dlsym(handle, OlepaneApi::kCanUnloadNowExport));
        state = reinterpret_cast<OlepaneApi::ViewerStateFn>(::dlsym(handle, OlepaneApi::kViewerStateExport));
        if (create == nullptr || canUnload == nullptr || state == nullptr)
            throw std::runtime_error(path + " lacks the viewer module's exports");
    }
    std::pair<int32_t, int32_t> State() const
    {
        int32_t s = -1, startups = -1;
        state(&s, &startups);
        return {s, startups};
    }
    // Until the application's start-up thread has ended (at most 60 s).
    void WaitStarted() const
    {
        for (int wait = 0; wait < 60000 && State().first == 1; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string CanUnload() const { return canUnload() == OlepaneApi::kS_OK ? "yes" : "no"; }
};

std::string Hex(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(value));
    return text;
}

// The host's events as the UI service's stand-in saw them: it writes
// "event<TAB>NAME" lines to the file named by UISTUB_LOG; new ones are
// printed as "event NAME".
class EventLog {
public:
    EventLog()
    {
        const char* named = std::getenv("UISTUB_LOG");
        if (named != nullptr && *named) {
            path_ = named;
        } else {
            path_ =
                (std::filesystem::temp_directory_path() / ("uiprobe-" + std::to_string(::getpid()) + ".log")).string();
            ::setenv("UISTUB_LOG", path_.c_str(), 1);
            owned_ = true;
        }
        std::error_code error;
        offset_ = std::filesystem::exists(path_, error) ? std::filesystem::file_size(path_, error) : 0;
    }
    ~EventLog()
    {
        std::error_code error;
        if (owned_)
            std::filesystem::remove(path_, error);
    }
    void Drain()
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in)
            return;
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof())
                break; // a line still being written
            offset_ += line.size() + 1;
            if (line.rfind("event\t", 0) == 0)
                Line("event " + line.substr(6));
        }
    }

private:
    std::string path_;
    bool owned_ = false;
    uintmax_t offset_ = 0;
};

// Each document the document manager opens: its path and pages.
std::unique_ptr<ns::DirectResponder> WatchOpens()
{
    int32_t atom = -1;
    SLGetAtomFromString(BLDocumentEvents::kOpen, &atom);
    return std::make_unique<ns::DirectResponder>(atom, [](SODetails::BasicServiceObjectPtr event, void*, uint8_t*) {
        const char16_t* path = nullptr;
        BLDocManagerNotificationApi::GetDocumentPath(event.get(), &path);
        SODetails::BasicServiceObjectPtr document;
        BLDocManagerNotificationApi::GetDocument(event.get(), document.Receive());
        uint32_t pages = 0;
        if (document)
            BLDocumentApi::GetNumPages(document.get(), &pages);
        Line("opened " + charsetkit::Utf8Replacing(path != nullptr ? path : u"") + ' ' + std::to_string(pages));
    });
}

struct ControlDeleter {
    void operator()(OlepaneApi::ViewerControl* control) const
    {
        control->Destroy();
        control->Release();
    }
};
using ControlPtr = std::unique_ptr<OlepaneApi::ViewerControl, ControlDeleter>;

ControlPtr MakeControl(const ViewerModule& viewer, const std::optional<std::string>& early, uint32_t parent,
    const ViewerModule* waitFor)
{
    OlepaneApi::ViewerControl* made = nullptr;
    const OlepaneApi::HRESULT hr = viewer.create(OlepaneApi::kViewerControlVersion, &made);
    if (hr != OlepaneApi::kS_OK || made == nullptr)
        throw std::runtime_error("the viewer module made no control: " + Hex(hr));
    ControlPtr control(made);
    if (early) {
        const std::u16string path = charsetkit::WidePath(*early);
        Line("early " + Hex(control->OpenDocument(path.c_str())));
    }
    const OlepaneApi::HRESULT created = control->Create(parent);
    if (created != OlepaneApi::kS_OK)
        Line("create " + Hex(created));
    if (const uint32_t mode = control->FrameMode())
        Line("mode " + std::to_string(mode));
    if (waitFor != nullptr)
        waitFor->WaitStarted(); // the next control comes once start-up has finished
    return control;
}

int RunViewer(const zura::Invocation& invocation)
{
    std::optional<std::string> open, early;
    bool failStartup = false, unload = false;
    const char* env = std::getenv("ZURA_MODULES_DIR");
    std::string module = std::string(env != nullptr && *env ? env : ZURA_MODULES_DIR) + "/olepane.so";
    const int controls = invocation.Number("controls", 1, 1, 64);
    open = invocation.Value("open");
    early = invocation.Value("open-early");
    failStartup = invocation.Has("fail-startup");
    unload = invocation.Has("unload");
    module = invocation.ValueOr("module", module);
    EventLog events;
    const ViewerModule viewer(module);
    // The probe watches the document manager from the folder the module
    // will use, so that both reach the same modules.
    const std::u16string folder = charsetkit::WidePath(std::filesystem::path(module).parent_path());
    ServiceProviderSetModulesRootDirectory(folder.c_str(), 1, 1, 1);
    // Without its UI service the application's start-up fails.
    if (failStartup)
        ServiceProviderRegService("UIService", "NoSuchUIService", "no-such-ui.so", nullptr, 0);
    std::unique_ptr<ns::DirectResponder> opens = WatchOpens();
    // Before the cleanup unloads the modules, the probe gives back what it
    // holds of them.
    auto stopWatching = [&opens] {
        opens.reset();
        ns::GlobalSignaler().Release();
    };

    std::vector<ControlPtr> made;
    for (int i = 0; i < controls; ++i)
        made.push_back(MakeControl(viewer, early, static_cast<uint32_t>(0x1000 + i), &viewer));
    Line("state " + std::to_string(viewer.State().first));
    Line("startups " + std::to_string(viewer.State().second));
    events.Drain();
    if (open) {
        const std::u16string path = charsetkit::WidePath(*open);
        Line("open " + Hex(made.front()->OpenDocument(path.c_str())));
    }
    if (unload) {
        stopWatching();
        Line("canunload " + viewer.CanUnload());
        made.clear();
        const std::string answer = viewer.CanUnload();
        events.Drain();
        Line("canunload " + answer);
        Line("state " + std::to_string(viewer.State().first));
        // A control after the unloading check starts the application again.
        ControlPtr again = MakeControl(viewer, std::nullopt, 0x2000, &viewer);
        Line("state " + std::to_string(viewer.State().first));
        Line("startups " + std::to_string(viewer.State().second));
        again.reset();
        Line("canunload " + viewer.CanUnload());
    }
    made.clear();
    if (opens)
        stopWatching();
    viewer.CanUnload();
    events.Drain();
    return 0;
}

const zura::DebugGroup kUiGroup{"ui", "The start page and the embedded viewer over the headless UI engine.",
    {
        {"startpage",
            "[--position L;T;R;B] [--workarea WxH] [--locale L] [--click SEL]... [--expand PANEL]... "
            "[--initialize-twice] [--no-brand] [--hold S]",
            "run the start page; the clicks and expansions act in the order given",
            {{"position", 0, "L;T;R;B", "the main window's saved rectangle"},
                {"workarea", 0, "WxH", "the screen's work area"}, {"locale", 0, "L", "the page's language"},
                {"click", 0, "SEL", "click the element SEL", true}, {"expand", 0, "PANEL", "expand PANEL", true},
                {"initialize-twice", 0, nullptr, "initialize the page twice"},
                {"no-brand", 0, nullptr, "run without a brand service"},
                {"hold", 0, "S", "keep the page open S seconds"}},
            0, 0, RunStartPage},
        {"archive", "OUT.zip", "write the start page's resource archive", {}, 1, 1, RunArchive},
        {"viewer", "[--controls N] [--open PATH] [--open-early PATH] [--fail-startup] [--unload] [--module PATH]",
            "load the embedded viewer and drive its controls",
            {{"controls", 0, "N", "the number of viewer controls, 1 to 64"},
                {"open", 0, "PATH", "open PATH once the viewer runs"},
                {"open-early", 0, "PATH", "open PATH before the viewer starts"},
                {"fail-startup", 0, nullptr, "start without a UI service"},
                {"unload", 0, nullptr, "unload the module at the end"},
                {"module", 0, "PATH", "the viewer module (olepane.so of the modules folder)"}},
            0, 0, RunViewer},
    }};

} // namespace

ZURA_DEBUG_GROUP(kUiGroup)
