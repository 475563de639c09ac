/*
 * Decides where the start page's window goes and wraps that decision in a strategy object the
 * engine can call. The title and the saved main frame position are turned into values first, and
 * PlaceBeforeCreation writes x and y into the strategy. The engine-facing StrategyImpl then
 * registers the class, creates the window from those values and can adjust it with
 * SetDefaultPosition. Zero and kUseDefault have special meanings there: zero asks for a computed
 * value, kUseDefault leaves the system's choice.
 */
#include "GettingStartedPlacement.h"

#include <support-proxy/UIEngineSlots.h>

#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Welcomepane {
namespace {

using uiengine::kUseDefault;

// Narrows a 64-bit result by saturating it, so extreme coordinates end at the limit and do not
// wrap to the opposite side.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// wcstol with base 10 over a 32-bit long: optional blanks and sign, then
// digits; out-of-range values saturate. Empty when no digit starts the text.
std::optional<int32_t> ParseLong(std::u16string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r')))
        ++i;
    bool negative = false;
    // At most one sign is taken. In "--5" the second sign is not a digit, so the text counts as
    // having no number.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    if (i >= s.size() || s[i] < u'0' || s[i] > u'9')
        return std::nullopt;
    int64_t value = 0;
    // The cap at 2147483648 keeps the 64-bit product from overflowing however many digits follow.
    // It is one above INT32_MAX so that the lowest negative value can still be reached; a positive
    // one is clamped to 2147483647. Text after the digits is ignored, so "12px" gives 12.
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (s[i] - u'0'), int64_t{INT32_MAX} + 1);
    return Clamp32(negative ? -value : value);
}

} // namespace

// The separator is left out when there is no product name, so the title never starts with a dash.
std::u16string GettingStartedTitle(const std::u16string& product, const std::u16string& translatedWord)
{
    if (product.empty())
        return translatedWord;
    return product + u" - " + translatedWord;
}

// Needs exactly four parts separated by semicolons. A part without a number takes the default of
// its own place: "10;20;;600" gives 10, 20, 1024, 600.
std::optional<uiengine::Rect> ParseMainFramePosition(std::u16string_view value)
{
    std::u16string_view parts[4];
    size_t count = 0, start = 0;
    for (;;) {
        size_t end = value.find(u';', start);
        // Tested before the store, so a fifth part cannot run past the array. A trailing semicolon
        // after four parts counts as a fifth, empty part and rejects the whole value.
        if (count == 4)
            return std::nullopt;
        parts[count++] =
            value.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    if (count != 4)
        return std::nullopt;
    const int32_t defaults[4] = {64, 64, 1024, 768};
    int32_t v[4];
    for (size_t i = 0; i < 4; ++i)
        v[i] = ParseLong(parts[i]).value_or(defaults[i]);
    return uiengine::Rect{v[0], v[1], v[2], v[3]};
}

// The saved rectangle only picks the monitor; the window does not take over its position. Without
// one, x and y become 0, which SetDefaultPosition reads as a request to centre.
void PlaceBeforeCreation(GettingStartedUIWndCreationStrategy& strategy, const std::optional<uiengine::Rect>& saved,
    const uiengine::WindowSystem& ws)
{
    if (!saved) {
        strategy.x = 0;
        strategy.y = 0;
        return;
    }
    const uiengine::Rect& area = ws.MonitorFromRect(*saved).workArea;
    // Centres an 800 by 600 box in the work area. For an area from 0,0 to 1920,1040, x is 960 -
    // 400 = 560 and y is 520 - 300 = 220. The 64-bit arithmetic keeps right minus left from
    // overflowing.
    strategy.x = Clamp32(int64_t{area.left} + (int64_t{area.right} - area.left) / 2 - 400);
    strategy.y = Clamp32(int64_t{area.top} + (int64_t{area.bottom} - area.top) / 2 - 300);
}

int32_t GettingStartedUIWndCreationStrategy::Register(uiengine::WindowSystem& ws) const
{
    if (className.empty())
        return kBadArgument;
    ws.RegisterClass(className); // a second registration finds the class
    return kOk;
}

uiengine::WindowHandle GettingStartedUIWndCreationStrategy::Create(uiengine::WindowSystem& ws) const
{
    return ws.CreateWindow(className, title, style, x, y, width, height);
}

// Adjusts an existing window to the primary monitor's work area. The proposed size matters only
// when the strategy's own width or height is 0.
int32_t GettingStartedUIWndCreationStrategy::SetDefaultPosition(uiengine::WindowSystem& ws,
    uiengine::WindowHandle window, int32_t proposedWidth, int32_t proposedHeight) const
{
    if (window == 0 || !ws.IsWindow(window))
        return kBadArgument;
    // One coordinate is enough to decide for the pair: if either x or y is unset or zero, both are
    // treated that way. Width and height work alike.
    const bool positionUnset = x == kUseDefault || y == kUseDefault;
    const bool positionZero = x == 0 || y == 0;
    const bool sizeUnset = width == kUseDefault || height == kUseDefault;
    const bool sizeZero = width == 0 || height == 0;
    // Nothing was specified, so the place and size the system chose stay.
    if (positionUnset && sizeUnset)
        return kOk;
    const uiengine::Rect& area = ws.Primary().workArea;
    const int32_t areaWidth = area.width(), areaHeight = area.height();
    int32_t w = width, h = height;
    // The proposal acts as a lower bound: a width of 0 becomes the proposed width, while a height
    // already larger than proposed is kept.
    if (!sizeUnset && sizeZero) {
        w = std::max(w, proposedWidth);
        h = std::max(h, proposedHeight);
    }
    // Capped after the proposal is applied, so a large proposal cannot make the window exceed the
    // work area either.
    w = std::min(w, areaWidth);
    h = std::min(h, areaHeight);
    int32_t left = x, top = y;
    // With an 800 by 600 window and a work area of 1920 by 1040, left is (1920 - 800) / 2 = 560
    // and top is (1040 - 600) / 2 = 220.
    if (!positionUnset && positionZero) {
        left = Clamp32((int64_t{areaWidth} - w) / 2);
        top = Clamp32((int64_t{areaHeight} - h) / 2);
    }
    uint32_t flags = uiengine::kSwpNoZOrder | uiengine::kSwpNoOwnerZOrder | uiengine::kSwpNoSendChanging;
    // An unset size or position is masked out so that its placeholder value never reaches the
    // window. Both being unset returned earlier, so at most one of these flags applies.
    if (sizeUnset)
        flags |= uiengine::kSwpNoSize;
    else if (positionUnset)
        flags |= uiengine::kSwpNoMove;
    ws.SetWindowPos(window, left, top, w, h, flags); // a failure is only logged
    return kOk;
}

} // namespace Welcomepane

// ---- the strategy object ----

namespace Welcomepane {
namespace {

namespace abi = ui_engine_abi;

// Adapts the plain strategy values to the engine's slot table. The numbers live in values_, while
// the two names are kept as pointers the engine can replace.
class StrategyImpl {
public:
    explicit StrategyImpl(std::u16string title)
    {
        // The title has to be moved in before its pointer is taken. Both pointers refer to strings
        // inside values_, so those strings must not be reassigned while the pointers are in use.
        values_.title = std::move(title);
        className_ = values_.className.c_str();
        windowName_ = values_.title.c_str();
    }

    int32_t GetClassName(const char16_t** out) const
    {
        if (out == nullptr)
            return kBadArgument;
        *out = className_;
        return className_ != nullptr ? kOk : kNotFound;
    }
    int32_t GetWindowName(const char16_t** out) const
    {
        if (out == nullptr)
            return kBadArgument;
        *out = windowName_;
        return kOk;
    }
    using V = GettingStartedUIWndCreationStrategy;
    // One body for the numeric getters: the member pointer is a template argument, so GetX reads
    // values_.x through Get<&V::x>.
    template <auto Field, class T>
    int32_t Get(T* out) const
    {
        if (out == nullptr)
            return kBadArgument;
        *out = values_.*Field;
        return kOk;
    }
    // Stores the value unchecked, so 0 and kUseDefault pass through and keep their meaning for
    // SetDefaultPosition.
    template <auto Field, class T>
    int32_t Set(T value)
    {
        values_.*Field = value;
        return kOk;
    }
    int32_t GetStyle(uint32_t* out) const { return Get<&V::style>(out); }
    int32_t GetExStyle(uint32_t* out) const { return Get<&V::exStyle>(out); }
    int32_t GetClassStyle(uint32_t* out) const { return Get<&V::classStyle>(out); }
    int32_t GetX(int32_t* out) const { return Get<&V::x>(out); }
    int32_t GetY(int32_t* out) const { return Get<&V::y>(out); }
    int32_t GetWidth(int32_t* out) const { return Get<&V::width>(out); }
    int32_t GetHeight(int32_t* out) const { return Get<&V::height>(out); }
    int32_t SetStyle(uint32_t value) { return Set<&V::style>(value); }
    int32_t SetExStyle(uint32_t value) { return Set<&V::exStyle>(value); }
    int32_t SetClassStyle(uint32_t value) { return Set<&V::classStyle>(value); }
    int32_t SetX(int32_t value) { return Set<&V::x>(value); }
    int32_t SetY(int32_t value) { return Set<&V::y>(value); }
    int32_t SetWidth(int32_t value) { return Set<&V::width>(value); }
    int32_t SetHeight(int32_t value) { return Set<&V::height>(value); }
    int32_t SetClassName(const char16_t* name)
    {
        if (name == nullptr)
            return kBadArgument;
        className_ = name; // the caller keeps the string
        return kOk;
    }
    // As with the class name, only the pointer is kept, so the string has to stay valid until the
    // window has been created. values_.title does not change.
    int32_t SetWindowName(const char16_t* name)
    {
        if (name == nullptr)
            return kBadArgument;
        windowName_ = name;
        return kOk;
    }

    // A class name in the context takes precedence over the strategy's own. The instance and
    // window procedure have to be present, though the window system here is given just the name.
    int32_t Register(const abi::WndRegisterCtx* context)
    {
        if (context == nullptr)
            return kBadArgument;
        const char16_t* name = context->className != nullptr ? context->className : className_;
        if (name == nullptr || context->instance == nullptr || context->windowProc == nullptr)
            return kBadArgument;
        uiengine::WindowSystem& ws = uiengine::ProcessWindows();
        // Checked first so that a false result from RegisterClass below means a real failure and
        // not a class that already exists.
        if (ws.IsClassRegistered(name))
            return kOk; // once per process
        if (!ws.RegisterClass(name))
            throw ServiceObjectException(0x40005, u"Fail to register " + std::u16string(name) + u" window class. ",
                "GettingStartedUIWndCreationStrategy::Register", __FILE__, __LINE__);
        return kOk;
    }

    // Names come from the context when it has them, otherwise from the strategy. Style, position
    // and size are taken from values_, so changes to them have to be made before this call.
    int32_t Create(const abi::WndCreateCtx* context, uint32_t* window)
    {
        if (context == nullptr || context->instance == nullptr || window == nullptr)
            return kBadArgument;
        const char16_t* className = context->className != nullptr ? context->className : className_;
        const char16_t* windowName = context->windowName != nullptr ? context->windowName : windowName_;
        if (className == nullptr || windowName == nullptr)
            return kBadArgument;
        *window = uiengine::ProcessWindows().CreateWindow(className, windowName, values_.style, values_.x, values_.y,
            values_.width, values_.height);
        // A zero handle becomes an exception, and the output is then already 0.
        if (*window == 0)
            throw ServiceObjectException(0x40006,
                u"Fail to create " + std::u16string(windowName) + u" window. The window class is not registered.",
                "GettingStartedUIWndCreationStrategy::Create", __FILE__, __LINE__);
        return kOk;
    }

    int32_t SetDefaultPosition(uint32_t window, int32_t width, int32_t height)
    {
        return values_.SetDefaultPosition(uiengine::ProcessWindows(), window, width, height);
    }

    // Direct access for StrategyOf, which lets PlaceBeforeCreation set x and y without going
    // through the slots.
    GettingStartedUIWndCreationStrategy& values() { return values_; }

private:
    GettingStartedUIWndCreationStrategy values_;
    // Not owned. They start out pointing into values_ and may later point to strings the caller
    // keeps.
    const char16_t* className_ = nullptr;
    const char16_t* windowName_ = nullptr;
};

using StrategyObject = SODetails::ServiceObjectCppTheConcrete<abi::strategy::Interface<StrategyImpl>, StrategyImpl>;
static_assert(StrategyObject::Interface::tableSize == abi::strategy::kTableSize);

} // namespace

SODetails::BasicServiceObjectPtr NewGettingStartedStrategy(std::u16string title)
{
    return StrategyObject::Create(std::move(title));
}

// Pass only an object made by NewGettingStartedStrategy, since the wrapper type is assumed here.
// The reference is valid as long as that object is.
GettingStartedUIWndCreationStrategy& StrategyOf(ServiceObject* strategy)
{
    return StrategyObject::ImplOf(strategy).values();
}

} // namespace Welcomepane
