// An annotation's appearance streams as form XObjects: the renderer draws a
// widget's or note's appearance through them, and a stamp takes a form as
// its appearance. A markup or shape annotation read without one answers
// the appearance its kind builds.
#include "Common/AnnotRecord.h"
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include "annots/Annotation.h"
#include "annots/AnnotationsManager.h"
#include "content/RasterImage.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"

#include <atom/atom.h>

#include <memory>
#include <string>

namespace Docgraph {

namespace {

// The text of a state atom; -1, or an atom without text, is no state.
std::string StateText(int32_t state)
{
    if (state == -1) {
        return {};
    }
    const char* text = nullptr;
    return SLGetStringFromAtom(state, &text) == 0 && text != nullptr ? std::string(text) : std::string();
}

} // namespace

// Kinds that take no appearance from outside (all but stamps) ignore it.
int32_t ZURA_STDCALL PDAnnotSetAppearanceXObject(PDAnnot annot, int32_t mode, int32_t state, PDEXObject xobject)
{
    return Guarded("PDAnnotSetAppearanceXObject", [&]() -> int32_t {
        if (annot == nullptr || !annot->annot || xobject == nullptr || !xobject->xobject) {
            return PD_BAD_ARGUMENT;
        }
        auto appearance =
            std::make_shared<Core::RasterImage>(std::string(), Core::CElement_Graphics_State(), xobject->xobject);
        annot->annot->SetAppearance(std::move(appearance), mode, StateText(state));
        return PD_OK;
    });
}

// The stream is looked up by selecting the state and mode on the
// annotation; its own selection is put back afterwards, also when the
// lookup fails.
int32_t ZURA_STDCALL PDAnnotGetAppearanceXObject(PDAnnot annot, int32_t mode, int32_t state, PDEXObject* out)
{
    return Guarded("PDAnnotGetAppearanceXObject", [&]() -> int32_t {
        if (annot == nullptr || !annot->annot || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = nullptr;
        Core::Annotation& annotation = *annot->annot;
        struct Restore {
            Core::Annotation& annotation;
            int32_t mode;
            std::string state;
            ~Restore()
            {
                annotation.SetAppearanceState(state);
                annotation.SetAppearanceMode(mode);
            }
        } restore{annotation, annotation.GetAppearanceMode(), annotation.GetAppearanceState()};
        annotation.SetAppearanceState(StateText(state));
        annotation.SetAppearanceMode(mode);
        std::shared_ptr<Core::RasterImage> appearance = annotation.GetAppearance();
        // An annotation read without any appearance is drawn by the one its
        // kind builds, as other readers draw it from its entries.
        if (!appearance && annotation.GetAppearanceDictionary().GetNormalMap().empty()) {
            appearance = Core::AnnotationsManager::AppearanceToDraw(annotation);
        }
        if (appearance && appearance->GetXObject()
            && appearance->GetXObject()->GetXObjectKind() == Core::XObject::Form) {
            *out = new _PDEXObjectRec(appearance->GetXObject());
        }
        return PD_OK;
    });
}

} // namespace Docgraph
