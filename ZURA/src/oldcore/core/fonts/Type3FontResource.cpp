/*
 * Loads and serves fonts whose glyphs are content streams instead of outlines in a font program.
 * Loading only records the box, the matrix, the encoding and a reference to each glyph procedure;
 * UpdateGlyphDescription parses the procedures later, on demand. A glyph index is the position of
 * the glyph's name in the sorted map of parsed procedures, so GetGlyphIndex, GetGlyphProcedure and
 * HasGlyphForUnicode find nothing until that parse has been done.
 */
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
    explicit ParsingMark(bool& flag) : flag_(flag) { flag_ = true; }
    ~ParsingMark() { flag_ = false; }
    ParsingMark(const ParsingMark&) = delete;
    ParsingMark& operator=(const ParsingMark&) = delete;

private:
    bool& flag_;
};

} // namespace

// fetch_add returns the count before the increment, so the first font gets serial 0, and fonts
// made on several threads still get different numbers.
Type3FontResource::Type3FontResource(CFree_Type* freeType)
    : SimpleFontResource(freeType), serial_(g_type3Count.fetch_add(1))
{
}

Type3FontResource::~Type3FontResource() = default;

void Type3FontResource::DoLoad(PDFObject* object, Repository& repository,
    const std::shared_ptr<PageRepository>& context)
{
    // Set before the base class loads, because LoadFontProgram builds the glyph resources only
    // when it is known. Only the address is kept, so the repository must still exist when the
    // procedures are parsed.
    repository_ = &repository;
    SimpleFontResource::DoLoad(object, repository, context);
}

void Type3FontResource::LoadFontProgram(PDFObjectDictionary& dictionary, IPDFFile* file, const FontDescription&)
{
    charProcs_.clear();
    glyphResources_.reset();
    fontBBox_ = GetRequiredArray(dictionary, "FontBBox", file)->GetRectangle(file);
    fontMatrix_ = GetRequiredArray(dictionary, "FontMatrix", file)->GetMatrix(file);
    const Math::Matrix& m = fontMatrix_;
    // True when the matrix mirrors the glyphs with y pointing down: [0.001 0 0 -0.001 0 0] has d <
    // 0 and a negative determinant. A half turn, with a and d both -0.001, has a positive
    // determinant and does not count.
    flipsGlyphs_ = m.d < 0 && m.a * m.d - m.b * m.c < 0;
    const PDFObjectDictionary* procedures = dictionary.GetRequiredDictionary("CharProcs", file);
    for (const auto& [name, value] : procedures->GetEntries()) {
        const auto* reference = PDFObjectCast<PDFObjectReference>(value.get());
        if (!reference)
            throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
        // The clone belongs to the font, so the procedures can still be looked up when the
        // dictionary is gone.
        charProcs_[name] = std::shared_ptr<PDFObjectReference>(reference->Clone());
    }
    if (const PDFObjectDictionary* resources = GetOptionalDictionary(dictionary, "Resources", file)) {
        if (repository_) {
            glyphResources_ = std::make_shared<PageRepository>(*repository_);
            glyphResources_->SetResources(std::shared_ptr<PDFObjectDictionary>(resources->Clone()));
        }
    }
}

void Type3FontResource::LoadEncoding(const FontDescription& descriptor, PDFObject* entry, IPDFFile* file)
{
    encoding_ = LoadEncodingMap(entry, &descriptor, file);
}

void Type3FontResource::LoadBuiltInEncoding(const FontDescription&)
{
    throw CFont_Exception(ECE_OperationNotPossible, "Type3 font hasn't standard encoding.");
}

void Type3FontResource::DoUnload()
{
    SimpleFontResource::DoUnload();
    charProcs_.clear();
    glyphResources_.reset();
}

void Type3FontResource::UpdateGlyphDescription(const std::shared_ptr<PageRepository>& resources)
{
    // Parsing happens once: after it, a call with other resources changes nothing.
    if (!glyphProcedures_.empty() || charProcs_.empty() || !repository_)
        return;
    // A procedure may select this font again, directly or through other
    // Type 3 fonts: the document's guard refuses the font's number while its
    // procedures are parsed on this thread and bounds the nesting; the mark
    // does the same for a font made from a direct dictionary (number 0).
    // The refusal is an error, so that the content builder drops that
    // selection: a procedure never shows text in the font it belongs to,
    // which could not be drawn and would hold the font in a cycle.
    const PDFObjectReference* reference = GetReference();
    Repository::LoadingGuard guard(*repository_, reference ? reference->GetNumber() : 0);
    if (parsing_ || !guard.Entered())
        throw CFont_Exception(ECE_WrongObjectValue, kSelfSelection);
    // Made only after the test above. A refused nested call that already held a mark would clear
    // the flag on its way out, while the outer call is still parsing.
    ParsingMark mark(parsing_);

    // The font's own resources come first, then those the caller passes, then an empty set.
    std::shared_ptr<PageRepository> glyphResources = glyphResources_ ? glyphResources_ : resources;
    if (!glyphResources)
        glyphResources = std::make_shared<PageRepository>(*repository_);
    // Filled aside and moved into place at the end, so an exception that escapes the loop leaves
    // glyphProcedures_ empty and a later call starts again.
    std::map<std::string, std::shared_ptr<PageElementSequence>> procedures;
    for (const auto& [name, procedure] : charProcs_) {
        std::shared_ptr<PageElementSequence> sequence;
        try {
            sequence = repository_->LoadContent(procedure.get(), glyphResources, nullptr, nullptr);
        } catch (const std::runtime_error& error) {
            // A procedure whose stream cannot be read draws nothing.
            RecordSkippedError({.sink = &repository_->GetFile(),
                                   .what = "Type 3 glyph procedure /" + name + " cannot be read",
                                   .outcome = "it draws nothing"},
                error);
        }
        // An unreadable procedure keeps its name with empty content, so it still has an index and
        // GetGlyphProcedure does not return null for it.
        procedures[name] = sequence ? sequence : repository_->MakeEmptyContent();
    }
    glyphProcedures_ = std::move(procedures);
}

std::shared_ptr<PageElementSequence> Type3FontResource::GetGlyphProcedure(std::uint32_t glyphIndex) const
{
    if (glyphIndex >= glyphProcedures_.size())
        return nullptr;
    return std::next(glyphProcedures_.begin(), static_cast<std::ptrdiff_t>(glyphIndex))->second;
}

// A code without an encoding entry falls back to the kNotDef name. With procedures a, b and c, a
// code for b gives 1, and a name that is not among them gives 3, the map's size, which
// GetGlyphProcedure answers with null.
std::uint32_t Type3FontResource::GetGlyphIndex(const std::string& code) const
{
    const auto entry = encoding_.find(GetCharCode(code));
    const std::string& name = entry != encoding_.end() ? entry->second : kNotDef;
    const auto found = glyphProcedures_.find(name);
    return static_cast<std::uint32_t>(std::distance(glyphProcedures_.begin(), found));
}

bool Type3FontResource::HasGlyphForUnicode(char16_t character) const
{
    if (!HasCodeForUnicode(character))
        return false;
    const std::string code = GetCodeForUnicode(character);
    const auto entry = encoding_.find(GetCharCode(code));
    // Unlike GetGlyphIndex there is no fallback to kNotDef here: the character needs a procedure
    // under its own name.
    return entry != encoding_.end() && glyphProcedures_.count(entry->second) != 0;
}

Math::Rectangle Type3FontResource::GetFontBBox() const
{
    Math::Rectangle box = fontBBox_;
    box.flag1 = true;
    box.flag2 = true;
    return box;
}

// A descriptor value of 0 counts as not given, and the box decides. Its corners may come in either
// order, hence max and min: with y from -200 to 800 the ascent comes from 800 and the descent from
// -200. A box without height gives the fixed 100, which is not converted by the font matrix.
float Type3FontResource::GetAscent() const
{
    if (descriptor_ && descriptor_->Ascent != 0)
        return ToTextSpaceY(descriptor_->Ascent);
    const float top = std::max(fontBBox_.y1, fontBBox_.y2);
    const float bottom = std::min(fontBBox_.y1, fontBBox_.y2);
    return top - bottom == 0 ? 100.0f : ToTextSpaceY(top);
}

float Type3FontResource::GetDescent() const
{
    if (descriptor_ && descriptor_->Descent != 0)
        return ToTextSpaceY(descriptor_->Descent);
    const float top = std::max(fontBBox_.y1, fontBBox_.y2);
    const float bottom = std::min(fontBBox_.y1, fontBBox_.y2);
    return top - bottom == 0 ? -50.0f : ToTextSpaceY(bottom);
}

// The name is worked out at the first call and kept. Without a descriptor the serial number keeps
// fonts apart, as in "Type3_0"; otherwise the descriptor's family is used, or its font name when
// the family is empty.
FontKey Type3FontResource::GetFamilyName()
{
    if (!familyNameKnown_) {
        std::u16string name;
        if (!descriptor_) {
            const std::string number = "Type3_" + std::to_string(serial_);
            name.assign(number.begin(), number.end());
        } else if (descriptor_->FontFamily.empty()) {
            name = PDFObjectLiteral(descriptor_->FontName).GetTextString();
        } else {
            name = descriptor_->FontFamily;
        }
        familyName_ = FontKey{name, GetFontFormat()};
        familyNameKnown_ = true;
    }
    return familyName_;
}

} // namespace Core
