/*
 * Lays a document's pages out in one vertical stack of pixels, shows it through a viewport as wide
 * as the widest page and as tall as the first, and draws it only when a caller passes a target.
 * Open has to succeed first: it fixes the page boxes, zoom and viewport that scrolling, hit tests,
 * coordinate mapping and drawing all read. Mapping goes from page space to the stack, then
 * subtracts the scroll offset; drawing adds the target's own transform on top. Navigation,
 * panning, popups and menus also write a line to the journal, with pages counted from 1 and
 * annotations from 0.
 */
#include "HeadlessView.h"

#include "Journal.h"

#include <bl/details/CharRange.h>
#include <bl/details/Controllers.h>
#include <bl/details/Selections.h>
#include <bl/details/Document.h>
#include <docgraph-proxy/ProxyTables.h>
#include <docgraph-proxy/WrapperBase.h>
#include <graphics/GraphicsTypes.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/GraphicsCalls.h>

#include <atom/atom.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace headlessview {
namespace {

using SODetails::BasicServiceObjectPtr;

// Pixels between two pages.
constexpr double kPageGap = 8;
// "PaintkitService" entry that draws a page's content.
constexpr uint32_t kDrawPageContent = 7;
using DrawPageContentFn = int32_t(SL_STDCALL*)(ServiceObject*, PDPage page, const BLRenderParams* params);
// All four channels are at full value, so the fill is opaque white whatever the channel order.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Affine transform: x' = a*x + c*y + e and y' = b*x + d*y + f. A default-constructed one is the
// identity, which Inverse and the reset of base_ rely on.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    void Apply(double x, double y, double* ox, double* oy) const
    {
        *ox = a * x + c * y + e;
        *oy = b * x + d * y + f;
    }
    // With scale 2 and e = 10, x = 3 maps to 16; the inverse has a = 0.5 and e = -5, so 16 maps
    // back to 3. The offsets are computed last because they use the already inverted a to d.
    Matrix Inverse() const
    {
        const double det = a * d - b * c;
        // A matrix that collapses the plane has no inverse; the identity comes back instead of a
        // division by zero, and the caller gets no signal of it.
        if (det == 0) {
            return {};
        }
        Matrix m;
        m.a = d / det;
        m.b = -b / det;
        m.c = -c / det;
        m.d = a / det;
        m.e = -(m.a * e + m.c * f);
        m.f = -(m.b * e + m.d * f);
        return m;
    }
};

// Geometry of one page, computed once by Layout. Width and height are as seen, after rotation and
// zoom, while crop stays in unrotated page units.
struct PageBox {
    SLRectF crop{};
    int32_t rotate = 0; // 0, 90, 180 or 270
    double width = 0;   // pixels at the zoom
    double height = 0;
    double top = 0; // in the stack
};

// Gives an empty string when the lookup fails or yields no text; the null test matters because a
// std::string must not be built from a null pointer.
std::string NameOfAtom(int32_t atom)
{
    const char* text = nullptr;
    return SLGetStringFromAtom(atom, &text) == 0 && text != nullptr ? text : "";
}

class HeadlessViewImpl {
public:
    int32_t Reserved() { return SO_SUCCESS_1; }

    // Raised once per DrawTo, after the pages, with the caller's transform back on the target.
    BLDocumentViewApi::OnDrawList OnDraw;
    // Raised for each page drawn, while the target still carries that page's transform, so
    // handlers can draw in page units.
    BLDocumentViewApi::OnDrawPageViewList OnDrawPageView;

    int32_t Open(ServiceObject* document, float zoom)
    {
        // Writing the test as !(zoom > 0) also turns away NaN, which would pass a plain zoom <= 0
        // check.
        if (document == nullptr || !(zoom > 0) || zoom > 64) {
            return SO_BAD_PARAMETER;
        }
        // Has to come before Layout, which already calls through the bound tables.
        ZURA::ProxyTables::Bind();
        // Kept pages belong to the previous document, so they are released while document_ still
        // holds it; their indices would mean nothing for the new one.
        loaded_.clear();
        ClearSelection();
        document_ = BasicServiceObjectPtr::Share(document);
        zoom_ = zoom;
        // Reads document_ and zoom_, so both are set by now. It also puts the scroll position back
        // at the origin.
        Layout();
        subscriptions_.clear();
        SOEvent::AddTo(subscriptions_,
            BLDocumentApi::Subscriptions::OnAnnotChanged::Subscribe(document,
                [this](int32_t operation, uint32_t page, PDAnnot annot) {
                    // The callback captures this, so the subscription must not outlive the view;
                    // subscriptions_ is a member for that reason. An annotation no longer found on
                    // its page is logged with index -1.
                    Journal("changed " + std::to_string(operation) + " " + std::to_string(page + 1) + " "
                        + std::to_string(IndexOf(page, annot)));
                }));
        return SO_OK;
    }
    int32_t GetViewSize(int32_t* width, int32_t* height)
    {
        if (width == nullptr || height == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *width = viewWidth_;
        *height = viewHeight_;
        return SO_OK;
    }
    int32_t ScrollToPage(uint32_t page)
    {
        if (page >= pages_.size()) {
            return SO_NOT_FOUND;
        }
        // The scroll is clamped, so a page near the end of the stack may not reach the top of the
        // viewport.
        ScrollTo(0, pages_[page].top);
        return SO_OK;
    }
    // Copying the pointer and detaching the copy hands the caller a reference of its own, while
    // the view keeps the one it has. The result is null when no popup is shown. GetDocument and
    // GetSelection work the same way.
    int32_t GetShownPopup(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = BasicServiceObjectPtr(shownPopup_).Detach();
        return SO_OK;
    }
    int32_t ReportView()
    {
        Journal("view " + Fixed2(scrollX_) + " " + Fixed2(scrollY_) + " " + Fixed2(zoom_));
        return SO_OK;
    }

    int32_t GetDocument(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = BasicServiceObjectPtr(document_).Detach();
        return SO_OK;
    }
    int32_t ScrollToRect(uint32_t page, const SLRectF* rect, int32_t)
    {
        if (rect == nullptr || page >= pages_.size()) {
            return SO_BAD_PARAMETER;
        }
        Journal("scroll " + std::to_string(page + 1) + " " + Fixed2(rect->left) + " " + Fixed2(rect->top) + " "
            + Fixed2(rect->right) + " " + Fixed2(rect->bottom));
        // Brought into sight: scrolled only as far as the rectangle needs.
        const Matrix m = PageToStack(page);
        double x0, y0, x1, y1;
        m.Apply(rect->left, rect->top, &x0, &y0);
        m.Apply(rect->right, rect->bottom, &x1, &y1);
        // Rotation and the flipped y axis can swap the corners, so the edges are sorted before
        // they are compared with the viewport.
        const double left = std::min(x0, x1), right = std::max(x0, x1);
        const double top = std::min(y0, y1), bottom = std::max(y0, y1);
        double x = scrollX_, y = scrollY_;
        if (left < x || right > x + viewWidth_) {
            x = left;
        }
        // A rectangle already in full view leaves the position alone; otherwise its top edge goes
        // to the viewport's top. With a 792 pixel viewport at 0, a rectangle from 700 to 900 gives
        // y = 700, before clamping.
        if (top < y || bottom > y + viewHeight_) {
            y = top;
        }
        ScrollTo(x, y);
        return SO_OK;
    }
    // Resolves the destination to a page index and scrolls to that page's top; any position within
    // the page that the destination may carry is not used. A failing lookup returns its own code,
    // and a page outside the stack gives SO_NOT_FOUND without a journal line.
    int32_t GoToDestination(PDDest destination)
    {
        if (destination == nullptr) {
            return SO_BAD_PARAMETER;
        }
        PDDoc doc = nullptr;
        BLDocumentApi::GetPDDoc(document_.get(), &doc);
        int32_t page = -1;
        const int32_t result = ZP_DOCGRAPH(PDDestGetPageIndex)(doc, destination, &page);
        if (result != 0) {
            return result;
        }
        if (page < 0 || static_cast<size_t>(page) >= pages_.size()) {
            return SO_NOT_FOUND;
        }
        Journal("goto " + std::to_string(page + 1));
        ScrollTo(0, pages_[static_cast<size_t>(page)].top);
        return SO_OK;
    }
    // A point in the gap between pages, or beside a page narrower than the viewport, is still a
    // success, with page set to -1. A hit also makes the page's content stay loaded.
    int32_t GetPageAtPoint(const SL::PointI* point, int32_t* page)
    {
        if (point == nullptr || page == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *page = -1;
        const double x = point->x + scrollX_;
        const double y = point->y + scrollY_;
        for (size_t i = 0; i < pages_.size(); ++i) {
            const PageBox& box = pages_[i];
            // The far edges are exclusive, so a pixel row belongs to one page at most.
            if (y >= box.top && y < box.top + box.height && x >= 0 && x < box.width) {
                *page = static_cast<int32_t>(i);
                KeepLoaded(static_cast<uint32_t>(i));
                break;
            }
        }
        return SO_OK;
    }
    int32_t DeviceToPagePoint(uint32_t page, const SL::PointI* point, SL::PointF* out)
    {
        if (point == nullptr || out == nullptr || page >= pages_.size()) {
            return SO_BAD_PARAMETER;
        }
        double x, y;
        // The half pixel aims at the pixel's centre. At zoom 2 with no offset, pixel 10 becomes
        // 10.5 and then 5.25 in page units; PageToDevicePoint turns 5.25 into 10.5 and floors it
        // to 10 again.
        PageToDevice(page).Inverse().Apply(point->x + 0.5, point->y + 0.5, &x, &y);
        *out = {static_cast<float>(x), static_cast<float>(y)};
        return SO_OK;
    }
    int32_t PageToDevicePoint(uint32_t page, const SL::PointF* point, SL::PointI* out)
    {
        if (point == nullptr || out == nullptr || page >= pages_.size()) {
            return SO_BAD_PARAMETER;
        }
        double x, y;
        // Floor rather than a cast, because a point above or left of the viewport is negative:
        // -0.5 has to give pixel -1, while a cast would give 0.
        PageToDevice(page).Apply(point->x, point->y, &x, &y);
        *out = {static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
        return SO_OK;
    }
    int32_t DeviceToPageRect(uint32_t page, const SLRectF* rect, SLRectF* out)
    {
        return MapRect(page, rect, out, true);
    }
    int32_t PageToDeviceRect(uint32_t page, const SLRectF* rect, SLRectF* out)
    {
        return MapRect(page, rect, out, false);
    }
    // Makes a selection of the type through "BLSelectionService" over the
    // view's document and `data`; for "TextCopy" the view keeps its own copy
    // of the shared range, which the driver hands to the copy tool.
    int32_t SetSelection(int32_t type, void* data, int32_t)
    {
        if (data == nullptr || !document_) {
            return SO_BAD_PARAMETER;
        }
        // The old selection goes before anything can fail, so each error return below leaves the
        // view with no selection.
        ClearSelection();
        BasicServiceObjectPtr service = SP::QueryServiceObject(BLSelectionServiceApi::kServiceName);
        if (!service) {
            return SO_NOT_INITIALIZED;
        }
        BasicServiceObjectPtr selection;
        const int32_t made = BLSelectionServiceApi::CreateSelection(service.get(), type, selection.Receive());
        if (made != SO_OK) {
            return made;
        }
        if (!selection) {
            return SO_NOT_FOUND;
        }
        // The new object stays local until it is initialised, so DrawPage never meets a half-built
        // selection. Any success status is accepted here, not just SO_OK.
        const int32_t initialised = BLSelectionApi::Init(selection.get(), document_.get(), data);
        if (!SODetails::IsSuccessStatus(initialised)) {
            return initialised;
        }
        selection_ = std::move(selection);
        int32_t textCopy = -1;
        SLGetAtomFromString("TextCopy", &textCopy);
        if (type == textCopy) {
            // The cast is unchecked: for this type the caller must pass the address of a
            // CharRangePtr.
            range_ = *static_cast<BLText::CharRangePtr*>(data);
        }
        return SO_OK;
    }
    int32_t ClearSelection()
    {
        selection_.Reset();
        range_.reset();
        return SO_OK;
    }
    int32_t GetSelection(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = BasicServiceObjectPtr(selection_).Detach();
        return SO_OK;
    }
    // Gives the address of the range_ member, not a copy, so the pointer is good only while the
    // view lives and what it points at changes with the selection. Null means there is no text
    // range.
    int32_t GetSelectionData(void** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = range_ ? static_cast<void*>(&range_) : nullptr;
        return SO_OK;
    }
    // The document's own answer; the headless view never asks the user.
    int32_t RequestPermission(uint32_t object, uint32_t operation, int32_t, uint8_t* out)
    {
        if (out == nullptr || !document_) {
            return SO_BAD_PARAMETER;
        }
        // Starts as denied, and a failed query counts as denied too: the caller then gets SO_OK
        // with 0 in out, so the status alone does not tell whether the operation is allowed.
        PDBool allowed = 0;
        const int32_t result = BLDocumentApi::RequestPermissions(document_.get(), object, operation, &allowed);
        *out = result == SO_OK && allowed != 0 ? 1 : 0;
        return SO_OK;
    }
    int32_t ShowContextMenu(int32_t menu, const SL::PointI* point, int32_t flags)
    {
        if (point == nullptr) {
            return SO_BAD_PARAMETER;
        }
        Journal("menu " + NameOfAtom(menu) + " " + std::to_string(point->x) + " " + std::to_string(point->y) + " "
            + std::to_string(flags));
        return SO_OK;
    }
    // Hides the popup if the context matches the one shown, otherwise shows the new one. Only one
    // is held at a time, so showing a second replaces the first without a "popup hide" line.
    int32_t TogglePopup(ServiceObject* context)
    {
        if (context == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Stays 0 when nothing is shown, which leads to the show branch.
        uint8_t same = 0;
        if (shownPopup_) {
            PopupAnnotationContextApi::Compare(shownPopup_.get(), context, &same);
        }
        uint32_t page = 0;
        PopupAnnotationContextApi::GetPageIndex(context, &page);
        ZURA::AnnotWrapper annot;
        PopupAnnotationContextApi::GetAnnotation(context, annot.Receive());
        const std::string where = std::to_string(page + 1) + " " + std::to_string(IndexOf(page, annot.Get()));
        if (same != 0) {
            shownPopup_.Reset();
            Journal("popup hide " + where);
        } else {
            shownPopup_ = BasicServiceObjectPtr::Share(context);
            Journal("popup show " + where);
        }
        return SO_OK;
    }
    // Remembers the pointer and the scroll position at the press; PanMouseMove measures from these
    // and not from the previous move.
    int32_t PanButtonDown(const SL::PointI* point)
    {
        if (point == nullptr) {
            return SO_BAD_PARAMETER;
        }
        Journal("pan down " + std::to_string(point->x) + " " + std::to_string(point->y));
        panning_ = true;
        panStart_ = *point;
        panScrollX_ = scrollX_;
        panScrollY_ = scrollY_;
        return SO_OK;
    }
    int32_t PanButtonUp(const SL::PointI* point)
    {
        if (point == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // A release without a press before it is accepted but leaves no journal line.
        if (panning_) {
            Journal("pan up " + std::to_string(point->x) + " " + std::to_string(point->y));
            panning_ = false;
        }
        return SO_OK;
    }
    int32_t PanMouseMove(const SL::PointI* point)
    {
        if (point == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (panning_) {
            Journal("pan move " + std::to_string(point->x) + " " + std::to_string(point->y));
            // The content follows the pointer, so the offset moves the opposite way. Pressed at y
            // = 300 with scroll 100, a move to 250 gives 100 - (250 - 300) = 150. Working from the
            // press keeps clamped moves from adding up to a drift.
            ScrollTo(panScrollX_ - (point->x - panStart_.x), panScrollY_ - (point->y - panStart_.y));
        }
        return SO_OK;
    }
    int32_t DrawTo(ServiceObject* target);
    // Nothing is queued for repainting, since pixels are produced only when DrawTo is called.
    int32_t Invalidate() { return SO_OK; }
    int32_t GetInteractionFlags(int32_t* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = 0;
        return SO_OK;
    }
    int32_t GetUIHost(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = SP::QueryServiceObject(BLUIHostApi::kServiceName).Detach();
        return SO_OK;
    }

private:
    // Builds the page stack from document_ and zoom_. A page that can't be fetched still gets a
    // box, of 1 by 1 pixel, so indices into pages_ stay equal to the document's page indices.
    void Layout()
    {
        pages_.clear();
        uint32_t count = 0;
        BLDocumentApi::GetNumPages(document_.get(), &count);
        double top = 0;
        double widest = 1;
        for (uint32_t i = 0; i < count; ++i) {
            PageBox box;
            ZURA::PageWrapper page;
            BLDocumentApi::GetPage(document_.get(), i, page.Receive());
            if (page) {
                ZP_DOCGRAPH(PDPageGetCropBox)(page.Get(), &box.crop);
                ZP_DOCGRAPH(PDPageGetRotate)(page.Get(), &box.rotate);
            }
            // Brings any angle to 0, 90, 180 or 270: -90 becomes 270, 450 becomes 90 and 100 is
            // cut down to 90. PageToStack's switch depends on these exact values.
            box.rotate = ((box.rotate % 360) + 360) % 360 / 90 * 90;
            double w = std::fabs(double(box.crop.right) - box.crop.left) * zoom_;
            double h = std::fabs(double(box.crop.top) - box.crop.bottom) * zoom_;
            // A quarter turn lays the page on its side, so its width and height trade places.
            if (box.rotate % 180 == 90) {
                std::swap(w, h);
            }
            // The small allowance keeps floating-point noise from adding a pixel: 612.0000001
            // gives 612, not 613, while 612.4 still rounds up to 613.
            box.width = std::max(1.0, std::ceil(w - 0.001));
            box.height = std::max(1.0, std::ceil(h - 0.001));
            box.top = top;
            top += box.height + kPageGap;
            widest = std::max(widest, box.width);
            pages_.push_back(box);
        }
        // Takes off the gap added after the last page. Two pages of 792 pixels start at 0 and 800
        // and make a stack of 1592. With no pages the sum is negative and the height becomes 1.
        stackHeight_ = std::max(1.0, top - kPageGap);
        viewWidth_ = static_cast<int32_t>(widest);
        viewHeight_ = pages_.empty() ? 1 : static_cast<int32_t>(pages_[0].height);
        scrollX_ = scrollY_ = 0;
    }

    // Scroll changes after Layout go through here, which keeps the offsets within the stack.
    void ScrollTo(double x, double y)
    {
        // The viewport is as wide as the widest page, so there is no horizontal range and x ends
        // up as 0.
        scrollX_ = std::clamp(x, 0.0, std::max(0.0, double(viewWidth_) - viewWidth_));
        // For a stack of 1592 and a viewport of 792, y is limited to 0 to 800. The inner max keeps
        // the upper bound from falling below the lower one, which std::clamp does not allow.
        scrollY_ = std::clamp(y, 0.0, std::max(0.0, stackHeight_ - viewHeight_));
    }

    // Page space to the stack's pixels (y down), then to the viewport's.
    Matrix PageToStack(uint32_t index) const
    {
        const PageBox& box = pages_[index];
        // The crop box may have its corners in either order, so they are sorted here, in line with
        // the absolute values Layout takes.
        const double left = std::min(box.crop.left, box.crop.right);
        const double right = std::max(box.crop.left, box.crop.right);
        const double bottom = std::min(box.crop.bottom, box.crop.top);
        const double top = std::max(box.crop.bottom, box.crop.top);
        const double s = zoom_;
        Matrix m;
        // Each case turns the page clockwise and puts its visible top left corner at the origin.
        // Unrotated at zoom 2 with a crop from 0,0 to 612,792, the point 100,700 gives x = 200 and
        // y = 1584 - 1400 = 184. At 90 degrees the page's bottom left corner lands on the origin.
        switch (box.rotate) {
        case 90: m = {0, s, s, 0, -bottom * s, -left * s}; break;
        case 180: m = {-s, 0, 0, s, right * s, -bottom * s}; break;
        case 270: m = {0, -s, -s, 0, top * s, right * s}; break;
        default: m = {s, 0, 0, -s, -left * s, top * s}; break;
        }
        m.f += box.top;
        return m;
    }
    Matrix PageToDevice(uint32_t index) const
    {
        Matrix m = PageToStack(index);
        m.e -= scrollX_;
        m.f -= scrollY_;
        return m;
    }

    // Maps two opposite corners and sorts them again, which is exact because pages turn only by
    // quarter turns.
    int32_t MapRect(uint32_t page, const SLRectF* rect, SLRectF* out, bool toPage)
    {
        if (rect == nullptr || out == nullptr || page >= pages_.size()) {
            return SO_BAD_PARAMETER;
        }
        const Matrix m = toPage ? PageToDevice(page).Inverse() : PageToDevice(page);
        double x0, y0, x1, y1;
        m.Apply(rect->left, rect->top, &x0, &y0);
        m.Apply(rect->right, rect->bottom, &x1, &y1);
        *out = {static_cast<float>(std::min(x0, x1)), static_cast<float>(toPage ? std::max(y0, y1) : std::min(y0, y1)),
            static_cast<float>(std::max(x0, x1)), static_cast<float>(toPage ? std::min(y0, y1) : std::max(y0, y1))};
        return SO_OK;
    }

    // The annotation's index in its page's /Annots, -1 when not there.
    int32_t IndexOf(uint32_t page, PDAnnot annot) const
    {
        ZURA::PageWrapper handle;
        if (!document_ || BLDocumentApi::GetPage(document_.get(), page, handle.Receive()) != SO_OK || !handle) {
            return -1;
        }
        int32_t index = -1;
        // The journal names an annotation by its place in the file's /Annots.
        if (ZP_DOCGRAPH(PDPageGetAnnotArrayIndex)(handle.Get(), annot, &index) != 0) {
            return -1;
        }
        return index;
    }

    void DrawPage(uint32_t index, ServiceObject* target, ServiceObject* painter, ServiceObject* annots,
        PDOCConfig layers);

    // A page under the pointer is one the user sees: its content stays read
    // while the view lives, as a window keeps the pages it shows.
    void KeepLoaded(uint32_t index)
    {
        // The content is stored only after it was read, so a page whose load failed is tried again
        // at the next hit.
        if (index < loaded_.size() && loaded_[index].second) {
            return;
        }
        // Sized for the whole stack at once, which makes the index valid because the caller takes
        // it from pages_.
        if (loaded_.size() < pages_.size()) {
            loaded_.resize(pages_.size());
        }
        ZURA::PageWrapper page;
        BLDocumentApi::GetPage(document_.get(), index, page.Receive());
        if (!page) {
            return;
        }
        ZURA::ContentWrapper content;
        if (ZP_READ(PDPageGetReadOnlyContent)(page.Get(), content.Receive()) != 0) {
            return;
        }
        loaded_[index] = {std::move(page), std::move(content)};
    }

    BasicServiceObjectPtr document_;
    SOEvent::SubscriptionSet subscriptions_;
    std::vector<PageBox> pages_;
    double zoom_ = 1;
    double stackHeight_ = 1;
    int32_t viewWidth_ = 1;
    int32_t viewHeight_ = 1;
    double scrollX_ = 0;
    double scrollY_ = 0;
    bool panning_ = false;
    SL::PointI panStart_{0, 0};
    double panScrollX_ = 0;
    double panScrollY_ = 0;
    BasicServiceObjectPtr shownPopup_;
    BasicServiceObjectPtr selection_;
    BLText::CharRangePtr range_;
    Matrix base_;
    // Indexed by page, with empty pairs for pages not yet hit. Being declared after document_, it
    // is destroyed first, so the pages and contents go before the view's reference to the
    // document.
    std::vector<std::pair<ZURA::PageWrapper, ZURA::ContentWrapper>> loaded_;
};

// Draws the pages that meet the viewport, then lets OnDraw listeners paint over them. The target
// leaves with the transform it came with, unless a listener changes it.
int32_t HeadlessViewImpl::DrawTo(ServiceObject* target)
{
    if (target == nullptr || !document_) {
        return SO_BAD_PARAMETER;
    }
    BasicServiceObjectPtr painter = SP::QueryServiceObject("PaintkitService");
    BasicServiceObjectPtr annots = SP::QueryServiceObject(BLPDAnnotServiceApi::kServiceName);
    PDOCConfig layers = nullptr;
    SODetails::CallEntry<BLDocumentApi::GetOCConfigFn>(document_.get(), BLDocumentApi::kGetOCConfig, &layers);
    // The caller's transform (a snapshot's offset, say) stays under the
    // view's own page placement.
    graphics::GMatrix base{1, 0, 0, 1, 0, 0};
    graphics_calls::target::GetTransform(target, &base);
    base_ = Matrix{base.a, base.b, base.c, base.d, base.e, base.f};
    graphics_calls::target::Clear(target, kWhite);
    for (uint32_t i = 0; i < pages_.size(); ++i) {
        const PageBox& box = pages_[i];
        // Pages that only touch the viewport's edge are skipped. Scrolled to 800, a first page
        // ending at 792 is left out and a second one starting at 800 is drawn.
        if (box.top + box.height <= scrollY_ || box.top >= scrollY_ + viewHeight_) {
            continue;
        }
        DrawPage(i, target, painter.get(), annots.get(), layers);
    }
    // Released only after the loop, as every DrawPage call passes this configuration on in its
    // render parameters.
    if (layers != nullptr) {
        ZURA::EntryAt<HFTHandleReleaseProc>(ZURA::ProxyTables::Docgraph(), ZURA::Slot::PDOCConfigRelease)(layers);
    }
    graphics_calls::target::SetTransform(target, &base);
    OnDraw.Raise(target);
    base_ = Matrix{};
    return SO_OK;
}

// Paints one page from the bottom up: content, annotations, selection, then the page listeners. A
// page that can't be fetched is skipped with no event raised, and a missing service drops only its
// own layer.
void HeadlessViewImpl::DrawPage(uint32_t index, ServiceObject* target, ServiceObject* painter, ServiceObject* annots,
    PDOCConfig layers)
{
    ZURA::PageWrapper page;
    BLDocumentApi::GetPage(document_.get(), index, page.Receive());
    if (!page) {
        return;
    }
    const Matrix placed = PageToDevice(index);
    // The page's placement, then the caller's transform.
    Matrix m;
    // Matrix product that applies placed first and base_ second. If base_ scales by 2 and shifts
    // by 10, a page placed at x = 100 lands at 2 * 100 + 10 = 210.
    m.a = base_.a * placed.a + base_.c * placed.b;
    m.b = base_.b * placed.a + base_.d * placed.b;
    m.c = base_.a * placed.c + base_.c * placed.d;
    m.d = base_.b * placed.c + base_.d * placed.d;
    m.e = base_.a * placed.e + base_.c * placed.f + base_.e;
    m.f = base_.b * placed.e + base_.d * placed.f + base_.f;
    const graphics::GMatrix device{static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
        static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
    graphics_calls::target::SetTransform(target, &device);
    // The rectangle is the whole viewport in pixels, the same for each page, and not the page's
    // own box.
    const BLRenderParams params{target, {0, 0, viewWidth_, viewHeight_}, layers, nullptr, nullptr, nullptr, nullptr};
    if (painter != nullptr) {
        SODetails::CallEntry<DrawPageContentFn>(painter, kDrawPageContent, page.Get(), &params);
    }
    int32_t count = 0;
    if (annots != nullptr && ZP_DOCGRAPH(PDPageGetAnnotCount)(page.Get(), &count) == 0) {
        const int32_t popup = [] {
            int32_t atom = -1;
            SLGetAtomFromString("Popup", &atom);
            return atom;
        }();
        for (int32_t k = 0; k < count; ++k) {
            ZURA::AnnotWrapper annot;
            // An annotation that can't be read is passed over, so the rest of the page still
            // draws.
            if (ZP_DOCGRAPH(PDPageGetAnnot)(page.Get(), k, annot.Receive()) != 0 || !annot) {
                continue;
            }
            int32_t subtype = -1;
            ZP_DOCGRAPH(PDAnnotGetSubtype)(annot.Get(), &subtype);
            BasicServiceObjectPtr handler;
            BLPDAnnotServiceApi::GetPDAnnotHandler(annots, static_cast<uint32_t>(subtype), handler.Receive());
            // Annotations without a handler of their own (widgets, say) show
            // their appearance as the service paints it; popup notes are the
            // view's to show.
            if (handler) {
                BLPDAnnotHandlerApi::Draw(handler.get(), annot.Get(), &params, static_cast<float>(zoom_),
                    pages_[index].rotate, 0);
            } else if (subtype != popup) {
                BLPDAnnotServiceApi::DrawAnnotCommon(annots, annot.Get(), &params, static_cast<float>(zoom_),
                    pages_[index].rotate, 0);
            }
        }
    }
    // Set again because the painter and the annotation handlers share this target and may have
    // changed its transform; the selection and the listeners count on page units.
    graphics_calls::target::SetTransform(target, &device);
    if (selection_) {
        BLSelectionApi::Draw(selection_.get(), target, static_cast<int32_t>(index));
    }
    OnDrawPageView.Raise(index, target);
}

using ViewObject = SODetails::ServiceObjectCppTheConcrete<view::Interface<HeadlessViewImpl>, HeadlessViewImpl>;
// Stops the build if the interface gains or loses an entry without kTableSize following, since
// callers reach the methods by their position in the table.
static_assert(ViewObject::Interface::tableSize == view::kTableSize);

} // namespace
} // namespace headlessview

SO_REGISTER_SERVICE("HeadlessDocumentView", headlessview::ViewObject);
