#include "GettingStartedPlacement.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Welcomepane {
namespace {

using uiengine::kUseDefault;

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
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    if (i >= s.size() || s[i] < u'0' || s[i] > u'9')
        return std::nullopt;
    int64_t value = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (s[i] - u'0'), int64_t{INT32_MAX} + 1);
    return Clamp32(negative ? -value : value);
}

} // namespace

std::u16string GettingStartedTitle(const std::u16string& product, const std::u16string& translatedWord)
{
    if (product.empty())
        return translatedWord;
    return product + u" - " + translatedWord;
}

std::optional<uiengine::Rect> ParseMainFramePosition(std::u16string_view value)
{
    std::u16string_view parts[4];
    size_t count = 0, start = 0;
    for (;;) {
        size_t end = value.find(u';', start);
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

void PlaceBeforeCreation(GettingStartedUIWndCreationStrategy& strategy, const std::optional<uiengine::Rect>& saved,
    const uiengine::WindowSystem& ws)
{
    if (!saved) {
        strategy.x = 0;
        strategy.y = 0;
        return;
    }
    const uiengine::Rect& area = ws.MonitorFromRect(*saved).workArea;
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

int32_t GettingStartedUIWndCreationStrategy::SetDefaultPosition(uiengine::WindowSystem& ws,
    uiengine::WindowHandle window, int32_t proposedWidth, int32_t proposedHeight) const
{
    if (window == 0 || !ws.IsWindow(window))
        return kBadArgument;
    const bool positionUnset = x == kUseDefault || y == kUseDefault;
    const bool positionZero = x == 0 || y == 0;
    const bool sizeUnset = width == kUseDefault || height == kUseDefault;
    const bool sizeZero = width == 0 || height == 0;
    if (positionUnset && sizeUnset)
        return kOk;
    const uiengine::Rect& area = ws.Primary().workArea;
    const int32_t areaWidth = area.width(), areaHeight = area.height();
    int32_t w = width, h = height;
    if (!sizeUnset && sizeZero) {
        w = std::max(w, proposedWidth);
        h = std::max(h, proposedHeight);
    }
    w = std::min(w, areaWidth);
    h = std::min(h, areaHeight);
    int32_t left = x, top = y;
    if (!positionUnset && positionZero) {
        left = Clamp32((int64_t{areaWidth} - w) / 2);
        top = Clamp32((int64_t{areaHeight} - h) / 2);
    }
    uint32_t flags = uiengine::kSwpNoZOrder | uiengine::kSwpNoOwnerZOrder | uiengine::kSwpNoSendChanging;
    if (sizeUnset)
        flags |= uiengine::kSwpNoSize;
    else if (positionUnset)
        flags |= uiengine::kSwpNoMove;
    ws.SetWindowPos(window, left, top, w, h, flags); // a failure is only logged
    return kOk;
}

} // namespace Welcomepane
