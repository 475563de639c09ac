/*
 * Turns a PDF font dictionary into an object that gives each string code a glyph index, a
 * character and a width. A factory picks the class by subtype, and loading then runs in a fixed
 * order: ToUnicode map, descriptor, font program, encoding, widths, since later steps read what
 * earlier ones stored. Type 1 fonts find a glyph by its name, while TrueType fonts keep a map from
 * code byte to glyph that is built from names or from the program's character maps. Decoding a
 * string takes those answers byte by byte and moves the text matrix past each symbol. Several
 * answers are computed on first use and kept, so loading and unloading have to drop the ones that
 * depend on the old program or encoding.
 */
#include "fonts/FontResource.h"

#include "base/Core_Exception.h"
#include "platform/IgnoreError.h"
#include "base/Lenient.h"
#include "fonts/Symbol.h"
#include "fonts/Text_State.h"
#include "cos/PDFObject.h"
#include "base/PDFDiagnostics.h"
#include "file/PDFFile.h"
#include "fonts/CharacterEncodings.h"
#include "fonts/FontCMap.h"
#include "fonts/FontDescriptor.h"
#include "fonts/FontDictionary.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/Type0FontResource.h"
#include "fonts/Type3FontResource.h"
#include "resources/Repository.h"
#include "standard-fonts/StandardFontTable.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <stdexcept>

namespace Core {

namespace {

// The standard fonts' aliases, by table index.
struct StandardAlias {
    const char* name;
    std::size_t index;
};
// Each family takes four neighbouring indices in the order regular, bold, italic, bold italic. The
// two substitute getters below count on the same order, so the standard table cannot be reordered
// without changing them as well.
constexpr StandardAlias kStandardAliases[] = {
    {"Times", 0},
    {"TimesNewRoman", 0},
    {"TimesNewRoman,Bold", 1},
    {"TimesNewRoman,Italic", 2},
    {"TimesNewRoman,BoldItalic", 3},
    {"Arial", 4},
    {"Arial,Bold", 5},
    {"Arial,Italic", 6},
    {"Arial,BoldItalic", 7},
    {"CourierNew", 8},
    {"CourierNew,Bold", 9},
    {"CourierNew,Italic", 10},
    {"CourierNew,BoldItalic", 11},
};

// Name endings and the style they give, ordered by key; the first key that
// a name ends with decides.
const std::map<std::u16string, int> kStyleSuffixes = {
    {u",Bold", 1},
    {u",BoldItalic", 3},
    {u",Italic", 2},
    {u"-Bold", 1},
    {u"-BoldItalic", 3},
    {u"-BoldOblique", 3},
    {u"-Italic", 2},
    {u"-Oblique", 2},
};

// Wraps the bytes in a string object to borrow its text decoding, so that a font name can be
// compared with the UTF-16 suffixes.
std::u16string TextStringOf(const std::string& bytes)
{
    return PDFObjectLiteral(bytes).GetTextString();
}

} // namespace

// ---- Free helpers ---------------------------------------------------------

std::size_t GetStandardFontIndex(const std::string& name)
{
    // Aliases match exactly, including case. A name in neither list is recognised by callers
    // through an index that is not below StandardFontTable::Count.
    for (const StandardAlias& alias : kStandardAliases) {
        if (name == alias.name)
            return alias.index;
    }
    return StandardFontTable::Instance().IndexOf(name);
}

const std::string& GetSerifSubstituteProgram(int style)
{
    // Style 1 is bold, 2 italic and 3 both; any other value, including 0, takes the regular face.
    // Style 3 gives index 3, the one "TimesNewRoman,BoldItalic" maps to.
    const std::size_t index = style == 1 ? 1 : style == 2 ? 2 : style == 3 ? 3 : 0;
    return StandardFontTable::Instance()[index].description.fontFile.fontFileData;
}

const std::string& GetSansSubstituteProgram(int style)
{
    // The same choice as for serif, four places further on: style 2 gives index 6, the one
    // "Arial,Italic" maps to.
    const std::size_t index = style == 1 ? 5 : style == 2 ? 6 : style == 3 ? 7 : 4;
    return StandardFontTable::Instance()[index].description.fontFile.fontFileData;
}

int LookUpStyleSuffix(const std::u16string& name)
{
    if (name.empty())
        return 0;
    // Whole endings are compared, so "Foo,BoldItalic" does not stop at ",Bold": it fails there and
    // goes on to ",BoldItalic", which gives 3.
    for (const auto& [suffix, style] : kStyleSuffixes) {
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return style;
    }
    return 0;
}

float GetDescriptorAscent(const FontDescription* descriptor, const Math::Matrix& matrix)
{
    if (!descriptor)
        return 0;
    // An ascent of 0 counts as not given, and the top of the font box takes its place. The matrix
    // then scales it: 750 with d = 0.001 and f = 0 gives 0.75.
    const float ascent = descriptor->Ascent != 0 ? descriptor->Ascent : descriptor->FontBBox.y2;
    return matrix.d * ascent + matrix.f;
}

float GetDescriptorDescent(const FontDescription* descriptor, const Math::Matrix& matrix, float ascent)
{
    if (!descriptor)
        return 0;
    float descent = descriptor->Descent != 0 ? descriptor->Descent : descriptor->FontBBox.y1;
    // The sign in the descriptor is ignored, and the descent is made to point away from the
    // ascent. With a positive ascent both 212 and -212 become -212.
    descent = ascent > 0 ? -std::fabs(descent) : std::fabs(descent);
    return matrix.d * descent + matrix.f;
}

std::u16string GetDescriptorFamily(const FontDescription* descriptor)
{
    if (!descriptor)
        return std::u16string();
    return descriptor->FontFamily.empty() ? TextStringOf(descriptor->FontName) : descriptor->FontFamily;
}

// Reads runs of a start code followed by names: [65 /A /B 97 /a] gives 65 A, 66 B and 97 a. When a
// code occurs twice, the later name wins.
GlyphNameEncoding ParseDifferences(const PDFObjectArray& differences, IPDFFile* file)
{
    GlyphNameEncoding result;
    std::size_t i = 0;
    const std::size_t count = differences.GetCount();
    while (i < count) {
        // A run must open with an integer, so an array that begins with a name throws.
        const auto* start = PDFObjectCast<PDFObjectInt>(ResolveObject(differences.Get(i), file));
        if (!start)
            throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
        // Only the low byte is kept, so a start code of 321 is read as 65.
        auto code = static_cast<std::uint8_t>(start->GetIntValue() & 0xFF);
        ++i;
        while (i < count) {
            PDFObject* element = ResolveObject(differences.Get(i), file);
            // A null element throws here, whereas another element that is not a name merely ends
            // the run.
            if (!element || element->GetType() == EPOT_Null)
                throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
            const auto* name = PDFObjectCast<PDFObjectName>(element);
            // The index stays on this element, so the outer loop reads it as the next start code
            // and throws if it is not an integer.
            if (!name)
                break;
            result[code] = name->GetValue();
            code = static_cast<std::uint8_t>(code + 1); // wraps from 255 to 0
            ++i;
        }
    }
    return result;
}

// Lowercase digits are refused, and value is left untouched on failure. Empty text succeeds with
// 0, and digits beyond eight would push the first ones out, so callers check the length
// themselves.
bool ParseUppercaseHex(const std::string& text, std::uint32_t& value)
{
    std::uint32_t result = 0;
    for (char c : text) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return false;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        result = (result << 4) | digit;
    }
    value = result;
    return true;
}

namespace {

// Writes the high byte first, the order in which the readers of these strings put the units
// together again. Bits above the lowest sixteen are dropped, so larger characters must be split
// beforehand.
void AppendUnit(std::string& bytes, std::uint32_t unit)
{
    bytes += static_cast<char>((unit >> 8) & 0xFF);
    bytes += static_cast<char>(unit & 0xFF);
}

bool IsSurrogate(std::uint32_t value)
{
    return value >= 0xD800 && value <= 0xDFFF;
}

// "uni" and groups of four hex digits, one character each: "uni00660069"
// is "fi". Empty when a group is malformed or a surrogate.
std::string UniNameToUtf16(const std::string& digits)
{
    if (digits.empty() || digits.size() % 4 != 0)
        return std::string();
    std::string bytes;
    for (std::size_t at = 0; at < digits.size(); at += 4) {
        std::uint32_t value = 0;
        // One bad group discards the whole name, including the groups already converted.
        if (!ParseUppercaseHex(digits.substr(at, 4), value) || IsSurrogate(value))
            return std::string();
        AppendUnit(bytes, value);
    }
    return bytes;
}

// "u" and four to six hex digits, one character of any plane. Empty when
// malformed, a surrogate or past the last plane.
std::string UNameToUtf16(const std::string& digits)
{
    std::uint32_t value = 0;
    if (digits.size() < 4 || digits.size() > 6 || !ParseUppercaseHex(digits, value) || IsSurrogate(value)
        || value > 0x10FFFF)
        return std::string();
    std::string bytes;
    if (value < 0x10000) {
        AppendUnit(bytes, value);
    } else {
        // Splits the character into a surrogate pair. For "u1F600" the remainder is 0xF600: its
        // upper bits give 0xD800 + 0x3D = 0xD83D, and its lower ten give 0xDC00 + 0x200 = 0xDE00.
        value -= 0x10000;
        AppendUnit(bytes, 0xD800 + (value >> 10));
        AppendUnit(bytes, 0xDC00 + (value & 0x3FF));
    }
    return bytes;
}

} // namespace

std::string GlyphNameToUtf16(const std::string& glyphName)
{
    // Everything from the first dot on is a variant suffix and is cut off: "f_i.alt" is read as
    // "f_i". A name that begins with a dot, such as ".notdef", leaves nothing and gives an empty
    // result.
    const std::string base = glyphName.substr(0, glyphName.find('.'));
    const GlyphList& glyphList = CharacterEncodings::GetInstance()->GetGlyphList();
    std::string result;
    std::size_t at = 0;
    // Underscores join the parts of a ligature name, and each part adds its own characters: "f_i"
    // gives the units of f and then of i. Empty parts, as in "f__i", add nothing.
    while (at <= base.size()) {
        std::size_t end = base.find('_', at);
        if (end == std::string::npos)
            end = base.size();
        const std::string component = base.substr(at, end - at);
        at = end + 1;
        if (component.empty())
            continue;
        const auto listed = glyphList.find(component);
        // The glyph list goes first, so that listed names starting with "u" are not taken for hex
        // forms. A malformed "u" or "uni" part adds nothing, while another unknown part adds a
        // zero unit. An unknown name can therefore give a result that is not empty.
        if (listed != glyphList.end())
            AppendUnit(result, listed->second);
        else if (component.compare(0, 3, "uni") == 0)
            result += UniNameToUtf16(component.substr(3));
        else if (component[0] == 'u')
            result += UNameToUtf16(component.substr(1));
        else
            AppendUnit(result, 0);
    }
    return result;
}

// ---- FontResource ----------------------------------------------------------

FontResource::~FontResource() = default;

// Returns null when the object is not a dictionary. The font it creates is not loaded yet; only
// the subtype has been looked at.
std::shared_ptr<FontResource> FontResource::Create(Repository& repository, CFree_Type* freeType, PDFObject* object)
{
    IPDFFile* file = &repository.GetFile();
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return nullptr;
    const std::string subtype = dictionary->GetSubtype(file);
    if (Type1FontResource::MatchesSubtype(subtype))
        return std::make_shared<Type1FontResource>(freeType);
    if (TrueTypeFontResource::MatchesSubtype(subtype))
        return std::make_shared<TrueTypeFontResource>(freeType);
    if (Type3FontResource::MatchesSubtype(subtype))
        return std::make_shared<Type3FontResource>(freeType);
    if (Type0FontResource::MatchesSubtype(subtype)) {
        PDFObjectArray* descendants = GetRequiredArray(*dictionary, "DescendantFonts", file);
        // Only the first descendant is looked at; its subtype decides the kind number handed to
        // the composite font, 0 or 1.
        auto* descendant = PDFObjectCast<PDFObjectDictionary>(ResolveObject(descendants->Get(0), file));
        if (!descendant)
            throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
        const std::string kind = descendant->GetSubtype(file);
        if (Type0CIDFontResource::MatchesSubtype(kind))
            return std::make_shared<Type0FontResource>(freeType, 0);
        if (Type2CIDFontResource::MatchesSubtype(kind))
            return std::make_shared<Type0FontResource>(freeType, 1);
        // An unknown descendant throws, unlike an unknown subtype of the font itself, which falls
        // through to Type 1 below.
        throw CFont_Exception(ECE_WrongObjectValue, "Unknown Descendant Font");
    }
    return std::make_shared<Type1FontResource>(freeType);
}

void FontResource::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    LoadFontObject(object, &repository.GetFile());
}

void FontResource::LoadFontObject(PDFObject* object, IPDFFile* file)
{
    // The copy is taken before the object is resolved, and DoSave gives out clones of it when the
    // font has no reference of its own to copy.
    fontObject_.reset(object ? object->Clone() : nullptr);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return;
    if (PDFObject* toUnicode = GetOptional(*dictionary, "ToUnicode", file)) {
        toUnicode_ = std::make_shared<FontCMap>();
        toUnicode_->MarkAsToUnicode();
        bool loaded = false;
        try {
            loaded = toUnicode_->Load(toUnicode, file, false);
        } catch (const CCore_Exception& error) {
            // A name without a predefined CMap file: the map cannot be
            // loaded, and a font shows its text without one.
            RecordSkippedError({.sink = file,
                                   .what = "a font's /ToUnicode map cannot be loaded",
                                   .outcome = "the font has none"},
                error);
        }
        // A load that threw and one that returned false end alike, so a non-null toUnicode_ means
        // a usable map for the lookups below.
        if (!loaded)
            toUnicode_.reset();
    }
    // The subclass reads the rest. It runs after the map has been settled, whatever became of it.
    LoadFontDictionary(*dictionary, file);
}

std::unique_ptr<PDFObject> FontResource::DoSave(Repository&)
{
    // A reference is preferred, so that the saved file points at the existing font object and does
    // not repeat it in place.
    if (std::unique_ptr<PDFObject> reference = CopyReference())
        return reference;
    return fontObject_ ? std::unique_ptr<PDFObject>(fontObject_->Clone()) : nullptr;
}

// Draws nothing unless a subclass overrides it.
void FontResource::GetGlyphOutline(std::uint32_t, float, IOutlineConverter&) const {}

std::shared_ptr<PageElementSequence> FontResource::GetGlyphProcedure(std::uint32_t) const
{
    throw CFont_Exception(ECE_OperationNotPossible, "Not applicable");
}

void FontResource::AddUsedCode(const std::string* codes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        usedCodes_.insert(codes[i]);
}

bool FontResource::HasCodeForUnicode(char16_t character) const
{
    // When a ToUnicode map exists it alone decides here; the encoding is not asked about
    // characters the map lacks. GetUnicode, the opposite direction, does fall back.
    return !(toUnicode_ ? toUnicode_->CodeForUnicode(character) : CodeFromUnicode(character)).empty();
}

std::string FontResource::GetCodeForUnicode(char16_t character) const
{
    // In an all-cap font the character is raised before the lookup, so "a" asks for the code of
    // "A".
    if (IsAllCap())
        character = static_cast<char16_t>(std::towupper(static_cast<wint_t>(character)));
    std::string code = toUnicode_ ? toUnicode_->CodeForUnicode(character) : CodeFromUnicode(character);
    // A missing code is returned as one zero byte, which looks the same as a real code 0. Callers
    // that need to tell them apart ask HasCodeForUnicode first, as GetSpaceWidth does.
    return code.empty() ? std::string(1, '\0') : code;
}

char16_t FontResource::GetUnicode(const std::string& code) const
{
    if (!toUnicode_)
        return UnicodeFromCode(code);
    const std::u16string text = toUnicode_->UnicodeForCode(code);
    // Only the first unit is returned, so a code mapped to the three characters "ffi" reads as
    // "f".
    if (!text.empty())
        return text[0];
    // Writers (dvipdfmx among them) list in the map only the codes whose
    // glyph names do not tell their characters; the others read as they
    // would without a map.
    return UnicodeOfUnmappedCode(code);
}

void FontResource::UpdateGlyphDescription(const std::shared_ptr<PageRepository>&)
{
    throw CFont_Exception(ECE_OperationNotPossible, "UpdateGlyphDescription called for non Type3 font.");
}

float FontResource::GetSpaceWidth()
{
    // Looked up once: a font without a space answers 0 every time, and the
    // lookup walks the font's whole encoding.
    if (!spaceWidthKnown_.load(std::memory_order_acquire)) {
        // A font that cannot encode a space has no space width: the width of
        // the code 0 that stands in for the missing code (a composite font's
        // default width, often a whole em) is not one.
        spaceWidth_.store(HasCodeForUnicode(u' ') ? GetWidth(GetCodeForUnicode(u' ')) : 0, std::memory_order_relaxed);
        // The release store comes after the width is written, so a thread that sees the flag
        // through the acquire load also sees the width. Two threads arriving together may both do
        // the lookup, since no lock is held.
        spaceWidthKnown_.store(true, std::memory_order_release);
    }
    return spaceWidth_.load(std::memory_order_relaxed);
}

// ---- SimpleFontResource ----------------------------------------------------

void SimpleFontResource::ValidateBaseFont(const FontDescription&, bool hasBaseFont) const
{
    // Called when the dictionary has a descriptor. Without one, the name is needed earlier, to
    // find a standard description.
    if (!hasBaseFont)
        throw CFont_Exception(ECE_MissingEntry, "font without BaseFont entry");
}

void SimpleFontResource::LoadFontDictionary(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    // The cached character-to-code table was built from the previous encoding and would give stale
    // codes after a reload.
    ForgetUnicodeCodes();
    // Both members have to be set before the descriptor and the widths are handled, since the
    // standard font lookups read them.
    hasBaseFont_ = GetOptionalNameText(dictionary, "BaseFont", file, baseFont_);

    const PDFObjectDictionary* descriptorDictionary = GetOptionalDictionary(dictionary, "FontDescriptor", file);
    if (descriptorDictionary) {
        descriptor_ = ParseFontDescriptor(*descriptorDictionary, file);
        ValidateBaseFont(*descriptor_, hasBaseFont_);
    } else {
        descriptor_ = CreateStandardDescription(baseFont_);
    }
    // Stands in when the font kind has no standard description and descriptor_ stays null, so that
    // the loaders get a valid reference in either case.
    const FontDescription empty;
    // This refers to the object descriptor_ owns, so the symbolic flag set further down is seen by
    // the encoding loaders that receive it.
    const FontDescription& descriptor = descriptor_ ? *descriptor_ : empty;
    // The program comes before the encoding, because built-in encodings, glyph names and character
    // maps are read from the face opened here.
    LoadFontProgram(dictionary, file, descriptor);
    // Without /Flags the font's own program tells whether its codes are
    // symbolic, which decides how they find their glyphs.
    if (descriptorDictionary && !GetOptionalInteger(*descriptorDictionary, "Flags", file) && programOrigin_ == 0
        && ProgramIsSymbolic())
        descriptor_->Flags |= 4;

    // A null entry is handled like a missing one.
    PDFObject* encoding = GetOptional(dictionary, "Encoding", file);
    if (encoding && encoding->GetType() == EPOT_Null)
        encoding = nullptr;
    const auto* encodingName = PDFObjectCast<PDFObjectName>(encoding);
    // A name that stands for no table (/NULL, a misspelling) says nothing
    // about the codes: the font keeps its own encoding, as without an
    // entry. A Type 3 font has none and takes the standard table.
    const bool unknownName = encodingName && !IsNamedEncoding(encodingName->GetValue()) && !IsType3();
    if (unknownName && file)
        file->ReportDiagnostic(EDK_Repaired, -1, -1,
            "Unknown font encoding /" + encodingName->GetValue() + "; the font's own encoding is used");
    // An explicit /StandardEncoding takes the same path as no entry at all: a Type 1 font then
    // uses the encoding in its program, and a symbolic TrueType font its own character map.
    if (!encoding || (encodingName && encodingName->GetValue() == "StandardEncoding") || unknownName)
        LoadBuiltInEncoding(descriptor);
    else
        LoadEncoding(descriptor, encoding, file);

    // Widths from the file are read when the file gives a descriptor or the font kind has no
    // standard one. A font described by the standard table takes its widths from there by glyph
    // name, which needs the encoding loaded above.
    if (descriptorDictionary || !descriptor_)
        LoadWidths(dictionary, file);
    else
        LoadStandardWidths(descriptor, baseFont_);
    // Comes last, because the loaders store widths in glyph units while GetWidth returns them
    // already scaled.
    ScaleWidths(GetFontMatrix());
}

namespace {

// Codes are single bytes: the widths past code 255 are never looked up and
// are not kept.
size_t WidthsInCodeRange(int firstChar)
{
    // Counts the array entries that can matter: 224 for a first code of 32. A first code of -10
    // gives 266, since the first ten entries belong to codes below 0. The 64-bit subtraction keeps
    // very negative first codes from overflowing.
    return firstChar > 255 ? 0 : static_cast<size_t>(256 - static_cast<std::int64_t>(firstChar));
}

} // namespace

void SimpleFontResource::LoadWidths(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    const PDFObjectInt* firstChar = GetOptionalInteger(dictionary, "FirstChar", file);
    const PDFObjectInt* lastChar = GetOptionalInteger(dictionary, "LastChar", file);
    const PDFObjectArray* widths = GetOptionalArray(dictionary, "Widths", file);
    // The last code only has to be present; its value is not used, and the length of the array
    // sets the range.
    if (firstChar && lastChar && widths) {
        // The file's number is clamped to what an int holds, from -0x7FFFFFFF to 0x7FFFFFFF, since
        // a plain cast could turn a huge code into an ordinary one.
        firstChar_ =
            static_cast<int>(std::max<std::int64_t>(std::min<std::int64_t>(firstChar->GetIntValue(), 0x7FFFFFFF),
                -0x7FFFFFFF));
        widths_ = widths->GetNumbers(file, WidthsInCodeRange(firstChar_));
        return;
    }
    // With an incomplete set of entries, a standard font name outranks a lone /Widths array.
    if (hasBaseFont_ && GetStandardFontIndex(baseFont_) < StandardFontTable::Count) {
        // A font kind without standard descriptions (Type 3) gets none and
        // refuses standard widths.
        const std::shared_ptr<FontDescription> standard = CreateStandardDescription(baseFont_);
        LoadStandardWidths(standard ? *standard : FontDescription(), baseFont_);
        return;
    }
    // With no widths at all the table stays empty, and GetWidth turns to the missing width or the
    // font program.
    if (!widths) {
        widths_.clear();
        return;
    }
    // A /Widths array without a first code is taken to start at code 0.
    firstChar_ = firstChar
        ? static_cast<int>(std::max<std::int64_t>(std::min<std::int64_t>(firstChar->GetIntValue(), 0x7FFFFFFF),
            -0x7FFFFFFF))
        : 0;
    widths_ = widths->GetNumbers(file, WidthsInCodeRange(firstChar_));
}

void SimpleFontResource::LoadStandardWidths(const FontDescription& descriptor, const std::string& baseFont)
{
    // Without a BaseFont entry the index is set to Count, so the font is refused in the same way
    // as an unknown name.
    const std::size_t index = hasBaseFont_ ? GetStandardFontIndex(baseFont) : StandardFontTable::Count;
    if (index >= StandardFontTable::Count)
        throw CFont_Exception(ECE_OperationNotPossible, "Not standard font.");
    const GlyphWidthMap& widths = StandardFontTable::Instance()[index].widths;
    firstChar_ = 0;
    // The table covers all 256 codes. Codes without a name, and names the standard font lacks,
    // keep the missing width.
    widths_.assign(256, descriptor.MissingWidth);
    for (const auto& [code, name] : encoding_) {
        const auto width = widths.find(name);
        if (width != widths.end())
            widths_[code] = width->second;
    }
}

void SimpleFontResource::ScaleWidths(const Math::Matrix& matrix)
{
    // Only the horizontal scale is used, and its sign is dropped, so a mirrored matrix still gives
    // positive widths: 500 with a = 0.001 or -0.001 becomes 0.5.
    for (float& width : widths_)
        width = std::fabs(matrix.a * width);
    // False for an empty table and for one holding only zeros; GetWidth then asks the font program
    // for the real widths.
    widthsGiven_ = std::any_of(widths_.begin(), widths_.end(), [](float width) { return width != 0; });
}

std::uint8_t SimpleFontResource::GetCharCode(const std::string& code) const
{
    // A simple font's code is one byte; further bytes are ignored, and an empty code counts as 0.
    return code.empty() ? 0 : static_cast<std::uint8_t>(code[0]);
}

float SimpleFontResource::GetWidth(const std::string& code) const
{
    const int charCode = GetCharCode(code);
    float width = 0;
    // With a first code of 32, code 65 reads entry 33. The difference is taken in 64 bits because
    // a first code near -0x7FFFFFFF would overflow an int.
    if (charCode >= firstChar_
        && static_cast<std::int64_t>(charCode) - firstChar_ < static_cast<std::int64_t>(widths_.size()))
        width = widths_[static_cast<std::size_t>(charCode - firstChar_)];
    else if (descriptor_)
        width = std::fabs(GetFontMatrix().a * descriptor_->MissingWidth);
    // In a font with at least one real width a zero is kept as meant, for instance for a combining
    // mark. Only a font with no usable widths gets the program's advance.
    if (width == 0 && !widthsGiven_)
        width = GetFallbackWidth(code);
    return width;
}

float SimpleFontResource::GetAscent() const
{
    return GetDescriptorAscent(descriptor_.get(), GetFontMatrix());
}

float SimpleFontResource::GetDescent() const
{
    // The ascent is passed along because its sign decides which way the descent points.
    return GetDescriptorDescent(descriptor_.get(), GetFontMatrix(), GetAscent());
}

FontKey SimpleFontResource::GetFamilyName()
{
    if (!familyNameKnown_) {
        familyName_ = FontKey{GetDescriptorFamily(descriptor_.get()), GetFontFormat()};
        familyNameKnown_ = true;
    }
    return familyName_;
}

int SimpleFontResource::GetStyleFromName() const
{
    // The name the PDF asks for decides first. The face's own name is consulted only when the
    // program is not the font's own, and not finding a suffix gives 0, regular.
    if (descriptor_) {
        const int style = LookUpStyleSuffix(TextStringOf(descriptor_->FontName));
        if (style != 0)
            return style;
    }
    if (programOrigin_ != 0 && HasFaceFullName())
        return LookUpStyleSuffix(GetFaceFullName());
    return 0;
}

std::string SimpleFontResource::GetSampleCode() const
{
    // Gives some code the font can show: the first in its encoding, or an exclamation mark when
    // there is none.
    if (encoding_.empty())
        return "!";
    return std::string(1, static_cast<char>(encoding_.begin()->first));
}

namespace {

// The character a glyph name stands for: the glyph list's value, else the
// first unit of a uniXXXX or uXXXX[XX] name; 0 when the name says nothing.
char16_t UnicodeOfGlyphName(const std::string& name)
{
    const GlyphList& glyphList = CharacterEncodings::GetInstance()->GetGlyphList();
    const auto listed = glyphList.find(name);
    if (listed != glyphList.end())
        return listed->second;
    const std::string units = GlyphNameToUtf16(name);
    // A name such as ".notdef" converts to no units at all, which is reported as 0, no character.
    if (units.size() < 2)
        return 0;
    // Joins the first two bytes, high byte first. "uni00660069" gives 0x0066, the f, and the
    // second character is dropped.
    return static_cast<char16_t>(static_cast<std::uint8_t>(units[0]) << 8 | static_cast<std::uint8_t>(units[1]));
}

} // namespace

std::shared_ptr<const SimpleFontResource::UnicodeCodes> SimpleFontResource::GetUnicodeCodes() const
{
    // The lock covers building as well as reading, so the table is built once until it is
    // forgotten. Callers get shared ownership, and their copy stays valid if ForgetUnicodeCodes
    // runs meanwhile.
    std::lock_guard<std::mutex> lock(unicodeCodesLock_);
    if (unicodeCodes_)
        return unicodeCodes_;
    const GlyphList& glyphList = CharacterEncodings::GetInstance()->GetGlyphList();
    // A character's glyph name is the first the glyph list gives it (the
    // list is ordered by name); its code is the first that names that glyph.
    std::unordered_map<std::string, std::uint8_t> codeOfName;
    // emplace keeps the first code seen for a name, so a font that names the space at both 32 and
    // 160 answers 32.
    for (const auto& [code, name] : encoding_)
        codeOfName.emplace(name, code);
    auto codes = std::make_shared<UnicodeCodes>();
    std::unordered_map<char16_t, bool> named;
    for (const auto& [name, value] : glyphList) {
        // The value is marked as seen even when this font lacks the name. A later synonym in the
        // list is therefore not tried for the same character.
        if (!named.emplace(value, true).second)
            continue;
        if (const auto found = codeOfName.find(name); found != codeOfName.end())
            codes->emplace(value, found->second);
    }
    // Failing that, the first code whose name the glyph list lacks but
    // which spells the character out (uniXXXX, uXXXX).
    for (const auto& [code, name] : encoding_) {
        if (glyphList.find(name) != glyphList.end())
            continue;
        // emplace leaves a code found through the glyph list in place, so spelled-out names only
        // fill gaps.
        if (const char16_t value = UnicodeOfGlyphName(name))
            codes->emplace(value, code);
    }
    // 0 means "no character" throughout these lookups, so it must not lead to a code.
    codes->erase(0);
    unicodeCodes_ = std::move(codes);
    return unicodeCodes_;
}

void SimpleFontResource::ForgetUnicodeCodes()
{
    std::lock_guard<std::mutex> lock(unicodeCodesLock_);
    unicodeCodes_.reset();
}

std::string SimpleFontResource::CodeFromUnicode(char16_t character) const
{
    const std::shared_ptr<const UnicodeCodes> codes = GetUnicodeCodes();
    const auto found = codes->find(character);
    // Empty means that the font cannot encode the character; GetCodeForUnicode turns that into a
    // zero byte.
    return found != codes->end() ? std::string(1, static_cast<char>(found->second)) : std::string();
}

char16_t SimpleFontResource::UnicodeFromGlyphName(const std::string& code) const
{
    const auto entry = encoding_.find(code.empty() ? 0 : static_cast<std::uint8_t>(code[0]));
    return entry == encoding_.end() ? 0 : UnicodeOfGlyphName(entry->second);
}

char16_t SimpleFontResource::UnicodeFromCode(const std::string& code) const
{
    if (const char16_t unicode = UnicodeFromGlyphName(code))
        return unicode;
    // A code whose glyph name says nothing is read as the character with the same number, so 0x41
    // becomes "A".
    return code.empty() ? 0 : static_cast<std::uint8_t>(code[0]);
}

bool SimpleFontResource::IsNamedEncoding(const std::string& name)
{
    return name == "StandardEncoding" || name == "MacRomanEncoding" || name == "MacExpertEncoding"
        || name == "WinAnsiEncoding";
}

const GlyphNameEncoding& SimpleFontResource::GetNamedEncoding(const std::string& name, int mask)
{
    // The mask tells which names the font kind accepts: 1 for MacRoman, 2 for MacExpert, 4 for
    // WinAnsi. With a mask of 5, /MacExpertEncoding falls through to the standard table, as an
    // unknown name does.
    if ((mask & 1) && name == "MacRomanEncoding")
        return MacRomanEncoding();
    if ((mask & 2) && name == "MacExpertEncoding")
        return MacExpertEncoding();
    if ((mask & 4) && name == "WinAnsiEncoding")
        return WinAnsiEncoding();
    return StandardEncoding();
}

GlyphNameEncoding SimpleFontResource::GetDefaultBaseEncoding(const FontDescription*) const
{
    return StandardEncoding();
}

GlyphNameEncoding SimpleFontResource::LoadEncodingMap(PDFObject* entry, const FontDescription* descriptor,
    IPDFFile* file)
{
    // The entry may be a name or a dictionary; anything else, including a reference that leads to
    // nothing, throws.
    PDFObject* resolved = ResolveObject(entry, file);
    if (const auto* name = PDFObjectCast<PDFObjectName>(resolved))
        return GetNamedEncoding(name->GetValue(), GetNamedEncodingMask());
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(resolved))
        return LoadEncodingDictionary(*dictionary, descriptor, file);
    throw CFont_Exception(ECE_WrongObjectType, "Bad Encoding entry in Font dictionary");
}

GlyphNameEncoding SimpleFontResource::LoadEncodingDictionary(PDFObjectDictionary& dictionary,
    const FontDescription* descriptor, IPDFFile* file)
{
    // The type may be left out, but when present it has to be right.
    if (const PDFObjectName* type = GetOptionalName(dictionary, "Type", file)) {
        if (type->GetValue() != "Encoding")
            throw CFont_Exception(ECE_WrongObjectValue, "Bad encoding type");
    }
    GlyphNameEncoding base;
    if (const PDFObjectName* baseName = GetOptionalName(dictionary, "BaseEncoding", file)) {
        base = GetNamedEncoding(baseName->GetValue(), GetNamedEncodingMask());
        // Lets a font kind fill the gaps of a named table; TrueType fonts add the standard names.
        // The default base taken in the other branch is used as it is.
        CompleteBaseEncoding(base);
    } else {
        base = GetDefaultBaseEncoding(descriptor);
    }
    // The differences go on last, so they replace base names code by code and leave the other
    // codes alone.
    if (const PDFObjectArray* differences = GetOptionalArray(dictionary, "Differences", file)) {
        for (const auto& [code, name] : ParseDifferences(*differences, file))
            base[code] = name;
    }
    return base;
}

void SimpleFontResource::DoUnload()
{
    ForgetUnicodeCodes();
    descriptor_.reset();
    widths_.clear();
    widthsGiven_ = false;
}

// ---- SymbolFontResource ----------------------------------------------------

void SymbolFontResource::GetGlyphOutline(std::uint32_t glyphIndex, float width, IOutlineConverter& converter) const
{
    if (!face_)
        return;
    // The width from the PDF is passed on only for a program that is not the font's own, because
    // such a program's advances need not agree with it.
    if (programOrigin_ == 0)
        face_->DecomposeGlyph(glyphIndex, converter);
    else
        face_->DecomposeGlyph(glyphIndex, width, converter);
}

bool SymbolFontResource::HasGlyphForUnicode(char16_t character) const
{
    // Glyph 0 is the "not defined" glyph and counts as having none.
    return GetGlyphIndex(GetCodeForUnicode(character)) != 0;
}

int SymbolFontResource::GetStyle()
{
    // A negative value means not determined yet. The face's own flags win over the name, and the
    // result is kept, 0 included.
    if (style_ < 0) {
        const int flags = face_ ? face_->GetStyleFlags() : 0;
        style_ = flags != 0 ? flags : GetStyleFromName();
    }
    return style_;
}

void SymbolFontResource::OpenSubstituteProgram(const FontDescription& descriptor)
{
    // Set before GetStyle runs, because the style lookup and the drawing code both test for a
    // program that is not the font's own.
    programOrigin_ = 2;
    // The callers get here without a face, so a style not yet known comes from the font's name and
    // is then kept. After the substitute is opened, its own flags no longer change the answer.
    const int style = GetStyle();
    // The value 2 is the serif flag of the PDF descriptor. A serif font whose name ends in "-Bold"
    // has style 1 and gets program 1 of the standard table.
    program_ = (descriptor.Flags & 2) ? GetSerifSubstituteProgram(style) : GetSansSubstituteProgram(style);
    if (freeType_)
        face_ = freeType_->CreateFace(program_);
}

float SymbolFontResource::GetFallbackWidth(const std::string& code) const
{
    if (!face_)
        return 0;
    // The glyph the font's own code mapping shows for the code: for a
    // symbolic or custom-encoded font, the face's current (Unicode) map
    // would give another glyph.
    const std::uint32_t glyph = GetGlyphIndex(code);
    if (glyph == 0)
        return 0;
    auto found = advances_.find(glyph);
    if (found == advances_.end()) {
        // The first request takes all the advances the face lists in one go. A glyph missing from
        // that list is measured alone and remembered.
        if (advances_.empty()) {
            for (const auto& [index, advance] : face_->GetGlyphAdvances())
                advances_[index] = advance;
        }
        found = advances_.find(glyph);
        if (found == advances_.end())
            found = advances_.emplace(glyph, face_->GetGlyphAdvance(glyph)).first;
    }
    // Advances are in thousandths of an em, so 500 becomes 0.5, the scale GetWidth uses with a
    // matrix of 0.001.
    return found->second / 1000.0f;
}

void SymbolFontResource::DoUnload()
{
    SimpleFontResource::DoUnload();
    // The face is released before the bytes it was created from.
    face_.reset();
    program_.clear();
}

// ---- Type1FontResource -----------------------------------------------------

std::shared_ptr<FontDescription> Type1FontResource::CreateStandardDescription(const std::string& baseFont) const
{
    // Reached when the dictionary has no descriptor: such a font has to be one of the standard
    // ones, and a missing or unknown name throws.
    const std::size_t index = hasBaseFont_ ? GetStandardFontIndex(baseFont) : StandardFontTable::Count;
    if (index >= StandardFontTable::Count)
        throw CFont_Exception(ECE_OperationNotPossible, "Not standard font.");
    // A copy is handed out, so that changes to this font's descriptor do not reach the shared
    // table.
    return std::make_shared<FontDescription>(StandardFontTable::Instance()[index].description);
}

void Type1FontResource::LoadFontProgram(PDFObjectDictionary&, IPDFFile*, const FontDescription& descriptor)
{
    // Extents asked for before the program was read measured no face.
    extentsKnown_.store(false, std::memory_order_release);
    // Kinds 2 and 4 do not belong in a Type 1 font and throw. Kinds 1, 3 and 5 are opened, and any
    // other value means that there is no program to open.
    const int kind = descriptor.fontFile.fontFileKind;
    if (kind == 2 || kind == 4)
        throw CFont_Exception(ECE_BadFontProgram, "Bad font file.");
    if (kind == 1 || kind == 3 || kind == 5) {
        program_ = descriptor.fontFile.fontFileData;
        if (freeType_)
            face_ = freeType_->CreateFace(program_);
    } else {
        // The name comes from the descriptor here, not from BaseFont as in the standard width
        // lookup.
        const std::size_t index = GetStandardFontIndex(descriptor.FontName);
        if (index < StandardFontTable::Count) {
            program_ = StandardFontTable::Instance()[index].description.fontFile.fontFileData;
            if (freeType_)
                face_ = freeType_->CreateFace(program_);
        }
        // Installed fonts are not searched: without a program of its own a
        // font that is not standard gets the substitute.
    }
    // Also reached when an embedded program was given but produced no face. Without a FreeType
    // object the face stays null even afterwards, which is why the methods below test it.
    if (!face_)
        OpenSubstituteProgram(descriptor);
}

void Type1FontResource::LoadEncoding(const FontDescription& descriptor, PDFObject* entry, IPDFFile* file)
{
    encoding_.clear();
    // Holds the glyph names by glyph index, which GetGlyphIndex searches. It is left empty when
    // there is no face, and every code then shows glyph 0.
    type1Encoding_ = std::make_shared<std::vector<std::string>>();
    encoding_ = LoadEncodingMap(entry, &descriptor, file);
    if (face_)
        *type1Encoding_ = face_->GetGlyphNames();
}

void Type1FontResource::LoadBuiltInEncoding(const FontDescription&)
{
    encoding_.clear();
    type1Encoding_ = std::make_shared<std::vector<std::string>>();
    if (face_) {
        encoding_ = face_->GetBuiltInEncoding();
        *type1Encoding_ = face_->GetGlyphNames();
    }
}

GlyphNameEncoding Type1FontResource::GetDefaultBaseEncoding(const FontDescription* descriptor) const
{
    // The value 4 is the symbolic flag. For such a font the differences are applied on top of the
    // program's own encoding, since its codes need not follow the standard table.
    if (descriptor && (descriptor->Flags & 4) && face_)
        return face_->GetBuiltInEncoding();
    return StandardEncoding();
}

std::uint8_t Type1FontResource::GetCharCode(const std::string& code) const
{
    // Takes the first byte that is not zero, so a two-byte code of 0 and 65 is read as 65; an
    // empty or all-zero code gives 0.
    for (char c : code) {
        if (c != 0)
            return static_cast<std::uint8_t>(c);
    }
    return 0;
}

std::uint32_t Type1FontResource::GetGlyphIndex(const std::string& code) const
{
    if (!type1Encoding_)
        return 0;
    const auto entry = encoding_.find(GetCharCode(code));
    // A code without a name is looked up as the "not defined" glyph.
    const std::string& name = entry != encoding_.end() ? entry->second : kNotDef;
    const std::vector<std::string>& names = *type1Encoding_;
    // The position in the list is the glyph index. The search is linear and the first match wins;
    // a name the program lacks gives glyph 0.
    for (std::size_t glyph = 0; glyph < names.size(); ++glyph) {
        if (names[glyph] == name)
            return static_cast<std::uint32_t>(glyph);
    }
    return 0;
}

float Type1FontResource::GetAscent() const
{
    return GetExtents().ascent;
}

float Type1FontResource::GetDescent() const
{
    return GetExtents().descent;
}

const Type1FontResource::Extents& Type1FontResource::GetExtents() const
{
    // Checked once without the lock and again under it, so only one thread measures. The flag is
    // set after the extents are written, and loading or unloading clears it to force a new
    // measurement.
    if (!extentsKnown_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(extentsLock_);
        if (!extentsKnown_.load(std::memory_order_relaxed)) {
            extents_ = MeasureExtents();
            extentsKnown_.store(true, std::memory_order_release);
        }
    }
    return extents_;
}

// The face's box where the descriptor gives no extent or one past the
// face's.
Type1FontResource::Extents Type1FontResource::MeasureExtents() const
{
    const Math::Matrix m = GetFontMatrix();
    Extents extents;
    const float faceTop = face_ ? m.d * face_->GetBBox().y2 + m.f : 0;
    // The base class is named explicitly because this class's own GetAscent would come back into
    // GetExtents while its lock is held.
    const float ownTop = SimpleFontResource::GetAscent();
    // The smaller top wins when both are known: 0.9 from the descriptor against 0.75 from the face
    // gives 0.75, while 0.7 stays 0.7. A zero on either side counts as unknown.
    extents.ascent = ownTop == 0 || (faceTop != 0 && faceTop < ownTop) ? faceTop : ownTop;
    const float faceBottom = face_ ? m.d * face_->GetBBox().y1 + m.f : 0;
    // The descent is worked out here and not through the base class's GetDescent, which asks for
    // the ascent and would enter GetExtents again under the same lock.
    float ownBottom = 0;
    if (descriptor_) {
        float descent = descriptor_->Descent != 0 ? descriptor_->Descent : descriptor_->FontBBox.y1;
        descent = extents.ascent > 0 ? -std::fabs(descent) : std::fabs(descent);
        ownBottom = m.d * descent + m.f;
    }
    // Mirrors the ascent: -0.3 from the descriptor against -0.2 from the face gives -0.2, the one
    // nearer the baseline.
    extents.descent = ownBottom == 0 || (faceBottom != 0 && faceBottom > ownBottom) ? faceBottom : ownBottom;
    return extents;
}

bool Type1FontResource::ProgramIsSymbolic() const
{
    if (!face_)
        return false;
    // One code that the standard table lacks or names differently makes the program symbolic.
    // Standard codes the program leaves out do not count.
    for (const auto& [code, name] : face_->GetBuiltInEncoding()) {
        const auto standard = StandardEncoding().find(code);
        if (standard == StandardEncoding().end() || standard->second != name)
            return true;
    }
    return false;
}

std::u16string Type1FontResource::GetFaceFullName() const
{
    return face_ ? face_->GetNames().GetStyledName() : std::u16string();
}

void Type1FontResource::DoUnload()
{
    SymbolFontResource::DoUnload();
    type1Encoding_.reset();
    extentsKnown_.store(false, std::memory_order_release);
}

// ---- TrueTypeFontResource --------------------------------------------------

std::shared_ptr<FontDescription> TrueTypeFontResource::CreateStandardDescription(const std::string& baseFont) const
{
    const std::size_t index = hasBaseFont_ ? GetStandardFontIndex(baseFont) : StandardFontTable::Count;
    if (index >= StandardFontTable::Count)
        throw CFont_Exception(ECE_OperationNotPossible, "Not standard font.");
    // The change of kind below is made on a copy, leaving the shared table as it is. With kind 2,
    // LoadFontProgram opens the standard program as if it were embedded.
    auto description = std::make_shared<FontDescription>(StandardFontTable::Instance()[index].description);
    description->fontFile.fontFileKind = 2;
    return description;
}

void TrueTypeFontResource::LoadFontProgram(PDFObjectDictionary&, IPDFFile*, const FontDescription& descriptor)
{
    // Kinds 1, 3 and 4 throw here and kinds 2 and 5 are opened; a font without a program goes
    // straight to the substitute.
    const int kind = descriptor.fontFile.fontFileKind;
    if (kind == 1 || kind == 3 || kind == 4)
        throw CFont_Exception(ECE_BadFontProgram, "Bad font file.");
    if (kind == 2 || kind == 5) {
        program_ = descriptor.fontFile.fontFileData;
        if (freeType_)
            face_ = freeType_->CreateFace(program_);
    }
    if (!face_)
        OpenSubstituteProgram(descriptor);
}

void TrueTypeFontResource::LoadStandardWidths(const FontDescription& descriptor, const std::string& baseFont)
{
    // An embedded program named like a standard font ("Arial") gives its
    // own advances; the standard table stands in for an installed one.
    if (face_ && programOrigin_ == 0) {
        // An empty table leaves widthsGiven_ false, so GetWidth goes on to the face's advances.
        widths_.clear();
        return;
    }
    SimpleFontResource::LoadStandardWidths(descriptor, baseFont);
}

void TrueTypeFontResource::LoadEncoding(const FontDescription& descriptor, PDFObject* entry, IPDFFile* file)
{
    // A program flagged symbolic whose only map is a Unicode one (subsets
    // of text faces written so) is read by the encoding's names, as a
    // nonsymbolic one is: by code it would show unrelated glyphs.
    const bool unicodeMapOnly =
        face_ && face_->FindCharmap(3, 0) < 0 && face_->FindCharmap(1, 0) < 0 && face_->FindCharmap(3, 1) >= 0;
    if ((descriptor.Flags & 4) && programOrigin_ == 0 && !unicodeMapOnly && !ReadByGlyphNames()) {
        // Glyphs come from the program's character map by code alone. The names loaded next serve
        // only to find characters, so /Differences does not change what is drawn in this branch.
        trueTypeEncoding_ = std::make_shared<std::map<std::uint8_t, std::uint32_t>>(BuildSymbolicCodeMap());
        encoding_ = LoadEncodingMap(entry, &descriptor, file);
        return;
    }
    BuildCodeMapFromNames(LoadEncodingMap(entry, &descriptor, file));
}

bool TrueTypeFontResource::ReadByGlyphNames() const
{
    // A program without any character map (some subsets keep only glyph
    // names) is read by the names of its codes, as other readers read it.
    return face_ && face_->FindCharmap(3, 0) < 0 && face_->FindCharmap(1, 0) < 0 && face_->FindCharmap(3, 1) < 0
        && face_->HasGlyphNames();
}

void TrueTypeFontResource::LoadBuiltInEncoding(const FontDescription& descriptor)
{
    // A font not flagged symbolic, or one readable only by glyph names, uses the standard names to
    // find its glyphs.
    if (!(descriptor.Flags & 4) || ReadByGlyphNames()) {
        BuildCodeMapFromNames(StandardEncoding());
        return;
    }
    try {
        encoding_.clear();
        trueTypeEncoding_ = std::make_shared<std::map<std::uint8_t, std::uint32_t>>(BuildSymbolicCodeMap());
        // Set only after the code map has been built, so the names are there for character lookups
        // while the glyphs come from the map.
        encoding_ = StandardEncoding();
    } catch (const std::runtime_error&) {
        platform::IgnoreError("a program without a usable symbolic charmap is read by glyph names");
        BuildCodeMapFromNames(StandardEncoding());
    }
}

std::map<std::uint8_t, std::uint32_t> TrueTypeFontResource::BuildSymbolicCodeMap() const
{
    std::map<std::uint8_t, std::uint32_t> codes;
    if (!face_)
        return codes;
    // The maps are tried from the most specific on: Microsoft symbol, Macintosh Roman, then
    // Microsoft Unicode.
    if (face_->FindCharmap(3, 0) >= 0)
        return face_->GetSymbolCodeMap();
    if (face_->FindCharmap(1, 0) >= 0)
        return face_->GetMacRomanCodeMap();
    // A (3, 1) map alone, as some symbol and barcode fonts have: the codes
    // are looked up in it, as themselves or at F0xx.
    if (face_->FindCharmap(3, 1) >= 0) {
        codes = face_->GetUnicodeCodeMap();
        if (!codes.empty())
            return codes;
    }
    // Without a usable map the code itself serves as the glyph index: code 65 shows glyph 65.
    for (std::uint32_t code = 0; code < 256; ++code)
        codes[static_cast<std::uint8_t>(code)] = code;
    return codes;
}

void TrueTypeFontResource::BuildCodeMapFromNames(const GlyphNameEncoding& source)
{
    // source may be the font's own encoding: work on a copy.
    const GlyphNameEncoding encoding = source;
    encoding_.clear();
    trueTypeEncoding_ = std::make_shared<std::map<std::uint8_t, std::uint32_t>>();
    if (!face_)
        return;
    auto& glyphs = *trueTypeEncoding_;
    // Keeps the two tables in step: a name that is skipped gets neither a glyph nor an entry in
    // the encoding.
    const auto enter = [&](std::uint8_t code, const std::string& name, std::uint32_t glyph) {
        glyphs[code] = glyph;
        encoding_[code] = name;
    };
    if (face_->FindCharmap(3, 1) >= 0) {
        // The map has to be selected first, since GetCharIndex takes only a character and no map.
        face_->SelectWindowsUnicodeCharmap();
        const GlyphList& glyphList = CharacterEncodings::GetInstance()->GetGlyphList();
        for (const auto& [code, name] : encoding) {
            const auto listed = glyphList.find(name);
            if (listed != glyphList.end()) {
                // Glyph 0 is entered too, unlike in the branches below, so a code whose character
                // the font lacks still keeps its name for text lookups.
                enter(code, name, face_->GetCharIndex(listed->second));
                continue;
            }
            const std::string units = GlyphNameToUtf16(name);
            if (units.empty())
                continue;
            // The bytes are packed into one number, high byte first. For "u1F600" the pair gives
            // 0xD83DDE00, which the step below turns into 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            std::uint32_t value = 0;
            for (char byte : units)
                value = (value << 8) | static_cast<std::uint8_t>(byte);
            // A character past the first plane comes as a surrogate pair.
            if (units.size() == 4 && (value >> 16) >= 0xD800 && (value >> 16) <= 0xDBFF && (value & 0xFFFF) >= 0xDC00
                && (value & 0xFFFF) <= 0xDFFF)
                value = 0x10000 + (((value >> 16) - 0xD800) << 10) + ((value & 0xFFFF) - 0xDC00);
            enter(code, name, face_->GetCharIndex(value));
        }
        return;
    }
    if (face_->FindCharmap(3, 0) >= 0) {
        // A symbol map without a Unicode one: the program lists its glyphs
        // by code byte whatever the descriptor's flags say (at F0xx, or at
        // the code itself), as readers draw them; a glyph name stands in for
        // a code the map lacks.
        const std::map<std::uint8_t, std::uint32_t> symbolCodes = face_->GetSymbolCodeMap();
        const bool named = face_->HasGlyphNames();
        for (const auto& [code, name] : encoding) {
            const auto listed = symbolCodes.find(code);
            const std::uint32_t glyph =
                listed != symbolCodes.end() ? listed->second : (named ? face_->GetNameIndex(name) : 0);
            if (glyph != 0)
                enter(code, name, glyph);
        }
        // Adds the codes that the encoding does not name. emplace leaves the entries made above
        // alone, and the added codes have a glyph but no name.
        for (const auto& [code, glyph] : symbolCodes)
            glyphs.emplace(code, glyph);
        return;
    }
    if (face_->HasGlyphNames()) {
        for (const auto& [code, name] : encoding) {
            const std::uint32_t glyph = face_->GetNameIndex(name);
            if (glyph != 0)
                enter(code, name, glyph);
        }
        return;
    }
    // Macintosh Roman is the last way left to find glyphs; a program without it cannot be read by
    // names and is refused.
    if (face_->FindCharmap(1, 0) < 0)
        throw CFont_Exception(ECE_BadFontProgram, "Wrong font build-in encoding");
    face_->SelectMacRomanCharmap();
    for (const auto& [code, name] : encoding) {
        // Goes from the name to its Macintosh code and from there to the glyph: WinAnsi code 0xE9
        // is named "eacute", which Macintosh Roman keeps at 0x8E.
        const auto mac = MacRomanGlyphCodes().find(name);
        if (mac != MacRomanGlyphCodes().end())
            enter(code, name, face_->GetCharIndex(mac->second));
    }
}

bool TrueTypeFontResource::ProgramIsSymbolic() const
{
    return face_ && face_->FindCharmap(3, 0) >= 0 && face_->FindCharmap(3, 1) < 0;
}

void TrueTypeFontResource::CompleteBaseEncoding(GlyphNameEncoding& encoding) const
{
    // emplace fills only the codes that the named base leaves open, so its own names are kept.
    for (const auto& [code, name] : StandardEncoding())
        encoding.emplace(code, name);
}

std::uint32_t TrueTypeFontResource::GetGlyphIndex(const std::string& code) const
{
    if (!trueTypeEncoding_ || code.empty())
        return 0;
    const auto found = trueTypeEncoding_->find(static_cast<std::uint8_t>(code[0]));
    return found != trueTypeEncoding_->end() ? found->second : 0;
}

char16_t TrueTypeFontResource::UnicodeFromGlyphName(const std::string& code) const
{
    if (const char16_t unicode = SimpleFontResource::UnicodeFromGlyphName(code))
        return unicode;
    // The encoding gave no character, so the name the program itself gives the shown glyph is
    // tried. This helps codes that came from a symbol map without a name.
    if (!face_ || !face_->HasGlyphNames())
        return 0;
    const std::uint32_t glyph = GetGlyphIndex(code);
    return glyph == 0 ? 0 : UnicodeOfGlyphName(face_->GetGlyphName(glyph));
}

float TrueTypeFontResource::GetAscent() const
{
    const Math::Matrix m = GetFontMatrix();
    // The descriptor's ascent is not consulted for TrueType fonts; the top of the face's box is
    // used, or 0 without a face.
    return face_ ? m.d * face_->GetBBox().y2 + m.f : 0;
}

float TrueTypeFontResource::GetDescent() const
{
    const Math::Matrix m = GetFontMatrix();
    return face_ ? m.d * face_->GetBBox().y1 + m.f : 0;
}

void TrueTypeFontResource::DoUnload()
{
    SymbolFontResource::DoUnload();
    trueTypeEncoding_.reset();
}

const std::array<FontResource::ByteCode, 256>& FontResource::GetByteCodes() const
{
    // The table is filled once for the life of the object, so it must not be requested before the
    // font is loaded. If a lookup throws, call_once lets the next caller try again, and nothing
    // half-filled is published.
    std::call_once(byteCodesOnce_, [this] {
        auto codes = std::make_unique<std::array<ByteCode, 256>>();
        for (int byte = 0; byte < 256; ++byte) {
            const std::string code(1, static_cast<char>(byte));
            ByteCode& entry = (*codes)[static_cast<size_t>(byte)];
            entry.glyphIndex = GetGlyphIndex(code);
            entry.unicode = GetUnicode(code);
            entry.width = GetWidth(code);
        }
        byteCodes_ = std::move(codes);
    });
    return *byteCodes_;
}

namespace {

// Moves the text matrix past a shown symbol by its displacement.
void MovePast(const CSymbol& symbol, const CText_State& state, Math::Matrix& tm)
{
    const auto [tx, ty] = CSymbol::GetDisplacement(state, symbol);
    Math::Matrix moved = tm;
    // The displacement is in text space, so it goes through the matrix before it is added: with a
    // = 12, b = c = 0 and e = 100, a tx of 0.5 moves e to 106.
    moved.e = tx * tm.a + ty * tm.c + tm.e;
    moved.f = tx * tm.b + ty * tm.d + tm.f;
    tm = moved;
}

} // namespace

SymbolList FontResource::DecodeString(const std::string& bytes, const CText_State& state, Math::Matrix& tm) const
{
    SymbolList symbols;
    symbols.reserve(bytes.size());
    // A Type 3 font's glyphs may still change when its procedures are
    // parsed, and a font not loaded has nothing to give yet: both are asked
    // each time.
    const std::array<ByteCode, 256>* table = IsType3() || !IsLoaded() ? nullptr : &GetByteCodes();
    for (const char byte : bytes) {
        // Without a table each symbol is built from its code alone, and its glyph, character and
        // width are not read from kept answers.
        if (!table) {
            symbols.push_back(ShowCode(std::string(1, byte), state, tm));
            continue;
        }
        // The cast to unsigned is needed because char may be signed: byte 0xE9 would otherwise
        // index entry -23.
        const ByteCode& entry = (*table)[static_cast<uint8_t>(byte)];
        const CSymbol& symbol =
            symbols.emplace_back(state, std::string(1, byte), entry.glyphIndex, entry.unicode, entry.width);
        // The matrix belongs to the caller and stands past the last symbol when the loop ends, so
        // the next string continues from there.
        MovePast(symbol, state, tm);
    }
    return symbols;
}

CSymbol FontResource::ShowCode(const std::string& code, const CText_State& state, Math::Matrix& tm) const
{
    CSymbol symbol(state, code);
    MovePast(symbol, state, tm);
    return symbol;
}

std::string FontResource::EncodeSymbols(const SymbolList& symbols) const
{
    std::string bytes;
    // Joins the codes in order, which gives back the string that DecodeString split into symbols.
    for (const CSymbol& symbol : symbols)
        bytes += symbol.code.view();
    return bytes;
}

} // namespace Core
