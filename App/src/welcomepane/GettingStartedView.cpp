/*
 * Shows the start page in an engine window and keeps its content up to date as the window reports
 * events. The constructor picks a creation strategy, makes the window, attaches the event table
 * and only then loads the page. From there control comes from the engine: a table callback
 * recovers the view from its context pointer and runs one On... action inside Guarded. The actions
 * reach the page through RootBinding, which OnWindowCreated binds and OnForget or OnDestroyed
 * releases, and those that change the page first ask ready() or hand its answer on. The free page
 * functions hold no state, so what a later translation pass needs is kept on the elements
 * themselves.
 */
#include "GettingStartedView.h"

#include "GettingStartedHandler.h"

#include <charsetkit/Strings.h>
#include <platform/IgnoreError.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <ui/engine/WindowSystem.h>

#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace Welcomepane {
namespace {

namespace abi = ui_engine_abi;
using SODetails::BasicServiceObjectPtr;
using SODetails::CallEntryIfPresent;

// Attribute that carries an element's untranslated text from one translation pass to the next.
constexpr const char* kSourceToken = "__l_o_c_a_l_e__t_o_k_e_n__";
// Keys longer than this are cut: translation keys are short names.
constexpr size_t kMaxKeyLength = 260;
constexpr uint32_t kEndMarker = 0x54464F45;
// The module's icon resource 1, as the window system names its icons.
constexpr intptr_t kSmallIcon = 0x10001, kBigIcon = 0x10002;

// The kernel's id of the calling thread, which is not the value pthread_self gives.
uint32_t ThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

// Receives text from the engine for Attribute and Text. The length is passed on, so the text need
// not end in a null character. Each call replaces the string, so the last text delivered is the
// one kept.
void SL_STDCALL AppendText(void* context, const char* text, uint32_t length)
{
    static_cast<std::string*>(context)->assign(text, length);
}

int32_t SL_STDCALL CollectElement(void* context, UIElement element)
{
    static_cast<std::vector<UIElement>*>(context)->push_back(element);
    return 0;
}

std::string FirstText(const RootBinding& page, const char* selector)
{
    UIElement e = page.SelectFirst(selector);
    return e != nullptr ? page.Text(e) : std::string();
}

// Translates one list of elements. For an element reading "Open", the first pass stores "Open" as
// its token and shows the translation; a pass after a language change reads "Open" from the token,
// not the text on screen. An element is counted even if its translation equals the old text.
size_t TranslateElements(const RootBinding& page, const std::vector<UIElement>& elements, const Translator& translate)
{
    size_t changed = 0;
    for (UIElement e : elements) {
        std::string source = page.Attribute(e, kSourceToken).value_or("");
        if (source.empty()) {
            // No token yet, so the visible text is still the source. An element with no text is
            // skipped without a token, so text it gains later is picked up by the next pass.
            source = page.Text(e);
            if (source.empty())
                continue;
            // The token must be written before SetText below replaces the only copy of the source.
            page.SetAttribute(e, kSourceToken, source);
        }
        std::string key = page.Attribute(e, "localize").value_or("");
        if (key.size() > kMaxKeyLength)
            key.resize(kMaxKeyLength);
        page.SetText(e, translate(key, source));
        ++changed;
    }
    return changed;
}

} // namespace

// ---- root binding ----

void RootBinding::Bind(ServiceObject* window, UIElement root)
{
    window_ = SODetails::ServiceObjectWeakReference(window);
    root_ = root;
}

void RootBinding::Release()
{
    window_ = SODetails::ServiceObjectWeakReference();
    root_ = nullptr;
}

// A null scope means the whole page. The result is empty when nothing matches, when the window is
// gone or before Bind, so callers can loop over it without a check.
std::vector<UIElement> RootBinding::Select(const char* selector, UIElement scope) const
{
    std::vector<UIElement> out;
    // Window() turns the weak reference into a strong one for the length of the call, so the
    // window cannot be freed while the engine is working in it. The other operations do the same.
    if (BasicServiceObjectPtr w = Window(); w && root_ != nullptr)
        abi::window::SelectElements(w.get(), scope, selector, &CollectElement, static_cast<void*>(&out));
    return out;
}

// Gives null when nothing matches. The element operations ignore a null element, so the result can
// be passed straight to them, as ModalShade does.
UIElement RootBinding::SelectFirst(const char* selector) const
{
    const std::vector<UIElement> all = Select(selector);
    return all.empty() ? nullptr : all.front();
}

bool RootBinding::Matches(UIElement element, const char* selector) const
{
    int32_t matched = 0;
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::MatchElement(w.get(), element, selector, &matched);
    return matched != 0;
}

// The present flag separates a missing attribute, which gives nullopt, from one that exists with
// an empty value, which gives an empty string.
std::optional<std::string> RootBinding::Attribute(UIElement element, const char* name) const
{
    std::string value;
    int32_t present = 0;
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::GetElementAttribute(w.get(), element, name, &AppendText, static_cast<void*>(&value), &present);
    if (present == 0)
        return std::nullopt;
    return value;
}

void RootBinding::SetAttribute(UIElement element, const char* name, const std::string& value) const
{
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::SetElementAttribute(w.get(), element, name, value.c_str());
}

void RootBinding::RemoveAttribute(UIElement element, const char* name) const
{
    // A null value asks for removal; SetAttribute cannot do this, because its string always yields
    // a non-null pointer.
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::SetElementAttribute(w.get(), element, name, static_cast<const char*>(nullptr));
}

uint32_t RootBinding::State(UIElement element) const
{
    uint32_t state = 0;
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::GetElementState(w.get(), element, &state);
    return state;
}

void RootBinding::SetState(UIElement element, uint32_t set, uint32_t clear) const
{
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::SetElementState(w.get(), element, set, clear);
}

std::string RootBinding::Text(UIElement element) const
{
    std::string text;
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::GetElementText(w.get(), element, &AppendText, static_cast<void*>(&text));
    return text;
}

void RootBinding::SetText(UIElement element, const std::string& text) const
{
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::SetElementText(w.get(), element, text.c_str());
}

void RootBinding::SetStyle(UIElement element, const char* name, const char* value) const
{
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::SetElementStyle(w.get(), element, name, value);
}

// Whether the element handled the method is not reported, so a page without it is passed over
// silently.
void RootBinding::CallMethod(UIElement element, const char* method, const std::string& argument) const
{
    int32_t handled = 0;
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::CallElementMethod(w.get(), element, method, argument.c_str(), &handled);
}

std::vector<UIElement> RootBinding::FrameRoots(UIElement element) const
{
    std::vector<UIElement> out;
    if (BasicServiceObjectPtr w = Window(); w && element != nullptr)
        abi::window::FrameDocuments(w.get(), element, &CollectElement, static_cast<void*>(&out));
    return out;
}

// ---- page operations ----

size_t TranslatePage(const RootBinding& page, const Translator& translate)
{
    size_t changed = TranslateElements(page, page.Select("[localize]"), translate);
    // The frame documents under "body", and theirs in turn.
    std::vector<UIElement> frames;
    if (UIElement body = page.SelectFirst("body"))
        frames = page.FrameRoots(body);
    // The list grows while it is walked, so the loop uses an index; push_back may move the storage
    // and would break iterators. The walk goes level by level: body's frames first, then the
    // frames inside them. The limit of 1000 documents makes it end even if frames lead back to
    // each other.
    for (size_t i = 0; i < frames.size() && i < 1000; ++i) {
        changed += TranslateElements(page, page.Select("[localize]", frames[i]), translate);
        for (UIElement inner : page.FrameRoots(frames[i]))
            frames.push_back(inner);
    }
    return changed;
}

// An element whose name is not one of the four keeps its text and is not counted. A known name
// with an empty brand text does clear the element and counts.
size_t FillBrandVariables(const RootBinding& page, const BrandTexts& brand)
{
    size_t filled = 0;
    for (UIElement e : page.Select("[dvar]")) {
        const std::string name = page.Attribute(e, "dvar").value_or("");
        const std::string* text = nullptr;
        if (strcasecmp(name.c_str(), "ProductName") == 0)
            text = &brand.productName;
        else if (strcasecmp(name.c_str(), "BrandName") == 0)
            text = &brand.brandName;
        else if (strcasecmp(name.c_str(), "CompanyName") == 0)
            text = &brand.companyName;
        else if (strcasecmp(name.c_str(), "LegalCopyright") == 0)
            text = &brand.legalCopyright;
        if (text == nullptr)
            continue;
        page.SetText(e, *text);
        ++filled;
    }
    return filled;
}

// Tries the sources in order and stops at the first with text. Only the second gets the product in
// front: with product "Foo" and a head title "Start" the result is "Foo - Start", while
// "#wnd-title" is used exactly as written.
std::string PageTitle(const RootBinding& page, const std::string& product)
{
    std::string title = FirstText(page, "head > #wnd-title");
    if (!title.empty())
        return title;
    const std::string head = FirstText(page, "head > title");
    if (!head.empty())
        return product + " - " + head;
    return FirstText(page, "body .TitleDiv");
}

// The state is a flag and not a count: a second On before an Off returns at once, so shade_enter
// is not called twice in a row, and a single Off ends the shade however many Ons came before.
void ModalShade::On(const RootBinding& page, bool ready)
{
    if (shaded_)
        return;
    if (ready) {
        page.CallMethod(page.SelectFirst("body"), "shade_enter", "");
        page.SetAttribute(page.SelectFirst("#ShadowParentDiv"), "darkness", "");
    }
    shaded_ = true;
}

void ModalShade::Off(const RootBinding& page, bool ready)
{
    // While the page is not ready the flag stays set, so a later Off can still clear the shade.
    if (!shaded_ || !ready)
        return;
    page.RemoveAttribute(page.SelectFirst("#ShadowParentDiv"), "darkness");
    for (UIElement shadow : page.Select("#ShadowParentDiv > #ShadowDiv"))
        page.SetStyle(shadow, "visibility", "collapse");
    page.CallMethod(page.SelectFirst("body"), "shade_leave", "");
    shaded_ = false;
}

// ---- the view ----

namespace {

// The pointer must be the one InitializeWindow gave to Attach, a GettingStartedView converted to
// void; the cast back is valid only for that exact type.
GettingStartedView* ViewOf(void* view)
{
    return static_cast<GettingStartedView*>(view);
}

// Every callback runs its action inside one guard: no error leaves for
// the engine.
template <class Action>
void Guarded(void* view, const char* what, Action&& action) noexcept
{
    // The function is noexcept, so an exception not derived from std::exception would end the
    // process. Actions should throw only derived types.
    try {
        action(*ViewOf(view));
    } catch (const std::exception& error) {
        // LogCallbackFailure is itself noexcept, so reporting one failure cannot raise a second.
        ViewOf(view)->LogCallbackFailure(what, error.what());
    }
}

// Stands in the slots the view has no action for, so that no slot is null.
void SL_STDCALL Nothing() noexcept {}
void SL_STDCALL QueryObject(void* v, int32_t* found, uint32_t id, ServiceObject** out) noexcept
{
    Guarded(v, "query object", [&](GettingStartedView& view) { view.OnQueryObject(found, id, out); });
}
void SL_STDCALL Translate(void* v, int32_t flag) noexcept
{
    Guarded(v, "translation", [&](GettingStartedView& view) { view.OnTranslate(flag); });
}
void SL_STDCALL BrandTextsCallback(void* v) noexcept
{
    Guarded(v, "brand texts", [](GettingStartedView& view) { view.OnBrandTexts(); });
}
void SL_STDCALL Created(void* v, uint32_t handle, void*) noexcept
{
    Guarded(v, "window created", [&](GettingStartedView& view) { view.OnWindowCreated(handle); });
}
void SL_STDCALL Title(void* v) noexcept
{
    Guarded(v, "title", [](GettingStartedView& view) { view.OnTitle(); });
}
void SL_STDCALL Maximized(void* v, uintptr_t, uintptr_t) noexcept
{
    Guarded(v, "maximized", [](GettingStartedView& view) { view.OnMaximized(true); });
}
void SL_STDCALL Restored(void* v, uintptr_t, uintptr_t) noexcept
{
    Guarded(v, "restored", [](GettingStartedView& view) { view.OnMaximized(false); });
}
void SL_STDCALL ObjectTouched(void*, ServiceObject* object) noexcept
{
    // Takes and drops a reference; no other effect.
    BasicServiceObjectPtr::Share(object);
}
void SL_STDCALL ShadeOn(void* v, uintptr_t, uintptr_t) noexcept
{
    Guarded(v, "shade on", [](GettingStartedView& view) { view.OnShade(true); });
}
void SL_STDCALL ShadeOff(void* v, uintptr_t, uintptr_t) noexcept
{
    Guarded(v, "shade off", [](GettingStartedView& view) { view.OnShade(false); });
}
void SL_STDCALL Forget(void* v) noexcept
{
    Guarded(v, "forget", [](GettingStartedView& view) { view.OnForget(); });
}
void SL_STDCALL Destroyed(void* v) noexcept
{
    Guarded(v, "window destroyed", [](GettingStartedView& view) { view.OnDestroyed(); });
}
void SL_STDCALL DocumentComplete(void* v, uintptr_t) noexcept
{
    Guarded(v, "document complete", [](GettingStartedView& view) { view.OnDocumentComplete(); });
}

// Builds the table for EventTable. A new notification needs a callback above, an action on the
// view and a line here that puts the callback in its slot.
abi::WindowEventTable MakeTable()
{
    abi::WindowEventTable table{};
    table.tag = abi::kWindowEventTableTag;
    table.size = sizeof(abi::WindowEventTable);
    // This fill has to come before the assignments below, since it would overwrite them.
    for (void*& callback : table.callbacks)
        callback = reinterpret_cast<void*>(&Nothing);
    table.callbacks[abi::kEventQueryObject] = reinterpret_cast<void*>(&QueryObject);
    table.callbacks[abi::kEventTranslate] = reinterpret_cast<void*>(&Translate);
    table.callbacks[abi::kEventBrandTexts] = reinterpret_cast<void*>(&BrandTextsCallback);
    table.callbacks[abi::kEventCreated] = reinterpret_cast<void*>(&Created);
    table.callbacks[abi::kEventTitle] = reinterpret_cast<void*>(&Title);
    table.callbacks[abi::kEventMaximized] = reinterpret_cast<void*>(&Maximized);
    table.callbacks[abi::kEventRestored] = reinterpret_cast<void*>(&Restored);
    table.callbacks[15] = reinterpret_cast<void*>(&ObjectTouched);
    table.callbacks[16] = reinterpret_cast<void*>(&ObjectTouched);
    table.callbacks[abi::kEventShadeOn] = reinterpret_cast<void*>(&ShadeOn);
    table.callbacks[abi::kEventShadeOff] = reinterpret_cast<void*>(&ShadeOff);
    table.callbacks[abi::kEventForget] = reinterpret_cast<void*>(&Forget);
    // Slot 20 runs the same action as kEventForget; running it twice is harmless, because it only
    // clears what may already be clear.
    table.callbacks[20] = reinterpret_cast<void*>(&Forget);
    table.callbacks[abi::kEventDestroyed] = reinterpret_cast<void*>(&Destroyed);
    table.callbacks[abi::kEventDocumentComplete] = reinterpret_cast<void*>(&DocumentComplete);
    table.endMarker = kEndMarker;
    return table;
}

} // namespace

const abi::WindowEventTable& GettingStartedView::EventTable()
{
    // Built on the first call and shared by every view, since it holds nothing that belongs to one
    // view. Static storage keeps the address given to Attach valid after a view is gone.
    static const abi::WindowEventTable table = MakeTable();
    return table;
}

// Resources are registered before the window is initialised, because the page is loaded during
// initialisation. The environment holds plain pointers: the brand texts and the showAtStart record
// are read in later callbacks, so both must outlive the view's use of them.
GettingStartedView::GettingStartedView(ViewEnvironment env) : env_(std::move(env))
{
    thread_ = ThreadId();
    if (env_.engine != nullptr && env_.registerResources)
        env_.registerResources(env_.engine);
    BasicServiceObjectPtr strategy;
    try {
        if (env_.makeStrategy)
            strategy = env_.makeStrategy();
    } catch (const std::exception& error) {
        // Failing to make the strategy is not fatal: it is logged, and the engine's default
        // strategy is tried next.
        Log(2, std::string("Fail to make the start page's window strategy: ") + error.what());
    }
    if (!strategy && env_.engine != nullptr) {
        CallEntryIfPresent<abi::engine::DefaultStrategyFn>(env_.engine, abi::engine::kDefaultStrategy,
            strategy.Receive());
        if (!strategy) {
            InitializeWindow(nullptr);
            return;
        }
    }
    InitializeWindow(strategy.get());
}

// Makes the window and loads the page. Without an engine, or if the engine makes no window, it
// returns quietly and window() stays null. The strategy is only borrowed, so the caller must keep
// it alive during the call; null is passed on when neither source gave one.
void GettingStartedView::InitializeWindow(ServiceObject* strategy)
{
    if (env_.engine == nullptr)
        return;
    BasicServiceObjectPtr made;
    CallEntryIfPresent<abi::engine::CreateWindowFn>(env_.engine, abi::engine::kCreateWindow, made.Receive());
    // Stored before Attach and Initialize, because callbacks such as OnWindowCreated read window_
    // and do nothing while it is empty.
    window_ = std::move(made);
    if (!window_)
        return;
    published_.exchange(window_.get());
    BasicServiceObjectPtr engineObject;
    CallEntryIfPresent<abi::engine::WindowEngineFn>(env_.engine, abi::engine::kWindowEngine, engineObject.Receive());
    if (engineObject)
        abi::window::SetEngine(window_.get(), engineObject.get());
    // Attached before Initialize so that notifications sent while the page loads already reach
    // this view. The last argument comes back as the callbacks' context pointer.
    abi::window::Attach(window_.get(), static_cast<const void*>(&EventTable()), static_cast<void*>(this));
    const abi::UIWndInitializeCtx context{0, kPagePathW, strategy};
    try {
        abi::window::Initialize(window_.get(), &context);
    } catch (const ServiceObjectException& error) {
        std::string message;
        charsetkit::Utf16ToUtf8(error.Message(), &message);
        const std::string translated = env_.translate
            ? env_.translate("", "Fail to initialize view for resource %1% because %2%")
            : "Fail to initialize view for resource %1% because %2%";
        // The path goes in before the message, so a "%1%" inside the error text is not expanded.
        // Each placeholder is three characters long and is replaced once; a translation that lacks
        // one simply leaves that part out.
        std::string line = translated;
        if (size_t at = line.find("%1%"); at != std::string::npos)
            line.replace(at, 3, "getting-started/getting-started.htm");
        if (size_t at = line.find("%2%"); at != std::string::npos)
            line.replace(at, 3, message);
        Log(1, line);
        // The first error is copied before Close is tried. A failure to close is only logged, so
        // the caller receives the reason the page did not load.
        const ServiceObjectException raised = SODetails::OwnedCopy(error);
        try {
            // Closing has to happen here: when a constructor throws, the object's destructor does
            // not run.
            abi::window::Close(window_.get(), 2u);
        } catch (const ServiceObjectException& closing) {
            Log(1, closing.what());
        }
        throw raised;
    }
}

// Detaches the view because others may still hold references to the window, which would otherwise
// keep a pointer to a destroyed view. The error is caught since an exception leaving a destructor
// ends the process.
GettingStartedView::~GettingStartedView()
{
    registry_.clear();
    handler_.Reset();
    binding_.Release();
    if (window_) {
        try {
            abi::window::Detach(window_.get(), static_cast<void*>(this));
        } catch (const ServiceObjectException&) {
            platform::IgnoreError("a window that cannot detach the view is released all the same");
        }
    }
}

void GettingStartedView::Log(int level, const std::string& line) const
{
    if (env_.log)
        env_.log(level, line);
}

void GettingStartedView::LogCallbackFailure(const char* what, const char* message) const noexcept
{
    // Joining the strings or the log function itself may throw, so both are inside the try.
    try {
        Log(1, std::string("The start page's ") + what + " failed: " + message);
    } catch (const std::exception&) {
        platform::IgnoreError("a line that cannot be written is dropped; the window goes on");
    }
}

uint32_t GettingStartedView::WindowHandle() const
{
    uint32_t handle = 0;
    if (window_)
        abi::window::Handle(window_.get(), &handle);
    return handle;
}

// A second registration under the same id replaces the first. The registry does not keep the
// object alive, so its owner must.
void GettingStartedView::RegisterObject(uint32_t interfaceId, ServiceObject* object)
{
    registry_.insert_or_assign(interfaceId, SODetails::ServiceObjectWeakReference(object));
}

// True only if the window still exists, a root element is bound, the window reported ready when it
// was created, and it says it is alive now. Releasing the binding is enough to make this false,
// even though ready_ keeps its value.
bool GettingStartedView::ready() const
{
    BasicServiceObjectPtr window = binding_.Window();
    if (!window || !binding_.bound() || ready_ == 0)
        return false;
    int32_t alive = 0;
    abi::window::Alive(window.get(), &alive);
    return alive != 0;
}

void GettingStartedView::OnQueryObject(int32_t* found, uint32_t interfaceId, ServiceObject** out)
{
    if (found == nullptr || out == nullptr)
        return;
    auto it = registry_.find(interfaceId);
    if (it == registry_.end())
        return;
    // An object that has since been destroyed counts as not found, and then neither output is
    // written. On success Detach passes one reference to the caller, who must release it.
    if (BasicServiceObjectPtr object = it->second.Lock()) {
        *out = object.Detach();
        *found = 1;
    }
}

void GettingStartedView::OnTranslate(int32_t flag)
{
    if (flag == 0 || !ready())
        return;
    // Without a translator the source text is put back, which undoes an earlier translation.
    TranslatePage(binding_, [this](const std::string& key, const std::string& source) {
        return env_.translate ? env_.translate(key, source) : source;
    });
    // Counts completed passes, not elements; a pass that throws is not counted.
    ++translations_;
}

void GettingStartedView::OnBrandTexts()
{
    if (ready() && env_.brand != nullptr)
        FillBrandVariables(binding_, *env_.brand);
}

void GettingStartedView::OnWindowCreated(uint32_t handle)
{
    // The local reference keeps the window alive through the whole action, even if a call below
    // leads to window_ being released.
    BasicServiceObjectPtr window = window_;
    if (!window)
        return;
    UIElement root = nullptr;
    abi::window::RootElement(window.get(), &root);
    binding_.Bind(window.get(), root);
    // Cleared first, so that if the Ready call throws, ready() answers false and not with an older
    // value.
    ready_ = 0;
    abi::window::Ready(window.get(), &ready_);
    intptr_t result = 0;
    abi::window::SendMessage(window.get(), abi::kWmSetIcon, abi::kIconSmall, kSmallIcon, &result);
    abi::window::SendMessage(window.get(), abi::kWmSetIcon, abi::kIconBig, kBigIcon, &result);
    char line[64];
    // The line fits: 39 characters of fixed text, at most 8 hex digits and the closing null make
    // 48 of the 64 bytes.
    std::snprintf(line, sizeof line, "UIMainFrame: window is created, HWND:0x%x", handle);
    Log(4, line);
}

void GettingStartedView::OnTitle()
{
    if (ready()) {
        const std::string title = PageTitle(binding_, env_.brand != nullptr ? env_.brand->productName : "");
        // A page without any title text leaves the window's present title alone.
        if (!title.empty())
            uiengine::ProcessWindows().SetTitle(WindowHandle(), charsetkit::Utf16(title).value_or(std::u16string()));
    }
    // This part runs even if the page is not ready. It notes the loop's thread id, and OnDestroyed
    // ends the loop only if that id is not 0, so the title notification matters for shutdown too.
    BasicServiceObjectPtr window = window_;
    if (!window)
        return;
    BasicServiceObjectPtr loop;
    abi::window::Loop(window.get(), loop.Receive());
    if (loop)
        CallEntryIfPresent<abi::loop::ThreadIdFn>(loop.get(), abi::loop::kThreadId, &loopThread_);
}

void GettingStartedView::OnMaximized(bool maximized)
{
    if (!ready())
        return;
    UIElement maximize = binding_.SelectFirst("#BtnMaximize");
    UIElement restore = binding_.SelectFirst("#BtnRestore");
    // Both buttons are needed. Changing just one could leave the page with no button to switch the
    // window's size.
    if (maximize == nullptr || restore == nullptr)
        return;
    binding_.SetStyle(maximize, "visibility", maximized ? "collapse" : "visible");
    binding_.SetStyle(restore, "visibility", maximized ? "visible" : "collapse");
}

void GettingStartedView::OnShade(bool on)
{
    if (on)
        shade_.On(binding_, ready());
    else
        shade_.Off(binding_, ready());
}

// Drops the link to the page but keeps the window and the attachment, so notifications still
// arrive while ready() is false.
void GettingStartedView::OnForget()
{
    published_.exchange(nullptr);
    binding_.Release();
}

void GettingStartedView::OnDestroyed()
{
    published_.exchange(nullptr);
    // Released before the engine calls below, so a notification they set off finds ready() false
    // and leaves the page alone.
    binding_.Release();
    BasicServiceObjectPtr window = window_;
    if (window)
        abi::window::Detach(window.get(), static_cast<void*>(this));
    // Still 0 when OnTitle never obtained a loop's thread id; there is then no loop to end.
    if (loopThread_ == 0)
        return;
    bool ended = false;
    try {
        BasicServiceObjectPtr loop;
        if (window)
            abi::window::Loop(window.get(), loop.Receive());
        // The result holds a value only if the loop has an End entry, so a missing loop, a missing
        // entry and an error caught below all leave ended false.
        if (loop)
            ended = CallEntryIfPresent<abi::loop::EndFn>(loop.get(), abi::loop::kEnd).has_value();
    } catch (const ServiceObjectException& error) {
        Log(1, error.what());
    }
    if (!ended)
        Log(4, "The window's loop cannot be ended through the engine; the loop thread is asked to quit");
}

void GettingStartedView::OnDocumentComplete()
{
    BasicServiceObjectPtr window = window_;
    if (!window || env_.showAtStart == nullptr)
        return;
    // Each completed document gets a new handler; the assignment drops the view's reference to the
    // one before it. The view keeps its own reference, which handler() exposes.
    handler_ = NewGettingStartedHandler(*env_.showAtStart, env_.log);
    abi::window::AttachHandler(window.get(), handler_.get());
    Log(4, "UIUpdateView: document complete");
}

} // namespace Welcomepane
