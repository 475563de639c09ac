/*
 * Holds the script of an action, read from a string or a stream or given by the caller. The
 * reading constructor never fails for lack of a script: a missing, mistyped or undecodable JS just
 * leaves script_ empty. BuildDictionary uses that emptiness to decide whether JS is replaced.
 */
#include "navigation/PDFActionKinds.h"

#include "base/Lenient.h"
#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "navigation/PDF_Destination.h"
#include "navigation/PDFFileSpecification.h"
#include "navigation/PDF_Named_Destinations.h"
#include "cos/PDFObject.h"
#include "navigation/PDF_Root.h"

namespace Core {

PDFActionJavaScript::PDFActionJavaScript(CPDF_Root* catalog, const CPDF_Dictionary& source)
    : PDFAction(catalog, &source, JavaScript)
{
    PDFObjectDictionary* dictionary = Source();
    PDFObject* js = dictionary ? ResolveObject(dictionary->Get("JS"), File()) : nullptr;
    if (!js)
        return;
    // A hexadecimal string holds a script as well as a literal one.
    if (const PDFObjectString* text = AsString(js)) {
        script_ = text->GetTextString();
        return;
    }
    auto* stream = PDFObjectCast<PDFObjectStream>(js);
    if (!stream)
        return;
    try {
        // The decoded bytes go through a string object so that a stream gets the same text
        // decoding as a JS string.
        script_ = PDFObjectLiteral(stream->GetDecodedData(File())).GetTextString();
    } catch (const std::runtime_error& error) {
        // Only runtime_error and its subclasses are recorded and survived here; any other
        // exception leaves the constructor.
        RecordSkippedError({.sink = File(),
                               .what = "a JavaScript action's script cannot be decoded",
                               .outcome = "the action has no script",
                               .object = stream->GetObjectNumber() ? int64_t(stream->GetObjectNumber()) : -1},
            error);
        stream->FreeData();
    }
}

PDFActionJavaScript::PDFActionJavaScript(CPDF_Root* catalog, std::u16string script)
    : PDFAction(catalog, nullptr, JavaScript), script_(std::move(script))
{
}

std::unique_ptr<PDFObjectDictionary> PDFActionJavaScript::BuildDictionary(std::unique_ptr<PDFObject> next)
{
    // The base dictionary has to exist before the JS test below, which asks whether an entry is
    // already there. With an empty script and no JS, an empty string is written.
    auto dictionary = PDFAction::BuildDictionary(std::move(next));
    dictionary->Put("S", std::make_unique<PDFObjectName>("JavaScript"));
    // A script that could not be read keeps the JS it came with: a save
    // never empties a script.
    if (!script_.empty() || !dictionary->Get("JS")) {
        auto text = std::make_unique<PDFObjectLiteral>(std::string());
        text->SetTextString(script_);
        dictionary->Put("JS", std::move(text));
    }
    return dictionary;
}

} // namespace Core
