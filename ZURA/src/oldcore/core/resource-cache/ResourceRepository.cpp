/*
 * Decides which class an object of the file becomes as a resource, and builds new document fonts
 * from the faces of font files. Each Create resolves the object, checks its type or a telling
 * entry such as ShadingType or the colour space family, and loads the matching class; an object
 * that does not fit gives null. A font made from a face takes the opposite way: its dictionaries
 * are written into the file first and then read back through Get, so it becomes a resource like
 * any font the file already had. FreeType is started once, by whichever font path needs it first.
 */
#include "resource-cache/ResourceRepository.h"

#include "base/Lenient.h"
#include "file/PDFFile.h"
#include "fonts/CompositeFontBuilder.h"
#include "fonts/FontResource.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/ToUnicodeWriter.h"
#include "fonts/Type0FontResource.h"
#include "graphics/ColorSpace.h"
#include "graphics/Graphics_State.h"
#include "graphics/Pattern.h"
#include "graphics/Shading.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace Core {

namespace {

// Makes a resource of class C and loads it from the object.
template <class C>
std::shared_ptr<C> MakeLoaded(PDFObject* object, Repository& owner, const std::shared_ptr<PageRepository>& context)
{
    // The object is passed on as the caller gave it, not resolved, so Load still sees a reference
    // where there was one. If Load throws, the half-loaded resource is dropped and the exception
    // reaches the caller.
    auto resource = std::make_shared<C>();
    resource->Load(object, owner, context);
    return resource;
}

// The integer under the key (not resolved), or -1.
int64_t IntegerEntry(PDFObject* value)
{
    // A value of another type gives -1, which matches no shading or pattern type, so callers need
    // no separate check.
    auto* integer = PDFObjectCast<PDFObjectInt>(value);
    return integer ? integer->GetIntValue() : -1;
}

// Device spaces take no parameters, so they need no loading from an object. The short names are
// the abbreviations PDF allows in inline images. Null means the family is not a device one and the
// caller must look further.
std::shared_ptr<ColorSpace> SharedSpace(const std::string& family)
{
    if (family == "DeviceGray" || family == "G")
        return ColorSpaceDeviceGray::Get();
    if (family == "DeviceRGB" || family == "RGB")
        return ColorSpaceDeviceRgb::Get();
    if (family == "DeviceCMYK" || family == "CMYK")
        return ColorSpaceDeviceCmyk::Get();
    return nullptr;
}

} // namespace

template <>
std::shared_ptr<XObject> KindRepository<XObject>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    IPDFFile* file = &owner_.GetFile();
    auto* stream = PDFObjectCast<PDFObjectStream>(ResolveObject(object, file));
    if (!stream)
        return nullptr;
    // A stream whose Subtype is missing or is not a name matches neither test below and is loaded
    // as a form, as is one with an unknown Subtype.
    auto* subtype = PDFObjectCast<PDFObjectName>(ResolveObject(stream->GetEntry("Subtype"), file));
    const std::string kind = subtype ? subtype->GetValue() : std::string();
    // Only std::runtime_error and classes derived from it are turned into a skipped object. Other
    // exceptions, such as std::bad_alloc, pass through to the caller.
    try {
        if (kind == "Image" || kind == "Alpha")
            return MakeLoaded<XObjectImage>(object, owner_, context);
        if (kind == "PS")
            return MakeLoaded<XObjectPostScript>(object, owner_, context);
        return MakeLoaded<XObjectForm>(object, owner_, context);
    } catch (const std::runtime_error& error) {
        // An XObject that cannot be read draws nothing.
        RecordSkippedError({.sink = file,
                               .what = "an XObject cannot be read",
                               .outcome = "it draws nothing",
                               .object = stream->GetObjectNumber() ? int64_t(stream->GetObjectNumber()) : -1},
            error);
        return nullptr;
    }
}

template <>
std::shared_ptr<CGraphics_State> KindRepository<CGraphics_State>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    if (!PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, &owner_.GetFile())))
        return nullptr;
    return MakeLoaded<CGraphics_State>(object, owner_, context);
}

// Types 1 to 3 are described by a dictionary alone, while the mesh types 4 to 7 carry their data
// in a stream. The number must fit the container: type 2 in a stream, or type 4 in a plain
// dictionary, gives null. The dictionary types are loaded without the page context.
template <>
std::shared_ptr<Shading> KindRepository<Shading>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    PDFObject* resolved = ResolveObject(object, &owner_.GetFile());
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(resolved)) {
        switch (IntegerEntry(dictionary->Get("ShadingType"))) {
        case 1: return MakeLoaded<ShadingFunction>(object, owner_, nullptr);
        case 2: return MakeLoaded<ShadingAxial>(object, owner_, nullptr);
        case 3: return MakeLoaded<ShadingRadial>(object, owner_, nullptr);
        default: return nullptr;
        }
    }
    if (auto* stream = PDFObjectCast<PDFObjectStream>(resolved)) {
        switch (IntegerEntry(stream->GetEntry("ShadingType"))) {
        case 4: return MakeLoaded<ShadingFreeGouraud>(object, owner_, context);
        case 5: return MakeLoaded<ShadingLatticeGouraud>(object, owner_, context);
        case 6: return MakeLoaded<ShadingCoonsPatch>(object, owner_, context);
        case 7: return MakeLoaded<ShadingTensorPatch>(object, owner_, context);
        default: return nullptr;
        }
    }
    return nullptr;
}

// A shading pattern (type 2) must be a dictionary and a tiling pattern (type 1) a stream, since
// the tile's content is the stream's data. Any other pairing falls through to null.
template <>
std::shared_ptr<Pattern> KindRepository<Pattern>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    PDFObject* resolved = ResolveObject(object, &owner_.GetFile());
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(resolved)) {
        if (IntegerEntry(dictionary->Get("PatternType")) == 2)
            return MakeLoaded<PatternShading>(object, owner_, context);
    } else if (auto* stream = PDFObjectCast<PDFObjectStream>(resolved)) {
        if (IntegerEntry(stream->GetEntry("PatternType")) == 1)
            return MakeLoaded<PatternTiling>(object, owner_, context);
    }
    return nullptr;
}

FontRepository::FontRepository(Repository& owner) : ResourceRepository(owner) {}

FontRepository::~FontRepository() = default;

std::shared_ptr<FontResource> FontRepository::Create(PDFObject* object, const std::shared_ptr<PageRepository>& context)
{
    // Started with the first font, so a document that uses none does not pay for it.
    // CreateFromSystemFont shares the same instance.
    if (!freeType_)
        freeType_ = std::make_unique<CFree_Type>();
    // FontResource::Create picks the font object and Load then fills it, so Load is skipped when
    // no font came back.
    std::shared_ptr<FontResource> font = FontResource::Create(owner_, freeType_.get(), object);
    if (font)
        font->Load(object, owner_, context);
    return font;
}

template <>
std::shared_ptr<ColorSpace> KindRepository<ColorSpace>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    IPDFFile* file = &owner_.GetFile();
    // A bare name carries no parameters, so it is answered without loading anything. A name that
    // is neither a device family nor Pattern gives null; it is not looked up in the page's
    // resources here.
    if (auto* name = PDFObjectCast<PDFObjectName>(object)) {
        if (name->GetValue() == "Pattern")
            return ColorSpacePattern::Get();
        return SharedSpace(name->GetValue());
    }
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(object, file));
    if (!array)
        return nullptr;
    auto* familyName = PDFObjectCast<PDFObjectName>(ResolveObject(array->Get(0), file));
    if (!familyName)
        return nullptr;
    const std::string& family = familyName->GetValue();
    // An array that names a device family, such as [/DeviceRGB], is answered in the same way as
    // the bare name.
    if (std::shared_ptr<ColorSpace> shared = SharedSpace(family))
        return shared;
    if (family == "CalGray")
        return MakeLoaded<ColorSpaceCieGray>(object, owner_, context);
    if (family == "CalRGB")
        return MakeLoaded<ColorSpaceCieRgb>(object, owner_, context);
    if (family == "Lab")
        return MakeLoaded<ColorSpaceCieLab>(object, owner_, context);
    if (family == "Indexed" || family == "I")
        return MakeLoaded<ColorSpaceIndexed>(object, owner_, context);
    if (family == "Separation")
        return MakeLoaded<ColorSpaceSeparation>(object, owner_, context);
    if (family == "ICCBased")
        return MakeLoaded<ColorSpaceIccBased>(object, owner_, context);
    if (family == "DeviceN")
        return MakeLoaded<ColorSpaceDeviceN>(object, owner_, context);
    // Unlike the bare name, the array form can name an underlying colour space, as in [/Pattern
    // /DeviceRGB] for uncoloured tilings, so it is loaded as an object of its own.
    if (family == "Pattern")
        return MakeLoaded<ColorSpacePattern>(object, owner_, context);
    return nullptr;
}

template <>
std::shared_ptr<OCMembership> KindRepository<OCMembership>::Create(PDFObject* object,
    const std::shared_ptr<PageRepository>& context)
{
    IPDFFile* file = &owner_.GetFile();
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    // A missing dictionary leaves the type null as well, so the one test below covers both. Single
    // groups (OCG) and membership dictionaries (OCMD) become the same class.
    auto* type = dictionary ? PDFObjectCast<PDFObjectName>(ResolveObject(dictionary->Get("Type"), file)) : nullptr;
    if (!type || (type->GetValue() != "OCMD" && type->GetValue() != "OCG"))
        return nullptr;
    return MakeLoaded<OCMembership>(object, owner_, context);
}

// Fonts made from installed faces.

std::shared_ptr<FontResource> FontRepository::CreateFromSystemFont(const std::string& path, int faceIndex)
{
    // Asked first so that a face already made is reused, without reading the font file again or
    // adding a second set of font objects to the document.
    if (std::shared_ptr<FontResource> made = owner_.FindSystemFontByPath(path, faceIndex))
        return made;
    // Must come before the cast to unsigned below, which would turn -1 into 4294967295 where
    // unsigned has 32 bits.
    if (faceIndex < 0)
        return nullptr;
    const std::string bytes = ReadWholeFile(path);
    const std::optional<std::string> program = GetSingleFaceProgram(bytes, static_cast<unsigned>(faceIndex));
    if (!program)
        return nullptr;
    if (!freeType_)
        freeType_ = std::make_unique<CFree_Type>();
    // The face reads the program in place; both live to the end of this call.
    const std::shared_ptr<FreeTypeFace> face = freeType_->CreateFace(*program);
    if (!face)
        return nullptr;
    std::shared_ptr<FontResource> font;
    // HasCffOutlines is consulted only when the first test fails. A face that passes neither test
    // leaves font null, and up to that point nothing has been added to the document.
    if (face->GetFormat() == 1)
        font = CreateType0TrueType(*program, face);
    else if (HasCffOutlines(*program))
        font = CreateType0Cff(*program, face);
    if (!font)
        return nullptr;
    // CreateType0 uses this repository's own Get, not the owner's GetFont, so the font must be
    // registered here to be found by family. Both calls come after the null check, so a face that
    // failed is tried afresh next time.
    owner_.RegisterFont(font);
    owner_.RememberSystemFont(path, faceIndex, font);
    return font;
}

std::shared_ptr<FontResource> FontRepository::CreateType0TrueType(const std::string& program,
    const std::shared_ptr<FreeTypeFace>& face)
{
    return CreateType0(program, face, false);
}

std::shared_ptr<FontResource> FontRepository::CreateType0Cff(const std::string& program,
    const std::shared_ptr<FreeTypeFace>& face)
{
    return CreateType0(program, face, true);
}

// Builds the font from the inside out: the descendant font, then the Type0 dictionary that refers
// to it, then the loaded resource. The flag cff selects the kind of descendant and also affects
// the ToUnicode map.
std::shared_ptr<FontResource> FontRepository::CreateType0(const std::string& program,
    const std::shared_ptr<FreeTypeFace>& face, bool cff)
{
    PDFFile& file = owner_.GetFile();
    const std::string name = GetBaseFontName(*face);
    // A face whose licence forbids embedding is named only; readers find it
    // installed, or stand in for it.
    const bool embed = AllowsEmbedding(face->GetEmbeddingFlags());
    // Null tells the builders to leave the font program out; they still get the face itself.
    const std::string* embedded = embed ? &program : nullptr;
    std::shared_ptr<PDFObjectDictionary> cidFont =
        cff ? BuildCidFontType0(file, name, embedded, *face) : BuildCidFontType2(file, name, embedded, *face);
    // Added before the Type0 dictionary is filled, because DescendantFonts holds a reference and
    // the object needs its number first.
    const std::shared_ptr<PDFObjectReference> cidReference = file.AddObject(cidFont);

    auto type0 = std::make_shared<PDFObjectDictionary>();
    type0->Set("Type", PDFObjectName("Font"));
    type0->Set("Subtype", PDFObjectName("Type0"));
    type0->Set("BaseFont", PDFObjectName(name));
    auto descendants = std::make_unique<PDFObjectArray>();
    descendants->Add(*cidReference);
    type0->Adopt("DescendantFonts", std::move(descendants));
    // With Identity-H each two-byte code is itself the CID: the bytes 00 41 select CID 65. Such
    // codes say nothing about characters, which is why the ToUnicode map below is needed to get
    // text back.
    type0->Set("Encoding", PDFObjectName("Identity-H"));

    // Two Japanese system fonts carry text in the IPA and Kangxi blocks
    // that other fonts only map as look-alikes of common characters.
    const bool skipIdeographic = cff || (name != "MS-Mincho" && name != "MS-Gothic");
    // For a CFF face the flag is true whatever its name; for a TrueType face it is false only for
    // the two names above.
    const std::string cmap = WriteIdentityToUnicodeCMap(face->GetGlyphToUnicodeMap(skipIdeographic));
    type0->Set("ToUnicode", *file.AddObject(MakeDecodedStream(cmap)));

    const std::shared_ptr<PDFObjectReference> reference = file.AddObject(type0);
    // Reads the new dictionary back by its reference, so its entries must all be set by now.
    std::shared_ptr<FontResource> font = Get(reference.get(), nullptr);
    // The cast gives null for a null font too, so that case needs no test of its own. Subsetting
    // is allowed only together with embedding: when embed is false the argument is false whatever
    // the subsetting flag says.
    if (auto* composite = dynamic_cast<Type0FontResource*>(font.get()))
        composite->MarkMadeFromInstalledFace(embed && AllowsSubsetting(face->GetEmbeddingFlags()));
    return font;
}

} // namespace Core
