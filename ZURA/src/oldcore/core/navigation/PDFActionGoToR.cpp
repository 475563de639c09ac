/*
 * Reads an action that jumps into another document and writes it back. The constructor turns the D
 * and F entries of the source dictionary into a destination and a file specification.
 * BuildDictionary starts from the base class's dictionary and then overlays S and whichever of the
 * two models exist.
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

namespace {
constexpr const char* kRequiredD = "Required Action.D (GoToR Action)";
} // namespace

PDFActionGoToR::PDFActionGoToR(CPDF_Root* catalog, const CPDF_Dictionary& source)
    : PDFAction(catalog, &source, GoToR)
{
    constexpr const char* kFunction = "Core::PDFActionGoToR::PDFActionGoToR";
    destination_ = ReadRemoteDestination(catalog, RequiredEntry("D", kFunction, kRequiredD));
    PDFObject* f = RequiredEntry("F", kFunction, kRequiredD);
    PDFObject* resolved = ResolveObject(f, File());
    // F as a plain string gets no model: GetFileSpecification then answers null, and a save does
    // not touch F.
    if (resolved->Is(EPOT_Dictionary))
        fileSpecification_ = LoadFileSpecification(resolved, File());
}

std::unique_ptr<PDFObjectDictionary> PDFActionGoToR::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>("GoToR"));
    // Without a model of its own, the source's D and F stay as carried.
    if (destination_)
        dictionary->Put("D", destination_->Save());
    // Save adds a new file specification object to the file on each call, and F becomes a
    // reference to it.
    if (fileSpecification_) {
        if (auto reference = fileSpecification_->Save(File()))
            dictionary->Put("F", std::move(reference));
    }
    return dictionary;
}

} // namespace Core
