// The annotation handlers: the default behaviour (the unknown handler's),
// links, which run their action or go to their destination, and markup
// annotations, which open or close their popup note.
#include "AnnotService.h"

#include "common/Support.h"

#include <docgraph-proxy/WrapperBase.h>

#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectImpl.h>

#include <algorithm>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;

constexpr int32_t kEnter = 13;
constexpr int32_t kSpace = 32;
constexpr int32_t kCursorOverAnnotation = 2;

bool IsActivationKey(int32_t key)
{
    return key == kEnter || key == kSpace;
}

// Sets which appearance the annotation shows. The handlers below use 0 after the pointer has left,
// 1 while it is over the annotation and 2 while the button is down; a failure is ignored, and the
// caller has to redraw.
void SetMode(PDAnnot annot, int32_t mode)
{
    ZP_DOCGRAPH(PDAnnotSetAppearanceMode)(annot, mode);
}

// The annotation service as "BLService" hands it out, or null.
BasicServiceObjectPtr AnnotServiceOfApplication()
{
    // Goes through the application service instead of asking for the annotation service by name,
    // so callers get the object that the application itself hands out.
    BasicServiceObjectPtr application = Query(BLServiceApi::kServiceName);
    BasicServiceObjectPtr service;
    if (application) {
        BLServiceApi::GetPDAnnotService(application.get(), service.Receive());
    }
    return service;
}

// Every entry's argument checks and default behaviour; handler classes hide
// the entries they replace.
class DefaultHandler {
public:
    // Tests whether a device point lies in the annotation's rectangle. The point is converted to
    // page coordinates first, because the rectangle is stored in those.
    int32_t HitTest(ServiceObject* view, uint32_t page, const SL::PointI* point, PDAnnot annot, uint8_t* hit)
    {
        if (annot == nullptr || view == nullptr || point == nullptr || hit == nullptr) {
            return SO_BAD_PARAMETER;
        }
        SLRectF rect{};
        if (ZP_DOCGRAPH(PDAnnotGetRect)(annot, &rect) != 0) {
            *hit = 0;
            // An annotation whose rectangle cannot be read counts as not hit and is no error for
            // the caller.
            return SO_OK;
        }
        SL::PointF at{0, 0};
        // The rectangle's corners may come in either order, so the smaller and larger values are
        // sorted out below. With left 200 and right 100, an x of 150 is inside, and the edges 100
        // and 200 count as inside too.
        BLDocumentViewApi::DeviceToPagePoint(view, page, point, &at);
        *hit = std::min(rect.left, rect.right) <= at.x && at.x <= std::max(rect.left, rect.right)
                && std::min(rect.top, rect.bottom) <= at.y && at.y <= std::max(rect.top, rect.bottom)
            ? 1
            : 0;
        return SO_OK;
    }
    int32_t Focus(ServiceObject* view, uint32_t, PDAnnot annot) { return Checked(view, annot); }
    int32_t Blur(ServiceObject* view, uint32_t, PDAnnot annot) { return Checked(view, annot); }
    int32_t MouseEnter(ServiceObject* view, uint32_t, PDAnnot annot) { return SetModeAndRedraw(view, annot, 1); }
    int32_t MouseExit(ServiceObject* view, uint32_t, PDAnnot annot) { return SetModeAndRedraw(view, annot, 0); }
    int32_t MouseDown(ServiceObject* view, uint32_t, PDAnnot annot, const SL::PointI* point, uint8_t* handled)
    {
        // Shows the pressed look but reports the click as not handled, unlike ActiveHandler, which
        // claims it.
        return MouseFeedback(view, annot, point, handled, 2);
    }
    int32_t MouseUp(ServiceObject* view, uint32_t, PDAnnot annot, const SL::PointI* point, uint8_t* handled)
    {
        // Back to 1 rather than 0, because the pointer is still over the annotation after the
        // button is released.
        return MouseFeedback(view, annot, point, handled, 1);
    }
    int32_t KeyDown(ServiceObject* view, uint32_t, PDAnnot annot, int32_t, uint8_t* handled)
    {
        return NotHandled(view, annot, handled);
    }
    int32_t KeyUp(ServiceObject* view, uint32_t, PDAnnot annot, int32_t, uint8_t* handled)
    {
        return NotHandled(view, annot, handled);
    }
    int32_t NotifyChanged(ServiceObject* view, int32_t, int32_t, PDAnnot annot) { return Checked(view, annot); }
    // Leaves the drawing to the annotation service's common routine. Without that service nothing
    // is drawn and the result is still SO_OK.
    int32_t Draw(PDAnnot annot, const BLRenderParams* params, float zoom, int32_t rotation, uint8_t flags)
    {
        if (annot == nullptr || params == nullptr || params->renderTarget == nullptr) {
            return SO_BAD_PARAMETER;
        }
        BasicServiceObjectPtr service = AnnotServiceOfApplication();
        if (service) {
            BLPDAnnotServiceApi::DrawAnnotCommon(service.get(), annot, params, zoom, rotation, flags);
        }
        return SO_OK;
    }

protected:
    // For entries without default behaviour: the arguments are checked, so that a wrong call is
    // reported the same way everywhere, and nothing else happens.
    static int32_t Checked(ServiceObject* view, PDAnnot annot)
    {
        return view == nullptr || annot == nullptr ? SO_BAD_PARAMETER : SO_OK;
    }
    static int32_t SetModeAndRedraw(ServiceObject* view, PDAnnot annot, int32_t mode)
    {
        if (view == nullptr || annot == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // The mode has to be set before the redraw is requested, so that the new appearance is the
        // one painted.
        SetMode(annot, mode);
        BLDocumentViewApi::Invalidate(view);
        return SO_OK;
    }
    // Shared by the default button entries, which differ only in the mode. The arguments are
    // checked before anything changes, so a rejected call leaves the annotation and handled as
    // they were.
    static int32_t MouseFeedback(ServiceObject* view, PDAnnot annot, const SL::PointI* point, uint8_t* handled,
        int32_t mode)
    {
        if (view == nullptr || annot == nullptr || point == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        SetMode(annot, mode);
        *handled = 0;
        BLDocumentViewApi::Invalidate(view);
        return SO_OK;
    }
    static int32_t NotHandled(ServiceObject* view, PDAnnot annot, uint8_t* handled)
    {
        if (view == nullptr || annot == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *handled = 0;
        return SO_OK;
    }
};

class UnknownAnnotHandler : public DefaultHandler {};

// Rollover, down and the key answer shared by links and markup annotations.
class ActiveHandler : public DefaultHandler {
public:
    int32_t MouseEnter(ServiceObject* view, uint32_t, PDAnnot annot)
    {
        if (view == nullptr || annot == nullptr) {
            return SO_BAD_PARAMETER;
        }
        SetMode(annot, 1);
        // Besides the rollover look of the default handler, the cursor shows that the annotation
        // reacts to a click.
        SetAppCursor(kCursorOverAnnotation);
        BLDocumentViewApi::Invalidate(view);
        return SO_OK;
    }
    // Claims the press, while the actual work waits for MouseUp in the derived classes.
    int32_t MouseDown(ServiceObject* view, uint32_t, PDAnnot annot, const SL::PointI* point, uint8_t* handled)
    {
        if (view == nullptr || annot == nullptr || point == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        SetMode(annot, 2);
        *handled = 1;
        BLDocumentViewApi::Invalidate(view);
        return SO_OK;
    }
    // Only tells the caller whether the key is meant for the annotation; links and markup
    // annotations act on it in KeyUp. Both entries use IsActivationKey, so they agree on Enter and
    // Space.
    int32_t KeyDown(ServiceObject* view, uint32_t, PDAnnot annot, int32_t key, uint8_t* handled)
    {
        if (view == nullptr || annot == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *handled = IsActivationKey(key) ? 1 : 0;
        return SO_OK;
    }
};

// Activates a link on button release or on release of Enter or Space. Both ways lead to Activate
// and report the input as handled, even if the link turns out to have neither an action nor a
// destination.
class LinkAnnotHandler : public ActiveHandler {
public:
    int32_t MouseUp(ServiceObject* view, uint32_t, PDAnnot annot, const SL::PointI* point, uint8_t* handled)
    {
        if (view == nullptr || annot == nullptr || point == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // The mode is reset before the link is followed, since running its action can take the
        // view elsewhere.
        SetMode(annot, 1);
        Activate(view, annot);
        *handled = 1;
        BLDocumentViewApi::Invalidate(view);
        return SO_OK;
    }
    int32_t KeyUp(ServiceObject* view, uint32_t, PDAnnot annot, int32_t key, uint8_t* handled)
    {
        if (view == nullptr || annot == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Other keys are left to the caller, which learns from 0 that it may use them itself.
        if (!IsActivationKey(key)) {
            *handled = 0;
            return SO_OK;
        }
        Activate(view, annot);
        *handled = 1;
        return SO_OK;
    }

private:
    // The link's action when it has one, else its destination.
    static void Activate(ServiceObject* view, PDAnnot annot)
    {
        // The action may run scripts or close things, so the view is held until the activation is
        // over.
        BasicServiceObjectPtr heldView = BasicServiceObjectPtr::Share(view);
        ZURA::ActionWrapper action;
        // An action takes precedence. Once one is found the destination is not tried, not even
        // when the action service is unavailable.
        if (ZP_DOCGRAPH(PDLinkAnnotGetAction)(annot, action.Receive()) == 0 && action) {
            BasicServiceObjectPtr actions = Query(BLPDActionServiceApi::kServiceName);
            if (actions) {
                BLPDActionServiceApi::Execute(actions.get(), view, action.Get());
            }
            return;
        }
        ZURA::DestWrapper destination;
        if (ZP_DOCGRAPH(PDLinkAnnotGetDest)(annot, destination.Receive()) == 0 && destination) {
            BLDocumentViewApi::GoToDestination(view, destination.Get());
        }
    }
};

// Opens or closes the popup note of a markup annotation, on a click or on Enter or Space. A
// failure to do so is logged and does not change the result, so the input still counts as handled.
class MarkupAnnotHandler : public ActiveHandler {
public:
    int32_t MouseUp(ServiceObject* view, uint32_t page, PDAnnot annot, const SL::PointI* point, uint8_t* handled)
    {
        if (view == nullptr || annot == nullptr || point == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        SetMode(annot, 1);
        // Copied because the popup parameters carry the address of the position; the copy does not
        // depend on the caller's storage while the note is toggled.
        const SL::PointI at = *point;
        TogglePopupLogged(view, page, annot, at);
        *handled = 1;
        BLDocumentViewApi::Invalidate(view);
        return SO_OK;
    }
    int32_t KeyUp(ServiceObject* view, uint32_t page, PDAnnot annot, int32_t key, uint8_t* handled)
    {
        if (view == nullptr || annot == nullptr || handled == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (!IsActivationKey(key)) {
            *handled = 0;
            return SO_OK;
        }
        // Starts at zero so that a failed read gives a defined position, the page point 0, 0,
        // instead of random values.
        SLRectF rect{0, 0, 0, 0};
        ZP_DOCGRAPH(PDAnnotGetRect)(annot, &rect);
        // A key press has no pointer position, so the note is placed at the corner with the
        // smaller x and y. A rectangle with left 100, right 200, top 700 and bottom 650 gives 100,
        // 650, which is then converted to device coordinates.
        const SL::PointF corner{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom)};
        SL::PointI at{0, 0};
        BLDocumentViewApi::PageToDevicePoint(view, page, &corner, &at);
        TogglePopupLogged(view, page, annot, at);
        *handled = 1;
        return SO_OK;
    }

private:
    static void TogglePopupLogged(ServiceObject* view, uint32_t page, PDAnnot annot, const SL::PointI& at)
    {
        const int32_t result = TogglePopup(view, page, annot, at);
        if (result != SO_OK) {
            LogLine("Failed to show/hide annotation's popup, error code: " + std::to_string(result), 1,
                "markup_annothandler", 64, "MarkupAnnotHandler::_TogglePopup");
        }
    }

    // Collects what the view needs to toggle the note: the popup annotation, the document and a
    // context made by the annotation service. Having nothing to show, because the annotation is no
    // markup or has no popup, is SO_OK; a missing document, service or context is SO_SUCCESS_1,
    // which the caller logs.
    static int32_t TogglePopup(ServiceObject* view, uint32_t page, PDAnnot annot, const SL::PointI& at)
    {
        if (view == nullptr || annot == nullptr) {
            return SO_BAD_PARAMETER;
        }
        PDBool markup = 0;
        if (const int32_t result = ZP_DOCGRAPH(PDAnnotIsMarkup)(annot, &markup); result != 0) {
            return result;
        }
        // Asked before the popup is fetched, as the popup call is meant for markup annotations.
        if (markup == 0) {
            return SO_OK;
        }
        ZURA::AnnotWrapper popup;
        if (const int32_t result = ZP_DOCGRAPH(PDMarkupAnnotGetPopup)(annot, popup.Receive()); result != 0) {
            return result;
        }
        if (!popup) {
            return SO_OK;
        }
        BasicServiceObjectPtr document;
        BLDocumentViewApi::GetDocument(view, document.Receive());
        if (!document) {
            return SO_SUCCESS_1;
        }
        BasicServiceObjectPtr service = AnnotServiceOfApplication();
        if (!service) {
            return SO_SUCCESS_1;
        }
        // Holds plain pointers only. The document, the popup and the position are owned by this
        // function or its callers and stay alive through the call below.
        const BLPDAnnotServiceApi::PopupAnnotationContextParams params{page, document.get(), &at, annot, popup.Get()};
        BasicServiceObjectPtr context;
        BLPDAnnotServiceApi::CreatePopupAnnotationContext(service.get(), &params, context.Receive());
        if (!context) {
            return SO_SUCCESS_1;
        }
        BLDocumentViewApi::TogglePopup(view, context.get());
        return SO_OK;
    }
};

// The entries above are hidden, not virtual, so Impl must be the most derived handler class; with
// a base class here the replaced entries would fall back to the default behaviour.
template <class Impl>
using HandlerObject = SODetails::ServiceObjectCppTheConcrete<BLPDAnnotHandlerApi::Interface<Impl>, Impl>;

} // namespace

BasicServiceObjectPtr CreateUnknownAnnotHandler()
{
    return HandlerObject<UnknownAnnotHandler>::Create();
}
BasicServiceObjectPtr CreateLinkAnnotHandler()
{
    return HandlerObject<LinkAnnotHandler>::Create();
}
BasicServiceObjectPtr CreateMarkupAnnotHandler()
{
    return HandlerObject<MarkupAnnotHandler>::Create();
}

} // namespace domainflow
