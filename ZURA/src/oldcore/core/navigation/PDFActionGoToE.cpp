#include "navigation/PDFActionKinds.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "navigation/PDF_Destination.h"
#include "navigation/PDFFileSpecification.h"
#include "navigation/PDF_Named_Destinations.h"
#include "cos/PDFObject.h"
#include "navigation/PDF_Root.h"

namespace Core {

namespace {
constexpr const char* kRequiredGoToED = "Required Action.D (GoToR Action)";
} // namespace

// GoToE reads its entries but has no writer of its own: the carried source
// dictionary (S, D, T, F ...) is what it writes.
PDFActionGoToE::PDFActionGoToE(CPDF_Root* catalog, const CPDF_Dictionary& source)
    : PDFAction(catalog, &source, GoToE)
{
    destination_ =
        ReadRemoteDestination(catalog, RequiredEntry("D", "Core::PDFActionGoToE::PDFActionGoToE", kRequiredGoToED));
    auto* t = PDFObjectCast<PDFObjectDictionary>(Source()->Get("T"));
    if (!t)
        return;
    if (auto* r = PDFObjectCast<PDFObjectName>(t->Get("R"))) {
        if (r->GetValue() == "P")
            relation_ = 0;
        else if (r->GetValue() == "C")
            relation_ = 1;
    }
    if (relation_ == 1) {
        if (const PDFObjectString* n = AsString(t->Get("N")))
            targetName_.reset(n->Clone());
    }
}

} // namespace Core
