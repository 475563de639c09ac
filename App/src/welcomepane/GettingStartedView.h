// The start page's view: it makes the engine window that shows the page,
// answers the window's notifications through its event table, translates
// and fills the marked elements, sets the title and icons, shades the page
// under a modal window, makes the page handler once the document is
// complete and ends the loop when the window goes. It reaches the engine
// only through the engine's objects and the window's element operations.
#pragma once
#include <support-proxy/UIEngineSlots.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectWeakReference.h>
#include <support-proxy/Options.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Welcomepane {

using ui_engine_abi::UIElement;

inline constexpr const char16_t* kPagePathW = u"getting-started/getting-started.htm";

// (key, source text) -> translated text; the key may be empty.
using Translator = std::function<std::string(const std::string& key, const std::string& source)>;
// (level, line)
using LogFn = std::function<void(int, const std::string&)>;

struct BrandTexts {
    std::string productName, brandName, companyName, legalCopyright;
};

// The window and the element the page operations act on. The window is
// held weakly: once it is gone every operation does nothing. Operations go
// through the window's entries (only those its table covers); a failing
// entry raises its error.
class RootBinding {
public:
    void Bind(ServiceObject* window, UIElement root);
    void Release();
    bool bound() const { return root_ != nullptr; }
    UIElement root() const { return root_; }
    SODetails::BasicServiceObjectPtr Window() const { return window_.Lock(); }

    // Elements of the page (or of `scope`) that match, in document order.
    std::vector<UIElement> Select(const char* selector, UIElement scope = nullptr) const;
    UIElement SelectFirst(const char* selector) const;
    bool Matches(UIElement element, const char* selector) const;
    std::optional<std::string> Attribute(UIElement element, const char* name) const;
    void SetAttribute(UIElement element, const char* name, const std::string& value) const;
    void RemoveAttribute(UIElement element, const char* name) const;
    uint32_t State(UIElement element) const;
    void SetState(UIElement element, uint32_t set, uint32_t clear) const;
    std::string Text(UIElement element) const;
    void SetText(UIElement element, const std::string& text) const;
    void SetStyle(UIElement element, const char* name, const char* value) const;
    void CallMethod(UIElement element, const char* method, const std::string& argument) const;
    // The root elements of the frame documents inside the element.
    std::vector<UIElement> FrameRoots(UIElement element) const;

private:
    SODetails::ServiceObjectWeakReference window_;
    UIElement root_ = nullptr;
};

// Translates every "[localize]" element of the page and of its frames. The
// first pass keeps each element's text as its source token, so that later
// passes (after a change of language) start from the source again. Returns
// the elements changed.
size_t TranslatePage(const RootBinding& page, const Translator& translate);

// Fills every "[dvar]" element whose value names a brand text (any case).
size_t FillBrandVariables(const RootBinding& page, const BrandTexts& brand);

// The page's title: "head > #wnd-title", else "product - head > title",
// else "body .TitleDiv"; empty when none gives text.
std::string PageTitle(const RootBinding& page, const std::string& product);

class ModalShade {
public:
    void On(const RootBinding& page, bool ready);
    void Off(const RootBinding& page, bool ready);
    bool shaded() const { return shaded_; }

private:
    bool shaded_ = false;
};

// What the view works with.
struct ViewEnvironment {
    // "UIEngine"; without one no window is made.
    ServiceObject* engine = nullptr;
    // Makes the start page's window-creation strategy; may throw.
    std::function<SODetails::BasicServiceObjectPtr()> makeStrategy;
    // Registers the module's archive with the engine.
    std::function<void(ServiceObject* engine)> registerResources;
    Translator translate;
    // Null: the Brand texts are not filled.
    const BrandTexts* brand = nullptr;
    TypedValue::Record<bool>* showAtStart = nullptr;
    LogFn log;
};

class GettingStartedView {
public:
    // Makes the window and loads the page into it. A failing
    // initialisation closes the window (code 2) and raises its error.
    explicit GettingStartedView(ViewEnvironment env);
    ~GettingStartedView();
    GettingStartedView(const GettingStartedView&) = delete;
    GettingStartedView& operator=(const GettingStartedView&) = delete;

    // The engine window, null when the engine made none.
    ServiceObject* window() const { return window_.get(); }
    // Its handle (window entry 18), 0 without one.
    uint32_t WindowHandle() const;
    // The frame puts itself here, weakly, so that the engine can find it.
    void RegisterObject(uint32_t interfaceId, ServiceObject* object);

    ServiceObject* handler() const { return handler_.get(); }
    const RootBinding& binding() const { return binding_; }
    bool ready() const;
    bool shaded() const { return shade_.shaded(); }
    uint32_t loopThreadId() const { return loopThread_; }
    uint32_t translations() const { return translations_; }

    // The event table every view hands its window.
    static const ui_engine_abi::WindowEventTable& EventTable();

    // The table's actions, public for the table's callbacks.
    void OnQueryObject(int32_t* found, uint32_t interfaceId, ServiceObject** out);
    void OnTranslate(int32_t flag);
    void OnBrandTexts();
    void OnWindowCreated(uint32_t handle);
    void OnTitle();
    void OnMaximized(bool maximized);
    void OnShade(bool on);
    void OnForget();
    void OnDestroyed();
    void OnDocumentComplete();
    // A callback's failure, which never reaches the engine.
    void LogCallbackFailure(const char* what, const char* message) const noexcept;

private:
    void Log(int level, const std::string& line) const;
    void InitializeWindow(ServiceObject* strategy);

    ViewEnvironment env_;
    uint32_t ready_ = 0;
    RootBinding binding_;
    std::atomic<ServiceObject*> published_{nullptr};
    uint32_t thread_ = 0;
    ModalShade shade_;
    SODetails::BasicServiceObjectPtr window_;
    uint32_t loopThread_ = 0;
    SODetails::BasicServiceObjectPtr handler_;
    std::map<uint32_t, SODetails::ServiceObjectWeakReference> registry_;
    uint32_t translations_ = 0;
};

} // namespace Welcomepane
