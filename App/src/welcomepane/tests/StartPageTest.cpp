/*
 * Drives the start page end to end against an in-process engine and window system, then checks
 * what a user or another process would see. StartPage supplies the engine, brand texts, option and
 * recording callbacks; its Env() feeds a GettingStartedFrame, whose Initialize must succeed before
 * the helpers Page, Handler, Click, Deliver and Info can reach the view. Clicks go through the
 * window's entry, while Deliver calls the handler directly for events a click cannot produce.
 * Windows live in a process-wide system shared by the tests, so window counts are compared with an
 * earlier count rather than with zero. Later tests swap in small pages packed by ZipWith.
 */
#include "GettingStartedFrame.h"

#include <uiengine-service/EngineObjects.h>

#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <win/WinException.h>

#include <gtest/gtest.h>

#include <climits>
#include <zlib.h>

using namespace Welcomepane;
using uiengine::Rect;
namespace uiabi = ui_engine_abi;
using SODetails::BasicServiceObjectPtr;

namespace {

// The archive is opened on the first call and kept in a static, so the StartPage objects share one
// instance.
std::shared_ptr<const uiengine::ResourceArchive> ModuleArchive()
{
    static std::shared_ptr<const uiengine::ResourceArchive> archive =
        uiengine::ResourceArchive::FromZip(std::string_view(reinterpret_cast<const char*>(kResourceArchive),
            kResourceArchiveSize));
    return archive;
}

// A start page over an engine of its own: its archives and the windows it
// makes (in the process's window system).
struct StartPage {
    // Must stay declared before engine, whose initializer takes it by reference. Members are
    // destroyed in reverse order, so the engine pointer is also dropped before the state.
    uiengine::EngineState state;
    BasicServiceObjectPtr engine = uiengine_service::NewEngineObject(state);
    BrandTexts brand{"ZURA PDF", "ZURA", "ZURA Ltd", "(c) ZURA"};
    TypedValue::Record<bool> showAtStart{true};
    // Level and text of each log line; the tests count level 1 as the error lines.
    std::vector<std::pair<int, std::string>> log;
    std::vector<std::pair<std::u16string, uint32_t>> published;
    std::string locale = "en";
    bool withArchive = true;

    // The environment holds pointers to this object's members and callbacks that capture this, so
    // the StartPage must stay in place and outlive the frames built from it. One StartPage can
    // serve several frames in turn or together.
    FrameEnvironment Env()
    {
        FrameEnvironment env;
        env.engine = engine.get();
        env.registerResources = [this](ServiceObject*) {
            // The size check keeps a second frame on the same state from registering the archive
            // again, and leaves a page put there by ServeInstead as the one found.
            if (withArchive && state.resources.size() == 0)
                state.resources.Register(ModuleArchive());
        };
        env.brand = &brand;
        env.showAtStart = &showAtStart;
        // Shows up as four digits in the published name: 7 gives "S0007".
        env.sessionId = 7;
        // Marks the text with the locale in force at the time of the call, so "Start Using "
        // becomes "[de]Start Using ". Translating an already translated text would show as two
        // marks.
        env.translate = [this](const std::string& key, const std::string& source) {
            return locale == "en" ? source : "[" + locale + "]" + source;
        };
        env.log = [this](int level, const std::string& line) { log.emplace_back(level, line); };
        env.publish = [this](const std::u16string& name, uint32_t window) { published.emplace_back(name, window); };
        return env;
    }
};

// Only its address matters here: Initialize needs a non-null argument and answers kBadArgument to
// null.
int ctx = 1;

// The binding belongs to the view, so the frame must have been initialized and must outlive the
// reference.
const RootBinding& Page(GettingStartedFrame& frame)
{
    return frame.view()->binding();
}

GettingStartedHandler& Handler(GettingStartedFrame& frame)
{
    return HandlerOf(frame.view()->handler());
}

// Two results are checked: 0 from the entry call itself, and found, which tells whether the
// selector met an element. Both checks are non-fatal, so the test goes on after a missed click.
void Click(GettingStartedFrame& frame, const char* selector)
{
    int32_t found = 0;
    EXPECT_EQ(0,
        SODetails::CallEntry<uiabi::window::ClickFn>(frame.view()->window(), uiabi::window::kClick, selector, &found));
    EXPECT_EQ(found, 1) << selector;
}

// The compact state is read from the page, as an attribute on the tab strip, not from the handler.
bool Compact(GettingStartedFrame& frame)
{
    return !Page(frame).Select("div[class=\"strip\"][compact]").empty();
}

// Bypasses the window and hands the event straight to the handler, with the same element in both
// element fields. The result is the handler's "handled" answer, 1 even for events that change
// nothing.
int32_t Deliver(GettingStartedFrame& frame, uint32_t code, UIElement target)
{
    const uiabi::BehaviorEventParams params{code, target, target, 0};
    return uiabi::handler::HandleEvent(frame.view()->handler(), &params);
}

// Returns a copy of the window's data as it is now; ask again after an action, as an earlier copy
// does not follow the window.
std::optional<uiengine::WindowInfo> Info(GettingStartedFrame& frame)
{
    return uiengine::ProcessWindows().Info(frame.view()->WindowHandle());
}

} // namespace

TEST(StartPagePlacement, SavedPositionValues)
{
    // Exactly four fields are required, so three or five give no rectangle. A field that is not a
    // number takes the default of its own place (64, 64, 1024, 768): in " -5; +7;x;12px" the x
    // becomes 1024. Leading blanks and a plus sign are accepted, text after the digits is ignored,
    // and numbers too large for 32 bits stop at the nearest limit.
    struct Case {
        const char16_t* value;
        std::optional<Rect> rect;
    } cases[] = {
        {u"10;20;1290;980", Rect{10, 20, 1290, 980}},
        {u"10;20;1290", std::nullopt},
        {u"1;2;3;4;5", std::nullopt},
        {u"", std::nullopt},
        {u"a;b;c;d", Rect{64, 64, 1024, 768}},
        {u" -5; +7;x;12px", Rect{-5, 7, 1024, 12}},
        {u"99999999999;-99999999999;0;0", Rect{INT32_MAX, INT32_MIN, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMainFramePosition(c.value), c.rect);
}

TEST(StartPagePlacement, CentresOnTheSavedMonitorOrLaterInThePrimaryWorkArea)
{
    uiengine::WindowSystem ws;
    // Each pair is a monitor's full area and its work area, here 40 units shorter at the bottom,
    // so centring on the wrong one would move y by 20.
    ws.SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}}});
    GettingStartedUIWndCreationStrategy s;
    // The saved rectangle only picks the monitor; its own size of 1280 x 960 is not used. The
    // first work area has its centre at 640, 492, and half of 800 x 600 is taken off, giving 240,
    // 192.
    PlaceBeforeCreation(s, Rect{10, 20, 1290, 980}, ws);
    EXPECT_EQ(s.x, 640 - 400);
    EXPECT_EQ(s.y, 492 - 300);
    // This rectangle lies on the second monitor, whose centre is 1280 + 1920 / 2 = 2240, so x
    // becomes 1840.
    PlaceBeforeCreation(s, Rect{2000, 10, 2100, 20}, ws);
    EXPECT_EQ(s.x, 1280 + 960 - 400);
    // With nothing saved, x and y become 0, the state in which SetDefaultPosition later centres
    // the window itself.
    PlaceBeforeCreation(s, std::nullopt, ws);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    // Extreme saved values stay inside 32 bits.
    PlaceBeforeCreation(s, Rect{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}, ws);

    // X = Y = 0 and no size: the proposed 800 x 600 fitted into 1024 x 600.
    ws.SetMonitors({{{0, 0, 1024, 600}, {0, 0, 1024, 600}}});
    GettingStartedUIWndCreationStrategy fresh;
    fresh.x = fresh.y = 0;
    ASSERT_EQ(fresh.Register(ws), kOk);
    ASSERT_EQ(fresh.Register(ws), kOk); // registered once, found again
    uiengine::WindowHandle h = fresh.Create(ws);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(fresh.SetDefaultPosition(ws, h, 800, 600), kOk);
    // Horizontally (1024 - 800) / 2 = 112 is left on each side; the height of 600 fills the work
    // area, so y is 0.
    EXPECT_EQ(ws.Info(h)->rect, (Rect{112, 0, 912, 600}));
    // Neither the no-move nor the no-size flag is present, because both position and size are
    // applied here.
    EXPECT_EQ(ws.Info(h)->lastSetWindowPosFlags,
        uint32_t{uiengine::kSwpNoZOrder | uiengine::kSwpNoOwnerZOrder | uiengine::kSwpNoSendChanging});
    // Zero and a handle that names no window are both refused.
    EXPECT_EQ(fresh.SetDefaultPosition(ws, 0, 800, 600), kBadArgument);
    EXPECT_EQ(fresh.SetDefaultPosition(ws, h + 1000, 800, 600), kBadArgument);

    // Position unset: resize only; size unset: move only; both: nothing.
    struct Flags {
        // One kUseDefault in x or in w marks the whole pair as unset; the 0 beside it is then not
        // used as a value.
        int32_t x, y, w, hh;
        uint32_t extra;
    } flags[] = {{uiengine::kUseDefault, 0, 300, 200, uiengine::kSwpNoMove},
        {50, 60, uiengine::kUseDefault, 0, uiengine::kSwpNoSize}};
    for (const auto& f : flags) {
        GettingStartedUIWndCreationStrategy t;
        t.x = f.x;
        t.y = f.y;
        t.width = f.w;
        t.height = f.hh;
        t.SetDefaultPosition(ws, h, 800, 600);
        // The mask drops the flags common to both cases, leaving only the one that tells move from
        // resize.
        EXPECT_EQ(ws.Info(h)->lastSetWindowPosFlags & (uiengine::kSwpNoMove | uiengine::kSwpNoSize), f.extra);
    }
}

TEST(StartPageFrame, InitializeResultsAndPublication)
{
    StartPage sp;
    // Taken before the inner scope so that the count after it proves the frame left no window
    // behind.
    const size_t windowsBefore = uiengine::ProcessWindows().windowCount();
    {
        GettingStartedFrame frame(sp.Env());
        uint32_t handle = 0;
        // Before Initialize there is no window, and these calls answer kFalse instead of failing.
        EXPECT_EQ(frame.GetWindowHandle(&handle), kFalse);
        EXPECT_EQ(frame.Show(), kFalse);
        EXPECT_EQ(frame.Close(), kFalse);
        ServiceObject* window = nullptr;
        EXPECT_EQ(frame.GetUIWndPtr(&window), kFalse);
        // A refused argument does not use up the frame's single initialization: the next call
        // still succeeds, and only the one after it reports kAlreadyInitialized.
        EXPECT_EQ(frame.Initialize(nullptr), kBadArgument);
        EXPECT_EQ(frame.Initialize(&ctx), kOk);
        EXPECT_EQ(frame.Initialize(&ctx), kAlreadyInitialized);
        EXPECT_EQ(frame.GetWindowHandle(&handle), kOk);
        EXPECT_EQ(frame.GetWindowHandle(nullptr), kBadArgument);
        ASSERT_EQ(frame.GetUIWndPtr(&window), kOk);
        // Declared after frame, so it is released before the frame is destroyed at the end of the
        // scope.
        BasicServiceObjectPtr held(window);
        EXPECT_EQ(window, frame.view()->window());
        EXPECT_STREQ(window->interfaceName, "UIWnd");
        // Initialize publishes exactly once, pairing the name made of product name and session
        // with the window's handle, so others can find the window.
        ASSERT_EQ(sp.published.size(), 1u);
        EXPECT_EQ(sp.published[0].first, u"ZURA PDF - GettingStarted - S0007");
        EXPECT_EQ(sp.published[0].second, handle);
        auto info = Info(frame);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->title, u"ZURA PDF - Getting Started");
        EXPECT_EQ(info->className, u"UI-ENGINE-GETTING-STARTED-WND-CLASS");
        EXPECT_EQ(info->style, 0x82000000u);
        EXPECT_NE(info->smallIcon, 0u);
        EXPECT_NE(info->bigIcon, 0u);
        // Centred in the primary work area of 1920 x 1040.
        EXPECT_EQ(info->rect, (Rect{560, 220, 1360, 820}));
        EXPECT_EQ(frame.Show(), kOk);
        EXPECT_TRUE(Info(frame)->visible);
        EXPECT_NE(frame.view()->loopThreadId(), 0u);
        // Close ends the window; the view ended the loop.
        EXPECT_EQ(frame.Close(), kOk);
        // Uses the handle fetched earlier, since the view reports 0 once its window has closed.
        EXPECT_FALSE(uiengine::ProcessWindows().IsWindow(handle));
        EXPECT_EQ(frame.view()->handler(), frame.view()->handler()); // kept until the view goes
    }
    EXPECT_EQ(uiengine::ProcessWindows().windowCount(), windowsBefore);

    FrameEnvironment noBrand = sp.Env();
    noBrand.brand = nullptr;
    // A missing brand record raises an exception, while a record without a product name, below, is
    // answered with kFalse. Neither path may leave a window, which the count after them checks.
    EXPECT_THROW(GettingStartedFrame(noBrand).Initialize(&ctx), ServiceObjectException);
    BrandTexts empty;
    FrameEnvironment noName = sp.Env();
    noName.brand = &empty;
    EXPECT_EQ(GettingStartedFrame(noName).Initialize(&ctx), kFalse);
    EXPECT_EQ(uiengine::ProcessWindows().windowCount(), windowsBefore);

    // Kernel objects that cannot be had: the window stays, one level-1 line.
    sp.log.clear();
    FrameEnvironment failing = sp.Env();
    // Publishing fails by exception after the window exists; Initialize has to catch it, log it
    // and still return kOk.
    failing.publish = [](const std::u16string&, uint32_t) {
        throw WinCommon::WinException(13, "Fail to open the instance memory", "test", __FILE__, __LINE__);
    };
    GettingStartedFrame frame(failing);
    EXPECT_EQ(frame.Initialize(&ctx), kOk);
    EXPECT_NE(frame.view()->WindowHandle(), 0u);
    // Counts level-1 lines instead of looking at the last one, as lines of other levels may stand
    // in the same log.
    size_t errors = 0;
    for (const auto& [level, line] : sp.log)
        if (level == 1) {
            ++errors;
            EXPECT_NE(line.find("\"ZURA PDF - GettingStarted - S0007\" application kernel objects"), std::string::npos);
        }
    EXPECT_EQ(errors, 1u);

    // A runtime folder that is not the user's own is reported the same way.
    sp.log.clear();
    FrameEnvironment foreign = sp.Env();
    // Throws WinCommon::Exception where the case above threw WinException, so both types have to
    // be caught around publishing.
    foreign.publish = [](const std::u16string&, uint32_t) {
        throw WinCommon::Exception("The instance folder belongs to another user.", "test", __FILE__, __LINE__);
    };
    // The previous frame is still alive here, so two frames with the same brand and session exist
    // side by side.
    GettingStartedFrame second(foreign);
    EXPECT_EQ(second.Initialize(&ctx), kOk);
    EXPECT_EQ(std::count_if(sp.log.begin(), sp.log.end(), [](const auto& l) { return l.first == 1; }), 1);
}

TEST(StartPageFrame, TheFrameIsFoundFromItsWindow)
{
    StartPage sp;
    // A minimal object whose use is its interface name, "UIRootFrame", by which the view is asked
    // for it; the test does not call its method.
    class Impl {
    public:
        int32_t Nothing() { return 0; }
    };
    using Frame = SODetails::ServiceObjectCppTheConcrete<
        SOImpl::Interface<"UIRootFrame", SOImpl::Method<"PushParam", &Impl::Nothing>>, Impl>;
    BasicServiceObjectPtr self = Frame::Create();
    FrameEnvironment env = sp.Env();
    env.frameObject = self.get();
    GettingStartedFrame frame(env);
    ASSERT_EQ(frame.Initialize(&ctx), kOk);
    int32_t found = 0;
    ServiceObject* object = nullptr;
    frame.view()->OnQueryObject(&found, SODetails::HashName("UIRootFrame"), &object);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(object, self.get());
    BasicServiceObjectPtr taken(object);
    // Cleared first, so the 1 from the query before cannot pass for an answer to this one.
    found = 0;
    frame.view()->OnQueryObject(&found, SODetails::HashName("UIOther"), &object);
    EXPECT_EQ(found, 0);
    // The registry holds the frame weakly.
    taken.Reset();
    self.Reset();
    object = nullptr;
    frame.view()->OnQueryObject(&found, SODetails::HashName("UIRootFrame"), &object);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(object, nullptr);
}

TEST(StartPageHandler, NavigationCompactStripsAndTheCheckBox)
{
    StartPage sp;
    GettingStartedFrame frame(sp.Env());
    ASSERT_EQ(frame.Initialize(&ctx), kOk);
    GettingStartedHandler& h = Handler(frame);
    EXPECT_EQ(h.currentPanel(), PanelID::Default);
    EXPECT_FALSE(Compact(frame));

    // The page has ten tabs and the panels form a ring, so ten steps end where they began.
    for (int i = 0; i < 10; ++i)
        Click(frame, "#next");
    EXPECT_EQ(h.currentPanel(), PanelID::Default);
    EXPECT_STREQ(PanelName(h.currentPanel()), "panel-default");

    // One step back from the first panel wraps round to the last one.
    Click(frame, "#previous");
    EXPECT_STREQ(PanelName(h.currentPanel()), "panel-ocr");
    EXPECT_TRUE(Compact(frame)); // the tab behaviour reported the expansion
    // Exactly one tab may be selected; a second match would mean the old tab kept its mark.
    ASSERT_EQ(Page(frame).Select("[selected]").size(), 1u);
    EXPECT_EQ(Page(frame).Attribute(Page(frame).SelectFirst("[selected]"), "panel"), "panel-ocr");
    Click(frame, "#home");
    EXPECT_EQ(h.currentPanel(), PanelID::Default);
    EXPECT_FALSE(Compact(frame));

    // A click on something else changes nothing and is still handled.
    EXPECT_EQ(Deliver(frame, uiabi::kBehaviorButtonClick, Page(frame).SelectFirst("#customize")), 1);
    // With an additional bit set the code is no longer a plain click, so #next does not move the
    // panel although the event counts as handled.
    EXPECT_EQ(Deliver(frame, uiabi::kBehaviorButtonClick | 0x8000, Page(frame).SelectFirst("#next")), 1);
    EXPECT_EQ(h.currentPanel(), PanelID::Default);
    // An id outside the panels falls back to the default panel's name.
    EXPECT_STREQ(PanelName(42), "panel-default");
    // A tab of the home panel reported as expanded changes nothing.
    EXPECT_EQ(Deliver(frame, uiabi::kBehaviorElementExpanded, Page(frame).SelectFirst("div[panel=\"panel-default\"]")),
        1);
    EXPECT_FALSE(Compact(frame));

    // The check box follows the option and sets it (a click turns it over).
    UIElement box = Page(frame).SelectFirst("#DonotShowWindow");
    // The box says "do not show", so its state is the reverse of the option: showAtStart is true
    // here and the box starts unchecked.
    EXPECT_EQ(Page(frame).State(box) & uiabi::kStateChecked, 0u);
    Click(frame, "#DonotShowWindow");
    EXPECT_NE(Page(frame).State(box) & uiabi::kStateChecked, 0u);
    EXPECT_FALSE(TypedValue::Get(sp.showAtStart));
    Click(frame, "#DonotShowWindow");
    EXPECT_TRUE(TypedValue::Get(sp.showAtStart));

    Click(frame, "#minimize");
    EXPECT_TRUE(Info(frame)->minimized);
    // Saved before the click, because the view gives 0 as soon as the window is closed.
    const uint32_t handle = frame.view()->WindowHandle();
    Click(frame, "#start");
    EXPECT_FALSE(uiengine::ProcessWindows().IsWindow(handle)); // closed with code 2
    EXPECT_EQ(frame.view()->WindowHandle(), 0u);
    // The handler was detached: a late event finds no window.
    EXPECT_EQ(Deliver(frame, uiabi::kBehaviorButtonClick, nullptr), 1);
}

TEST(StartPageHandler, OptionFalseAtStartShowsTheBoxChecked)
{
    StartPage sp;
    // Set before Initialize, which is when the box takes its first state from the option.
    TypedValue::Set(sp.showAtStart, false);
    GettingStartedFrame frame(sp.Env());
    ASSERT_EQ(frame.Initialize(&ctx), kOk);
    UIElement box = Page(frame).SelectFirst("#DonotShowWindow");
    EXPECT_EQ(Page(frame).State(box) & uiabi::kStateChecked, uiabi::kStateChecked);
    Click(frame, "#DonotShowWindow");
    EXPECT_TRUE(TypedValue::Get(sp.showAtStart));
}

TEST(StartPageView, TranslationFromTheSourceTokenBrandTextsAndTitle)
{
    StartPage sp;
    GettingStartedFrame frame(sp.Env());
    ASSERT_EQ(frame.Initialize(&ctx), kOk);
    const RootBinding& page = Page(frame);
    // The words and the product name are separate elements, so only the words are translated. The
    // trailing blank belongs to the words and parts them from the name: "Start Using ZURA PDF".
    UIElement start = page.SelectFirst("#start > [localize]");
    ASSERT_TRUE(start);
    EXPECT_EQ(page.Text(start), "Start Using ");
    EXPECT_EQ(page.Text(page.SelectFirst("#start > nobr")), "ZURA PDF");
    ServiceObject* window = frame.view()->window();
    // Changed before SetLocale, because the translate callback reads this field and not the name
    // given to the window.
    sp.locale = "de";
    EXPECT_EQ(0, uiabi::window::SetLocale(window, "de"));
    EXPECT_EQ(page.Text(start), "[de]Start Using ");
    sp.locale = "fr";
    uiabi::window::SetLocale(window, "fr");
    EXPECT_EQ(page.Text(start), "[fr]Start Using "); // from the source again, not from the German text
    // One pass during Initialize in "en", then one for each of the two locale changes.
    EXPECT_EQ(frame.view()->translations(), 3u);

    // Shade on twice and off once leaves the page unshaded; the page has
    // no maximize / restore buttons, so those notifications do nothing.
    frame.view()->OnShade(true);
    frame.view()->OnShade(true);
    EXPECT_TRUE(frame.view()->shaded());
    frame.view()->OnShade(false);
    EXPECT_FALSE(frame.view()->shaded());
    frame.view()->OnMaximized(true);
}

TEST(StartPageArchive, TheLinkedArchiveHoldsThePageAndEverythingTheCodeSelects)
{
    // The module registers its archive with the first registry that asks. The second one also gets
    // true but stays empty, so this test depends on no earlier RegisterResources call in the
    // process having used another registry.
    static uiengine::ResourceRegistry engine;
    ASSERT_TRUE(RegisterResources(engine));
    ASSERT_TRUE(RegisterResources(engine)); // once per module
    uiengine::ResourceRegistry other;
    ASSERT_TRUE(RegisterResources(other));
    EXPECT_EQ(engine.size(), 1u);
    EXPECT_EQ(other.size(), 0u);
    auto html = engine.Resolve(kPagePath);
    ASSERT_TRUE(html);
    // The stored page starts with the UTF-8 byte order mark, and Parse below has to accept it.
    EXPECT_EQ(html->substr(0, 3), "\xEF\xBB\xBF");
    auto page = uiengine::Document::Parse(*html);
    ASSERT_TRUE(page);
    // Renaming one of these ids, classes or attributes in the page fails here with the selector as
    // the message, instead of as a dead button later.
    for (const char* sel : {"#minimize", "#close", "#previous", "#home", "#next", "#TabsMenu", "#DonotShowWindow",
             "#start", "#customize[action=\"CustomizeAppLink\"]", "div[class=\"strip\"]", "div.main", "div.caption",
             "[caption-area]", "button[type=\"checkbox\"]", "nobr[dvar=\"ProductName\"]",
             ".tabs-menu.flow-horizontal > .strip[role=\"page-tab-list\"] > [role=\"page-tab\"]",
             "div[panel=\"panel-default\"][selected]", "div[name=\"panel-default\"]", ".slides .about-module"})
        EXPECT_FALSE(page->Select(sel).empty()) << sel;
    // Panel ids run from 1 to Count - 1. Each needs exactly one tab, found by its panel attribute,
    // and one slide, found by its name, or navigation would lead to nothing.
    for (int id = 1; id < PanelID::Count; ++id) {
        const std::string name = PanelName(id);
        EXPECT_EQ(page->Select("div[panel=\"" + name + "\"]").size(), 1u) << name;
        EXPECT_EQ(page->Select("div[name=\"" + name + "\"].slides").size(), 1u) << name;
    }
    EXPECT_EQ(page->Select(".tabs-menu > .strip > [role=\"page-tab\"]").size(), 10u);
    for (const char* image : {"min-but.png", "close-but.png", "arrow-but-left.png", "home-but.png",
             "arrow-but-right.png", "gs-fon.png", "view.png", "ocr.png", "checkbox/checkbox-normal.png",
             "checkbox/checkbox-normal-check.png", "checkbox/checkbox-hover.png"})
        EXPECT_TRUE(engine.Resolve(std::string("getting-started/images/") + image)) << image;
}

namespace {

// A stored (uncompressed) zip of the page alone, built by hand.
std::string ZipWith(const std::string& html)
{
    // The entry carries the start page's own path, so the engine resolves the substitute in its
    // place.
    std::string name = kPagePath, out;
    // Zip numbers are little-endian: the low byte goes first, and u32 writes its low half first,
    // so 0x04034b50 comes out as 50 4B 03 04.
    auto u16 = [&](uint16_t v) { out.append({char(v & 0xFF), char(v >> 8)}); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); };
    // The checksum covers the uncompressed page and must be the same in both headers.
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(html.data()), static_cast<uInt>(html.size())));
    // Local header: 30 bytes, then name and data. Method 0 means stored, so the compressed and
    // uncompressed sizes are the same number. The comma operator runs left to right, which keeps
    // the fields in order.
    u32(0x04034b50), u16(20), u16(0), u16(0), u16(0), u16(0), u32(crc), u32(uint32_t(html.size())),
        u32(uint32_t(html.size())), u16(uint16_t(name.size())), u16(0);
    out += name + html;
    // Offset of the central directory: 30 plus the lengths of name and page.
    const uint32_t central = static_cast<uint32_t>(out.size());
    // The central entry repeats the values of the local header; its last field is that header's
    // offset, 0 because it opens the archive.
    u32(0x02014b50), u16(20), u16(20), u16(0), u16(0), u16(0), u16(0), u32(crc), u32(uint32_t(html.size())),
        u32(uint32_t(html.size())), u16(uint16_t(name.size())), u16(0), u16(0), u16(0), u16(0), u32(0), u32(0);
    out += name;
    const uint32_t centralSize = static_cast<uint32_t>(out.size()) - central;
    // The end record counts one entry, on this disk and in total, then gives the directory's size
    // before its offset; readers start from here.
    u32(0x06054b50), u16(0), u16(0), u16(1), u16(1), u32(centralSize), u32(central), u16(0);
    return out;
}

// An engine whose archive holds another page in place of the start page.
void ServeInstead(StartPage& sp, const std::string& html)
{
    // Stops registerResources from adding the real archive. With an empty html nothing is
    // registered at all, which stands for a page that cannot be found. Call this before
    // Initialize.
    sp.withArchive = false;
    if (html.empty())
        return;
    auto archive = uiengine::ResourceArchive::FromZip(ZipWith(html));
    // A fatal check leaves only this helper, not the calling test.
    ASSERT_TRUE(archive);
    sp.state.resources.Register(std::move(archive));
}

} // namespace

TEST(StartPageView, PageOperationsOnAnotherPage)
{
    StartPage sp;
    ServeInstead(sp,
        "<html><head><title>T</title></head><body><p localize=\"k\"></p><p localize>a</p>"
        "<b dvar=\"productname\">x</b><b dvar=\"BrandName\"></b><b dvar=\"Other\">o</b></body></html>");
    GettingStartedFrame frame(sp.Env());
    ASSERT_EQ(frame.Initialize(&ctx), kOk);
    const RootBinding& page = Page(frame);
    std::vector<std::string> keys;
    // The element without text is skipped; the other has no key.
    EXPECT_EQ(TranslatePage(page,
                  [&](const std::string& key, const std::string& s) {
                      keys.push_back(key);
                      return s + "!";
                  }),
        1u);
    EXPECT_EQ(keys, std::vector<std::string>{""});
    EXPECT_EQ(page.Text(page.SelectFirst("p[localize=\"k\"]")), "");
    // Names are matched without regard to case, so "productname" and "BrandName" count and "Other"
    // keeps its text. Initialize has filled them already, so the result counts elements filled,
    // not texts changed.
    EXPECT_EQ(FillBrandVariables(page, sp.brand), 2u);
    EXPECT_EQ(page.Text(page.SelectFirst("[dvar=\"productname\"]")), "ZURA PDF");
    EXPECT_EQ(page.Text(page.SelectFirst("[dvar=\"Other\"]")), "o");
    EXPECT_EQ(PageTitle(page, "P"), "P - T");
    EXPECT_EQ(Info(frame)->title, u"ZURA PDF - T");

    ModalShade shade;
    shade.On(page, true);
    shade.On(page, true);
    EXPECT_TRUE(shade.shaded());
    shade.Off(page, true);
    EXPECT_FALSE(shade.shaded());

    // A page without any title keeps the window text given at creation.
    StartPage plain;
    ServeInstead(plain, "<html><body><i>x</i></body></html>");
    GettingStartedFrame untitled(plain.Env());
    ASSERT_EQ(untitled.Initialize(&ctx), kOk);
    EXPECT_EQ(PageTitle(Page(untitled), "P"), "");
    EXPECT_EQ(Info(untitled)->title, u"ZURA PDF - Getting Started");
}

TEST(StartPageFrame, PagesThatAreNotTheStartPage)
{
    // Ten thousand elements to translate, to show that a very large page still initializes.
    std::string many = "<html><body>";
    for (int i = 0; i < 10000; ++i)
        many += "<span localize>x</span>";
    many += "</body></html>";
    // The binary text is given with length 12, which takes in the terminating zero after its 11
    // characters, so the page also holds a zero byte.
    struct Case {
        std::string html;
        int32_t init;
    } cases[] = {{"", 0x40007}, {std::string("\x01\x02\xff\xfe binary", 12), kOk}, {many, kOk}};
    for (const auto& c : cases) {
        StartPage sp;
        ServeInstead(sp, c.html);
        const size_t windows = uiengine::ProcessWindows().windowCount();
        GettingStartedFrame frame(sp.Env());
        if (c.init != kOk) {
            // The page is not in the archives: the window is closed with
            // code 2, one level-1 line names the page, the error is raised.
            try {
                frame.Initialize(&ctx);
                ADD_FAILURE() << "no error";
            } catch (const ServiceObjectException& error) {
                EXPECT_EQ(error.Code(), c.init);
            }
            // The frame object is still alive here, so it was Initialize that closed the window
            // and not the destructor.
            EXPECT_EQ(uiengine::ProcessWindows().windowCount(), windows);
            ASSERT_FALSE(sp.log.empty());
            EXPECT_EQ(sp.log.back().first, 1);
            EXPECT_NE(sp.log.back().second.find("Fail to initialize view for resource getting-started"),
                std::string::npos);
            continue;
        }
        EXPECT_EQ(frame.Initialize(&ctx), c.init);
        // Without the page's elements the handler has nothing to drive.
        EXPECT_EQ(Deliver(frame, uiabi::kBehaviorButtonClick, Page(frame).root()), 1);
        EXPECT_EQ(Handler(frame).currentPanel(), PanelID::Default);
    }
}
