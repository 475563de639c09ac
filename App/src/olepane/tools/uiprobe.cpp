// uiprobe: drives the start page and the embedded viewer over the headless
// UI engine (not installed).
//   uiprobe startpage [--position "L;T;R;B"] [--workarea WxH] [--locale L]
//       [--click SEL]... [--expand PANEL] [--initialize-twice] [--no-brand]
//       [--hold S]
//   uiprobe archive OUT.zip
//   uiprobe viewer [--controls N] [--open PATH] [--open-early PATH]
//       [--fail-startup] [--unload]
// Log lines of level 1 and 2 go to standard error as "log N TEXT".
#include "GettingStartedFrame.h"
#include "PDFViewerControl.h"

#include <ZURA/DocgraphHFT.h>
#include <ZURA/HFTSlots.h>
#include <atom/atom.h>
#include <brand/brand.h>
#include <charsetkit/Strings.h>
#include <hubloader/hubloader.h>
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>
#include <service-common/ServiceProvider.h>
#include <ui/UIEngine.h>
#include <ui/UIService.h>
#include <uiengine-service/EngineService.h>
#include <support-proxy/Settings.h>
#include <win/InstanceFolder.h>
#include <win/SingleAppGuard.h>
#include <win/SingleAppSharedData.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

std::string Utf8(const std::u16string& s)
{
    std::string out;
    charsetkit::Utf16ToUtf8(s, &out);
    return out;
}

std::u16string Utf16(const std::string& s)
{
    std::u16string out;
    charsetkit::Utf8ToUtf16(s, &out);
    return out;
}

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
    const std::u16string modules = Utf16(env != nullptr && *env ? env : ZURA_MODULES_DIR);
    ServiceProviderSetModulesRootDirectory(modules.c_str(), 0, 0, 0);
}

struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const std::string& Value(const std::vector<std::string>& args, size_t& i)
{
    if (i + 1 >= args.size())
        throw Usage(args[i] + " needs a value");
    return args[++i];
}

// ---- start page ----

int RunStartPage(const std::vector<std::string>& args)
{
    std::optional<std::u16string> position;
    std::optional<std::pair<int32_t, int32_t>> workArea;
    std::string locale;
    // Clicks and expansions, in command-line order: (true: click, selector
    // or panel).
    std::vector<std::pair<bool, std::string>> actions;
    bool twice = false, noBrand = false;
    double hold = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--position")
            position = Utf16(Value(args, i));
        else if (a == "--workarea") {
            int w = 0, h = 0;
            if (std::sscanf(Value(args, i).c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
                throw Usage("--workarea takes WxH");
            workArea = {w, h};
        } else if (a == "--locale")
            locale = Value(args, i);
        else if (a == "--click")
            actions.emplace_back(true, Value(args, i));
        else if (a == "--expand")
            actions.emplace_back(false, Value(args, i));
        else if (a == "--initialize-twice")
            twice = true;
        else if (a == "--no-brand")
            noBrand = true;
        else if (a == "--hold")
            hold = std::atof(Value(args, i).c_str());
        else
            throw Usage("unknown option " + a);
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
    SODetails::CallEntry<uiengine::EngineStateFn>(engine.get(), uiengine::kEngineState, &state);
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

    using InitializeFn = int32_t(SL_STDCALL*)(ServiceObject*, const void*);
    using HandleFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t*);
    using PlainFn = int32_t(SL_STDCALL*)(ServiceObject*);
    using CreateFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject**);
    namespace abi = ui_engine_abi;
    SODetails::BasicServiceObjectPtr factory = SP::QueryServiceObject("WelcomepaneFrameFactory");
    SODetails::BasicServiceObjectPtr frame;
    SODetails::CallEntry<CreateFn>(factory.get(), ui_abi::kFactoryCreate, frame.Receive());
    if (!frame)
        throw std::runtime_error("the frame factory made no frame");
    auto initialize = SODetails::EntryAt<InitializeFn>(frame.get(), ui_abi::kRootInitialize);
    int context = 1;
    const int32_t init = initialize(frame.get(), &context);
    Line("init " + std::to_string(init));
    if (twice)
        Line("init " + std::to_string(initialize(frame.get(), &context)));
    if (init != 0)
        return 0;
    SODetails::EntryAt<PlainFn>(frame.get(), ui_abi::kRootShow)(frame.get());
    uint32_t handle = 0;
    SODetails::EntryAt<HandleFn>(frame.get(), ui_abi::kRootGetWindowHandle)(frame.get(), &handle);
    // The page as the frame's engine window shows it.
    SODetails::BasicServiceObjectPtr window;
    SODetails::CallEntry<CreateFn>(frame.get(), ui_abi::kRootGetUIWndPtr, window.Receive());
    auto info = state->windows.Info(handle);
    if (!info || !window)
        throw std::runtime_error("the start page has no engine window");
    Welcomepane::RootBinding page;
    abi::UIElement root = nullptr;
    SODetails::CallEntry<abi::WndElementFn>(window.get(), abi::kWndRootElement, &root);
    page.Bind(window.get(), root);
    Line("title " + Utf8(info->title));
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
        SODetails::CallEntry<abi::WndSetLocaleFn>(window.get(), abi::kWndSetLocale, locale.c_str());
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
        SODetails::CallEntry<abi::WndClickFn>(window.get(), abi::kWndClick, sel.c_str(), &found);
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
    SODetails::EntryAt<PlainFn>(frame.get(), ui_abi::kRootClose)(frame.get());
    int32_t alive = 1;
    SODetails::CallEntry<abi::WndFlagFn>(window.get(), abi::kWndAlive, &alive);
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

int RunArchive(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw Usage("archive takes OUT.zip");
    std::ofstream out(args[0], std::ios::binary);
    out.write(reinterpret_cast<const char*>(Welcomepane::kResourceArchive),
        static_cast<std::streamsize>(Welcomepane::kResourceArchiveSize));
    return out ? 0 : 1;
}

// ---- viewer ----

// The PDF core through its service module, as every module reaches it.
class Core {
public:
    void Init()
    {
        SetModulesRoot();
        int32_t atom = -1;
        SLGetAtomFromString(ZURA::kDocgraphServiceName, &atom);
        ServiceObject* object = nullptr;
        uint32_t systemError = 0;
        if (ServiceProviderGetServiceObject(atom, &object, &systemError) != 0 || object == nullptr)
            throw std::runtime_error("Fail to initialize ZURA HFT");
        held_ = SODetails::BasicServiceObjectPtr(object);
        auto provide = SODetails::EntryAt<ProvideHFTFn>(object, ZURA::kProvideHFTEntry);
        if (provide == nullptr || provide(object, &table_) != 0 || table_ == nullptr)
            throw std::runtime_error("Fail to initialize ZURA HFT");
        const std::string temporary = (std::filesystem::temp_directory_path() / "uiprobe").string();
        std::filesystem::create_directories(temporary);
        const char* res = std::getenv("ZURA_RESOURCE_ROOT");
        const std::u16string resources = Utf16(res != nullptr && *res ? res : ZURA_RESOURCES_DIR);
        const std::u16string folder = Utf16(temporary);
        const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), folder.c_str(), folder.c_str()};
        if (HFT_DOCGRAPH(table_, PDInit)(&data) != PD_OK)
            throw std::runtime_error("PDF Library initialization failed.");
        {
            std::lock_guard hold(mutex_);
            ready_ = true;
        }
        cv_.notify_all();
    }
    // A frame made while start-up runs takes its first open request before
    // the core exists; the request waits for the core (bounded, so that a
    // start-up that failed does not hold the host).
    bool WaitReady()
    {
        std::unique_lock hold(mutex_);
        return cv_.wait_for(hold, std::chrono::seconds(60), [&] { return ready_; });
    }
    // Page count, or -1 when the file does not open.
    int32_t Pages(const std::u16string& path)
    {
        if (!WaitReady())
            return -1;
        PDDoc doc = nullptr;
        const _PDDocOpenParamsRec params{
            sizeof(_PDDocOpenParamsRec), nullptr, path.c_str(), nullptr, nullptr, nullptr, nullptr};
        if (HFT_DOCGRAPH(table_, PDDocOpen)(&params, &doc) != PD_OK || doc == nullptr)
            return -1;
        int32_t count = -1;
        HFT_DOCGRAPH(table_, PDDocGetPageCount)(doc, &count);
        HFT_DOCGRAPH(table_, PDDocClose)(doc);
        return count;
    }

private:
    SODetails::BasicServiceObjectPtr held_;
    HFTTable table_ = nullptr;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ready_ = false;
};

struct ProbeModel : Olepane::MainFrameModel {
    Core& core;
    uint32_t window;
    explicit ProbeModel(Core& c, uint32_t w) : core(c), window(w) {}
    void FrameWindowKnown() override {}
    uint32_t FrameWindow() override { return window; }
    std::shared_ptr<Olepane::SplashModel> Splash() override { return nullptr; }
    int32_t Open(const Olepane::MainFrameOpenRequest& r) override
    {
        const int32_t pages = core.Pages(r.path);
        Line("opened " + Utf8(r.path) + ' ' + std::to_string(pages));
        return pages < 0 ? 1 : 0;
    }
    void Resize(int32_t, int32_t) override {}
    void Close() override {}
};

struct ProbeFactory : Olepane::MainFrameFactory {
    Core& core;
    uint32_t next = 0x3000;
    explicit ProbeFactory(Core& c) : core(c) {}
    std::unique_ptr<Olepane::MainFrameModel> CreateFrame(uint32_t mode, uint32_t, uint32_t) override
    {
        Line("mode " + std::to_string(mode));
        return std::make_unique<ProbeModel>(core, next += 2);
    }
};

int RunViewer(const std::vector<std::string>& args)
{
    int controls = 1;
    std::optional<std::string> open, early;
    bool failStartup = false, unload = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--controls")
            controls = std::max(1, std::min(64, std::atoi(Value(args, i).c_str())));
        else if (a == "--open")
            open = Value(args, i);
        else if (a == "--open-early")
            early = Value(args, i);
        else if (a == "--fail-startup")
            failStartup = true;
        else if (a == "--unload")
            unload = true;
        else
            throw Usage("unknown option " + a);
    }
    Core core;
    Olepane::ViewerLifecycle lifecycle;
    lifecycle.initUIService = [failStartup] { return !failStartup; };
    lifecycle.initCore = [&core] { core.Init(); };
    lifecycle.notify = [](const std::string& e) { Line("event " + e); };
    lifecycle.log = LogLine;
    Olepane::PDFViewerApp app(lifecycle);
    ProbeFactory factory(core);
    std::vector<std::unique_ptr<Olepane::PDFViewerControl>> made;
    for (int i = 0; i < controls; ++i) {
        auto control = std::make_unique<Olepane::PDFViewerControl>(app, &factory, nullptr, LogLine);
        if (early) {
            const std::u16string path = Utf16(*early);
            control->OpenDocument(&path);
        }
        std::string error;
        if (!control->Create(static_cast<uint32_t>(0x1000 + i), error)) {
            LogLine(1, "Fail to initialize olepane! " + error);
            std::cerr << "Fail to initialize olepane!: " << error << '\n';
        }
        // The next control comes once start-up has finished.
        for (int wait = 0; wait < 10000 && app.state() == Olepane::kInitializing; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        made.push_back(std::move(control));
    }
    Line("state " + std::to_string(app.state()));
    Line("startups " + std::to_string(app.startupThreads()));
    if (open) {
        const std::u16string path = Utf16(*open);
        const Olepane::HRESULT hr = made.front()->OpenDocument(&path);
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(hr));
        Line(std::string("open ") + text);
    }
    if (unload) {
        Line(std::string("canunload ") + (Olepane::CanUnloadNow(app, 0) == Olepane::kS_OK ? "yes" : "no"));
        made.clear();
        Line(std::string("canunload ") + (Olepane::CanUnloadNow(app, 0) == Olepane::kS_OK ? "yes" : "no"));
        Line("state " + std::to_string(app.state()));
        // A control after the unloading check starts the application again.
        Olepane::PDFViewerControl again(app, &factory, nullptr, LogLine);
        std::string error;
        again.Create(0x2000, error);
        for (int wait = 0; wait < 10000 && app.state() == Olepane::kInitializing; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Line("state " + std::to_string(app.state()));
        Line("startups " + std::to_string(app.startupThreads()));
        again.Destroy();
        Line(std::string("canunload ") + (Olepane::CanUnloadNow(app, 0) == Olepane::kS_OK ? "yes" : "no"));
    }
    made.clear();
    Olepane::CanUnloadNow(app, 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const char* usage = "usage: uiprobe startpage [options] | archive OUT.zip | viewer [options]\n";
    if (args.empty()) {
        std::cerr << usage;
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        if (command == "startpage")
            return RunStartPage(args);
        if (command == "archive")
            return RunArchive(args);
        if (command == "viewer")
            return RunViewer(args);
        std::cerr << usage;
        return 2;
    } catch (const Usage& e) {
        std::cerr << "uiprobe: " << e.what() << '\n' << usage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "uiprobe: " << e.what() << '\n';
        return 1;
    }
}
