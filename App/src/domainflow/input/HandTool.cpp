// The "Hand" tool: drags the view over empty space, routes pointer and key
// input to the annotation under the pointer or with the focus, moves the
// focus with Tab and Shift+Tab and outlines the focused annotation.
#include "InputService.h"
#include "InputToolObjects.h"

#include "common/AutoRegistration.h"
#include "common/Support.h"

#include <bl/details/Controllers.h>
#include <bl/details/Document.h>
#include <docgraph-proxy/WrapperBase.h>
#include <graphics/GraphicsTypes.h>

#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/GraphicsCalls.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;
namespace View = BLDocumentViewApi;
namespace Handler = BLPDAnnotHandlerApi;

constexpr int32_t kTab = 9;
constexpr int32_t kShiftBit = 4;
constexpr int32_t kCursorAtRest = 1;
constexpr int32_t kCursorDragging = 3;
// ScrollToRect's way of bringing the focused annotation into sight.
constexpr int32_t kScrollIntoSight = 4;

// Two different handles can stand for one annotation, so unequal pointers are settled by the
// document library's own comparison. Null equals only null and is never passed to that comparison.
bool SameAnnotHandle(PDAnnot a, PDAnnot b)
{
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return ZURA::EntryAt<HFTHandleEqualProc>(ZURA::ProxyTables::Docgraph(), ZURA::Slot::PDAnnotEqual)(a, b) != 0;
}

BasicServiceObjectPtr DocumentOf(ServiceObject* view)
{
    BasicServiceObjectPtr document;
    View::GetDocument(view, document.Receive());
    return document;
}

// The result of GetPage is not reported; callers test the returned wrapper for being empty
// instead.
ZURA::PageWrapper PageOf(ServiceObject* document, uint32_t index)
{
    ZURA::PageWrapper page;
    BLDocumentApi::GetPage(document, index, page.Receive());
    return page;
}

// A page that cannot be fetched or read counts as having no annotations, so the Tab walk passes
// over it.
int32_t AnnotCount(ServiceObject* document, uint32_t index)
{
    ZURA::PageWrapper page = PageOf(document, index);
    int32_t count = 0;
    if (!page || ZP_DOCGRAPH(PDPageGetAnnotCount)(page.Get(), &count) != 0) {
        return 0;
    }
    return count;
}

// One annotation as the tool sees it, with the handler of its subtype.
class AnnotObject {
public:
    // Passes a null page on, which makes the other constructor fetch it from the document by
    // index.
    AnnotObject(ServiceObject* view, uint32_t pageIndex, PDAnnot annot)
        : AnnotObject(view, DocumentOf(view), pageIndex, nullptr, annot, Query(BLPDAnnotServiceApi::kServiceName))
    {
    }
    // With the document, page and annotation service the caller already
    // holds (a hit test over a page's annotations): each object shares them
    // instead of asking for them again.
    AnnotObject(ServiceObject* view, BasicServiceObjectPtr document, uint32_t pageIndex, PDPage page, PDAnnot annot,
        const BasicServiceObjectPtr& service)
        : view_(view),
          document_(std::move(document)),
          pageIndex_(pageIndex),
          page_(ZURA::PageWrapper::Share(page)),
          annot_(ZURA::AnnotWrapper::Share(annot))
    {
        if (!page_ && document_) {
            page_ = PageOf(document_.get(), pageIndex);
        }
        // When the service is missing or the subtype cannot be read, handler_ stays empty: the
        // notifications below then do nothing, and the hit test and input calls answer false.
        int32_t subtype = -1;
        if (service && ZP_DOCGRAPH(PDAnnotGetSubtype)(annot, &subtype) == 0) {
            BLPDAnnotServiceApi::GetPDAnnotHandler(service.get(), static_cast<uint32_t>(subtype), handler_.Receive());
        }
    }
    // Lets go from the inside out: the handler, then the annotation, its page, and last the
    // document they were obtained from.
    ~AnnotObject()
    {
        handler_.Reset();
        annot_.Reset();
        page_.Reset();
        document_.Reset();
    }
    AnnotObject(const AnnotObject&) = delete;
    AnnotObject& operator=(const AnnotObject&) = delete;

    uint32_t PageIndex() const { return pageIndex_; }
    PDAnnot Annot() const { return annot_.Get(); }
    PDPage Page() const { return page_.Get(); }
    bool Same(const AnnotObject& other) const
    {
        return this == &other || SameAnnotHandle(annot_.Get(), other.annot_.Get());
    }

    // A hit needs a handler, a call that returned SO_OK and a flag other than 0, so a failing
    // handler counts as a miss.
    bool HitTest(const SL::PointI& point)
    {
        uint8_t hit = 0;
        return handler_ && Handler::HitTest(handler_.get(), view_, pageIndex_, &point, annot_.Get(), &hit) == SO_OK
            && hit != 0;
    }
    // Scrolls the annotation into sight before its handler hears of the focus; the scrolling
    // happens even when the subtype has no handler.
    void Focus()
    {
        SLRectF rect{};
        ZP_DOCGRAPH(PDAnnotGetRect)(annot_.Get(), &rect);
        View::ScrollToRect(view_, pageIndex_, &rect, kScrollIntoSight);
        Call(Handler::Focus);
    }
    void Blur() { Call(Handler::Blur); }
    void MouseEnter() { Call(Handler::MouseEnter); }
    void MouseExit() { Call(Handler::MouseExit); }
    bool MouseDown(const SL::PointI& point) { return Mouse(Handler::MouseDown, point); }
    bool MouseUp(const SL::PointI& point) { return Mouse(Handler::MouseUp, point); }
    bool KeyDown(int32_t key) { return Key(Handler::KeyDown, key); }
    bool KeyUp(int32_t key) { return Key(Handler::KeyUp, key); }

private:
    // Forwards a notification whose result is dropped, so a failing handler does not interrupt the
    // change of hover or focus under way.
    template <class Fn>
    void Call(Fn& entry)
    {
        if (handler_) {
            entry(handler_.get(), view_, pageIndex_, annot_.Get());
        }
    }
    // Input counts as handled only if the call succeeded and the handler set its flag; otherwise
    // the tool goes on with its own reaction, such as starting a pan.
    template <class Fn>
    bool Mouse(Fn& entry, const SL::PointI& point)
    {
        uint8_t handled = 0;
        return handler_ && entry(handler_.get(), view_, pageIndex_, annot_.Get(), &point, &handled) == SO_OK
            && handled != 0;
    }
    template <class Fn>
    bool Key(Fn& entry, int32_t key)
    {
        uint8_t handled = 0;
        return handler_ && entry(handler_.get(), view_, pageIndex_, annot_.Get(), key, &handled) == SO_OK
            && handled != 0;
    }

    // A plain pointer without a reference of its own: the view has to outlive this object.
    ServiceObject* view_;
    BasicServiceObjectPtr document_;
    uint32_t pageIndex_;
    ZURA::PageWrapper page_;
    ZURA::AnnotWrapper annot_;
    BasicServiceObjectPtr handler_;
};

using AnnotPtr = std::shared_ptr<AnnotObject>;

// Two empty pointers are the same and an empty one differs from a filled one, so callers can
// compare hover and focus without testing for null first.
bool Same(const AnnotPtr& a, const AnnotPtr& b)
{
    if (!a || !b) {
        return a == b;
    }
    return a->Same(*b);
}

// Turns view events into panning, hover, focus and annotation input. Move keeps hovered_ up to
// date, Press offers the button to that annotation and otherwise starts a pan, and Release
// finishes whichever of the two began. captured_ marks a press an annotation took, dragging_ a
// running pan, and pressed_ a press that has not moved yet and may still prove to be a click on
// empty space. Focus changes through clicks, Tab or FocusAnnot, and DrawFocus paints it when a
// page view is drawn.
class HandInputHandler {
public:
    int32_t Initialize(ServiceObject* view, void*)
    {
        if (view == nullptr) {
            return SO_BAD_PARAMETER;
        }
        view_ = view;
        // Clearing first lets the tool be initialised again without keeping the subscriptions to
        // the former view and document.
        viewSubscriptions_.clear();
        documentSubscriptions_.clear();
        SOEvent::AddTo(viewSubscriptions_,
            View::EventSubscription_OnDrawPageView::Subscribe(view,
                [this](uint32_t page, ServiceObject* target) { DrawFocus(page, target); }));
        BasicServiceObjectPtr document = DocumentOf(view);
        if (document) {
            // The focus is held as a page index and a handle, and changed pages can make the index
            // mean another page. It is dropped without Blur, so the handler is not called on an
            // annotation that may be gone; undo and redo below do the same.
            SOEvent::AddTo(documentSubscriptions_,
                SOEvent::EventSubscription<BLDocumentApi::kOnPagesChanged, int32_t, const uint32_t*,
                    uint32_t>::Subscribe(document.get(),
                    [this](int32_t, const uint32_t*, uint32_t) { focused_.reset(); }));
            SOEvent::AddTo(documentSubscriptions_,
                SOEvent::EventSubscription<BLDocumentApi::kOnUndoRedo, int32_t>::Subscribe(document.get(),
                    [this](int32_t) { focused_.reset(); }));
        }
        dragging_ = false;
        return SO_OK;
    }

    int32_t Terminate()
    {
        // The drag has to end before view_ is cleared, because CancelDrag calls into the view.
        if (dragging_) {
            CancelDrag();
        }
        if (focused_) {
            focused_->Blur();
        }
        view_ = nullptr;
        return SO_OK;
    }

    int32_t GetToolName(int32_t* out) { return AnswerToolName(out, "Hand"); }
    int32_t IsFinished(uint8_t* out) { return AnswerFinished(out, false); }
    int32_t Removed(ServiceObject*) { return SO_SUCCESS_1; }
    int32_t RestoreSelection() { return SO_SUCCESS_1; }

    int32_t FocusAnnot(uint32_t page, PDAnnot annot, uint8_t* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // A null annotation or page 0xFFFFFFFF is the request to clear the focus; the answer in
        // out is 1 for setting and clearing alike.
        if (annot != nullptr && page != 0xFFFFFFFFu && view_ != nullptr) {
            SetFocus(std::make_shared<AnnotObject>(view_, page, annot));
        } else {
            SetFocus(nullptr);
        }
        *out = 1;
        return SO_OK;
    }

    int32_t HandleEvent(const BLInputEvent* event, uint8_t* handled)
    {
        if (event == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Before Initialize and after Terminate there is no view, so events are answered as not
        // handled rather than as errors.
        if (view_ == nullptr) {
            *handled = 0;
            return SO_OK;
        }
        *handled = Dispatch(*event) ? 1 : 0;
        return SO_OK;
    }

private:
    bool Dispatch(const BLInputEvent& event)
    {
        const SL::PointI point{event.x, event.y};
        switch (event.kind) {
        case kBLInputButtonDown: return event.code == 0 && Press(point);
        case kBLInputButtonUp:
            if (event.code == 0) {
                return Release(point);
            }
            // The context menu opens when button 1 is released; its press is reported as not
            // handled by the case above.
            if (event.code == 1) {
                View::ShowContextMenu(view_, AtomOf("Hand"), &point, 0);
                return true;
            }
            return false;
        case kBLInputMouseMove:
            // While an annotation holds the press, moves are swallowed: hovered_ must remain the
            // annotation that took the button down until Release has dealt with it.
            if (!captured_) {
                Move(point);
            }
            return true;
        case kBLInputKeyDown:
            if (event.code == kTab) {
                // For key events x carries the modifier bits instead of a coordinate: with x = 5,
                // 5 & 4 is 4 and the focus goes back; with x = 1 the result is 0 and it goes
                // forward.
                if ((event.x & kShiftBit) != 0) {
                    FocusPrevious();
                } else {
                    FocusNext();
                }
                return true;
            }
            return focused_ && focused_->KeyDown(event.code);
        case kBLInputKeyUp:
            // The release of Tab is consumed like its press, so the focused annotation does not
            // receive half of a keystroke.
            if (event.code == kTab) {
                return true;
            }
            return focused_ && focused_->KeyUp(event.code);
        case kBLInputCancelMode:
            if (dragging_) {
                CancelDrag();
            }
            // Reported as not handled even when a drag was ended here.
            return false;
        default: return false;
        }
    }

    // Ends a pan without a pointer event. There is no real position to report, so the view is
    // given the point 0, 0.
    void CancelDrag()
    {
        SetAppCursor(kCursorAtRest);
        const SL::PointI origin{0, 0};
        View::PanButtonUp(view_, &origin);
        dragging_ = false;
    }

    // Finds the annotation under a point, or null. The focused annotation is asked first, so it
    // wins where several overlap and keeps its existing object; it is also asked before the lock
    // state is read. The others are tried by ascending index and the first accepted hit is
    // returned.
    AnnotPtr HitTest(const SL::PointI& point)
    {
        int32_t page = -1;
        View::GetPageAtPoint(view_, &point, &page);
        if (page == -1) {
            return nullptr;
        }
        if (focused_ && focused_->HitTest(point)) {
            return focused_;
        }
        BasicServiceObjectPtr document = DocumentOf(view_);
        if (!document) {
            return nullptr;
        }
        uint32_t locked = 0;
        BLDocumentApi::GetLockedState(document.get(), &locked);
        // Any lock state other than 0 keeps annotations without the focus from being hit.
        if (locked != 0) {
            return nullptr;
        }
        ZURA::PageWrapper pageHandle = PageOf(document.get(), static_cast<uint32_t>(page));
        int32_t count = 0;
        if (!pageHandle || ZP_DOCGRAPH(PDPageGetAnnotCount)(pageHandle.Get(), &count) != 0) {
            return nullptr;
        }
        // One query of the annotation service for the whole hit test.
        const BasicServiceObjectPtr annots = Query(BLPDAnnotServiceApi::kServiceName);
        int32_t flags = 0;
        bool flagsRead = false;
        for (int32_t i = 0; i < count; ++i) {
            ZURA::AnnotWrapper annot;
            // One unreadable entry is skipped instead of ending the search.
            if (ZP_DOCGRAPH(PDPageGetAnnot)(pageHandle.Get(), i, annot.Receive()) != 0 || !annot) {
                continue;
            }
            auto candidate = std::make_shared<AnnotObject>(view_, document, static_cast<uint32_t>(page),
                pageHandle.Get(), annot.Get(), annots);
            if (!candidate->HitTest(point)) {
                continue;
            }
            // The flags are fetched at the first hit and kept for the rest of the loop, so a move
            // over empty space does not ask the view for them.
            if (!flagsRead) {
                View::GetInteractionFlags(view_, &flags);
                flagsRead = true;
            }
            PDBool markup = 0;
            // With bit 1 set, markup annotations are passed over and the search goes on to what
            // else lies at the point. If the markup test itself fails, the annotation is accepted.
            if ((flags & 1) != 0 && ZP_DOCGRAPH(PDAnnotIsMarkup)(annot.Get(), &markup) == 0 && markup != 0) {
                continue;
            }
            return candidate;
        }
        return nullptr;
    }

    // Makes the candidate the focus, or clears it when null. The old annotation is blurred while
    // it is still in focused_, and the selection is cleared before the new one is told. Focusing
    // the same annotation again does nothing, not even scroll.
    void SetFocus(AnnotPtr candidate)
    {
        if (Same(candidate, focused_)) {
            return;
        }
        if (focused_) {
            focused_->Blur();
        }
        View::ClearSelection(view_);
        focused_ = std::move(candidate);
        if (focused_) {
            focused_->Focus();
        }
    }

    void Move(const SL::PointI& point)
    {
        // Any movement ends the chance of a click: press, move and release over empty space pans
        // and keeps the focus, while press and release without a move drops it.
        pressed_ = false;
        // A running pan skips the hit test, so annotations passing under the pointer get no enter
        // or exit calls.
        if (dragging_) {
            SetAppCursor(kCursorDragging);
            View::PanMouseMove(view_, &point);
            return;
        }
        AnnotPtr hit = HitTest(point);
        if (hit) {
            if (!hovered_) {
                hovered_ = hit;
                hovered_->MouseEnter();
            } else if (!Same(hovered_, hit)) {
                // The old annotation hears of the exit before the new one hears of the entry, so
                // at most one is entered at a time.
                hovered_->MouseExit();
                hovered_ = hit;
                hovered_->MouseEnter();
            }
            View::Invalidate(view_);
            return;
        }
        if (hovered_) {
            // hovered_ is emptied before the call, so code reached from MouseExit already finds no
            // hovered annotation.
            AnnotPtr left = std::move(hovered_);
            hovered_.reset();
            left->MouseExit();
        }
        SetAppCursor(kCursorAtRest);
        View::PanMouseMove(view_, &point);
    }

    // Relies on the hover left by the last Move and makes no hit test of its own. An annotation
    // that handles the press captures it; one that declines it lets a pan start as on empty space.
    bool Press(const SL::PointI& point)
    {
        if (hovered_) {
            // Pressing the focused annotation keeps the selection, as it may belong to the work
            // going on there.
            if (!Same(hovered_, focused_)) {
                View::ClearSelection(view_);
            }
            if (hovered_->MouseDown(point)) {
                captured_ = true;
                return true;
            }
        }
        pressed_ = true;
        // A second press during a pan must not send the view another PanButtonDown without a
        // release between.
        if (dragging_) {
            return false;
        }
        SetAppCursor(kCursorDragging);
        View::PanButtonDown(view_, &point);
        dragging_ = true;
        return true;
    }

    // Finishes a captured press, or a pan together with a possible click on empty space. Focus
    // moves to an annotation here, on the release, and not when the button goes down.
    bool Release(const SL::PointI& point)
    {
        if (captured_) {
            if (hovered_) {
                if (!Same(hovered_, focused_)) {
                    if (focused_) {
                        focused_->Blur();
                    }
                    focused_ = hovered_;
                    focused_->Focus();
                }
                // Tested after the focus change because Focus scrolls and may move the annotation
                // from under the point. MouseUp goes to it only if it is still there; otherwise it
                // gets MouseExit and the hover passes to what is there now.
                AnnotPtr hit = HitTest(point);
                if (Same(hit, hovered_)) {
                    hovered_->MouseUp(point);
                } else {
                    hovered_->MouseExit();
                    hovered_ = hit;
                    if (hovered_) {
                        hovered_->MouseEnter();
                    }
                }
            }
            captured_ = false;
            View::Invalidate(view_);
            return true;
        }
        if (pressed_) {
            pressed_ = false;
            // An unmoved press clears focus and selection only over empty space; an annotation
            // that declined the press leaves both as they are.
            if (!HitTest(point)) {
                if (focused_) {
                    focused_->Blur();
                }
                focused_.reset();
                View::ClearSelection(view_);
            }
        }
        // Press starts the pan at once, so a plain click also arrives here with dragging_ set and
        // must end the pan.
        if (!dragging_) {
            return false;
        }
        SetAppCursor(kCursorAtRest);
        View::PanButtonUp(view_, &point);
        dragging_ = false;
        return true;
    }

    // Where the focus stands: its page and index, or page 0 and `start`.
    void Place(ServiceObject* document, uint32_t* page, int32_t* index, int32_t start)
    {
        *page = 0;
        *index = start;
        // Without a focus the caller's start decides: -1 makes FocusNext begin at index 0 of page
        // 0, and 0 makes FocusPrevious leave page 0 backwards.
        if (!focused_) {
            return;
        }
        *page = focused_->PageIndex();
        // The index is looked up afresh, since annotations added or removed on the page shift it.
        ZURA::PageWrapper handle = PageOf(document, *page);
        if (!handle || ZP_DOCGRAPH(PDPageFindAnnot)(handle.Get(), focused_->Annot(), index) != 0) {
            *index = -1;
        }
    }

    // The next (or previous) page with annotations, wrapping round and
    // ending on the page itself; -1 when none has any.
    int64_t AnnotatedPage(ServiceObject* document, uint32_t from, uint32_t pages, bool forward)
    {
        for (uint32_t step = 1; step <= pages; ++step) {
            // Adding pages keeps the unsigned difference from falling below zero. With 5 pages,
            // forward from 3 visits 4, 0, 1, 2, 3, and backward from 1 visits 0, 4, 3, 2, 1.
            const uint32_t page = forward ? (from + step) % pages : (from + pages - step % pages) % pages;
            if (AnnotCount(document, page) > 0) {
                return page;
            }
        }
        return -1;
    }

    void FocusAt(ServiceObject* document, uint32_t page, int32_t index)
    {
        ZURA::PageWrapper handle = PageOf(document, page);
        ZURA::AnnotWrapper annot;
        // An annotation that cannot be fetched leaves the present focus unchanged.
        if (!handle || ZP_DOCGRAPH(PDPageGetAnnot)(handle.Get(), index, annot.Receive()) != 0 || !annot) {
            return;
        }
        SetFocus(std::make_shared<AnnotObject>(view_, page, annot.Get()));
        View::Invalidate(view_);
    }

    void FocusNext()
    {
        BasicServiceObjectPtr document = DocumentOf(view_);
        uint32_t pages = 0;
        if (!document || BLDocumentApi::GetNumPages(document.get(), &pages) != SO_OK || pages == 0) {
            return;
        }
        uint32_t page = 0;
        int32_t index = -1;
        Place(document.get(), &page, &index, -1);
        // On a page of three, index 1 moves to 2, while index 2 gives 3 < 3 and goes on to the
        // next annotated page. An index of -1 leads to the page's first annotation.
        if (index + 1 < AnnotCount(document.get(), page)) {
            FocusAt(document.get(), page, index + 1);
            return;
        }
        const int64_t next = AnnotatedPage(document.get(), page, pages, true);
        if (next >= 0) {
            FocusAt(document.get(), static_cast<uint32_t>(next), 0);
        }
    }

    void FocusPrevious()
    {
        BasicServiceObjectPtr document = DocumentOf(view_);
        uint32_t pages = 0;
        if (!document || BLDocumentApi::GetNumPages(document.get(), &pages) != SO_OK || pages == 0) {
            return;
        }
        uint32_t page = 0;
        int32_t index = 0;
        Place(document.get(), &page, &index, 0);
        // A focus no longer on its page counts as standing before its first.
        if (index <= 0) {
            // Taking the count as the index makes the shared step below land on the last
            // annotation: if the page found has 4, index becomes 4 and 3 is focused.
            const int64_t previous = AnnotatedPage(document.get(), page, pages, false);
            if (previous < 0) {
                return;
            }
            page = static_cast<uint32_t>(previous);
            index = AnnotCount(document.get(), page);
        }
        FocusAt(document.get(), page, index - 1);
    }

    void DrawFocus(uint32_t page, ServiceObject* target)
    {
        // The event comes for whichever page is drawn, so pages other than the focused
        // annotation's are left alone.
        if (!focused_ || focused_->PageIndex() != page || target == nullptr) {
            return;
        }
        BasicServiceObjectPtr graphics = Query("GraphicsService");
        if (!graphics) {
            return;
        }
        BasicServiceObjectPtr brush;
        graphics_calls::service::CreateSolidBrush(graphics.get(), 0xFF000000u, brush.Receive());
        SLRectF rect{};
        ZP_DOCGRAPH(PDAnnotGetRect)(focused_->Annot(), &rect);
        const float quad[8] = {
            rect.left, rect.top, rect.right, rect.top, rect.left, rect.bottom, rect.right, rect.bottom};
        // Dashes of two on, two off, as a hairline.
        uint32_t style[13] = {};
        const float dash = 2.0f;
        // The block mixes floats and integers in 32-bit words, so the bits of the float are
        // copied; an assignment would convert 2.0 to the integer 2.
        std::memcpy(&style[1], &dash, sizeof dash);
        std::memcpy(&style[2], &dash, sizeof dash);
        style[12] = 2;
        // DrawQuadOutline takes over the references it is given. The brush and service are handed
        // on by Detach, but the target is only lent by the event, so Share makes a reference to
        // give away.
        DrawQuadOutline(graphics.Detach(), BasicServiceObjectPtr::Share(target).Detach(), nullptr, brush.Detach(), quad,
            style);
    }

    // Null before Initialize and after Terminate, which is what HandleEvent tests.
    ServiceObject* view_ = nullptr;
    SOEvent::SubscriptionSet viewSubscriptions_;
    SOEvent::SubscriptionSet documentSubscriptions_;
    // True from PanButtonDown until the matching PanButtonUp.
    bool dragging_ = false;
    bool pressed_ = false;
    // Shares its object with focused_ after a captured click, so the two may point to the same
    // annotation.
    AnnotPtr hovered_;
    bool captured_ = false;
    AnnotPtr focused_;
};

using HandObject = InputHandlerObject<HandInputHandler>;

using HandFactoryObject = InputHandlerFactoryObject<HandInputHandler>;

} // namespace

BasicServiceObjectPtr CreateHandTool()
{
    return HandObject::Create();
}

// Draws a quadrilateral whose corners come row by row: top left, top right, bottom left, bottom
// right. It owns the four references from entry, so they are released on the early return too;
// fill and stroke may each be null, which skips that part.
void DrawQuadOutline(ServiceObject* graphicsObject, ServiceObject* targetObject, ServiceObject* fillObject,
    ServiceObject* strokeObject, const float points[8], const uint32_t* strokeStyle)
{
    BasicServiceObjectPtr graphics(graphicsObject);
    BasicServiceObjectPtr target(targetObject);
    BasicServiceObjectPtr fill(fillObject);
    BasicServiceObjectPtr stroke(strokeObject);
    if (!graphics || !target) {
        return;
    }
    graphics::GMatrix saved{};
    graphics_calls::target::GetTransform(target.get(), &saved);
    // The corners are mapped by hand below, so the target's own transform must be out of the way
    // or it would be applied twice.
    graphics_calls::target::SetTransform(target.get(), nullptr);
    graphics::GPoint mapped[4];
    for (int i = 0; i < 4; ++i) {
        const float x = points[2 * i];
        const float y = points[2 * i + 1];
        // Whole part plus a half puts each corner on a pixel centre, which keeps a thin line
        // sharp: with a = 2, c = 0, e = 10.3 and x = 5 the sum is 20.3 and the result 20.5.
        mapped[i] = {std::trunc(saved.a * x + saved.c * y + saved.e) + 0.5f,
            std::trunc(saved.b * x + saved.d * y + saved.f) + 0.5f};
    }
    BasicServiceObjectPtr path;
    graphics_calls::service::CreateGeometry(graphics.get(), path.Receive());
    if (path) {
        // Visiting the corners as 2, 3, 1, 0 follows the edge; taking them in stored order would
        // cross the figure along its diagonals.
        graphics_calls::geometry::BeginFigure(path.get(), mapped[2]);
        graphics_calls::geometry::LineTo(path.get(), mapped[3]);
        graphics_calls::geometry::LineTo(path.get(), mapped[1]);
        graphics_calls::geometry::LineTo(path.get(), mapped[0]);
        graphics_calls::geometry::EndFigure(path.get());
        // The fill goes first so that the outline stays visible on top of it.
        if (fill) {
            graphics_calls::target::FillGeometry(target.get(), path.get(), fill.get());
        }
        if (stroke) {
            // The stroke record: a bevel join, butt caps, then the style
            // block's words (miter limit, dash phase, dashes, dash count).
            uint32_t record[16] = {2, 0, 0};
            if (strokeStyle != nullptr) {
                // Three leading words and thirteen of style fill the record exactly, so a caller's
                // block must hold thirteen words. Without one those words stay 0.
                std::memcpy(&record[3], strokeStyle, 13 * sizeof(uint32_t));
            }
            graphics::StrokeParameters parameters{};
            static_assert(sizeof parameters == sizeof record, "the stroke record is sixteen words");
            std::memcpy(&parameters, record, sizeof record);
            graphics_calls::target::StrokeGeometry(target.get(), path.get(), stroke.get(), 0.0f, &parameters);
        }
    }
    // The target belongs to the drawing in progress, so its transform is put back even when no
    // path could be made.
    graphics_calls::target::SetTransform(target.get(), &saved);
}

// Constructed while the module loads; the node inside keeps the factory until the input handler
// list is drained. The list links to it by address, so it has to remain a static object.
AutoRegistration g_handTool{&InputHandlerList, "Hand", HandFactoryObject::Create()};

} // namespace domainflow
