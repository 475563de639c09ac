/*
 * Keeps a table of annotation handlers keyed by subtype atom and paints an annotation's appearance
 * on a render target. The constructor fills the table, and the register, unregister and get calls
 * change or read it; drawing does not consult it. A draw passes a run of visibility tests, saves
 * the target's state, stacks transforms for rotation, zoom and fit, and hands the form to the
 * paint service. FitAppearance computes the last transform and needs a box that is not empty.
 */
#include "AnnotService.h"

#include "common/AutoRegistration.h"
#include "common/Support.h"

#include <docgraph-proxy/WrapperBase.h>
#include <graphics/GraphicsTypes.h>

#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/GraphicsCalls.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;

constexpr const char* kMarkupSubtypes[] = {"Text", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine",
    "Highlight", "Underline", "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "FileAttachment", "Sound", "Redact"};

// Bit position n of a PDF annotation's flags has the value 1 << (n - 1), so NoView at position 6
// is 0x20.
enum AnnotFlags : uint32_t { kHidden = 2, kPrint = 4, kNoZoom = 8, kNoRotate = 0x10, kNoView = 0x20 };

// "PaintkitService" entry that draws a form XObject.
constexpr uint32_t kDrawFormXObject = 2;
using DrawFormXObjectFn = int32_t(SL_STDCALL*)(ServiceObject*, PDEXObject form, const BLRenderParams* params);

void Concat(ServiceObject* target, const graphics::GMatrix& m)
{
    graphics_calls::target::MultiplyTransform(target, &m);
}

class PDAnnotServiceImpl {
public:
    PDAnnotServiceImpl()
    {
        RegisterCommandFactories();
        // Stored directly, because RegisterPDAnnotHandler refuses this key.
        handlers_[kNoAtom] = CreateUnknownAnnotHandler();
        RegisterPDAnnotHandler(static_cast<uint32_t>(AtomOf("Link")), CreateLinkAnnotHandler().get());
        BasicServiceObjectPtr markup = CreateMarkupAnnotHandler();
        for (const char* subtype : kMarkupSubtypes) {
            RegisterPDAnnotHandler(static_cast<uint32_t>(AtomOf(subtype)), markup.get());
        }
    }

    // The table takes its own share of the handler. A second handler for a subtype replaces the
    // first, while registering the same object again leaves the entry as it is.
    int32_t RegisterPDAnnotHandler(uint32_t subtype, ServiceObject* handler)
    {
        if (subtype == kNoAtom || handler == nullptr) {
            return SO_BAD_PARAMETER;
        }
        auto found = handlers_.find(subtype);
        if (found != handlers_.end()) {
            LogLine("Replacing PDAnnotHandler for '" + NameOf(static_cast<int32_t>(subtype)) + "'", 3, "pdannotservice",
                93, "PDAnnotServiceImpl::RegisterPDAnnotHandler");
            if (found->second.get() != handler) {
                found->second = BasicServiceObjectPtr::Share(handler);
            }
            return SO_OK;
        }
        handlers_.emplace(subtype, BasicServiceObjectPtr::Share(handler));
        return SO_OK;
    }

    // Removing a subtype that has no handler still succeeds; the fallback entry cannot be removed.
    int32_t UnregisterPDAnnotHandler(uint32_t subtype)
    {
        if (subtype == kNoAtom) {
            return SO_BAD_PARAMETER;
        }
        handlers_.erase(subtype);
        return SO_OK;
    }

    // An unregistered subtype gives null with SO_OK: the fallback is not put in its place. The
    // copy is detached, so the caller owns the reference it receives.
    int32_t GetPDAnnotHandler(uint32_t subtype, ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        const auto found = handlers_.find(subtype);
        *out = found == handlers_.end() ? nullptr : BasicServiceObjectPtr(found->second).Detach();
        return SO_OK;
    }

    int32_t DrawAnnotCommon(PDAnnot annot, const BLRenderParams* params, float zoom, int32_t rotation, uint8_t flags)
    {
        // Written as a negation so that a NaN zoom is refused too.
        if (annot == nullptr || params == nullptr || params->renderTarget == nullptr || !(zoom > 0)) {
            return SO_BAD_PARAMETER;
        }
        if ((flags & BLPDAnnotServiceApi::kDrawNoMarkup) != 0) {
            PDBool markup = 0;
            if (ZP_DOCGRAPH(PDAnnotIsMarkup)(annot, &markup) == 0 && markup != 0) {
                return SO_OK;
            }
        }
        if (params->ocConfig != nullptr) {
            // Starts as visible, so a query that leaves the value alone does not hide the
            // annotation.
            PDBool visible = 1;
            ZP_DOCGRAPH(PDAnnotIsVisibleForOC)(params->ocConfig, annot, &visible);
            if (visible == 0) {
                return SO_OK;
            }
        }
        // A flags entry that cannot be read counts as no flags.
        uint32_t annotFlags = 0;
        if (ZP_DOCGRAPH(PDAnnotGetFlags)(annot, &annotFlags) != 0) {
            annotFlags = 0;
        }
        if ((annotFlags & kHidden) != 0) {
            return SO_OK;
        }
        // Printing keeps mode 0 and needs the Print flag; on screen NoView hides the annotation,
        // and its own mode is used.
        int32_t mode = 0;
        if ((flags & BLPDAnnotServiceApi::kDrawPrinting) != 0) {
            if ((annotFlags & kPrint) == 0) {
                return SO_OK;
            }
        } else {
            if ((annotFlags & kNoView) != 0) {
                return SO_OK;
            }
            if (ZP_DOCGRAPH(PDAnnotGetAppearanceMode)(annot, &mode) != 0) {
                mode = 0;
            }
        }
        BasicServiceObjectPtr target = BasicServiceObjectPtr::Share(params->renderTarget);
        SLRectF rect{0, 0, 0, 0};
        if (ZP_DOCGRAPH(PDAnnotGetRect)(annot, &rect) != 0) {
            rect = {0, 0, 0, 0};
        }
        graphics_calls::target::PushState(target.get());
        // Pops the state on each return below and when a call throws. It is declared after target,
        // so it runs before that reference is released.
        struct Restore {
            ServiceObject* target;
            ~Restore()
            {
                namespace calls = graphics_calls::target;
                if (const auto pop = SODetails::EntryAt<calls::PopStateFn>(target, calls::kPopState)) {
                    pop(target);
                }
            }
        } restore{target.get()};
        // The rectangle's upper-left corner, about which NoRotate and NoZoom
        // annotations keep their place.
        const float left = rect.left;
        const float top = rect.top;
        // Rotates about (left, top), which the offsets hold fixed. With a rotation of 90, left 10
        // and top 20 the matrix is about {0, 1, -1, 0, 30, 10}, which takes (10, 20) to (-20 + 30,
        // 10 + 10), the same point.
        if ((annotFlags & kNoRotate) != 0) {
            const double angle = static_cast<double>(static_cast<float>(rotation)) * 0.017453292519943295;
            const auto c = static_cast<float>(std::cos(angle));
            const auto s = static_cast<float>(std::sin(angle));
            Concat(target.get(), {c, s, -s, c, s * top + (1 - c) * left, (1 - c) * top - s * left});
        }
        // Undoes magnification about the same corner: at zoom 2 and left 10, s is 0.5 and the
        // offset 5, so x = 10 stays at 10. At zoom 1 or less nothing is undone.
        if ((annotFlags & kNoZoom) != 0 && zoom > 1.0f) {
            const float s = 1.0f / zoom;
            Concat(target.get(), {s, 0, 0, s, left * (1 - s), top * (1 - s)});
        }
        int32_t state = -1;
        if (ZP_DOCGRAPH(PDAnnotGetAppearanceState)(annot, &state) != 0) {
            state = -1;
        }
        ZURA::XObjectWrapper form;
        if (ZP_READ(PDAnnotGetAppearanceXObject)(annot, mode, state, form.Receive()) != 0 || !form) {
            return SO_OK;
        }
        PDEMatrix matrix{1, 0, 0, 1, 0, 0};
        if (ZP_READ(PDEFormGetMatrix)(form.Get(), &matrix) != 0) {
            matrix = {1, 0, 0, 1, 0, 0};
        }
        SLRectF box{0, 0, 0, 0};
        if (ZP_READ(PDEFormGetBBox)(form.Get(), &box) != 0) {
            box = {0, 0, 0, 0};
        }
        float xs[4], ys[4];
        const float cornersX[4] = {box.left, box.right, box.left, box.right};
        const float cornersY[4] = {box.bottom, box.bottom, box.top, box.top};
        // A rotating matrix changes which corners are outermost, so the four are mapped before the
        // extremes are taken. A box of 10 by 20 at the origin under {0, 1, -1, 0, 0, 0} spans x
        // from -20 to 0 and y from 0 to 10.
        for (int i = 0; i < 4; ++i) {
            xs[i] = matrix.a * cornersX[i] + matrix.c * cornersY[i] + matrix.e;
            ys[i] = matrix.b * cornersX[i] + matrix.d * cornersY[i] + matrix.f;
        }
        const float boxLeft = *std::min_element(xs, xs + 4);
        const float boxRight = *std::max_element(xs, xs + 4);
        const float boxBottom = *std::min_element(ys, ys + 4);
        const float boxTop = *std::max_element(ys, ys + 4);
        // FitAppearance divides by these extents. A box that could not be read also ends here,
        // since its corners coincide.
        if (boxLeft == boxRight || boxBottom == boxTop) {
            return SO_OK;
        }
        const AppearanceFit fit = FitAppearance(rect, boxLeft, boxBottom, boxRight, boxTop);
        Concat(target.get(), {fit.sx, 0, 0, fit.sy, fit.e, fit.f});
        // Without the service nothing is drawn, yet the call succeeds.
        BasicServiceObjectPtr painter = Query("PaintkitService");
        if (painter) {
            SODetails::CallEntry<DrawFormXObjectFn>(painter.get(), kDrawFormXObject, form.Get(), params);
        }
        return SO_OK;
    }

    int32_t CreatePopupAnnotationContext(const BLPDAnnotServiceApi::PopupAnnotationContextParams* params,
        ServiceObject** out)
    {
        if (params == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = CreatePopupContext(*params).Detach();
        return SO_OK;
    }

private:
    // Key of the handler for unknown subtypes.
    static constexpr uint32_t kNoAtom = 0xFFFFFFFFu;
    std::map<uint32_t, BasicServiceObjectPtr> handlers_;
};

using AnnotServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLPDAnnotServiceApi::Interface<PDAnnotServiceImpl>, PDAnnotServiceImpl>;
static_assert(AnnotServiceObject::Interface::tableSize == BLPDAnnotServiceApi::kTableSize);

} // namespace

// Scales the box to the rectangle's size, then shifts its lower-left corner into place. For a
// rectangle of x 100 to 200 and a box of x 10 to 60, sx is 2 and e is 100 - 2 * 10 = 80, so 10
// maps to 100 and 60 to 200.
AppearanceFit FitAppearance(const SLRectF& rect, float boxLeft, float boxBottom, float boxRight, float boxTop)
{
    // Min and max accept a rectangle whose corners are stored in either order.
    const float rectLeft = std::min(rect.left, rect.right);
    const float rectBottom = std::min(rect.top, rect.bottom);
    const float sx = (std::max(rect.left, rect.right) - rectLeft) / (boxRight - boxLeft);
    const float sy = (std::max(rect.top, rect.bottom) - rectBottom) / (boxTop - boxBottom);
    return {sx, sy, rectLeft - sx * boxLeft, rectBottom - sy * boxBottom};
}

BasicServiceObjectPtr CreateAnnotService()
{
    return AnnotServiceObject::Create();
}

} // namespace domainflow
