/*
 * Reads and writes an action that opens a URI. The address is held as raw bytes from reading to
 * saving, with no text decoding in between.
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

PDFActionURI::PDFActionURI(CPDF_Root* catalog, const CPDF_Dictionary& source) : PDFAction(catalog, &source, URI)
{
    PDFObjectDictionary* dictionary = Source();
    // A missing or mistyped URI is not an error; uri_ just stays empty.
    if (const PDFObjectString* uri = dictionary ? AsString(ResolveObject(dictionary->Get("URI"), File())) : nullptr)
        uri_ = uri->GetBytes();
}

PDFActionURI::PDFActionURI(CPDF_Root* catalog, std::string uri) : PDFAction(catalog, nullptr, URI), uri_(std::move(uri))
{
}

std::unique_ptr<PDFObjectDictionary> PDFActionURI::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>("URI"));
    // This Put has no condition, so an empty uri_ is written as an empty string.
    dictionary->Put("URI", std::make_unique<PDFObjectLiteral>(uri_));
    return dictionary;
}

} // namespace Core
