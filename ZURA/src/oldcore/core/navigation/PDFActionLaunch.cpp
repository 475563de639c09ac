/*
 * Reads and writes an action that starts a program or opens a file. The source dictionary is read
 * one of two ways: a Win entry fills the public win strings, and without one F is required and
 * becomes a file specification. BuildDictionary writes only the file specification, so edits to
 * the win strings do not reach the saved dictionary.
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
// Answers the raw bytes of a string entry, or the fallback when the entry does not resolve to a
// string.
std::string StringBytes(PDFObject* object, IPDFFile* file, const std::string& fallback)
{
    const PDFObjectString* text = AsString(ResolveObject(object, file));
    return text ? text->GetBytes() : fallback;
}
} // namespace

PDFActionLaunch::PDFActionLaunch(CPDF_Root* catalog, const CPDF_Dictionary& source)
    : PDFAction(catalog, &source, Launch), winOperation("open")
{
    PDFObjectDictionary* dictionary = Source();
    if (!dictionary)
        return;
    if (PDFObject* win = dictionary->Get("Win")) {
        // Win is carried over on save: it is kept here for the callers only.
        if (auto* parameters = PDFObjectCast<PDFObjectDictionary>(ResolveObject(win, File()))) {
            // Each member is its own fallback, so an absent entry keeps what was set before:
            // winOperation stays "open" when O is missing.
            winFile = StringBytes(parameters->Get("F"), File(), winFile);
            winDirectory = StringBytes(parameters->Get("D"), File(), winDirectory);
            winOperation = StringBytes(parameters->Get("O"), File(), winOperation);
            winParameters = StringBytes(parameters->Get("P"), File(), winParameters);
        }
        // Win takes precedence even if it is not a dictionary: F is neither read nor required
        // after this point.
        return;
    }
    PDFObject* f = dictionary->Get("F");
    if (!f)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadAction, "Required Action.D (GoToR Action)");
    PDFObject* resolved = ResolveObject(f, File());
    // A string F gets a model here too, and a save then turns it into a reference to a file
    // specification dictionary.
    if (resolved->Is(EPOT_Dictionary) || AsString(resolved))
        fileSpecification_ = LoadFileSpecification(resolved, File());
}

// Kind 0 makes the name a file path rather than a URL, so "C:\a.exe" is stored as "/C/a.exe".
PDFActionLaunch::PDFActionLaunch(CPDF_Root* catalog, const std::u16string& fileName)
    : PDFAction(catalog, nullptr, Launch), fileSpecification_(std::make_shared<PDFFileSpecification>(0, fileName))
{
}

std::unique_ptr<PDFObjectDictionary> PDFActionLaunch::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>("Launch"));
    if (fileSpecification_) {
        if (auto reference = fileSpecification_->Save(File()))
            dictionary->Put("F", std::move(reference));
    }
    return dictionary;
}

} // namespace Core
