#include "fonts/Type3FontResource.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "fonts/FontDictionary.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace Core {

namespace {

// Counts the Type 3 fonts made in this process; names fonts without a
// descriptor.
std::atomic<int> g_type3Count{0};

const char* const kSelfSelection = "Type3 font selected by its own glyph procedures.";

// Marks the font's procedures as being parsed for as long as it lives.
class ParsingMark {
public:
    explicit ParsingMark(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ParsingMark() { m_flag = false; }
    ParsingMark(const ParsingMark&) = delete;
    ParsingMark& operator=(const ParsingMark&) = delete;

private:
    bool& m_flag;
};

} // namespace

Type3FontResource::Type3FontResource(CFree_Type* freeType)
    : SimpleFontResource(freeType), m_serial(g_type3Count.fetch_add(1))
{
}

Type3FontResource::~Type3FontResource() = default;

void Type3FontResource::DoLoad(PDFObject* object, Repository& repository,
    const std::shared_ptr<PageRepository>& context)
{
    m_repository = &repository;
    SimpleFontResource::DoLoad(object, repository, context);
}

void Type3FontResource::LoadFontProgram(PDFObjectDictionary& dictionary, IPDFFile* file, const FontDescription&)
{
    m_charProcs.clear();
    m_glyphResources.reset();
    m_fontBBox = GetRequiredArray(dictionary, "FontBBox", file)->GetRectangle(file);
    m_fontMatrix = GetRequiredArray(dictionary, "FontMatrix", file)->GetMatrix(file);
    const PDFObjectDictionary* procedures = dictionary.GetRequiredDictionary("CharProcs", file);
    for (const auto& [name, value] : procedures->GetEntries()) {
        const auto* reference = PDFObjectCast<PDFObjectReference>(value.get());
        if (!reference)
            throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
        m_charProcs[name] = std::shared_ptr<PDFObjectReference>(reference->Clone());
    }
    if (const PDFObjectDictionary* resources = GetOptionalDictionary(dictionary, "Resources", file)) {
        if (m_repository) {
            m_glyphResources = std::make_shared<PageRepository>(*m_repository);
            m_glyphResources->SetResources(std::shared_ptr<PDFObjectDictionary>(resources->Clone()));
        }
    }
}

void Type3FontResource::LoadEncoding(const FontDescription& descriptor, PDFObject* entry, IPDFFile* file)
{
    m_encoding = LoadEncodingMap(entry, &descriptor, file);
}

void Type3FontResource::LoadBuiltInEncoding(const FontDescription&)
{
    throw CFont_Exception(ECE_OperationNotPossible, "Type3 font hasn't standard encoding.");
}

void Type3FontResource::DoUnload()
{
    SimpleFontResource::DoUnload();
    m_charProcs.clear();
    m_glyphResources.reset();
}

void Type3FontResource::UpdateGlyphDescription(const std::shared_ptr<PageRepository>& resources)
{
    if (!m_glyphProcedures.empty() || m_charProcs.empty() || !m_repository)
        return;
    // A procedure may select this font again, directly or through other
    // Type 3 fonts: the document's guard refuses the font's number while its
    // procedures are parsed on this thread and bounds the nesting; the mark
    // does the same for a font made from a direct dictionary (number 0).
    // The refusal is an error, so that the content builder drops that
    // selection: a procedure never shows text in the font it belongs to,
    // which could not be drawn and would hold the font in a cycle.
    const PDFObjectReference* reference = GetReference();
    Repository::LoadingGuard guard(*m_repository, reference ? reference->GetNumber() : 0);
    if (m_parsing || !guard.Entered())
        throw CFont_Exception(ECE_WrongObjectValue, kSelfSelection);
    ParsingMark mark(m_parsing);

    std::shared_ptr<PageRepository> glyphResources = m_glyphResources ? m_glyphResources : resources;
    if (!glyphResources)
        glyphResources = std::make_shared<PageRepository>(*m_repository);
    std::map<std::string, std::shared_ptr<PageElementSequence>> procedures;
    for (const auto& [name, procedure] : m_charProcs) {
        std::shared_ptr<PageElementSequence> sequence;
        try {
            sequence = m_repository->LoadContent(procedure.get(), glyphResources, nullptr, nullptr);
        } catch (const std::runtime_error& error) {
            // A procedure whose stream cannot be read draws nothing.
            RecordSkippedError({.sink = &m_repository->GetFile(),
                                   .what = "Type 3 glyph procedure /" + name + " cannot be read",
                                   .outcome = "it draws nothing"},
                error);
        }
        procedures[name] = sequence ? sequence : m_repository->MakeEmptyContent();
    }
    m_glyphProcedures = std::move(procedures);
}

std::shared_ptr<PageElementSequence> Type3FontResource::GetGlyphProcedure(std::uint32_t glyphIndex) const
{
    if (glyphIndex >= m_glyphProcedures.size())
        return nullptr;
    return std::next(m_glyphProcedures.begin(), static_cast<std::ptrdiff_t>(glyphIndex))->second;
}

std::uint32_t Type3FontResource::GetGlyphIndex(const std::string& code) const
{
    const auto entry = m_encoding.find(GetCharCode(code));
    const std::string& name = entry != m_encoding.end() ? entry->second : kNotDef;
    const auto found = m_glyphProcedures.find(name);
    return static_cast<std::uint32_t>(std::distance(m_glyphProcedures.begin(), found));
}

bool Type3FontResource::HasGlyphForUnicode(char16_t character) const
{
    if (!HasCodeForUnicode(character))
        return false;
    const std::string code = GetCodeForUnicode(character);
    const auto entry = m_encoding.find(GetCharCode(code));
    return entry != m_encoding.end() && m_glyphProcedures.count(entry->second) != 0;
}

Math::Rectangle Type3FontResource::GetFontBBox() const
{
    Math::Rectangle box = m_fontBBox;
    box.flag1 = true;
    box.flag2 = true;
    return box;
}

float Type3FontResource::GetAscent() const
{
    if (m_descriptor && m_descriptor->Ascent != 0)
        return ToTextSpaceY(m_descriptor->Ascent);
    const float top = std::max(m_fontBBox.y1, m_fontBBox.y2);
    const float bottom = std::min(m_fontBBox.y1, m_fontBBox.y2);
    return top - bottom == 0 ? 100.0f : ToTextSpaceY(top);
}

float Type3FontResource::GetDescent() const
{
    if (m_descriptor && m_descriptor->Descent != 0)
        return ToTextSpaceY(m_descriptor->Descent);
    const float top = std::max(m_fontBBox.y1, m_fontBBox.y2);
    const float bottom = std::min(m_fontBBox.y1, m_fontBBox.y2);
    return top - bottom == 0 ? -50.0f : ToTextSpaceY(bottom);
}

FontKey Type3FontResource::GetFamilyName()
{
    if (!m_familyNameKnown) {
        std::u16string name;
        if (!m_descriptor) {
            const std::string number = "Type3_" + std::to_string(m_serial);
            name.assign(number.begin(), number.end());
        } else if (m_descriptor->FontFamily.empty()) {
            name = PDFObjectLiteral(m_descriptor->FontName).GetTextString();
        } else {
            name = m_descriptor->FontFamily;
        }
        m_familyName = FontKey{name, GetFontFormat()};
        m_familyNameKnown = true;
    }
    return m_familyName;
}

} // namespace Core
