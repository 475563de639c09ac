#include "fonts/Type0FontResource.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "fonts/Symbol.h"
#include "fonts/Text_State.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "fonts/CompositeFontBuilder.h"
#include "fonts/FontDictionary.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/ToUnicodeWriter.h"
#include "resources/Repository.h"

#include <mutex>
#include <stdexcept>

namespace Core {

namespace {

// The character collections whose Unicode maps exist (Adobe's CJK ones,
// staged with the resources when their data package is installed).
bool HasUnicodeMap(const CIDSystemInfo& info)
{
    static constexpr const char* kOrderings[] = {"Japan1", "GB1", "CNS1", "Korea1", "KR"};
    if (info.Registry != "Adobe")
        return false;
    for (const char* ordering : kOrderings) {
        if (info.Ordering == ordering)
            return true;
    }
    return false;
}

} // namespace

Type0FontResource::Type0FontResource(CFree_Type* freeType, int descendantKind) : descendantKind_(descendantKind)
{
    if (descendantKind == 0)
        descendant_ = std::make_shared<Type0CIDFontResource>(freeType);
    else
        descendant_ = std::make_shared<Type2CIDFontResource>(freeType);
}

Type0FontResource::~Type0FontResource() = default;

void Type0FontResource::LoadFontDictionary(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    PDFObjectArray* descendants = GetRequiredArray(dictionary, "DescendantFonts", file);
    PDFObject* descendant = descendants->Get(0);
    if (!PDFObjectCast<PDFObjectDictionary>(ResolveObject(descendant, file)))
        throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
    std::string baseFont;
    GetOptionalNameText(dictionary, "BaseFont", file, baseFont);
    descendant_->LoadDescendant(descendant, file, baseFont);
    // A descendant written anew replaces its own object.
    if (const auto* reference = PDFObjectCast<PDFObjectReference>(descendant))
        descendant_->SetReference(*reference);
    programOrigin_ = descendant_->GetProgramOrigin();

    if (!encoding_.Load(GetRequired(dictionary, "Encoding", file), file, false))
        throw CFont_Exception(ECE_WrongObjectValue, "Bad font encoding");

    // Without ToUnicode the text of a CID comes from its collection's
    // Unicode map; the identity collections have none (a CID is taken as
    // its own Unicode value). An installed font draws a CID by the
    // character the collection gives it, so it needs the map in any case,
    // but then makes do without one the resources lack.
    const bool drawnByCharacter = descendant_->GetProgramOrigin() == 1;
    if (GetToUnicode() && !drawnByCharacter)
        return;
    const CIDSystemInfo& info = descendant_->GetCIDSystemInfo();
    if (info.Registry == "Adobe" && (info.Ordering == "Identity" || info.Ordering == "UCS"))
        return;
    PDFObjectName name(info.Registry + "-" + info.Ordering + "-UCS2");
    unicodeCMap_ = std::make_shared<FontCMap>();
    try {
        if (!unicodeCMap_->Load(&name, file, false))
            unicodeCMap_.reset();
    } catch (const CCore_Exception& error) {
        // A missing map of one of Adobe's collections is a missing resource
        // that can be installed, and reported as such. A collection of
        // another name has no map anywhere: its CIDs have no text, and the
        // rest of the page reads as it is.
        const bool cannotExist = error.GetCode() == ECE_CMapMissing && !HasUnicodeMap(info);
        if (!GetToUnicode() && !cannotExist)
            throw;
        RecordSkippedError({.sink = file,
                               .what = "CMap " + name.GetValue() + " cannot be loaded",
                               .outcome = GetToUnicode() ? "the font's /ToUnicode map alone gives its text"
                                                         : "the font's text has no characters"},
            error);
        unicodeCMap_.reset();
    }
}

void Type0FontResource::DoUnload()
{
    encoding_.Clear();
    descendant_->DoUnload();
}

std::shared_ptr<const FontDescription> Type0FontResource::GetFontDescriptor() const
{
    return descendant_->GetFontDescriptor();
}

void Type0FontResource::GetGlyphOutline(std::uint32_t glyphIndex, float width, IOutlineConverter& converter) const
{
    const auto& face = descendant_->GetFace();
    if (!face)
        return;
    // The font's own program and an installed face made for its collection
    // draw their glyphs as they are; only the standard substitute, whose
    // glyphs are unrelated to the CIDs' widths, is fitted to them.
    if (descendant_->GetProgramOrigin() == 2)
        face->DecomposeGlyph(glyphIndex, width, converter);
    else
        face->DecomposeGlyph(glyphIndex, converter);
}

bool Type0FontResource::FirstCID(const std::string& code, std::int32_t& cid) const
{
    return encoding_.FirstCID(code, cid);
}

std::int32_t Type0FontResource::GetCID(const std::string& code) const
{
    std::int32_t cid = 0;
    FirstCID(code, cid);
    return cid;
}

SymbolList Type0FontResource::DecodeString(const std::string& bytes, const CText_State& state, Math::Matrix& tm) const
{
    SymbolList symbols;
    for (const CodeAndCID& code : encoding_.Decode(bytes))
        symbols.push_back(ShowCode(code.code, state, tm));
    return symbols;
}

float Type0FontResource::GetWidth(const std::string& code) const
{
    std::int32_t cid = 0;
    if (!FirstCID(code, cid))
        return descendant_->GetDefaultWidth();
    return descendant_->GetWidthOfCID(cid);
}

FontResource::VerticalMetrics Type0FontResource::GetVerticalMetrics(const std::string& code) const
{
    std::int32_t cid = 0;
    if (!FirstCID(code, cid))
        return descendant_->GetDefaultVerticalMetrics();
    return descendant_->GetVerticalMetricsOfCID(cid);
}

std::uint32_t Type0FontResource::GetGlyphIndex(const std::string& code) const
{
    const std::shared_ptr<FreeTypeFace>& face = descendant_->GetFace();
    std::int32_t cid = 0;
    const bool hasCID = FirstCID(code, cid);
    // An installed font stands in for the missing program: its glyphs are
    // found by the character of the CID in the collection (or, failing
    // that, of the code), never by the CID, which numbers the glyphs of
    // another program.
    if (descendant_->GetProgramOrigin() == 1 && face && face->FindCharmap(3, 1) >= 0) {
        char16_t unicode = hasCID && unicodeCMap_ ? unicodeCMap_->UnicodeForCID(cid) : 0;
        if (unicode == 0)
            unicode = GetUnicode(code);
        if (unicode == 0)
            return 0;
        std::lock_guard<std::recursive_mutex> lock(FreeTypeMutex());
        // In vertical writing the character takes the face's vertical form
        // (rotated brackets, raised small kana), as the missing program,
        // made for its collection, would show it.
        if (encoding_.IsVertical()) {
            if (const std::uint32_t vertical = face->GetVerticalGlyph(unicode))
                return vertical;
        }
        face->SelectWindowsUnicodeCharmap();
        return face->GetCharIndex(unicode);
    }
    return hasCID ? descendant_->GetGlyphIndexForCID(cid) : 0;
}

bool Type0FontResource::HasGlyphForUnicode(char16_t character) const
{
    const std::uint32_t glyph = GetGlyphIndex(GetCodeForUnicode(character));
    const std::shared_ptr<FreeTypeFace>& face = descendant_->GetFace();
    return glyph != 0 && face && glyph < face->GetGlyphCount();
}

int Type0FontResource::GetStyle()
{
    if (style_ >= 0)
        return style_;
    if (const std::shared_ptr<FreeTypeFace>& face = descendant_->GetFace())
        style_ = face->GetStyleFlags();
    return style_;
}

void Type0FontResource::SetModified(bool modified)
{
    FontResource::SetModified(modified);
    descendant_->SetModified(modified);
    const std::string space = GetCodeForUnicode(u' ');
    AddUsedCode(&space, 1);
}

void Type0FontResource::AddUsedCode(const std::string* codes, std::size_t count)
{
    FontResource::AddUsedCode(codes, count);
    std::set<std::int32_t>& used = descendant_->GetUsedCIDs();
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t cid = 0;
        if (FirstCID(codes[i], cid))
            used.insert(cid);
    }
}

std::string Type0FontResource::CodeFromUnicode(char16_t character) const
{
    if (!unicodeCMap_)
        return std::string();
    const std::string collectionCode = unicodeCMap_->CodeForUnicode(character);
    const auto cid = static_cast<std::int32_t>(FontCMap::CodeToNumber(collectionCode));
    return encoding_.CodeForCID(cid);
}

char16_t Type0FontResource::UnicodeFromCode(const std::string& code) const
{
    if (code.empty())
        return 0;
    std::int32_t cid = 0;
    if (!FirstCID(code, cid))
        return 0;
    return unicodeCMap_ ? unicodeCMap_->UnicodeForCID(cid) : static_cast<char16_t>(cid);
}

void Type0FontResource::MarkMadeFromInstalledFace(bool subsettable)
{
    madeFromInstalledFace_ = true;
    subsettable_ = subsettable;
}

std::unique_ptr<PDFObject> Type0FontResource::DoSave(Repository& repository)
{
    // Only a font the core made is written anew: its codes are glyph
    // indices, so a subset that keeps glyph indices serves it. A font read
    // from the file is written as it was read, with its encoding, its
    // CIDToGIDMap, its collection and its whole program, so that every code
    // that any content of the document shows keeps its glyph.
    if (!madeFromInstalledFace_ || !subsettable_ || !IsModified())
        return FontResource::DoSave(repository);
    // Every page that names the font saves it: while the glyphs in use are
    // those of the subset last written, the objects written then are still
    // the font, and writing them again would only add another program to
    // the file for each page.
    if (GetReference() && savedCIDs_ && *savedCIDs_ == descendant_->GetUsedCIDs() && savedCodes_ == GetUsedCodes())
        return CopyReference();
    const std::shared_ptr<const FontDescription> descriptor = descendant_->GetFontDescriptor();
    const std::shared_ptr<FreeTypeFace>& face = descendant_->GetFace();
    if (!descriptor || !face)
        return FontResource::DoSave(repository);
    const std::string baseFont = descendant_->MakeSubsetTag() + "+" + descriptor->FontName;
    std::unique_ptr<PDFObject> descendant = descendant_->SaveSubset(repository, baseFont);
    // No subset could be made: the font keeps the whole program it was
    // made with, never an empty one.
    if (!descendant)
        return FontResource::DoSave(repository);

    PDFFile& file = repository.GetFile();
    auto font = std::make_shared<PDFObjectDictionary>();
    font->Set("Type", PDFObjectName("Font"));
    font->Set("Subtype", PDFObjectName("Type0"));
    font->Set("BaseFont", PDFObjectName(baseFont));
    auto descendants = std::make_unique<PDFObjectArray>();
    descendants->Adopt(std::move(descendant));
    font->Adopt("DescendantFonts", std::move(descendants));
    font->Set("Encoding", PDFObjectName("Identity-H"));
    const bool skipIdeographic = descriptor->FontName != "MS-Mincho" && descriptor->FontName != "MS-Gothic";
    const std::string cmap = WriteToUnicodeCMap(face->GetGlyphToUnicodeMap(skipIdeographic), GetUsedCodes());
    font->Set("ToUnicode", *file.AddObject(MakeDecodedStream(cmap)));
    std::unique_ptr<PDFObject> stored = StoreFontObject(file, *this, font);
    savedCIDs_ = descendant_->GetUsedCIDs();
    savedCodes_ = GetUsedCodes();
    return stored;
}

} // namespace Core
