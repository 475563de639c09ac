// The headless engine's objects. A window loads its page from the engine's
// archives, is made through the window-creation strategy it is given, tells
// the view that attached its event table what happens to it, and drives
// the page handler attached to it; element handles are the page's elements
// and are checked against the window's own page before every use.
#include <uiengine-service/EngineObjects.h>

#include <support-proxy/UIEngineSlots.h>

#include <charsetkit/Strings.h>
#include <platform/IgnoreError.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace uiengine_service {

namespace abi = ui_engine_abi;
using SODetails::BasicServiceObjectPtr;
using uiengine::EngineState;

// The local static is built on the first call, and the language makes that safe against two
// threads calling at once. An EngineState made apart from this one has its own archives and page
// slots, but the windows below are made through ProcessWindows(), so the window system stays
// shared between them.
EngineState& Engine()
{
    static EngineState* state = new EngineState(); // lives as long as the process: windows outlive module objects
    return *state;
}

namespace {

// Compared in two places: Attach wants it in the endMarker field of a view's event table,
// IsRecordOf in the record of a service object.
constexpr uint32_t kEndMarker = 0x54464F45;
// The three kError codes travel in the ServiceObjectExceptions raised while a window is
// initialized; kAlreadyInitialized is a plain return value.
constexpr int32_t kErrorNoResource = 0x40007;
constexpr int32_t kErrorNotAPage = 0x40008;
constexpr int32_t kErrorNoWindow = 0x40006;
constexpr int32_t kAlreadyInitialized = 8;
// Stands in wherever a context names no class. Register and Create of the default strategy must
// fall back to the same name, or a window would be created of a class that was not registered.
constexpr const char16_t* kDefaultClass = u"UI-ENGINE-WND-CLASS";

// A null text gives an empty string, the same as an empty text.
std::string Utf8(const char16_t* text)
{
    std::string out;
    if (text != nullptr)
        charsetkit::Utf16ToUtf8(std::u16string_view(text), &out);
    return out;
}

// Asks the kernel directly for the id of the calling thread, so the number is the system's own and
// not a pthread handle.
uint32_t ThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

// The window procedure and module instance the engine hands strategies: a
// headless window has no messages to process.
void HeadlessWindowProc() {}
// Only the address is handed out, as a non-null instance; the value is not read here.
const char gEngineInstance = 0;

// Holds the archive by shared ownership, so whoever copies the pointer from archive() keeps the
// archive alive after this service object is released.
class ArchiveImpl {
public:
    explicit ArchiveImpl(std::shared_ptr<const uiengine::ResourceArchive> archive) : archive_(std::move(archive)) {}

    int32_t EntryCount(int32_t* count)
    {
        if (count == nullptr)
            return SO_BAD_PARAMETER;
        *count = static_cast<int32_t>(archive_->entryCount());
        return SO_OK;
    }

    // Not a slot of the interface: RegisterArchive reaches it through ImplOf, after IsRecordOf has
    // proved the class of the record.
    const std::shared_ptr<const uiengine::ResourceArchive>& archive() const { return archive_; }

private:
    std::shared_ptr<const uiengine::ResourceArchive> archive_;
};

using ArchiveObject = SODetails::ServiceObjectCppTheConcrete<uiengine::archive::Interface<ArchiveImpl>, ArchiveImpl>;
// Stops the build when the table laid out for this class and the size declared with the slots
// drift apart; callers find entries by position, so a mismatch would call the wrong one.
static_assert(ArchiveObject::Interface::tableSize == uiengine::archive::kTableSize);

// The bytes of a module's resource, asked through the module's export.
bool FindResource(const void* moduleAddress, const char16_t* name, const char16_t* type, std::string_view* bytes)
{
    // dladdr turns any address inside a loaded module into that module's file name, and answers 0
    // when no module contains the address.
    Dl_info info{};
    if (moduleAddress == nullptr || ::dladdr(moduleAddress, &info) == 0 || info.dli_fname == nullptr)
        return false;
    // The module is loaded already; this only takes a handle to it.
    void* handle = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    // With RTLD_NOLOAD a null handle means that the module is not loaded under this name. A handle
    // that is given adds a reference, which the dlclose below takes back.
    if (handle == nullptr)
        return false;
    auto find = reinterpret_cast<uiengine::FindModuleResourceFn>(::dlsym(handle, uiengine::kFindModuleResourceExport));
    const void* data = nullptr;
    size_t size = 0;
    // The null test of find comes first because a module need not have the export. A resource of
    // size 0 with a non-null address still counts as found.
    const bool found = find != nullptr && find(name, type, &data, &size) == SO_OK && data != nullptr;
    ::dlclose(handle);
    // The view does not copy. It stays valid after dlclose because the module's own load keeps it
    // mapped, and must not be used once the module is unloaded.
    if (found)
        *bytes = std::string_view(static_cast<const char*>(data), size);
    return found;
}

// Whether a record was made by class Object of this module: its table,
// interface name, end marker and concrete type all agree. A record of
// another class is never taken for one.
template <class Object>
bool IsRecordOf(const ServiceObject* object)
{
    using Record = SODetails::RecordWithEntries<Object::Interface::slotCount>;
    // These fields belong to every ServiceObject, so they are compared before the cast below. The
    // pointer must lead to a readable object or be null; the test reads through it.
    if (object == nullptr || object->tableSize != Object::Interface::tableSize || object->interfaceName == nullptr
        || std::strcmp(object->interfaceName, Object::Interface::name) != 0)
        return false;
    const auto* record = reinterpret_cast<const Record*>(object);
    // The end marker and the type id lie in the larger record, so they are read only once the
    // table size agrees. The type id tells apart two classes that implement the same interface
    // with tables of equal size.
    return record->endMarker == kEndMarker && record->concreteTypeId == SODetails::HashName(typeid(Object).name());
}

// ---- loop ----

class LoopImpl {
public:
    explicit LoopImpl(uint32_t thread) : thread_(thread) {}
    int32_t Reserved() { return SO_SUCCESS_1; }
    int32_t ThreadId(uint32_t* thread)
    {
        if (thread == nullptr)
            return SO_BAD_PARAMETER;
        *thread = thread_;
        return SO_OK;
    }
    // The headless loop has no messages: ending it marks it ended.
    int32_t End()
    {
        // Ending twice is harmless: the flag stays set and the answer is the same.
        ended_ = true;
        return SO_OK;
    }
    bool ended() const { return ended_; }

private:
    uint32_t thread_;
    bool ended_ = false;
};

using LoopObject = SODetails::ServiceObjectCppTheConcrete<abi::loop::Interface<LoopImpl>, LoopImpl>;
static_assert(LoopObject::Interface::tableSize == abi::loop::kTableSize);

// ---- the engine's default window-creation strategy ----

class DefaultStrategyImpl {
public:
    // The window's names, styles, position and size are the engine's own:
    // they are neither answered nor taken.
    int32_t GetClassName(const char16_t**) { return SO_SUCCESS_1; }
    int32_t GetWindowName(const char16_t**) { return SO_SUCCESS_1; }
    int32_t GetStyle(uint32_t*) { return SO_SUCCESS_1; }
    int32_t GetExStyle(uint32_t*) { return SO_SUCCESS_1; }
    int32_t GetClassStyle(uint32_t*) { return SO_SUCCESS_1; }
    int32_t GetX(int32_t*) { return SO_SUCCESS_1; }
    int32_t GetY(int32_t*) { return SO_SUCCESS_1; }
    int32_t GetWidth(int32_t*) { return SO_SUCCESS_1; }
    int32_t GetHeight(int32_t*) { return SO_SUCCESS_1; }
    int32_t SetClassName(const char16_t*) { return SO_SUCCESS_1; }
    int32_t SetWindowName(const char16_t*) { return SO_SUCCESS_1; }
    int32_t SetStyle(uint32_t) { return SO_SUCCESS_1; }
    int32_t SetExStyle(uint32_t) { return SO_SUCCESS_1; }
    int32_t SetClassStyle(uint32_t) { return SO_SUCCESS_1; }
    int32_t SetX(int32_t) { return SO_SUCCESS_1; }
    int32_t SetY(int32_t) { return SO_SUCCESS_1; }
    int32_t SetWidth(int32_t) { return SO_SUCCESS_1; }
    int32_t SetHeight(int32_t) { return SO_SUCCESS_1; }
    int32_t Register(const abi::WndRegisterCtx* context)
    {
        // The context is needed, but its class name is not: a null name registers kDefaultClass.
        if (context == nullptr)
            return SO_BAD_PARAMETER;
        uiengine::ProcessWindows().RegisterClass(context->className != nullptr ? context->className : kDefaultClass);
        return SO_OK;
    }
    int32_t Create(const abi::WndCreateCtx* context, uint32_t* window)
    {
        if (context == nullptr || window == nullptr)
            return SO_BAD_PARAMETER;
        *window =
            uiengine::ProcessWindows().CreateWindow(context->className != nullptr ? context->className : kDefaultClass,
                context->windowName != nullptr ? context->windowName : u"", 0x00CF0000 /* WS_OVERLAPPEDWINDOW */,
                uiengine::kUseDefault, uiengine::kUseDefault, uiengine::kUseDefault, uiengine::kUseDefault);
        // A window system that makes no window answers 0; the caller then finds 0 in its handle as
        // well as the error code.
        return *window != 0 ? SO_OK : SO_STD_EXCEPTION;
    }
    // Centres the proposed size in the primary work area.
    int32_t SetDefaultPosition(uint32_t window, int32_t width, int32_t height)
    {
        uiengine::WindowSystem& ws = uiengine::ProcessWindows();
        if (window == 0 || !ws.IsWindow(window))
            return SO_BAD_PARAMETER;
        const uiengine::Rect& area = ws.Primary().workArea;
        // The size is first brought between 0 and the work area, so the division below never sees
        // a negative remainder and the window cannot start left of or above the area. A width of
        // 3000 in an area 1920 wide becomes 1920, a width of -5 becomes 0.
        const int32_t w = std::min(std::max(width, 0), area.width()), h = std::min(std::max(height, 0), area.height());
        // Half of the space left over goes to each side. For 800 by 600 in a work area of 1920 by
        // 1040 at 0,0 the corner is (1920 - 800) / 2 = 560 and (1040 - 600) / 2 = 220. The area's
        // own left and top are added because it need not start at 0,0. The flags leave the
        // stacking order alone.
        ws.SetWindowPos(window, area.left + (area.width() - w) / 2, area.top + (area.height() - h) / 2, w, h,
            uiengine::kSwpNoZOrder | uiengine::kSwpNoOwnerZOrder);
        return SO_OK;
    }
};

using DefaultStrategyObject =
    SODetails::ServiceObjectCppTheConcrete<abi::strategy::Interface<DefaultStrategyImpl>, DefaultStrategyImpl>;
static_assert(DefaultStrategyObject::Interface::tableSize == abi::strategy::kTableSize);

// ---- window ----

class EngineImpl;

// One window and its page. The order of calls is SetEngine, then Attach if a view wants to hear
// the loading events, then Initialize, and at last Close. Close ends the window but keeps the
// page, so element handles stay usable until the object itself is destroyed.
class WindowImpl {
public:
    // Records the thread that makes the object, which Loop later reports as the loop's thread,
    // whichever thread asks for it.
    WindowImpl() : thread_(ThreadId()) {}
    ~WindowImpl()
    {
        // Close sets the handle to 0, so the window is destroyed once. When Close was not called,
        // the window goes silently here: neither the view nor the handler is told.
        if (handle_ != 0)
            uiengine::ProcessWindows().DestroyWindow(handle_);
        // The sink captures this; it is removed before the members are torn down, so the page
        // cannot call into a window that is half gone.
        if (page_)
            page_->SetEventSink(nullptr);
    }
    // A plain pointer on purpose: a counted reference to the object's own record would keep it
    // alive for good.
    void AttachServiceObject(ServiceObject* self) { self_ = self; }

    int32_t Reserved() { return SO_SUCCESS_1; }

    int32_t Loop(ServiceObject** loop)
    {
        if (loop == nullptr)
            return SO_BAD_PARAMETER;
        // The loop is made at the first request and then shared. The copy is detached so that each
        // caller receives a reference of its own to release.
        if (!loop_)
            loop_ = LoopObject::Create(thread_);
        *loop = BasicServiceObjectPtr(loop_).Detach();
        return SO_OK;
    }

    // Before Initialize there is no page, and the answer is success with a null element.
    int32_t RootElement(abi::UIElement* element)
    {
        if (element == nullptr)
            return SO_BAD_PARAMETER;
        *element = page_ ? page_->root() : nullptr;
        return SO_OK;
    }

    int32_t Attach(const void* table, void* context)
    {
        const auto* events = static_cast<const abi::WindowEventTable*>(table);
        // The tag and size are tested before endMarker is read, so a table that declares itself
        // too short is refused without reading past it. A table that declares a larger size is
        // accepted.
        if (events == nullptr || events->tag != abi::kWindowEventTableTag
            || events->size < sizeof(abi::WindowEventTable) || events->endMarker != kEndMarker)
            return SO_BAD_PARAMETER;
        // The table is not copied, so it must stay in place until Detach or until another Attach
        // replaces it. The view that is replaced is not told.
        events_ = events;
        view_ = context;
        return SO_OK;
    }

    int32_t Detach(void* context)
    {
        // Only the view attached now can detach. If view B has taken the place of view A, a late
        // Detach from A answers success and leaves B's events running.
        if (context == view_) {
            events_ = nullptr;
            view_ = nullptr;
        }
        return SO_OK;
    }

    // Defined after EngineObject, since checking the engine's record needs that class to be
    // complete.
    int32_t SetEngine(ServiceObject* engine);

    int32_t Initialize(const abi::UIWndInitializeCtx* context)
    {
        if (context == nullptr || context->resourcePath == nullptr)
            return SO_BAD_PARAMETER;
        // The page is kept after Close, so this refuses a closed window too: a window object shows
        // one page in its life.
        if (page_)
            return kAlreadyInitialized;
        // The archives come from the engine, so SetEngine must have succeeded before this call.
        if (state_ == nullptr)
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"The window has no engine", "UIWnd::Initialize", __FILE__,
                __LINE__);
        const std::string path = Utf8(context->resourcePath);
        auto html = state_->resources.Resolve(path);
        if (!html)
            throw ServiceObjectException(kErrorNoResource,
                u"The resource " + std::u16string(context->resourcePath) + u" is not in the registered archives",
                "UIWnd::Initialize", __FILE__, __LINE__);
        std::unique_ptr<uiengine::Document> page = uiengine::Document::Parse(*html);
        if (!page)
            throw ServiceObjectException(kErrorNotAPage,
                u"The resource " + std::u16string(context->resourcePath) + u" is not an HTML page", "UIWnd::Initialize",
                __FILE__, __LINE__);
        // The last step that can fail on purpose, and the page is still in a local here. When any
        // step up to this one raises, page_ stays empty and Initialize may be called again.
        const uint32_t handle = MakeWindow(context->strategy);
        page_ = std::move(page);
        // Must come before the first event: a view that works on elements from inside a callback
        // is checked against this index, and without it every handle would be refused.
        IndexElements();
        handle_ = handle;
        alive_ = true;
        ready_ = 1;
        // From here on the page's own events reach the attached handler. The sink holds no
        // reference to the window, which is why the destructor removes it.
        page_->SetEventSink([this](uint32_t code, uiengine::Element* target, uiengine::Element* source) {
            Deliver(code, target, source);
        });
        // What the view hears while the page loads, in the order a drawn
        // window would tell it.
        Fire<abi::EventCreatedFn>(abi::kEventCreated, handle_, nullptr);
        Fire<abi::EventFlagFn>(abi::kEventTranslate, 1);
        Fire<abi::EventViewFn>(abi::kEventBrandTexts);
        Fire<abi::EventViewFn>(abi::kEventTitle);
        Fire<abi::EventOneFn>(abi::kEventDocumentComplete, uintptr_t{0});
        return SO_OK;
    }

    // SO_SUCCESS_1 covers two cases, a window that is not open and one the window system did not
    // show.
    int32_t Show() { return alive_ && uiengine::ProcessWindows().Show(handle_) ? SO_OK : SO_SUCCESS_1; }
    int32_t Minimize() { return alive_ && uiengine::ProcessWindows().Minimize(handle_) ? SO_OK : SO_SUCCESS_1; }

    int32_t Close(uint32_t code)
    {
        if (!alive_)
            return SO_SUCCESS_1;
        // Cleared before anyone is told, so a handler or view that calls Close from its callback
        // gets SO_SUCCESS_1 at the test above and the window is not destroyed twice.
        alive_ = false;
        closeCode_ = code;
        // The handler is moved into a local that keeps it alive through its kDetached entry and
        // lets go of it at the end of this statement.
        if (BasicServiceObjectPtr handler = std::move(handler_))
            CallHandler<abi::handler::DetachedFn>(handler.get(), abi::handler::kDetached);
        // Comes before DestroyWindow, so while the view hears of the end the handle still names an
        // existing window.
        Fire<abi::EventViewFn>(abi::kEventDestroyed);
        uiengine::ProcessWindows().DestroyWindow(handle_);
        // Tells the destructor that nothing is left to destroy, and makes Handle answer 0.
        handle_ = 0;
        return SO_OK;
    }

    int32_t Handle(uint32_t* handle)
    {
        if (handle == nullptr)
            return SO_BAD_PARAMETER;
        *handle = handle_;
        return SO_OK;
    }
    int32_t Alive(int32_t* alive)
    {
        if (alive == nullptr)
            return SO_BAD_PARAMETER;
        *alive = alive_ ? 1 : 0;
        return SO_OK;
    }
    int32_t Ready(uint32_t* ready)
    {
        // Stays 1 after Close, as it says only that the page was loaded; Alive tells whether the
        // window is still open.
        if (ready == nullptr)
            return SO_BAD_PARAMETER;
        *ready = ready_;
        return SO_OK;
    }

    int32_t AttachHandler(ServiceObject* handler)
    {
        if (handler == nullptr)
            return SO_BAD_PARAMETER;
        // The old handler hears that it is detached before the new one is stored. Attaching the
        // same handler again therefore gives it kDetached and then kAttached.
        if (BasicServiceObjectPtr previous = std::move(handler_))
            CallHandler<abi::handler::DetachedFn>(previous.get(), abi::handler::kDetached);
        // Stored before kAttached is called, so an event raised from inside that entry already
        // goes to the new handler.
        handler_ = BasicServiceObjectPtr::Share(handler);
        // The root is null when the handler comes before Initialize. Initialize does not call
        // kAttached again, so such a handler must ask RootElement later.
        CallHandler<abi::handler::AttachedFn>(handler, abi::handler::kAttached, self_,
            static_cast<abi::UIElement>(page_ ? page_->root() : nullptr));
        return SO_OK;
    }

    int32_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result)
    {
        if (result != nullptr)
            *result = 0;
        if (!alive_)
            return SO_SUCCESS_1;
        // The one message that has an effect; others on a living window are answered with success
        // and a result of 0.
        if (message == abi::kWmSetIcon) {
            auto info = uiengine::ProcessWindows().Info(handle_);
            if (info) {
                const auto icon = static_cast<uint32_t>(lParam);
                // SetIcons takes both icons at once, so the one not named is read back and passed
                // again. With a small icon 3, a message of kIconBig and icon 7 calls SetIcons with
                // 7 and 3. A wParam that is neither size passes both back unchanged.
                uiengine::ProcessWindows().SetIcons(handle_, wParam == abi::kIconBig ? icon : info->bigIcon,
                    wParam == abi::kIconSmall ? icon : info->smallIcon);
            }
        }
        return SO_OK;
    }

    // ---- element operations ----

    int32_t SelectElements(abi::UIElement scope, const char* selector, abi::ElementSink sink, void* context)
    {
        if (selector == nullptr || sink == nullptr)
            return SO_BAD_PARAMETER;
        // A null scope means the whole page. A scope that is not an element of this page is an
        // error, while a null scope before the page is loaded is success with nothing found.
        uiengine::Element* within = scope != nullptr ? Own(scope) : (page_ ? page_->root() : nullptr);
        if (within == nullptr)
            return scope != nullptr ? SO_BAD_PARAMETER : SO_OK;
        // The selector is matched against the whole page and the scope only filters the result, so
        // a selector may name ancestors outside the scope. The scope element itself can be among
        // the results. A sink that answers other than 0 ends the walk, which is still a success.
        for (uiengine::Element* e : page_->Select(selector)) {
            if (Inside(e, within) && sink(context, e) != 0)
                break;
        }
        return SO_OK;
    }

    int32_t MatchElement(abi::UIElement element, const char* selector, int32_t* matched)
    {
        // Own answers null while there is no page, so after the test below page_ can be used
        // without a check of its own. The other element operations rest on the same rule.
        uiengine::Element* e = Own(element);
        if (e == nullptr || selector == nullptr || matched == nullptr)
            return SO_BAD_PARAMETER;
        *matched = page_->Matches(e, selector) ? 1 : 0;
        return SO_OK;
    }

    int32_t GetElementAttribute(abi::UIElement element, const char* name, abi::TextSink sink, void* context,
        int32_t* present)
    {
        uiengine::Element* e = Own(element);
        if (e == nullptr || name == nullptr || sink == nullptr || present == nullptr)
            return SO_BAD_PARAMETER;
        const auto value = e->Attribute(name);
        *present = value ? 1 : 0;
        // An absent attribute sets present to 0 and leaves the sink uncalled; an attribute with an
        // empty value sets 1 and calls it with length 0.
        if (value)
            sink(context, value->data(), static_cast<uint32_t>(value->size()));
        return SO_OK;
    }

    int32_t SetElementAttribute(abi::UIElement element, const char* name, const char* value)
    {
        uiengine::Element* e = Own(element);
        if (e == nullptr || name == nullptr)
            return SO_BAD_PARAMETER;
        // Null removes the attribute, while an empty string sets it to an empty value.
        if (value == nullptr)
            e->RemoveAttribute(name);
        else
            e->SetAttribute(name, value);
        return SO_OK;
    }

    int32_t GetElementState(abi::UIElement element, uint32_t* state)
    {
        uiengine::Element* e = Own(element);
        if (e == nullptr || state == nullptr)
            return SO_BAD_PARAMETER;
        *state = e->state();
        return SO_OK;
    }

    int32_t SetElementState(abi::UIElement element, uint32_t set, uint32_t clear)
    {
        uiengine::Element* e = Own(element);
        if (e == nullptr)
            return SO_BAD_PARAMETER;
        e->SetState(set, clear);
        return SO_OK;
    }

    int32_t GetElementText(abi::UIElement element, abi::TextSink sink, void* context)
    {
        uiengine::Element* e = Own(element);
        if (e == nullptr || sink == nullptr)
            return SO_BAD_PARAMETER;
        // The sink is called even for an element without text, then with length 0.
        sink(context, e->text().data(), static_cast<uint32_t>(e->text().size()));
        return SO_OK;
    }

    int32_t SetElementText(abi::UIElement element, const char* text)
    {
        uiengine::Element* e = Own(element);
        if (e == nullptr || text == nullptr)
            return SO_BAD_PARAMETER;
        e->SetText(text);
        return SO_OK;
    }

    int32_t SetElementStyle(abi::UIElement element, const char* name, const char* value)
    {
        uiengine::Element* e = Own(element);
        // Unlike SetElementAttribute, a null value is refused here and does not remove anything.
        if (e == nullptr || name == nullptr || value == nullptr)
            return SO_BAD_PARAMETER;
        e->SetStyleAttribute(name, value);
        return SO_OK;
    }

    int32_t CallElementMethod(abi::UIElement element, const char* method, const char* argument, int32_t* handled)
    {
        uiengine::Element* e = Own(element);
        if (e == nullptr || method == nullptr)
            return SO_BAD_PARAMETER;
        // A method the element does not know is no failure: the call succeeds and handled, which
        // may be null, receives 0. A null argument is passed on as an empty string.
        const bool known = page_->CallBehaviorMethod(e, method, argument != nullptr ? argument : "");
        if (handled != nullptr)
            *handled = known ? 1 : 0;
        return SO_OK;
    }

    int32_t FrameDocuments(abi::UIElement element, abi::ElementSink sink, void* context)
    {
        // The element only proves that the caller holds a handle of this page. The frames given
        // below are those of the whole page, not only the ones under the element.
        if (Own(element) == nullptr || sink == nullptr)
            return SO_BAD_PARAMETER;
        for (uiengine::Document* frame : page_->FrameDocuments()) {
            if (frame->root() != nullptr && sink(context, frame->root()) != 0)
                break;
        }
        return SO_OK;
    }

    // ---- input ----

    int32_t Click(const char* selector, int32_t* found)
    {
        if (selector == nullptr || found == nullptr)
            return SO_BAD_PARAMETER;
        *found = 0;
        // alive_ is set only after the page is stored, so the page needs no test here. A closed
        // window finds nothing and still answers success.
        uiengine::Element* target = alive_ ? page_->SelectFirst(selector) : nullptr;
        if (target == nullptr)
            return SO_OK;
        *found = 1;
        // A check box turns its checked state over before the click reaches
        // the page.
        if (page_->Matches(target, "button[type=\"checkbox\"]")) {
            // The bit is read once and then either set or cleared: unchecked calls
            // SetState(kStateChecked, 0), checked calls SetState(0, kStateChecked). The state
            // changes even when no handler is attached.
            const bool checked = (target->state() & abi::kStateChecked) != 0;
            target->SetState(checked ? 0 : abi::kStateChecked, checked ? abi::kStateChecked : 0);
        }
        Deliver(abi::kBehaviorButtonClick, target, target);
        return SO_OK;
    }

    int32_t SetLocale(const char* locale)
    {
        if (locale == nullptr)
            return SO_BAD_PARAMETER;
        // Stored even for a window that is not open, which then answers SO_SUCCESS_1 and tells
        // nobody.
        locale_ = locale;
        if (!alive_)
            return SO_SUCCESS_1;
        Fire<abi::EventFlagFn>(abi::kEventTranslate, 1);
        // The local copy keeps the handler alive if it replaces itself during the call. The entry
        // receives no locale, only the news that it changed.
        if (BasicServiceObjectPtr handler = handler_)
            CallHandler<abi::handler::OnLocaleChangedFn>(handler.get(), abi::handler::kOnLocaleChanged);
        return SO_OK;
    }

    uint32_t closeCode() const { return closeCode_; }

private:
    // The window through the strategy's Register, Create and
    // SetDefaultPosition entries, or of the engine's own class without one.
    uint32_t MakeWindow(ServiceObject* strategy)
    {
        uiengine::WindowSystem& ws = uiengine::ProcessWindows();
        uint32_t handle = 0;
        if (strategy != nullptr) {
            // Both contexts live on the stack for the length of the calls, so a strategy must copy
            // what it wants to keep.
            const abi::WndRegisterCtx registration{
                nullptr, &gEngineInstance, 0, 0, 0, reinterpret_cast<const void*>(&HeadlessWindowProc)};
            abi::strategy::Register(strategy, &registration);
            const abi::WndCreateCtx creation{0, &gEngineInstance, nullptr, nullptr, this};
            abi::strategy::Create(strategy, &creation, &handle);
            if (handle != 0) {
                // At this point the handle is known only here, not in handle_, so neither Close
                // nor the destructor would ever destroy this window.
                try {
                    abi::strategy::SetDefaultPosition(strategy, handle, 800, 600);
                } catch (const ServiceObjectException&) {
                    ws.DestroyWindow(handle); // the window that failed to be placed goes with its error
                    throw;
                }
            }
        } else {
            // Without a strategy the window has the same 800 by 600 size but sits at 0,0 and is
            // not centred.
            ws.RegisterClass(kDefaultClass);
            handle = ws.CreateWindow(kDefaultClass, u"", 0x00CF0000, 0, 0, 800, 600);
        }
        // A strategy can be the caller's own code, so its answer is checked: a handle the window
        // system does not know is treated like no window at all.
        if (handle == 0 || !ws.IsWindow(handle))
            throw ServiceObjectException(kErrorNoWindow, u"The window-creation strategy made no window",
                "UIWnd::Initialize", __FILE__, __LINE__);
        return handle;
    }

    // An element of this window's page, or null for a handle that is not.
    // Only addresses of the page's own tree count: a stale or foreign handle
    // is never dereferenced.
    uiengine::Element* Own(abi::UIElement element) const
    {
        if (element == nullptr || !page_)
            return nullptr;
        auto* e = static_cast<uiengine::Element*>(element);
        // The lookup uses only the pointer's value, so even a handle to freed memory can be
        // tested.
        return elements_.count(e) != 0 ? e : nullptr;
    }
    // The page's elements (the engine's behaviours change attributes, text
    // and states, never the tree).
    void IndexElements()
    {
        // The index is taken once, when the page is loaded. Code that came to add elements would
        // have to build it again, or Own would refuse them; after a removal it would go on
        // accepting addresses that are gone.
        elements_.clear();
        std::vector<uiengine::Element*> pending{page_->root()};
        // Walks the tree with a list of its own instead of recursion, so a deeply nested page does
        // not use up the call stack. The order does not matter, since the result is a set.
        while (!pending.empty()) {
            uiengine::Element* e = pending.back();
            pending.pop_back();
            if (e == nullptr)
                continue;
            elements_.insert(e);
            for (const auto& child : e->children())
                pending.push_back(child.get());
        }
    }
    static bool Inside(const uiengine::Element* e, const uiengine::Element* scope)
    {
        // Starts at the element itself, so an element counts as inside its own scope.
        for (; e != nullptr; e = e->parent())
            if (e == scope)
                return true;
        return false;
    }

    template <class Fn, class... Args>
    void Fire(uint32_t event, Args... args)
    {
        // The event indexes the callbacks unchecked, so it must be one of the kEvent constants.
        // The table is looked up anew for each event: a view that detaches in one callback does
        // not hear the next.
        if (events_ == nullptr || events_->callbacks[event] == nullptr)
            return;
        // The cast is not checked by the compiler; Fn must be the exact type that belongs to the
        // event, with the view's context as its first argument.
        reinterpret_cast<Fn>(events_->callbacks[event])(view_, args...);
    }

    template <class Fn, class... Args>
    void CallHandler(ServiceObject* handler, uint32_t entry, Args... args)
    {
        // Keeps a handler's ServiceObjectException from cutting Close, AttachHandler or Click
        // short halfway. Exceptions of other types pass through.
        try {
            SODetails::CallEntryIfPresent<Fn>(handler, entry, args...);
        } catch (const ServiceObjectException&) {
            platform::IgnoreError("a failing handler entry is the handler's own; the window goes on");
        }
    }

    void Deliver(uint32_t code, uiengine::Element* target, uiengine::Element* source)
    {
        if (!handler_)
            return;
        BasicServiceObjectPtr handler = handler_; // the handler may replace itself
        // Lives on the stack until the handler returns, so a handler must copy what it needs
        // later.
        const abi::BehaviorEventParams params{code, target, source, 0};
        CallHandler<abi::handler::HandleEventFn>(handler.get(), abi::handler::kHandleEvent, &params);
    }

    ServiceObject* self_ = nullptr;
    // Null until SetEngine, which sets it together with engine_. The state itself is not owned and
    // must outlive the window.
    EngineState* state_ = nullptr;
    BasicServiceObjectPtr engine_;
    const abi::WindowEventTable* events_ = nullptr;
    void* view_ = nullptr;
    std::unique_ptr<uiengine::Document> page_;
    // Points into the tree that page_ owns. The two stay in step because page_ is set once and not
    // replaced.
    std::unordered_set<const uiengine::Element*> elements_;
    uint32_t handle_ = 0;
    bool alive_ = false;
    uint32_t ready_ = 0;
    uint32_t closeCode_ = 0;
    uint32_t thread_;
    BasicServiceObjectPtr handler_;
    BasicServiceObjectPtr loop_;
    std::string locale_ = "en";
};

using WindowObject = SODetails::ServiceObjectCppTheConcrete<abi::window::Interface<WindowImpl>, WindowImpl>;
static_assert(WindowObject::Interface::tableSize == abi::window::kTableSize);

// ---- engine ----

class EngineImpl {
public:
    // Keeps a reference to the state and does not own it, so several engine objects can work on
    // one state.
    explicit EngineImpl(EngineState& state) : state_(state) {}
    void AttachServiceObject(ServiceObject* self) { self_ = self; }

    // Entries the pages of this system do not call on this engine.
    int32_t Reserved() { return SO_SUCCESS_1; }

    // The new window has neither engine nor page; the caller must pass it an engine through
    // SetEngine before Initialize.
    int32_t CreateWindow(ServiceObject** window)
    {
        if (window == nullptr)
            return SO_BAD_PARAMETER;
        *window = WindowObject::Create().Detach();
        return SO_OK;
    }

    int32_t LoadArchive(const void* moduleAddress, const char16_t* name, const char16_t* type, ServiceObject** archive)
    {
        if (archive == nullptr || name == nullptr || type == nullptr)
            return SO_BAD_PARAMETER;
        *archive = nullptr;
        std::string_view bytes;
        if (!FindResource(moduleAddress, name, type, &bytes))
            return SO_OK; // no such resource: no archive
        auto read = uiengine::ResourceArchive::FromZip(bytes);
        // Bytes that cannot be read as an archive are answered like a missing resource: success
        // with a null archive, so callers must test the pointer as well as the code.
        if (!read)
            return SO_OK;
        *archive = ArchiveObject::Create(std::shared_ptr<const uiengine::ResourceArchive>(std::move(read))).Detach();
        return SO_OK;
    }

    int32_t RegisterArchive(ServiceObject* archive)
    {
        // Only archives this module made carry an archive behind them.
        if (!IsRecordOf<ArchiveObject>(archive))
            return SO_BAD_PARAMETER;
        // The registry receives the shared archive and not the service object around it.
        state_.resources.Register(ArchiveObject::ImplOf(archive).archive());
        return SO_OK;
    }

    int32_t DefaultStrategy(ServiceObject** strategy)
    {
        if (strategy == nullptr)
            return SO_BAD_PARAMETER;
        *strategy = DefaultStrategyObject::Create().Detach();
        return SO_OK;
    }

    // A new window takes the engine itself: its archives and its state.
    int32_t WindowEngine(ServiceObject** object)
    {
        if (object == nullptr)
            return SO_BAD_PARAMETER;
        *object = BasicServiceObjectPtr::Share(self_).Detach();
        return SO_OK;
    }

    // The accelerator itself is ignored; handled is set to 0 so that the caller goes on with its
    // own processing.
    int32_t TranslateAccelerator(uint32_t, int32_t* handled)
    {
        if (handled == nullptr)
            return SO_BAD_PARAMETER;
        *handled = 0; // the headless engine has no accelerators
        return SO_OK;
    }

    // Gives a borrowed pointer without a reference count; it is good for as long as the state
    // lives.
    int32_t State(EngineState** state)
    {
        if (state == nullptr)
            return SO_BAD_PARAMETER;
        *state = &state_;
        return SO_OK;
    }

    EngineState& state() const { return state_; }

private:
    EngineState& state_;
    ServiceObject* self_ = nullptr;
};

using EngineObject = SODetails::ServiceObjectCppTheConcrete<uiengine::engine::Interface<EngineImpl>, EngineImpl>;
// Compared with the headless table, which has State after the common entries, and not with the
// plain UIEngine table.
static_assert(EngineObject::Interface::tableSize == uiengine::engine::kTableSize);

} // namespace

int32_t WindowImpl::SetEngine(ServiceObject* engine)
{
    // Only an engine of this module has the state a window works on.
    if (!IsRecordOf<EngineObject>(engine))
        return SO_BAD_PARAMETER;
    // The reference keeps the engine object alive as long as the window uses it. A later call
    // replaces both fields, but a page already loaded stays as it is.
    engine_ = BasicServiceObjectPtr::Share(engine);
    state_ = &EngineObject::ImplOf(engine).state();
    return SO_OK;
}

// Makes a new object at each call; objects over the same state see the same registered archives.
BasicServiceObjectPtr NewEngineObject(EngineState& state)
{
    return EngineObject::Create(state);
}

} // namespace uiengine_service
