/*
 * Reads and writes an action identified by a name alone. N must be present, and its value is kept
 * in name_, which callers may change before BuildDictionary writes it.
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

PDFActionNamed::PDFActionNamed(CPDF_Root* catalog, const CPDF_Dictionary& source) : PDFAction(catalog, &source, Named)
{
    PDFObject* n = RequiredEntry("N", "Core::PDFActionNamed::Create", "Required Action.N (Named Action)");
    if (auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(n, File())))
        name_ = name->GetValue();
}

std::unique_ptr<PDFObjectDictionary> PDFActionNamed::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>("Named"));
    // name_ is empty when N was not a name object, or after SetName with an empty string; N is
    // then not overwritten.
    if (!name_.empty())
        dictionary->Put("N", std::make_unique<PDFObjectName>(name_));
    return dictionary;
}

} // namespace Core
