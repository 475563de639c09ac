/*
 * Carries the target of a URI action between its dictionary and the model: it is read from /URI or
 * given by the caller, kept as bytes, and written back on top of the dictionary the base class
 * builds.
 */
#include "PDF_Action_Kinds.h"

#include "Advanced_PDF_Objects.h"
#include "Core_Exception.h"
#include "PDF_Destination.h"
#include "PDF_File_Specification.h"
#include "PDF_Named_Destinations.h"
#include "PDF_Objects.h"
#include "PDF_Root.h"

namespace Core {

PDFActionURI::PDFActionURI(CPDF_Root* catalog, const CPDF_Dictionary& source) : PDFAction(catalog, &source, URI)
{
    PDFObjectDictionary* dictionary = Source();
    // A reference is followed first. With no dictionary, or a /URI that is not a string, m_uri is
    // not assigned and nothing is raised.
    if (const PDFObjectString* uri = dictionary ? AsString(ResolveObject(dictionary->Get("URI"), File())) : nullptr)
        m_uri = uri->GetBytes();
}

PDFActionURI::PDFActionURI(CPDF_Root* catalog, std::string uri) : PDFAction(catalog, nullptr, URI), m_uri(std::move(uri))
{
}

std::unique_ptr<PDFObjectDictionary> PDFActionURI::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>("URI"));
    // Written as a direct string even if /URI was read through a reference, and also when m_uri is
    // empty.
    dictionary->Put("URI", std::make_unique<PDFObjectLiteral>(m_uri));
    return dictionary;
}

} // namespace Core
