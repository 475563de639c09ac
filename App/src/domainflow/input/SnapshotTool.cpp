// The "Snapshot" tool: a left drag outlines a rectangle of the view; on
// release what the view shows inside it goes to the clipboard as a picture
// and the user is told so. A drag ended by CancelMode or Terminate copies
// nothing: only a release chooses the area.
#include "InputService.h"
#include "InputToolObjects.h"

#include "clipboard/ClipboardManager.h"
#include "common/AutoRegistration.h"
#include "common/Support.h"

#include <bl/details/Controllers.h>
#include <graphics/GraphicsTypes.h>

#include <service-common/EventSubscription.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Brand.h>
#include <support-proxy/GraphicsCalls.h>
#include <support-proxy/LocaleManagerHolder.h>

#include <algorithm>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;
namespace View = BLDocumentViewApi;

constexpr int32_t kCursorSnapshot = 30;
constexpr uint32_t kBlack = 0xFF000000u;
// The message box's buttons and icon values of the copy notice.
constexpr int32_t kNoticeButtons = 3;

// The chosen rectangle in the view's device pixels. Both sides must exceed 3, so 3 by 50 counts as
// a mere click while 4 by 4 is accepted.
struct Area {
    float left, top, right, bottom;
    bool LargeEnough() const { return right - left > 3 && bottom - top > 3; }
};

class SnapshotInputHandler {
public:
    SnapshotInputHandler() { SetAppCursor(kCursorSnapshot); }

    int32_t Initialize(ServiceObject* view, void*)
    {
        if (view == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Only borrowed: no reference is taken, so the view must outlive the span from here to
        // Terminate.
        view_ = view;
        // Clearing first keeps a repeated Initialize from leaving two subscriptions that would
        // each draw the outline.
        subscriptions_.clear();
        SOEvent::AddTo(subscriptions_,
            View::EventSubscription_OnDraw::Subscribe(view, [this](ServiceObject* target) { DrawOutline(target); }));
        selecting_ = false;
        return SO_OK;
    }
    int32_t Terminate()
    {
        // The order matters: without the subscription the repaint asked for by EndDrag no longer
        // reaches this handler, and EndDrag still needs view_, which is therefore cleared last.
        subscriptions_.clear();
        if (selecting_) {
            EndDrag();
        }
        view_ = nullptr;
        return SO_OK;
    }
    int32_t GetToolName(int32_t* out) { return AnswerToolName(out, "Snapshot"); }
    int32_t IsFinished(uint8_t* out) { return AnswerFinished(out, finished_); }
    int32_t Removed(ServiceObject*) { return SO_SUCCESS_1; }
    int32_t RestoreSelection() { return SO_SUCCESS_1; }
    int32_t FocusAnnot(uint32_t, PDAnnot, uint8_t*) { return SO_SUCCESS_1; }

    int32_t HandleEvent(const BLInputEvent* event, uint8_t* handled)
    {
        if (event == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *handled = 0;
        if (view_ == nullptr) {
            return SO_OK;
        }
        const SL::PointI point{event->x, event->y};
        switch (event->kind) {
        case kBLInputButtonDown:
            // Code 0 is the left button. A press during a running drag is ignored, so the first
            // corner cannot jump.
            if (event->code == 0 && !selecting_) {
                first_ = second_ = point;
                selecting_ = true;
                *handled = 1;
            }
            break;
        case kBLInputButtonUp:
            if (event->code == 0 && selecting_) {
                Finish(point);
                *handled = 1;
            }
            break;
        case kBLInputMouseMove:
            // Only a drag needs a repaint, but every move is reported as handled while the tool
            // has a view.
            if (selecting_) {
                second_ = point;
                SODetails::CheckCallResult(view_, View::Invalidate(view_));
            }
            *handled = 1;
            break;
        case kBLInputCancelMode:
            // The event stays unhandled and finished_ stays false, so the user can start another
            // drag with the same tool.
            if (selecting_) {
                EndDrag();
            }
            break;
        default: break;
        }
        return SO_OK;
    }

private:
    Area Derived() const
    {
        // Sorts the two corners, whichever way the drag went, and raises negative coordinates to
        // 0, as a drag may leave the view at the left or top. A press at (120, 80) released at
        // (-5, 200) gives left 0, top 80, right 120, bottom 200.
        const auto raised = [](int32_t v) { return static_cast<float>(std::max(v, 0)); };
        return {raised(std::min(first_.x, second_.x)), raised(std::min(first_.y, second_.y)),
            raised(std::max(first_.x, second_.x)), raised(std::max(first_.y, second_.y))};
    }

    void DrawOutline(ServiceObject* target)
    {
        // The subscription lasts as long as the tool is in use, so draws outside a drag arrive
        // here too and must add nothing.
        if (!selecting_ || target == nullptr) {
            return;
        }
        BasicServiceObjectPtr graphics = Query("GraphicsService");
        if (!graphics) {
            return;
        }
        BasicServiceObjectPtr brush;
        graphics_calls::service::CreateSolidBrush(graphics.get(), kBlack, brush.Receive());
        const Area a = Derived();
        // Quad-point order goes by rows: top left, top right, bottom left, bottom right.
        const float quad[8] = {a.left, a.top, a.right, a.top, a.left, a.bottom, a.right, a.bottom};
        // DrawQuadOutline takes over the references it gets. The service and brush are given away,
        // while the target belongs to the caller and so gets an extra reference; that is why it
        // can still be flushed afterwards.
        DrawQuadOutline(graphics.Detach(), BasicServiceObjectPtr::Share(target).Detach(), nullptr, brush.Detach(), quad,
            nullptr);
        graphics_calls::target::Flush(target);
    }

    // The drag ends without a chosen area: the outline goes, nothing is
    // copied.
    void EndDrag()
    {
        selecting_ = false;
        if (view_ != nullptr) {
            SODetails::CheckCallResult(view_, View::Invalidate(view_));
        }
    }

    void Finish(const SL::PointI& point)
    {
        if (!selecting_) {
            return;
        }
        second_ = point;
        // Cleared before the repaint and before Copy draws the view, so that an OnDraw raised by
        // either adds no outline to the screen or the picture.
        selecting_ = false;
        SODetails::CheckCallResult(view_, View::Invalidate(view_));
        const Area area = Derived();
        // After too small an area or a failed copy the tool is not finished, and the user can drag
        // again.
        if (!area.LargeEnough() || !Copy(area)) {
            return;
        }
        BasicServiceObjectPtr host;
        SODetails::CheckCallResult(view_, View::GetUIHost(view_, host.Receive()));
        if (host) {
            const std::u16string text =
                SP::LocaleManagerHolder::Instance().Translate(u"The selected area has been copied.");
            const char16_t* product = BrandProxy::Raw::GetProductName();
            int32_t answer = 0;
            SODetails::CheckCallResult(host.get(),
                BLUIHostApi::ShowMessage(host.get(), text.c_str(), product != nullptr ? product : u"", kNoticeButtons,
                    0, &answer));
        }
        // Reached without a host as well: the copy has been made, only the notice is left out.
        finished_ = true;
    }

    bool Copy(const Area& area)
    {
        // Each failure up to the drawing returns before the clipboard is opened, so its old
        // content survives.
        BasicServiceObjectPtr graphics = Query("GraphicsService");
        if (!graphics) {
            return false;
        }
        // The corners come from whole pixels, so the cast cuts off no fraction.
        const int32_t width = static_cast<int32_t>(area.right - area.left);
        const int32_t height = static_cast<int32_t>(area.bottom - area.top);
        const graphics::BitmapProps props{width, height, graphics::kFormatPargb32, 96.0f, 96.0f};
        BasicServiceObjectPtr bitmap;
        if (graphics_calls::service::CreateBitmap(graphics.get(), &props, bitmap.Receive()) != SO_OK || !bitmap) {
            return false;
        }
        BasicServiceObjectPtr target;
        if (graphics_calls::service::CreateBitmapRenderTarget(graphics.get(), bitmap.get(), 1, target.Receive())
                != SO_OK
            || !target) {
            return false;
        }
        // Moves the area's top left corner to the bitmap's origin. With an area starting at (40,
        // 80), the view's pixel (45, 90) lands on (5, 10).
        graphics_calls::target::TranslateTransform(target.get(), -area.left, -area.top);
        graphics_calls::target::BeginPaint(target.get());
        SODetails::CheckCallResult(view_, View::DrawTo(view_, target.get()));
        graphics_calls::target::EndPaint(target.get());
        // Drawing is over, so the target is let go before its bitmap is given away.
        target.Reset();
        // Opened only now that the picture is complete, which also keeps the clipboard open as
        // briefly as possible.
        ClipboardScope scope;
        ClipboardManager::Empty();
        ClipboardManager::PutBitmap(bitmap.Detach());
        return true;
    }

    SL::PointI first_{0, 0};
    SL::PointI second_{0, 0};
    ServiceObject* view_ = nullptr;
    SOEvent::SubscriptionSet subscriptions_;
    bool selecting_ = false;
    // Stays set once a snapshot is made. The factory makes a new handler for each use, which
    // starts with false again.
    bool finished_ = false;
};

using SnapshotObject = InputHandlerObject<SnapshotInputHandler>;

using SnapshotFactoryObject = InputHandlerFactoryObject<SnapshotInputHandler>;

} // namespace

// Puts the factory on the list that the input service drains into its map when it is constructed.
AutoRegistration g_snapshotTool{&InputHandlerList, "Snapshot", SnapshotFactoryObject::Create()};

} // namespace domainflow
