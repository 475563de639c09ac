/*
 * Turns the /D entry of an action into a destination and implements the GoTo action on top of
 * that. The constructor resolves /D, looks it up through ReadActionDestination and throws when
 * nothing is found, which PDFAction::Create turns into an action of kind None. The destination and
 * file specification readers here are free functions that other action classes use too.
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

// Expects d already resolved: a reference matches none of the tests and gives null.
std::shared_ptr<CPDF_Destination> ReadActionDestination(CPDF_Root* catalog, PDFObject* d)
{
    if (!catalog || !d)
        return nullptr;
    // The bytes are passed on undecoded because name tree keys are matched by their bytes.
    if (const PDFObjectString* text = AsString(d))
        return FindTreeDestination(*catalog, text->GetBytes(), ECE_BadOutline, "Wrong Destination");
    if (auto* name = PDFObjectCast<PDFObjectName>(d))
        return FindNamedDestination(*catalog, name->GetValue());
    if (d->Is(EPOT_Array))
        return ReadDestinationValue(catalog->GetFile(), d, ECE_BadOutline, "Wrong Destination");
    return nullptr;
}

std::shared_ptr<CPDF_Destination> ReadRemoteDestination(CPDF_Root* catalog, PDFObject* d)
{
    // Unlike the GoTo constructor, this does not resolve d, so a /D stored as a reference gives no
    // destination.
    if (!d || d->Is(EPOT_Reference))
        return nullptr;
    return ReadActionDestination(catalog, d);
}

std::shared_ptr<PDFFileSpecification> LoadFileSpecification(PDFObject* object, IPDFFile* file)
{
    auto specification = std::make_shared<PDFFileSpecification>();
    specification->Load(object, file);
    return specification;
}

PDFActionGoTo::PDFActionGoTo(CPDF_Root* catalog, const CPDF_Dictionary& source) : PDFAction(catalog, &source, GoTo)
{
    PDFObjectDictionary* dictionary = Source();
    PDFObject* d = dictionary ? dictionary->Get("D") : nullptr;
    if (!d)
        CORE_THROW(PDFActionException, ECE_BadAction, "Required Action.D (GoTo Action)");
    // Null comes back for a name that is not found as well as for a /D of an unsuitable kind, so
    // both end in the same exception.
    destination_ = ReadActionDestination(catalog, ResolveObject(d, File()));
    if (!destination_)
        CORE_THROW(PDFActionException, ECE_DestinationNotFound, "Cant find destination");
}

// For actions without a source dictionary; the destination is taken without a check.
PDFActionGoTo::PDFActionGoTo(CPDF_Root* catalog, std::shared_ptr<CPDF_Destination> destination)
    : PDFAction(catalog, nullptr, GoTo), destination_(std::move(destination))
{
}

std::unique_ptr<PDFObjectDictionary> PDFActionGoTo::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>("GoTo"));
    // With no destination, a /D carried over from the source stays as it was read.
    if (destination_)
        dictionary->Put("D", destination_->Save());
    return dictionary;
}

} // namespace Core
