// The "TextSelect" tool: a left drag over text selects the characters
// between the press and the pointer, shown by the view as a "TextCopy"
// selection over a shared `CharRange` whose ends follow the pointer.
#include "InputToolObjects.h"

#include "common/AutoRegistration.h"
#include "common/Support.h"

#include <bl/details/CharRange.h>
#include <bl/details/Controllers.h>
#include <bl/details/Document.h>
#include <docgraph-proxy/Page.h>
#include <docgraph-proxy/ProxyTables.h>

#include <service-common/ServiceObjectImpl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace domainflow {
namespace {

using BLText::CharRange;
using BLText::CharRangePtr;
using SODetails::BasicServiceObjectPtr;
namespace View = BLDocumentViewApi;

constexpr int32_t kCursorText = 4;
constexpr int32_t kCursorArrow = 0;

// A point in page space together with its page. Page -1 means that no page has been hit yet, and
// CharacterFor finds nothing for it.
struct Position {
    int32_t page = -1;
    float x = 0;
    float y = 0;
};

// Lives from a left press on text to the release. The range is shared with the selection, so
// dropping this state ends the drag but leaves the selected characters in place.
struct DragState {
    Position current;
    Position anchor;
    CharRangePtr range = std::make_shared<CharRange>();
    BasicServiceObjectPtr view;
};

struct Candidate {
    ZURA::CharIterator at;
    PDEQuad quad;
};

// Projects the point on the line through a and b and clamps the result to the segment, so beyond
// an end the distance is to that end. For the point (5, 4) and the segment (0, 0) to (2, 0), t is
// 10 / 4 = 2.5, clamped to 1, and the distance from (2, 0) is 5.
float DistanceToSegment(float px, float py, const PDEPoint& a, const PDEPoint& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    float t = 0;
    // When both ends coincide there is nothing to divide by; t stays 0 and the distance to a is
    // the answer.
    if (length > 0) {
        t = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length, 0.0f, 1.0f);
    }
    const float ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// The distance to the outline, not to the surface: a point inside the quad gets the distance to
// its nearest side rather than 0.
float DistanceToQuad(float px, float py, const PDEQuad& q)
{
    const PDEPoint* p = q.points;
    // The points are stored by rows, so the outline runs 0, 1, 3, 2. Taking them as 0, 1, 2, 3
    // would measure against the diagonals.
    return std::min({DistanceToSegment(px, py, p[0], p[1]), DistanceToSegment(px, py, p[1], p[3]),
        DistanceToSegment(px, py, p[3], p[2]), DistanceToSegment(px, py, p[2], p[0])});
}

class TextSelectInputHandler {
public:
    int32_t Initialize(ServiceObject* view, void*)
    {
        if (view == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Holds a reference for as long as the tool is in use; a repeated call with the same view
        // keeps the one it has.
        if (view != view_.get()) {
            view_ = BasicServiceObjectPtr::Share(view);
        }
        return SO_OK;
    }
    int32_t Terminate()
    {
        // Ends a running drag without touching the selection, which belongs to the view.
        drag_.reset();
        view_.Reset();
        return SO_OK;
    }
    int32_t GetToolName(int32_t* out) { return AnswerToolName(out, "TextSelect"); }
    // The tool has no last step of its own, so it goes on until it is replaced or terminated from
    // outside.
    int32_t IsFinished(uint8_t* out) { return AnswerFinished(out, false); }
    int32_t Removed(ServiceObject*) { return SO_SUCCESS_1; }
    int32_t RestoreSelection() { return SO_SUCCESS_1; }
    int32_t FocusAnnot(uint32_t, PDAnnot, uint8_t*) { return SO_SUCCESS_1; }

    int32_t HandleEvent(const BLInputEvent* event, uint8_t* handled)
    {
        if (event == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *handled = 0;
        if (!view_) {
            return SO_OK;
        }
        ServiceObject* view = view_.get();
        const SL::PointI point{event->x, event->y};
        switch (event->kind) {
        case kBLInputButtonDown:
            *handled = 1;
            // Other buttons are reported as handled but change nothing, so a selection is still
            // there when the secondary release asks for the menu.
            if (event->code != 0) {
                break;
            }
            // Done before looking for text, so a left click on an empty spot also removes the old
            // selection.
            SODetails::CheckCallResult(view, View::ClearSelection(view));
            if (TextUnder(point)) {
                drag_ = std::make_unique<DragState>();
                drag_->view = view_;
                // The context is a pointer to the shared pointer itself, the form in which the
                // TextCopy tool's Initialize reads and copies it. From here on the range object
                // must stay the same one: the drag only replaces its ends, and the selection sees
                // them.
                SODetails::CheckCallResult(view,
                    View::SetSelection(view, AtomOf("TextCopy"), static_cast<void*>(&drag_->range), 0));
                // Only the anchor is set. The current position keeps page -1 until the first move
                // over a page, so a click without a move leaves the range as it was created.
                SetPosition(point, &drag_->anchor);
                SODetails::CheckCallResult(view, View::Invalidate(view));
                SetAppCursor(kCursorText);
            }
            break;
        case kBLInputButtonUp:
            if (event->code == 0) {
                if (drag_) {
                    drag_.reset();
                    SODetails::CheckCallResult(view, View::Invalidate(view));
                    *handled = 1;
                }
            } else if (event->code == 1) {
                SODetails::CheckCallResult(view, View::ShowContextMenu(view, AtomOf("Text"), &point, 0));
                *handled = 1;
            }
            break;
        case kBLInputMouseMove:
            if (drag_) {
                // While the pointer is off every page, the last position and the range found for
                // it stay.
                if (SetPosition(point, &drag_->current)) {
                    UpdateRange();
                }
                SODetails::CheckCallResult(view, View::Invalidate(view));
            }
            // Tested anew on each move, during a drag as well, so the cursor always tells what
            // lies under the pointer.
            SetAppCursor(TextUnder(point) ? kCursorText : kCursorArrow);
            *handled = 1;
            break;
        default: break;
        }
        return SO_OK;
    }

private:
    BasicServiceObjectPtr Document() const
    {
        BasicServiceObjectPtr document;
        SODetails::CheckCallResult(view_.get(), View::GetDocument(view_.get(), document.Receive()));
        return document;
    }

    ZURA::Page PageOf(ServiceObject* document, int32_t index) const
    {
        ZURA::Page page;
        SODetails::CheckCallResult(document,
            BLDocumentApi::GetPage(document, static_cast<uint32_t>(index), page.Receive()));
        return page;
    }

    // The character nearest a page point, when the page is loaded.
    ZURA::CharIterator NearestCharacter(ServiceObject* document, const Position& at) const
    {
        ZURA::Page page = PageOf(document, at.page);
        if (!page) {
            return {};
        }
        PDBool loaded = 0;
        CheckTable(ZP_READ(PDPageIsLoaded)(page.Get(), &loaded), "TextSelectInputHandler::NearestCharacter");
        // A page that is not loaded counts as one without text: the cursor over it is the arrow,
        // and a press there starts no drag.
        if (loaded == 0) {
            return {};
        }
        const float point[2] = {at.x, at.y};
        PDECharIterator found = nullptr;
        // A page without a character near the point answers with a failure
        // or nothing; either way there is none.
        if (ZP_READ(PDPageGetCharIteratorNearPoint)(page.Get(), point, &found) != 0) {
            return {};
        }
        return ZURA::CharIterator(found);
    }

    bool TextUnder(const SL::PointI& point) const
    {
        int32_t page = -1;
        SODetails::CheckCallResult(view_.get(), View::GetPageAtPoint(view_.get(), &point, &page));
        if (page < 0) {
            return false;
        }
        SL::PointF at{0, 0};
        SODetails::CheckCallResult(view_.get(),
            View::DeviceToPagePoint(view_.get(), static_cast<uint32_t>(page), &point, &at));
        BasicServiceObjectPtr document = Document();
        if (!document) {
            return false;
        }
        // Both the cursor and the start of a drag rest on this lookup, so a text cursor means that
        // a left press there can select.
        return !NearestCharacter(document.get(), Position{page, at.x, at.y}).IsEmpty();
    }

    // Off every page the position keeps its old value (false).
    bool SetPosition(const SL::PointI& point, Position* position) const
    {
        int32_t page = -1;
        SODetails::CheckCallResult(view_.get(), View::GetPageAtPoint(view_.get(), &point, &page));
        if (page < 0) {
            return false;
        }
        SL::PointF at{0, 0};
        SODetails::CheckCallResult(view_.get(),
            View::DeviceToPagePoint(view_.get(), static_cast<uint32_t>(page), &point, &at));
        *position = Position{page, at.x, at.y};
        return true;
    }

    void UpdateRange()
    {
        // Each end is searched toward the other, so an end that lies in a margin settles on text
        // between the two positions.
        ZURA::CharIterator x = CharacterFor(drag_->anchor, drag_->current);
        ZURA::CharIterator y = CharacterFor(drag_->current, drag_->anchor);
        // With one end unknown the range keeps its last ends instead of losing the selection in
        // mid-drag.
        if (x.IsEmpty() || y.IsEmpty()) {
            return;
        }
        // The range ends one past its later end character, so that both end
        // characters are selected whichever way the pointer went: forward,
        // past the character under the pointer; backward, past the anchor's.
        if (x < y) {
            // From character 10 to 14, y moves to 15 and the range covers 10 to 14. If both ends
            // are the same character, neither branch runs and the range is empty.
            ++y;
        } else if (y < x) {
            // From 14 back to 10, x moves to 15, so begin is 15 and end is 10.
            ++x;
        }
        // Begin is the anchor's side and may lie after end. Whoever reads the range has to order
        // the two, as the TextCopy tool does before it copies.
        drag_->range->begin = std::move(x);
        drag_->range->end = std::move(y);
        // Comes last, so that whatever it sets off finds both new ends and no mixture of old and
        // new.
        drag_->range->changed();
    }

    // The search rectangle for P toward O, in page space (left, bottom,
    // right, top as minimum and maximum).
    SLRectF SearchRect(ServiceObject* document, const Position& p, const Position& o) const
    {
        SLRectF rect{};
        // On one page the box is simply the one spanned by the two points.
        if (p.page == o.page) {
            rect = {std::min(p.x, o.x), std::min(p.y, o.y), std::max(p.x, o.x), std::max(p.y, o.y)};
        } else {
            // With O on another page, the box takes the full width of P's page and reaches from P
            // to the edge facing O. It is built in device space, where a later page is taken to
            // lie beyond the bottom edge. For P at device (200, 300) on a page covering 50, 100 to
            // 650, 900, a later O gives 50, 300 to 650, 900, and an earlier one gives 50, 100 to
            // 650, 300.
            ZURA::Page page = PageOf(document, p.page);
            const SLRectF crop = page.GetCropBox();
            SLRectF device{};
            SODetails::CheckCallResult(view_.get(),
                View::PageToDeviceRect(view_.get(), static_cast<uint32_t>(p.page), &crop, &device));
            const SL::PointF at{p.x, p.y};
            SL::PointI start{0, 0};
            SODetails::CheckCallResult(view_.get(),
                View::PageToDevicePoint(view_.get(), static_cast<uint32_t>(p.page), &at, &start));
            int32_t left = start.x, right = start.x, top = start.y, bottom = start.y;
            const int32_t edge =
                o.page > p.page ? static_cast<int32_t>(device.bottom) : static_cast<int32_t>(device.top);
            for (int32_t x : {static_cast<int32_t>(device.left), static_cast<int32_t>(device.right)}) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, edge);
                bottom = std::max(bottom, edge);
            }
            const SLRectF grown{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                static_cast<float>(bottom)};
            SLRectF mapped{};
            SODetails::CheckCallResult(view_.get(),
                View::DeviceToPageRect(view_.get(), static_cast<uint32_t>(p.page), &grown, &mapped));
            // The mapping may turn the axes round, as page y normally grows upward, so minimum and
            // maximum are sorted out again. The overlap test in CharacterFor relies on that order.
            rect = {std::min(mapped.left, mapped.right), std::min(mapped.top, mapped.bottom),
                std::max(mapped.left, mapped.right), std::max(mapped.top, mapped.bottom)};
        }
        // A drag straight up or across gives a box without width or height. At x = 100 it becomes
        // 99.995 to 100.005, so a character whose quad begins exactly at 100 passes the strict
        // overlap test, which it would otherwise miss.
        if (rect.right == rect.left) {
            rect.left -= 0.005f;
            rect.right += 0.005f;
        }
        if (rect.bottom == rect.top) {
            rect.top -= 0.005f;
            rect.bottom += 0.005f;
        }
        return rect;
    }

    // The character position for P, searched toward O.
    ZURA::CharIterator CharacterFor(const Position& p, const Position& o) const
    {
        if (p.page < 0 || o.page < 0) {
            return {};
        }
        BasicServiceObjectPtr document = Document();
        if (!document) {
            return {};
        }
        // The direct lookup settles most cases over text; the walk over the whole page below is
        // needed only when it finds nothing near P.
        ZURA::CharIterator nearest = NearestCharacter(document.get(), p);
        if (!nearest.IsEmpty()) {
            return nearest;
        }
        // rect: left = minimum x, top = minimum y, right = maximum x,
        // bottom = maximum y.
        const SLRectF rect = SearchRect(document.get(), p, o);
        ZURA::Page page = PageOf(document.get(), p.page);
        std::optional<Candidate> best;
        float bestDistance = 3.4028235e38f;
        if (page) {
            ZURA::CharIterator at = ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(),
                ZP_READ(PDPageGetCharIteratorAtBeginPage));
            const ZURA::CharIterator stop = ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(),
                ZP_READ(PDPageGetCharIteratorAtEndPage));
            for (; !at.IsEmpty() && !(at == stop); ++at) {
                PDEQuad q{};
                CheckTable(ZP_READ(PDECharIteratorGetCharQuad)(at.Get(), &q), "TextSelectInputHandler::CharacterFor");
                // A quad may be slanted or turned, so its upright bounding box is taken from all
                // the points for a quick overlap test.
                float x0 = q.points[0].x, x1 = x0, y0 = q.points[0].y, y1 = y0;
                for (const PDEPoint& point : q.points) {
                    x0 = std::min(x0, point.x);
                    x1 = std::max(x1, point.x);
                    y0 = std::min(y0, point.y);
                    y1 = std::max(y1, point.y);
                }
                // The comparisons are strict: a character that merely touches the box is left out.
                if (rect.left < x1 && rect.top < y1 && rect.right > x0 && rect.bottom > y0) {
                    // Measured from P, not from the box: of the characters toward O, the one
                    // closest to P wins. On a tie the earlier one in page order stays.
                    const float distance = DistanceToQuad(p.x, p.y, q);
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        // Stores a copy, because the walk goes on moving the iterator itself.
                        best = Candidate{ZURA::CharIteratorFactory::CloneDescriptor(at), q};
                    }
                }
            }
        }
        if (best) {
            return std::move(best->at);
        }
        const int32_t step = o.page > p.page ? 1 : -1;
        for (int32_t index = p.page + step; index != o.page; index += step) {
            ZURA::Page between = PageOf(document.get(), index);
            if (!between) {
                continue;
            }
            ZURA::CharIterator edge = ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(between.Get(),
                step > 0 ? ZP_READ(PDPageGetCharIteratorAtBeginPage) : ZP_READ(PDPageGetCharIteratorAtEndPage));
            if (!edge.IsEmpty()) {
                return edge;
            }
        }
        return {};
    }

    BasicServiceObjectPtr view_;
    // Null outside a drag; moves and releases of the left button test it to tell whether one is
    // running.
    std::unique_ptr<DragState> drag_;
};

using TextSelectObject = InputHandlerObject<TextSelectInputHandler>;

using TextSelectFactoryObject = InputHandlerFactoryObject<TextSelectInputHandler>;

} // namespace

// Registers under the same name that GetToolName answers, so the service can make this handler by
// that name.
AutoRegistration g_textSelectTool{&InputHandlerList, "TextSelect", TextSelectFactoryObject::Create()};

} // namespace domainflow
