/*
 * Fills a fresh FontDescription from a font descriptor dictionary, entry by entry, and hands the
 * embedded program to ReadFontFile. Optional entries that are absent or of the wrong type leave a
 * default or zero, while an unreadable name or an undecodable program is recorded against the file
 * and passed over. A FontFile3 stream whose Subtype is missing or not a name still raises to the
 * caller, because that look-up stands outside both try blocks.
 */
#include "fonts/FontDescriptor.h"

#include "base/Lenient.h"
#include "cos/PDFObject.h"
#include "base/PDFDiagnostics.h"
#include "fonts/FontDictionary.h"

#include <stdexcept>

namespace Core {

EmbeddedFontProgram ReadFontFile(const PDFObjectDictionary& descriptor, IPDFFile* file)
{
    EmbeddedFontProgram program;
    int kind = 0;
    PDFObjectStream* stream = nullptr;
    // An entry that is present but not a stream comes back null, so the search goes on to the next
    // key.
    if ((stream = GetOptionalStream(descriptor, "FontFile", file))) {
        kind = 1;
    } else if ((stream = GetOptionalStream(descriptor, "FontFile2", file))) {
        kind = 2;
    } else if ((stream = GetOptionalStream(descriptor, "FontFile3", file))) {
        const std::string& subtype = GetRequiredName(*stream, "Subtype", file)->GetValue();
        if (subtype == "Type1C")
            kind = 3;
        else if (subtype == "CIDFontType0C")
            kind = 4;
        else if (subtype == "OpenType")
            kind = 5;
    }
    // A FontFile3 of an unlisted subtype also ends here: its stream was found, but kind stayed 0,
    // so it is never decoded.
    if (kind == 0)
        return program;
    try {
        // Kind and the loaded flag are set only after decoding succeeds, so a record that says it
        // is loaded holds its data.
        program.fontFileData = stream->GetDecodedData(file);
    } catch (const std::runtime_error& error) {
        // An undecodable program: the font is read as one without a program.
        RecordSkippedError({.sink = file,
                               .what = "an embedded font program cannot be decoded",
                               .outcome = "the font is read without it",
                               .object = stream->GetObjectNumber() ? int64_t(stream->GetObjectNumber()) : -1},
            error);
        return EmbeddedFontProgram();
    }
    program.fontFileKind = kind;
    program.fontFileLoaded = true;
    return program;
}

std::shared_ptr<FontDescription> ParseFontDescriptor(const PDFObjectDictionary& descriptor, IPDFFile* file)
{
    auto result = std::make_shared<FontDescription>();
    try {
        result->FontName = GetRequiredName(descriptor, "FontName", file)->GetValue();
    } catch (const std::runtime_error& error) {
        RecordSkippedError({.sink = file,
                               .what = "a font descriptor's /FontName cannot be read",
                               .outcome = "it is left empty"},
            error);
        result->FontName.clear();
    }
    if (const PDFObjectString* family = GetOptionalString(descriptor, "FontFamily", file))
        result->FontFamily = family->GetTextString();
    // Writers leave /Flags out now and then; such a font reads as neither
    // serif nor symbolic, and its loader may take the symbolic bit from the
    // program itself.
    if (const PDFObjectInt* flags = GetOptionalInteger(descriptor, "Flags", file))
        result->Flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags->GetIntValue()));
    else if (file)
        file->ReportDiagnostic(EDK_Repaired, -1, -1, "Font descriptor without /Flags; read as 0");
    if (const PDFObjectArray* box = GetOptionalArray(descriptor, "FontBBox", file))
        result->FontBBox = box->GetRectangle(file);
    // NumberValue turns the null of an absent or non-numeric entry into 0, so a missing Ascent and
    // one written as 0 cannot be told apart afterwards. The same holds for the other metrics read
    // this way.
    result->Ascent = NumberValue(GetOptionalNumber(descriptor, "Ascent", file));
    result->Descent = NumberValue(GetOptionalNumber(descriptor, "Descent", file));
    result->fontFile = ReadFontFile(descriptor, file);
    result->MissingWidth = NumberValue(GetOptionalNumber(descriptor, "MissingWidth", file));
    result->FontWeight = NumberValue(GetOptionalNumber(descriptor, "FontWeight", file));
    return result;
}

} // namespace Core
