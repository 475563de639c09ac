/*
 * Keeps a table of windows, class names and monitors in memory, with calls modelled on the Win32
 * ones. A class must be registered before CreateWindow accepts it, and the handle returned is the
 * key for later calls. Calls that read or change windows_ or classes_ hold mutex_ throughout;
 * those given an unknown handle report failure and change nothing.
 */
#include <ui/engine/WindowSystem.h>

#include <algorithm>
#include <limits>

namespace uiengine {
namespace {

// Squared distance between the nearest edges, 0 when the rectangles touch or overlap. Only the
// order matters to the caller, so no root is taken: gaps of 30 and 40 give 2500.
int64_t Distance(const Rect& a, const Rect& b)
{
    auto gap = [](int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2) -> int64_t {
        if (hi1 < lo2)
            return lo2 - hi1;
        if (hi2 < lo1)
            return lo1 - hi2;
        return 0;
    };
    int64_t dx = gap(a.left, a.right, b.left, b.right), dy = gap(a.top, a.bottom, b.top, b.bottom);
    return dx * dx + dy * dy;
}

int64_t Overlap(const Rect& a, const Rect& b)
{
    int64_t w = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
    int64_t h = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
    // Both sides are tested because two negative ones, from rectangles apart on both axes, would
    // multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

WindowSystem::WindowSystem()
{
    // monitors_ is filled from the start and SetMonitors ignores an empty list, so front() can be
    // used elsewhere without a check.
    monitors_.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1040}});
}

void WindowSystem::SetMonitors(std::vector<Monitor> monitors)
{
    std::lock_guard lock(mutex_);
    if (!monitors.empty())
        monitors_ = std::move(monitors);
}

// The result refers into monitors_, so it lasts only until SetMonitors replaces the list.
const Monitor& WindowSystem::MonitorFromRect(const Rect& r) const
{
    // The monitor with the largest overlap; with none, the nearest one.
    const Monitor* best = &monitors_.front();
    int64_t bestOverlap = 0, bestDistance = std::numeric_limits<int64_t>::max();
    for (const auto& m : monitors_) {
        int64_t o = Overlap(m.bounds, r), d = Distance(m.bounds, r);
        // Distance counts only until some monitor overlaps; from then on only a larger overlap
        // wins. Both comparisons are strict, so the earlier monitor keeps a tie.
        if (o > bestOverlap || (bestOverlap == 0 && o == 0 && d < bestDistance)) {
            best = &m;
            bestOverlap = o;
            bestDistance = d;
        }
    }
    return *best;
}

bool WindowSystem::RegisterClass(const std::u16string& name)
{
    std::lock_guard lock(mutex_);
    if (std::find(classes_.begin(), classes_.end(), name) != classes_.end())
        return false;
    classes_.push_back(name);
    return true;
}

bool WindowSystem::IsClassRegistered(const std::u16string& name) const
{
    std::lock_guard lock(mutex_);
    return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}

WindowHandle WindowSystem::CreateWindow(const std::u16string& className, const std::u16string& title, uint32_t style,
    int32_t x, int32_t y, int32_t width, int32_t height)
{
    std::lock_guard lock(mutex_);
    // Searches classes_ directly, since IsClassRegistered would lock mutex_ again on the same
    // thread. An unregistered class gives 0, the failure value.
    if (std::find(classes_.begin(), classes_.end(), className) == classes_.end())
        return 0;
    WindowInfo info;
    // CW_USEDEFAULT places the window at the work area's origin.
    int32_t left = x == kUseDefault ? monitors_.front().workArea.left : x;
    int32_t top = y == kUseDefault ? monitors_.front().workArea.top : y;
    // A default size becomes 0, so such a window starts as an empty rectangle until SetWindowPos
    // sizes it.
    int32_t w = width == kUseDefault ? 0 : width, h = height == kUseDefault ? 0 : height;
    // The sums are done in 64 bits because signed 32-bit overflow is undefined; the cast then
    // brings them back to the field's width.
    info.rect = {left, top, static_cast<int32_t>(int64_t{left} + w), static_cast<int32_t>(int64_t{top} + h)};
    info.title = title;
    info.className = className;
    info.style = style;
    WindowHandle handle = next_;
    // DestroyWindow doesn't touch next_, so a destroyed window's handle isn't given to the next
    // one.
    next_ += 2;
    windows_[handle] = std::move(info);
    return handle;
}

bool WindowSystem::IsWindow(WindowHandle h) const
{
    std::lock_guard lock(mutex_);
    return windows_.count(h) != 0;
}

bool WindowSystem::DestroyWindow(WindowHandle h)
{
    std::lock_guard lock(mutex_);
    return windows_.erase(h) != 0;
}

bool WindowSystem::SetWindowPos(WindowHandle h, int32_t x, int32_t y, int32_t w, int32_t hgt, uint32_t flags)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(h);
    if (it == windows_.end())
        return false;
    Rect& r = it->second.rect;
    // The old size is taken before the move, as the rectangle stores edges: with kSwpNoSize, right
    // and bottom must shift along with left and top.
    int32_t width = r.width(), height = r.height();
    if (!(flags & kSwpNoSize)) {
        // A negative size is taken as 0.
        width = std::max(0, w);
        height = std::max(0, hgt);
    }
    int32_t left = r.left, top = r.top;
    if (!(flags & kSwpNoMove)) {
        left = x;
        top = y;
    }
    r = {left, top, static_cast<int32_t>(int64_t{left} + width), static_cast<int32_t>(int64_t{top} + height)};
    // Keeps the raw flags, so that Info can show how the last call was made.
    it->second.lastSetWindowPosFlags = flags;
    return true;
}

bool WindowSystem::SetTitle(WindowHandle h, const std::u16string& title)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(h);
    if (it == windows_.end())
        return false;
    it->second.title = title;
    return true;
}

bool WindowSystem::SetIcons(WindowHandle h, uint32_t big, uint32_t small)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(h);
    if (it == windows_.end())
        return false;
    it->second.bigIcon = big;
    it->second.smallIcon = small;
    return true;
}

// Also undoes Minimize, so showing a minimized window restores it.
bool WindowSystem::Show(WindowHandle h)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(h);
    if (it == windows_.end())
        return false;
    it->second.visible = true;
    it->second.minimized = false;
    return true;
}

bool WindowSystem::Minimize(WindowHandle h)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(h);
    if (it == windows_.end())
        return false;
    // visible is left alone, so a window can be visible and minimized at once.
    it->second.minimized = true;
    return true;
}

// Gives a copy made under the lock; later changes to the window don't show in it.
std::optional<WindowInfo> WindowSystem::Info(WindowHandle h) const
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(h);
    if (it == windows_.end())
        return std::nullopt;
    return it->second;
}

size_t WindowSystem::windowCount() const
{
    std::lock_guard lock(mutex_);
    return windows_.size();
}

WindowSystem& ProcessWindows()
{
    // A function-local static is initialised once even when threads race to the first call, so
    // callers share one table.
    static WindowSystem* windows = new WindowSystem(); // lives as long as the process, as its windows do
    return *windows;
}

} // namespace uiengine
