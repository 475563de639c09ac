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

std::u16string TextStringOf(const std::string& bytes)
{
    return PDFObjectLiteral(bytes).GetTextString();
}

} // namespace

// ---- Free helpers ---------------------------------------------------------

std::size_t GetStandardFontIndex(const std::string& name)
{
    for (const StandardAlias& alias : kStandardAliases) {
        if (name == alias.name)
            return alias.index;
    }
    return StandardFontTable::Instance().IndexOf(name);
}

const std::string& GetSerifSubstituteProgram(int style)
{
    const std::size_t index = style == 1 ? 1 : style == 2 ? 2 : style == 3 ? 3 : 0;
    return StandardFontTable::Instance()[index].description.fontFile.fontFileData;
}

const std::string& GetSansSubstituteProgram(int style)
{
    const std::size_t index = style == 1 ? 5 : style == 2 ? 6 : style == 3 ? 7 : 4;
    return StandardFontTable::Instance()[index].description.fontFile.fontFileData;
}

int LookUpStyleSuffix(const std::u16string& name)
{
    if (name.empty())
        return 0;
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
    const float ascent = descriptor->Ascent != 0 ? descriptor->Ascent : descriptor->FontBBox.y2;
    return matrix.d * ascent + matrix.f;
}

float GetDescriptorDescent(const FontDescription* descriptor, const Math::Matrix& matrix, float ascent)
{
    if (!descriptor)
        return 0;
    float descent = descriptor->Descent != 0 ? descriptor->Descent : descriptor->FontBBox.y1;
    descent = ascent > 0 ? -std::fabs(descent) : std::fabs(descent);
    return matrix.d * descent + matrix.f;
}

std::u16string GetDescriptorFamily(const FontDescription* descriptor)
{
    if (!descriptor)
        return std::u16string();
    return descriptor->FontFamily.empty() ? TextStringOf(descriptor->FontName) : descriptor->FontFamily;
}

GlyphNameEncoding ParseDifferences(const PDFObjectArray& differences, IPDFFile* file)
{
    GlyphNameEncoding result;
    std::size_t i = 0;
    const std::size_t count = differences.GetCount();
    while (i < count) {
        const auto* start = PDFObjectCast<PDFObjectInt>(ResolveObject(differences.Get(i), file));
        if (!start)
            throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
        auto code = static_cast<std::uint8_t>(start->GetIntValue() & 0xFF);
        ++i;
        while (i < count) {
            PDFObject* element = ResolveObject(differences.Get(i), file);
            if (!element || element->GetType() == EPOT_Null)
                throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
            const auto* name = PDFObjectCast<PDFObjectName>(element);
            if (!name)
                break;
            result[code] = name->GetValue();
            code = static_cast<std::uint8_t>(code + 1); // wraps from 255 to 0
            ++i;
        }
    }
    return result;
}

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
        result = (result << 4) | digit;
    }
    value = result;
    return true;
}

namespace {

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
        value -= 0x10000;
        AppendUnit(bytes, 0xD800 + (value >> 10));
        AppendUnit(bytes, 0xDC00 + (value & 0x3FF));
    }
    return bytes;
}

} // namespace

std::string GlyphNameToUtf16(const std::string& glyphName)
{
    const std::string base = glyphName.substr(0, glyphName.find('.'));
    const GlyphList& glyphList = CharacterEncodings::GetInstance()->GetGlyphList();
    std::string result;
    std::size_t at = 0;
    while (at <= base.size()) {
        std::size_t end = base.find('_', at);
        if (end == std::string::npos)
            end = base.size();
        const std::string component = base.substr(at, end - at);
        at = end + 1;
        if (component.empty())
            continue;
        const auto listed = glyphList.find(component);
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
        auto* descendant = PDFObjectCast<PDFObjectDictionary>(ResolveObject(descendants->Get(0), file));
        if (!descendant)
            throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
        const std::string kind = descendant->GetSubtype(file);
        if (Type0CIDFontResource::MatchesSubtype(kind))
            return std::make_shared<Type0FontResource>(freeType, 0);
        if (Type2CIDFontResource::MatchesSubtype(kind))
            return std::make_shared<Type0FontResource>(freeType, 1);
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
    m_fontObject.reset(object ? object->Clone() : nullptr);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return;
    if (PDFObject* toUnicode = GetOptional(*dictionary, "ToUnicode", file)) {
        m_toUnicode = std::make_shared<FontCMap>();
        m_toUnicode->MarkAsToUnicode();
        bool loaded = false;
        try {
            loaded = m_toUnicode->Load(toUnicode, file, false);
        } catch (const CCore_Exception& error) {
            // A name without a predefined CMap file: the map cannot be
            // loaded, and a font shows its text without one.
            RecordSkippedError({.sink = file,
                                   .what = "a font's /ToUnicode map cannot be loaded",
                                   .outcome = "the font has none"},
                error);
        }
        if (!loaded)
            m_toUnicode.reset();
    }
    LoadFontDictionary(*dictionary, file);
}

std::unique_ptr<PDFObject> FontResource::DoSave(Repository&)
{
    if (std::unique_ptr<PDFObject> reference = CopyReference())
        return reference;
    return m_fontObject ? std::unique_ptr<PDFObject>(m_fontObject->Clone()) : nullptr;
}

void FontResource::GetGlyphOutline(std::uint32_t, float, IOutlineConverter&) const {}

std::shared_ptr<PageElementSequence> FontResource::GetGlyphProcedure(std::uint32_t) const
{
    throw CFont_Exception(ECE_OperationNotPossible, "Not applicable");
}

void FontResource::AddUsedCode(const std::string* codes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        m_usedCodes.insert(codes[i]);
}

bool FontResource::HasCodeForUnicode(char16_t character) const
{
    return !(m_toUnicode ? m_toUnicode->CodeForUnicode(character) : CodeFromUnicode(character)).empty();
}

std::string FontResource::GetCodeForUnicode(char16_t character) const
{
    if (IsAllCap())
        character = static_cast<char16_t>(std::towupper(static_cast<wint_t>(character)));
    std::string code = m_toUnicode ? m_toUnicode->CodeForUnicode(character) : CodeFromUnicode(character);
    return code.empty() ? std::string(1, '\0') : code;
}

char16_t FontResource::GetUnicode(const std::string& code) const
{
    if (!m_toUnicode)
        return UnicodeFromCode(code);
    const std::u16string text = m_toUnicode->UnicodeForCode(code);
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
    if (!m_spaceWidthKnown.load(std::memory_order_acquire)) {
        // A font that cannot encode a space has no space width: the width of
        // the code 0 that stands in for the missing code (a composite font's
        // default width, often a whole em) is not one.
        m_spaceWidth.store(HasCodeForUnicode(u' ') ? GetWidth(GetCodeForUnicode(u' ')) : 0, std::memory_order_relaxed);
        m_spaceWidthKnown.store(true, std::memory_order_release);
    }
    return m_spaceWidth.load(std::memory_order_relaxed);
}

// ---- SimpleFontResource ----------------------------------------------------

void SimpleFontResource::ValidateBaseFont(const FontDescription&, bool hasBaseFont) const
{
    if (!hasBaseFont)
        throw CFont_Exception(ECE_MissingEntry, "font without BaseFont entry");
}

void SimpleFontResource::LoadFontDictionary(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    ForgetUnicodeCodes();
    m_hasBaseFont = GetOptionalNameText(dictionary, "BaseFont", file, m_baseFont);

    const PDFObjectDictionary* descriptorDictionary = GetOptionalDictionary(dictionary, "FontDescriptor", file);
    if (descriptorDictionary) {
        m_descriptor = ParseFontDescriptor(*descriptorDictionary, file);
        ValidateBaseFont(*m_descriptor, m_hasBaseFont);
    } else {
        m_descriptor = CreateStandardDescription(m_baseFont);
    }
    const FontDescription empty;
    const FontDescription& descriptor = m_descriptor ? *m_descriptor : empty;
    LoadFontProgram(dictionary, file, descriptor);
    // Without /Flags the font's own program tells whether its codes are
    // symbolic, which decides how they find their glyphs.
    if (descriptorDictionary && !GetOptionalInteger(*descriptorDictionary, "Flags", file) && m_programOrigin == 0
        && ProgramIsSymbolic())
        m_descriptor->Flags |= 4;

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
    if (!encoding || (encodingName && encodingName->GetValue() == "StandardEncoding") || unknownName)
        LoadBuiltInEncoding(descriptor);
    else
        LoadEncoding(descriptor, encoding, file);

    if (descriptorDictionary || !m_descriptor)
        LoadWidths(dictionary, file);
    else
        LoadStandardWidths(descriptor, m_baseFont);
    ScaleWidths(GetFontMatrix());
}

namespace {

// Codes are single bytes: the widths past code 255 are never looked up and
// are not kept.
size_t WidthsInCodeRange(int firstChar)
{
    return firstChar > 255 ? 0 : static_cast<size_t>(256 - static_cast<std::int64_t>(firstChar));
}

} // namespace

void SimpleFontResource::LoadWidths(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    const PDFObjectInt* firstChar = GetOptionalInteger(dictionary, "FirstChar", file);
    const PDFObjectInt* lastChar = GetOptionalInteger(dictionary, "LastChar", file);
    const PDFObjectArray* widths = GetOptionalArray(dictionary, "Widths", file);
    if (firstChar && lastChar && widths) {
        m_firstChar =
            static_cast<int>(std::max<std::int64_t>(std::min<std::int64_t>(firstChar->GetIntValue(), 0x7FFFFFFF),
                -0x7FFFFFFF));
        m_widths = widths->GetNumbers(file, WidthsInCodeRange(m_firstChar));
        return;
    }
    if (m_hasBaseFont && GetStandardFontIndex(m_baseFont) < StandardFontTable::Count) {
        // A font kind without standard descriptions (Type 3) gets none and
        // refuses standard widths.
        const std::shared_ptr<FontDescription> standard = CreateStandardDescription(m_baseFont);
        LoadStandardWidths(standard ? *standard : FontDescription(), m_baseFont);
        return;
    }
    if (!widths) {
        m_widths.clear();
        return;
    }
    m_firstChar = firstChar
        ? static_cast<int>(std::max<std::int64_t>(std::min<std::int64_t>(firstChar->GetIntValue(), 0x7FFFFFFF),
            -0x7FFFFFFF))
        : 0;
    m_widths = widths->GetNumbers(file, WidthsInCodeRange(m_firstChar));
}

void SimpleFontResource::LoadStandardWidths(const FontDescription& descriptor, const std::string& baseFont)
{
    const std::size_t index = m_hasBaseFont ? GetStandardFontIndex(baseFont) : StandardFontTable::Count;
    if (index >= StandardFontTable::Count)
        throw CFont_Exception(ECE_OperationNotPossible, "Not standard font.");
    const GlyphWidthMap& widths = StandardFontTable::Instance()[index].widths;
    m_firstChar = 0;
    m_widths.assign(256, descriptor.MissingWidth);
    for (const auto& [code, name] : m_encoding) {
        const auto width = widths.find(name);
        if (width != widths.end())
            m_widths[code] = width->second;
    }
}

void SimpleFontResource::ScaleWidths(const Math::Matrix& matrix)
{
    for (float& width : m_widths)
        width = std::fabs(matrix.a * width);
    m_widthsGiven = std::any_of(m_widths.begin(), m_widths.end(), [](float width) { return width != 0; });
}

std::uint8_t SimpleFontResource::GetCharCode(const std::string& code) const
{
    return code.empty() ? 0 : static_cast<std::uint8_t>(code[0]);
}

float SimpleFontResource::GetWidth(const std::string& code) const
{
    const int charCode = GetCharCode(code);
    float width = 0;
    if (charCode >= m_firstChar
        && static_cast<std::int64_t>(charCode) - m_firstChar < static_cast<std::int64_t>(m_widths.size()))
        width = m_widths[static_cast<std::size_t>(charCode - m_firstChar)];
    else if (m_descriptor)
        width = std::fabs(GetFontMatrix().a * m_descriptor->MissingWidth);
    if (width == 0 && !m_widthsGiven)
        width = GetFallbackWidth(code);
    return width;
}

float SimpleFontResource::GetAscent() const
{
    return GetDescriptorAscent(m_descriptor.get(), GetFontMatrix());
}

float SimpleFontResource::GetDescent() const
{
    return GetDescriptorDescent(m_descriptor.get(), GetFontMatrix(), GetAscent());
}

FontKey SimpleFontResource::GetFamilyName()
{
    if (!m_familyNameKnown) {
        m_familyName = FontKey{GetDescriptorFamily(m_descriptor.get()), GetFontFormat()};
        m_familyNameKnown = true;
    }
    return m_familyName;
}

int SimpleFontResource::GetStyleFromName() const
{
    if (m_descriptor) {
        const int style = LookUpStyleSuffix(TextStringOf(m_descriptor->FontName));
        if (style != 0)
            return style;
    }
    if (m_programOrigin != 0 && HasFaceFullName())
        return LookUpStyleSuffix(GetFaceFullName());
    return 0;
}

std::string SimpleFontResource::GetSampleCode() const
{
    if (m_encoding.empty())
        return "!";
    return std::string(1, static_cast<char>(m_encoding.begin()->first));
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
    if (units.size() < 2)
        return 0;
    return static_cast<char16_t>(static_cast<std::uint8_t>(units[0]) << 8 | static_cast<std::uint8_t>(units[1]));
}

} // namespace

std::shared_ptr<const SimpleFontResource::UnicodeCodes> SimpleFontResource::GetUnicodeCodes() const
{
    std::lock_guard<std::mutex> lock(m_unicodeCodesLock);
    if (m_unicodeCodes)
        return m_unicodeCodes;
    const GlyphList& glyphList = CharacterEncodings::GetInstance()->GetGlyphList();
    // A character's glyph name is the first the glyph list gives it (the
    // list is ordered by name); its code is the first that names that glyph.
    std::unordered_map<std::string, std::uint8_t> codeOfName;
    for (const auto& [code, name] : m_encoding)
        codeOfName.emplace(name, code);
    auto codes = std::make_shared<UnicodeCodes>();
    std::unordered_map<char16_t, bool> named;
    for (const auto& [name, value] : glyphList) {
        if (!named.emplace(value, true).second)
            continue;
        if (const auto found = codeOfName.find(name); found != codeOfName.end())
            codes->emplace(value, found->second);
    }
    // Failing that, the first code whose name the glyph list lacks but
    // which spells the character out (uniXXXX, uXXXX).
    for (const auto& [code, name] : m_encoding) {
        if (glyphList.find(name) != glyphList.end())
            continue;
        if (const char16_t value = UnicodeOfGlyphName(name))
            codes->emplace(value, code);
    }
    codes->erase(0);
    m_unicodeCodes = std::move(codes);
    return m_unicodeCodes;
}

void SimpleFontResource::ForgetUnicodeCodes()
{
    std::lock_guard<std::mutex> lock(m_unicodeCodesLock);
    m_unicodeCodes.reset();
}

std::string SimpleFontResource::CodeFromUnicode(char16_t character) const
{
    const std::shared_ptr<const UnicodeCodes> codes = GetUnicodeCodes();
    const auto found = codes->find(character);
    return found != codes->end() ? std::string(1, static_cast<char>(found->second)) : std::string();
}

char16_t SimpleFontResource::UnicodeFromGlyphName(const std::string& code) const
{
    const auto entry = m_encoding.find(code.empty() ? 0 : static_cast<std::uint8_t>(code[0]));
    return entry == m_encoding.end() ? 0 : UnicodeOfGlyphName(entry->second);
}

char16_t SimpleFontResource::UnicodeFromCode(const std::string& code) const
{
    if (const char16_t unicode = UnicodeFromGlyphName(code))
        return unicode;
    return code.empty() ? 0 : static_cast<std::uint8_t>(code[0]);
}

bool SimpleFontResource::IsNamedEncoding(const std::string& name)
{
    return name == "StandardEncoding" || name == "MacRomanEncoding" || name == "MacExpertEncoding"
        || name == "WinAnsiEncoding";
}

const GlyphNameEncoding& SimpleFontResource::GetNamedEncoding(const std::string& name, int mask)
{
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
    if (const PDFObjectName* type = GetOptionalName(dictionary, "Type", file)) {
        if (type->GetValue() != "Encoding")
            throw CFont_Exception(ECE_WrongObjectValue, "Bad encoding type");
    }
    GlyphNameEncoding base;
    if (const PDFObjectName* baseName = GetOptionalName(dictionary, "BaseEncoding", file)) {
        base = GetNamedEncoding(baseName->GetValue(), GetNamedEncodingMask());
        CompleteBaseEncoding(base);
    } else {
        base = GetDefaultBaseEncoding(descriptor);
    }
    if (const PDFObjectArray* differences = GetOptionalArray(dictionary, "Differences", file)) {
        for (const auto& [code, name] : ParseDifferences(*differences, file))
            base[code] = name;
    }
    return base;
}

void SimpleFontResource::DoUnload()
{
    ForgetUnicodeCodes();
    m_descriptor.reset();
    m_widths.clear();
    m_widthsGiven = false;
}

// ---- SymbolFontResource ----------------------------------------------------

void SymbolFontResource::GetGlyphOutline(std::uint32_t glyphIndex, float width, IOutlineConverter& converter) const
{
    if (!m_face)
        return;
    if (m_programOrigin == 0)
        m_face->DecomposeGlyph(glyphIndex, converter);
    else
        m_face->DecomposeGlyph(glyphIndex, width, converter);
}

bool SymbolFontResource::HasGlyphForUnicode(char16_t character) const
{
    return GetGlyphIndex(GetCodeForUnicode(character)) != 0;
}

int SymbolFontResource::GetStyle()
{
    if (m_style < 0) {
        const int flags = m_face ? m_face->GetStyleFlags() : 0;
        m_style = flags != 0 ? flags : GetStyleFromName();
    }
    return m_style;
}

void SymbolFontResource::OpenSubstituteProgram(const FontDescription& descriptor)
{
    m_programOrigin = 2;
    const int style = GetStyle();
    m_program = (descriptor.Flags & 2) ? GetSerifSubstituteProgram(style) : GetSansSubstituteProgram(style);
    if (m_freeType)
        m_face = m_freeType->CreateFace(m_program);
}

float SymbolFontResource::GetFallbackWidth(const std::string& code) const
{
    if (!m_face)
        return 0;
    // The glyph the font's own code mapping shows for the code: for a
    // symbolic or custom-encoded font, the face's current (Unicode) map
    // would give another glyph.
    const std::uint32_t glyph = GetGlyphIndex(code);
    if (glyph == 0)
        return 0;
    auto found = m_advances.find(glyph);
    if (found == m_advances.end()) {
        if (m_advances.empty()) {
            for (const auto& [index, advance] : m_face->GetGlyphAdvances())
                m_advances[index] = advance;
        }
        found = m_advances.find(glyph);
        if (found == m_advances.end())
            found = m_advances.emplace(glyph, m_face->GetGlyphAdvance(glyph)).first;
    }
    return found->second / 1000.0f;
}

void SymbolFontResource::DoUnload()
{
    SimpleFontResource::DoUnload();
    m_face.reset();
    m_program.clear();
}

// ---- Type1FontResource -----------------------------------------------------

std::shared_ptr<FontDescription> Type1FontResource::CreateStandardDescription(const std::string& baseFont) const
{
    const std::size_t index = m_hasBaseFont ? GetStandardFontIndex(baseFont) : StandardFontTable::Count;
    if (index >= StandardFontTable::Count)
        throw CFont_Exception(ECE_OperationNotPossible, "Not standard font.");
    return std::make_shared<FontDescription>(StandardFontTable::Instance()[index].description);
}

void Type1FontResource::LoadFontProgram(PDFObjectDictionary&, IPDFFile*, const FontDescription& descriptor)
{
    // Extents asked for before the program was read measured no face.
    m_extentsKnown.store(false, std::memory_order_release);
    const int kind = descriptor.fontFile.fontFileKind;
    if (kind == 2 || kind == 4)
        throw CFont_Exception(ECE_BadFontProgram, "Bad font file.");
    if (kind == 1 || kind == 3 || kind == 5) {
        m_program = descriptor.fontFile.fontFileData;
        if (m_freeType)
            m_face = m_freeType->CreateFace(m_program);
    } else {
        const std::size_t index = GetStandardFontIndex(descriptor.FontName);
        if (index < StandardFontTable::Count) {
            m_program = StandardFontTable::Instance()[index].description.fontFile.fontFileData;
            if (m_freeType)
                m_face = m_freeType->CreateFace(m_program);
        }
        // Installed fonts are not searched: without a program of its own a
        // font that is not standard gets the substitute.
    }
    if (!m_face)
        OpenSubstituteProgram(descriptor);
}

void Type1FontResource::LoadEncoding(const FontDescription& descriptor, PDFObject* entry, IPDFFile* file)
{
    m_encoding.clear();
    m_type1Encoding = std::make_shared<std::vector<std::string>>();
    m_encoding = LoadEncodingMap(entry, &descriptor, file);
    if (m_face)
        *m_type1Encoding = m_face->GetGlyphNames();
}

void Type1FontResource::LoadBuiltInEncoding(const FontDescription&)
{
    m_encoding.clear();
    m_type1Encoding = std::make_shared<std::vector<std::string>>();
    if (m_face) {
        m_encoding = m_face->GetBuiltInEncoding();
        *m_type1Encoding = m_face->GetGlyphNames();
    }
}

GlyphNameEncoding Type1FontResource::GetDefaultBaseEncoding(const FontDescription* descriptor) const
{
    if (descriptor && (descriptor->Flags & 4) && m_face)
        return m_face->GetBuiltInEncoding();
    return StandardEncoding();
}

std::uint8_t Type1FontResource::GetCharCode(const std::string& code) const
{
    for (char c : code) {
        if (c != 0)
            return static_cast<std::uint8_t>(c);
    }
    return 0;
}

std::uint32_t Type1FontResource::GetGlyphIndex(const std::string& code) const
{
    if (!m_type1Encoding)
        return 0;
    const auto entry = m_encoding.find(GetCharCode(code));
    const std::string& name = entry != m_encoding.end() ? entry->second : kNotDef;
    const std::vector<std::string>& names = *m_type1Encoding;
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
    if (!m_extentsKnown.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(m_extentsLock);
        if (!m_extentsKnown.load(std::memory_order_relaxed)) {
            m_extents = MeasureExtents();
            m_extentsKnown.store(true, std::memory_order_release);
        }
    }
    return m_extents;
}

// The face's box where the descriptor gives no extent or one past the
// face's.
Type1FontResource::Extents Type1FontResource::MeasureExtents() const
{
    const Math::Matrix m = GetFontMatrix();
    Extents extents;
    const float faceTop = m_face ? m.d * m_face->GetBBox().y2 + m.f : 0;
    const float ownTop = SimpleFontResource::GetAscent();
    extents.ascent = ownTop == 0 || (faceTop != 0 && faceTop < ownTop) ? faceTop : ownTop;
    const float faceBottom = m_face ? m.d * m_face->GetBBox().y1 + m.f : 0;
    float ownBottom = 0;
    if (m_descriptor) {
        float descent = m_descriptor->Descent != 0 ? m_descriptor->Descent : m_descriptor->FontBBox.y1;
        descent = extents.ascent > 0 ? -std::fabs(descent) : std::fabs(descent);
        ownBottom = m.d * descent + m.f;
    }
    extents.descent = ownBottom == 0 || (faceBottom != 0 && faceBottom > ownBottom) ? faceBottom : ownBottom;
    return extents;
}

bool Type1FontResource::ProgramIsSymbolic() const
{
    if (!m_face)
        return false;
    for (const auto& [code, name] : m_face->GetBuiltInEncoding()) {
        const auto standard = StandardEncoding().find(code);
        if (standard == StandardEncoding().end() || standard->second != name)
            return true;
    }
    return false;
}

std::u16string Type1FontResource::GetFaceFullName() const
{
    return m_face ? m_face->GetNames().GetStyledName() : std::u16string();
}

void Type1FontResource::DoUnload()
{
    SymbolFontResource::DoUnload();
    m_type1Encoding.reset();
    m_extentsKnown.store(false, std::memory_order_release);
}

// ---- TrueTypeFontResource --------------------------------------------------

std::shared_ptr<FontDescription> TrueTypeFontResource::CreateStandardDescription(const std::string& baseFont) const
{
    const std::size_t index = m_hasBaseFont ? GetStandardFontIndex(baseFont) : StandardFontTable::Count;
    if (index >= StandardFontTable::Count)
        throw CFont_Exception(ECE_OperationNotPossible, "Not standard font.");
    auto description = std::make_shared<FontDescription>(StandardFontTable::Instance()[index].description);
    description->fontFile.fontFileKind = 2;
    return description;
}

void TrueTypeFontResource::LoadFontProgram(PDFObjectDictionary&, IPDFFile*, const FontDescription& descriptor)
{
    const int kind = descriptor.fontFile.fontFileKind;
    if (kind == 1 || kind == 3 || kind == 4)
        throw CFont_Exception(ECE_BadFontProgram, "Bad font file.");
    if (kind == 2 || kind == 5) {
        m_program = descriptor.fontFile.fontFileData;
        if (m_freeType)
            m_face = m_freeType->CreateFace(m_program);
    }
    if (!m_face)
        OpenSubstituteProgram(descriptor);
}

void TrueTypeFontResource::LoadStandardWidths(const FontDescription& descriptor, const std::string& baseFont)
{
    // An embedded program named like a standard font ("Arial") gives its
    // own advances; the standard table stands in for an installed one.
    if (m_face && m_programOrigin == 0) {
        m_widths.clear();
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
        m_face && m_face->FindCharmap(3, 0) < 0 && m_face->FindCharmap(1, 0) < 0 && m_face->FindCharmap(3, 1) >= 0;
    if ((descriptor.Flags & 4) && m_programOrigin == 0 && !unicodeMapOnly && !ReadByGlyphNames()) {
        m_trueTypeEncoding = std::make_shared<std::map<std::uint8_t, std::uint32_t>>(BuildSymbolicCodeMap());
        m_encoding = LoadEncodingMap(entry, &descriptor, file);
        return;
    }
    BuildCodeMapFromNames(LoadEncodingMap(entry, &descriptor, file));
}

bool TrueTypeFontResource::ReadByGlyphNames() const
{
    // A program without any character map (some subsets keep only glyph
    // names) is read by the names of its codes, as other readers read it.
    return m_face && m_face->FindCharmap(3, 0) < 0 && m_face->FindCharmap(1, 0) < 0 && m_face->FindCharmap(3, 1) < 0
        && m_face->HasGlyphNames();
}

void TrueTypeFontResource::LoadBuiltInEncoding(const FontDescription& descriptor)
{
    if (!(descriptor.Flags & 4) || ReadByGlyphNames()) {
        BuildCodeMapFromNames(StandardEncoding());
        return;
    }
    try {
        m_encoding.clear();
        m_trueTypeEncoding = std::make_shared<std::map<std::uint8_t, std::uint32_t>>(BuildSymbolicCodeMap());
        m_encoding = StandardEncoding();
    } catch (const std::runtime_error&) {
        platform::IgnoreError("a program without a usable symbolic charmap is read by glyph names");
        BuildCodeMapFromNames(StandardEncoding());
    }
}

std::map<std::uint8_t, std::uint32_t> TrueTypeFontResource::BuildSymbolicCodeMap() const
{
    std::map<std::uint8_t, std::uint32_t> codes;
    if (!m_face)
        return codes;
    if (m_face->FindCharmap(3, 0) >= 0)
        return m_face->GetSymbolCodeMap();
    if (m_face->FindCharmap(1, 0) >= 0)
        return m_face->GetMacRomanCodeMap();
    // A (3, 1) map alone, as some symbol and barcode fonts have: the codes
    // are looked up in it, as themselves or at F0xx.
    if (m_face->FindCharmap(3, 1) >= 0) {
        codes = m_face->GetUnicodeCodeMap();
        if (!codes.empty())
            return codes;
    }
    for (std::uint32_t code = 0; code < 256; ++code)
        codes[static_cast<std::uint8_t>(code)] = code;
    return codes;
}

void TrueTypeFontResource::BuildCodeMapFromNames(const GlyphNameEncoding& source)
{
    // source may be the font's own encoding: work on a copy.
    const GlyphNameEncoding encoding = source;
    m_encoding.clear();
    m_trueTypeEncoding = std::make_shared<std::map<std::uint8_t, std::uint32_t>>();
    if (!m_face)
        return;
    auto& glyphs = *m_trueTypeEncoding;
    const auto enter = [&](std::uint8_t code, const std::string& name, std::uint32_t glyph) {
        glyphs[code] = glyph;
        m_encoding[code] = name;
    };
    if (m_face->FindCharmap(3, 1) >= 0) {
        m_face->SelectWindowsUnicodeCharmap();
        const GlyphList& glyphList = CharacterEncodings::GetInstance()->GetGlyphList();
        for (const auto& [code, name] : encoding) {
            const auto listed = glyphList.find(name);
            if (listed != glyphList.end()) {
                enter(code, name, m_face->GetCharIndex(listed->second));
                continue;
            }
            const std::string units = GlyphNameToUtf16(name);
            if (units.empty())
                continue;
            std::uint32_t value = 0;
            for (char byte : units)
                value = (value << 8) | static_cast<std::uint8_t>(byte);
            // A character past the first plane comes as a surrogate pair.
            if (units.size() == 4 && (value >> 16) >= 0xD800 && (value >> 16) <= 0xDBFF && (value & 0xFFFF) >= 0xDC00
                && (value & 0xFFFF) <= 0xDFFF)
                value = 0x10000 + (((value >> 16) - 0xD800) << 10) + ((value & 0xFFFF) - 0xDC00);
            enter(code, name, m_face->GetCharIndex(value));
        }
        return;
    }
    if (m_face->FindCharmap(3, 0) >= 0) {
        // A symbol map without a Unicode one: the program lists its glyphs
        // by code byte whatever the descriptor's flags say (at F0xx, or at
        // the code itself), as readers draw them; a glyph name stands in for
        // a code the map lacks.
        const std::map<std::uint8_t, std::uint32_t> symbolCodes = m_face->GetSymbolCodeMap();
        const bool named = m_face->HasGlyphNames();
        for (const auto& [code, name] : encoding) {
            const auto listed = symbolCodes.find(code);
            const std::uint32_t glyph =
                listed != symbolCodes.end() ? listed->second : (named ? m_face->GetNameIndex(name) : 0);
            if (glyph != 0)
                enter(code, name, glyph);
        }
        for (const auto& [code, glyph] : symbolCodes)
            glyphs.emplace(code, glyph);
        return;
    }
    if (m_face->HasGlyphNames()) {
        for (const auto& [code, name] : encoding) {
            const std::uint32_t glyph = m_face->GetNameIndex(name);
            if (glyph != 0)
                enter(code, name, glyph);
        }
        return;
    }
    if (m_face->FindCharmap(1, 0) < 0)
        throw CFont_Exception(ECE_BadFontProgram, "Wrong font build-in encoding");
    m_face->SelectMacRomanCharmap();
    for (const auto& [code, name] : encoding) {
        const auto mac = MacRomanGlyphCodes().find(name);
        if (mac != MacRomanGlyphCodes().end())
            enter(code, name, m_face->GetCharIndex(mac->second));
    }
}

bool TrueTypeFontResource::ProgramIsSymbolic() const
{
    return m_face && m_face->FindCharmap(3, 0) >= 0 && m_face->FindCharmap(3, 1) < 0;
}

void TrueTypeFontResource::CompleteBaseEncoding(GlyphNameEncoding& encoding) const
{
    for (const auto& [code, name] : StandardEncoding())
        encoding.emplace(code, name);
}

std::uint32_t TrueTypeFontResource::GetGlyphIndex(const std::string& code) const
{
    if (!m_trueTypeEncoding || code.empty())
        return 0;
    const auto found = m_trueTypeEncoding->find(static_cast<std::uint8_t>(code[0]));
    return found != m_trueTypeEncoding->end() ? found->second : 0;
}

char16_t TrueTypeFontResource::UnicodeFromGlyphName(const std::string& code) const
{
    if (const char16_t unicode = SimpleFontResource::UnicodeFromGlyphName(code))
        return unicode;
    if (!m_face || !m_face->HasGlyphNames())
        return 0;
    const std::uint32_t glyph = GetGlyphIndex(code);
    return glyph == 0 ? 0 : UnicodeOfGlyphName(m_face->GetGlyphName(glyph));
}

float TrueTypeFontResource::GetAscent() const
{
    const Math::Matrix m = GetFontMatrix();
    return m_face ? m.d * m_face->GetBBox().y2 + m.f : 0;
}

float TrueTypeFontResource::GetDescent() const
{
    const Math::Matrix m = GetFontMatrix();
    return m_face ? m.d * m_face->GetBBox().y1 + m.f : 0;
}

void TrueTypeFontResource::DoUnload()
{
    SymbolFontResource::DoUnload();
    m_trueTypeEncoding.reset();
}

const std::array<FontResource::ByteCode, 256>& FontResource::GetByteCodes() const
{
    std::call_once(m_byteCodesOnce, [this] {
        auto codes = std::make_unique<std::array<ByteCode, 256>>();
        for (int byte = 0; byte < 256; ++byte) {
            const std::string code(1, static_cast<char>(byte));
            ByteCode& entry = (*codes)[static_cast<size_t>(byte)];
            entry.glyphIndex = GetGlyphIndex(code);
            entry.unicode = GetUnicode(code);
            entry.width = GetWidth(code);
        }
        m_byteCodes = std::move(codes);
    });
    return *m_byteCodes;
}

namespace {

// Moves the text matrix past a shown symbol by its displacement.
void MovePast(const CSymbol& symbol, const CText_State& state, Math::Matrix& tm)
{
    const auto [tx, ty] = CSymbol::GetDisplacement(state, symbol);
    Math::Matrix moved = tm;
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
        if (!table) {
            symbols.push_back(ShowCode(std::string(1, byte), state, tm));
            continue;
        }
        const ByteCode& entry = (*table)[static_cast<uint8_t>(byte)];
        const CSymbol& symbol =
            symbols.emplace_back(state, std::string(1, byte), entry.glyphIndex, entry.unicode, entry.width);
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
    for (const CSymbol& symbol : symbols)
        bytes += symbol.code.view();
    return bytes;
}

} // namespace Core
