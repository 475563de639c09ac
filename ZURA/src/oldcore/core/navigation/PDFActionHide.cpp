/*
 * Reads the names an action shows or hides and the flag that says which. The constructor flattens
 * T, a single target or an array of them, into a list of names for callers. BuildDictionary sets S
 * alone, so changing what is read here does not alter what is saved.
 */
#include "navigation/PDFActionKinds.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "navigation/PDF_Destination.h"
#include "navigation/PDFFileSpecification.h"
#include "navigation/PDF_Named_Destinations.h"
#include "cos/PDFObject.h"
#include "navigation/PDF_Root.h"

namespace Core {

PDFActionHide::PDFActionHide(CPDF_Root* catalog, const CPDF_Dictionary& source) : PDFAction(catalog, &source, Hide)
{
    PDFObject* t = RequiredEntry("T", "Core::PDFActionHide::Create", "Required Action.T (Hide Action)");
    PDFObject* resolved = ResolveObject(t, File());
    // A target that is not a string is skipped without an error, so positions in targets_ need not
    // match those in the T array.
    auto addTarget = [this](PDFObject* target) {
        if (const PDFObjectString* text = AsString(target))
            targets_.push_back(text->GetTextString());
    };
    if (auto* array = PDFObjectCast<PDFObjectArray>(resolved)) {
        for (size_t i = 0; i < array->GetCount(); ++i)
            addTarget(ResolveObject(array->Get(i), File()));
    } else {
        addTarget(resolved);
    }
    if (auto* h = PDFObjectCast<PDFObjectBool>(Source()->Get("H")))
        hide_ = h->GetValue();
}

// T and H go back as they were read (the targets may be annotations, which
// the model does not keep).
std::unique_ptr<PDFObjectDictionary> PDFActionHide::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>("Hide"));
    return dictionary;
}

} // namespace Core
