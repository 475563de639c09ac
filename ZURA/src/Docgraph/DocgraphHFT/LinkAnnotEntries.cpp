// The link annotation entries of DocgraphHFT: the action or destination a
// link goes to, its quadrilaterals and its border style.
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"
#include "DocgraphHFT/AnnotEntryAccess.h"

#include "annots/LinkAnnotation.h"
#include "navigation/PDFAction.h"

namespace Docgraph {

int32_t ZURA_STDCALL PDLinkAnnotSetAction(PDAnnot annot, PDAction action)
{
    // A null action is accepted and hands the link a null tree. An action handle points at one
    // node, but what the link receives is the tree around it.
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotSetAction", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            // The link runs the whole tree the handle stands in.
            link.SetAction(action != nullptr ? action->tree : nullptr, true);
            link.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetAction(PDAnnot annot, PDAction* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetAction", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // The handle is placed on the root's first child, so the client starts at the first
            // real action and not at the root. A link without a tree gives a null handle and
            // PD_OK.
            const std::shared_ptr<Core::PDFActionTree> tree = link.GetActionTree();
            *out = tree != nullptr ? NewActionHandle(annot->doc.get(), tree, tree->GetTree().GetRoot().firstChild)
                                   : nullptr;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotRemoveAction(PDAnnot annot)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotRemoveAction", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            // The tree is emptied in place and not detached, so whoever else holds it sees it
            // empty too. A link without a tree is left unmarked and the call still succeeds.
            if (const std::shared_ptr<Core::PDFActionTree> tree = link.GetActionTree()) {
                RemoveAllActions(tree);
                // The emptied tree is written as no /A on the next save.
                link.SetModified(true);
            }
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotSetQuadPoints(PDAnnot annot, uint32_t count, const PDQuadRec* quads)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotSetQuadPoints", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            // Null is allowed with a count of 0, which leaves `model` empty and so clears the
            // link's quadrilaterals.
            if (quads == nullptr && count != 0) {
                return PD_BAD_ARGUMENT;
            }
            // The whole list is built first and then replaces the old one: setting two
            // quadrilaterals on a link that had five leaves two.
            std::vector<Math::Tetragon> model;
            if (quads != nullptr) {
                std::transform(quads, quads + count, std::back_inserter(model), ModelQuad);
            }
            link.SetQuadPoints(std::move(model));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetQuadPointCount(PDAnnot annot, uint32_t* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetQuadPointCount", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            // This count is what a client needs to size the array for PDLinkAnnotGetQuadPoints.
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = static_cast<uint32_t>(link.GetQuadPoints().size());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetQuadPoints(PDAnnot annot, PDQuadRec* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetQuadPoints", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // No capacity is passed, so `out` must have room for as many records as
            // PDLinkAnnotGetQuadPointCount reports: 3 quadrilaterals write out[0] to out[2]. The
            // begin and end come from two calls, so GetQuadPoints must keep returning a reference
            // to the same list, not a copy.
            std::transform(link.GetQuadPoints().begin(), link.GetQuadPoints().end(), out, InterfaceQuad);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotSetBorderStyle", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (style == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            std::shared_ptr<Core::BorderStyle> made;
            // The style is converted into a separate object first. If that fails, its code is
            // returned and the link keeps the border it had.
            if (const int32_t result = SetBorderStyleFrom(*style, made); result != PD_OK) {
                return result;
            }
            link.SetBorderStyle(made, true);
            link.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetBorderStyle", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            // A link without a border style passes a null pointer on, so WriteBorderStyle settles
            // what is written and answered in that case.
            return out != nullptr ? WriteBorderStyle(link.GetBorderStyle().get(), out) : PD_BAD_ARGUMENT;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotSetDest(PDAnnot annot, PDDest dest)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotSetDest", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            // A null handle is accepted and passes on a null destination.
            link.SetDest(dest != nullptr ? dest->destination : nullptr);
            link.Touch();
            // Comes after SetDest, so that the appearance is rebuilt from the link's new state.
            link.RebuildAppearance();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetDest(PDAnnot annot, PDDest* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetDest", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            // Beyond this test the call succeeds even for a link without a destination, which
            // yields a null handle. Otherwise each call makes a new record, so asking twice gives
            // two handles.
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = NewDestHandle(annot->doc.get(), link.GetDest());
            return PD_OK;
        });
}

} // namespace Docgraph
