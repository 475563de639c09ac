/*
 * Turns a CIDFont dictionary into tables keyed by CID and an open font face, and can write the
 * font back over a subset of its program. Loading runs in a fixed order: the character collection,
 * the descriptor, the program (embedded, installed or substitute), the glyph map, then the widths,
 * which are read in thousandths and scaled by the font matrix at the end. The origin recorded
 * while the program is opened later decides whether the font can be subset. Damage in the map or
 * the metric arrays is reported and passed over, while an embedded program of the wrong kind
 * throws. The two subclasses differ in the program kinds they accept and share one lookup from CID
 * to glyph.
 */
#include "fonts/CIDFontResource.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "base/Limits.h"
#include "fonts/Symbol.h"
#include "fonts/Text_State.h"
#include "cos/PDFObject.h"
#include "base/PDFDiagnostics.h"
#include "file/PDFFile.h"
#include "fonts/CompositeFontBuilder.h"
#include "fonts/FontDescriptor.h"
#include "fonts/FontDictionary.h"
#include "fonts/FontSubset.h"
#include "fonts/FontSubstitution.h"
#include "fonts/FreeTypeFace.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Core {

namespace {

// Being noreturn, it lets the overrides below that have a return type end without a return
// statement.
[[noreturn]] void ThrowNotForDescendant()
{
    throw CFont_Exception(ECE_OperationNotPossible, "");
}

// Element i of a /W or /W2 array, a reference resolved; null past its end.
PDFObject* ElementAt(const PDFObjectArray& array, std::size_t i, IPDFFile* file)
{
    return i < array.GetCount() ? ResolveObject(array.Get(i), file) : nullptr;
}

std::int64_t RequiredInteger(const PDFObjectArray& array, std::size_t i, IPDFFile* file)
{
    const auto* integer = PDFObjectCast<PDFObjectInt>(ElementAt(array, i, file));
    if (!integer)
        throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
    return integer->GetIntValue();
}

float RequiredNumber(const PDFObjectArray& array, std::size_t i, IPDFFile* file)
{
    const PDFObject* number = ElementAt(array, i, file);
    if (!PDFObjectCast<PDFObjectInt>(number) && !PDFObjectCast<PDFObjectReal>(number))
        throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
    return NumberValue(number);
}

// Calls set(cid, cid - first) for the CIDs from first to last that a
// CID-keyed font can have (0 to kMaxCID); the rest of the run is dropped.
template <class Set>
void ForEachCID(std::int64_t first, std::int64_t last, Set set)
{
    // The range is clamped before the loop, so a damaged one such as 0 to 4000000000 costs no more
    // steps than there are valid CIDs.
    if (first > Limits::kMaxCID || last < 0)
        return;
    const std::int64_t to = std::min<std::int64_t>(last, Limits::kMaxCID);
    // The second argument counts from the declared first, not from the clamped start: with first =
    // -2, CID 0 gets 2 and so takes the third entry of its list.
    for (std::int64_t cid = std::max<std::int64_t>(first, 0); cid <= to; ++cid)
        set(static_cast<std::int32_t>(cid), cid - first);
}

// Walks a /W or /W2 array: groups "first last v..." (valuesPerCID numbers
// for every CID of the range) and "first [v v ...]" (valuesPerCID numbers a
// CID). An incomplete group or a bad form raises badDefinition.
template <class Set>
void WalkMetricsArray(const PDFObjectArray& array, IPDFFile* file, std::size_t valuesPerCID, const char* badDefinition,
    Set set)
{
    // This one buffer is refilled for later CIDs and groups, so set must copy what it wants to
    // keep.
    std::vector<float> values(valuesPerCID);
    std::size_t i = 0;
    while (i < array.GetCount()) {
        // Values go to set while the array is being read, so a throw further on leaves the earlier
        // groups in the caller's table.
        const std::int64_t first = RequiredInteger(array, i, file);
        PDFObject* next = ElementAt(array, i + 1, file);
        if (!next)
            throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
        if (const auto* last = PDFObjectCast<PDFObjectInt>(next)) {
            // The whole group has to fit: with one value per CID, 10 20 500 takes three elements
            // from i, and an array that ends after 20 is refused. A last equal to first is a valid
            // range of one CID.
            if (last->GetIntValue() < first || i + 2 + valuesPerCID > array.GetCount())
                throw CFont_Exception(ECE_WrongObjectValue, badDefinition);
            for (std::size_t v = 0; v < valuesPerCID; ++v)
                values[v] = RequiredNumber(array, i + 2 + v, file);
            ForEachCID(first, last->GetIntValue(), [&](std::int32_t cid, std::int64_t) { set(cid, values); });
            i += 2 + valuesPerCID;
        } else if (const auto* list = PDFObjectCast<PDFObjectArray>(next)) {
            // With three values per CID, a list of 6 numbers describes two CIDs and a list of 7 is
            // refused. An empty list passes: last becomes first - 1 and no CID is set.
            if (list->GetCount() % valuesPerCID != 0)
                throw CFont_Exception(ECE_WrongObjectValue, badDefinition);
            // A run past the largest CID is dropped before its end is computed.
            const auto count = static_cast<std::int64_t>(list->GetCount() / valuesPerCID);
            // With first = 5 and three CIDs in the list, last is 7. For a huge first the sum could
            // overflow the 64-bit integer, hence the test in front of it.
            const std::int64_t last = first > Limits::kMaxCID ? first : first + count - 1;
            ForEachCID(first, last, [&](std::int32_t cid, std::int64_t k) {
                // k is the CID's place in the list, so its values start at k * valuesPerCID.
                // Numbers that belong to CIDs outside the valid range are skipped without a type
                // check.
                for (std::size_t v = 0; v < valuesPerCID; ++v)
                    values[v] = RequiredNumber(*list, static_cast<std::size_t>(k) * valuesPerCID + v, file);
                set(cid, values);
            });
            i += 2;
        } else {
            throw CFont_Exception(ECE_WrongObjectValue, badDefinition);
        }
    }
}

// A width of text space for a font size of 1 in thousandths, as /W and /DW
// hold it; rounded, so that a width read as 600 is written as 600 again.
std::int64_t ToGlyphSpace(float width)
{
    return std::lround(width * 1000);
}

} // namespace

// ---- CIDFontResource --------------------------------------------------------

void CIDFontResource::ReadCIDSystemInfo(PDFObject* object, IPDFFile* file)
{
    // An object that does not resolve to a dictionary leaves systemInfo_ as it was and raises
    // nothing here.
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return;
    PDFObject* info = GetRequired(*dictionary, "CIDSystemInfo", file);
    auto* infoDictionary = PDFObjectCast<PDFObjectDictionary>(info);
    if (!infoDictionary)
        throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
    systemInfo_.Registry = GetRequiredString(*infoDictionary, "Registry", file)->GetBytes();
    systemInfo_.Ordering = GetRequiredString(*infoDictionary, "Ordering", file)->GetBytes();
    const PDFObjectInt* supplement = GetOptionalInteger(*infoDictionary, "Supplement", file);
    systemInfo_.Supplement = supplement ? static_cast<std::int32_t>(GetIntegerValue(supplement)) : 0;
}

// The order matters: the parent's name and the collection must be in place before LoadFontObject,
// because reading the dictionary may fall back on that name and the search for an installed font
// matches against systemInfo_.
void CIDFontResource::LoadDescendant(PDFObject* object, IPDFFile* file, const std::string& parentBaseFont)
{
    parentBaseFont_ = parentBaseFont;
    ReadCIDSystemInfo(object, file);
    LoadFontObject(object, file);
}

// Loaded this way the font has no parent name, so a dictionary with neither a descriptor nor a
// BaseFont ends up with an empty name.
void CIDFontResource::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    LoadDescendant(object, &repository.GetFile());
}

// Each step feeds a later one: the name goes into the descriptor made up when there is none, the
// descriptor selects the program, and the width table must be complete before it is scaled.
void CIDFontResource::LoadFontDictionary(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    const bool baseFont = GetOptionalNameText(dictionary, "BaseFont", file, baseFont_);
    if (const PDFObjectDictionary* descriptor = GetOptionalDictionary(dictionary, "FontDescriptor", file)) {
        if (!baseFont)
            throw CFont_Exception(ECE_MissingEntry, "font without BaseFont entry");
        descriptor_ = ParseFontDescriptor(*descriptor, file);
    } else {
        // Some writers of CJK fonts name the font and give its widths but
        // no descriptor (and sometimes no name but the parent's): the font
        // is read with a descriptor of its name alone, and drawn with an
        // installed font of its collection.
        if (file)
            file->ReportDiagnostic(EDK_Repaired, -1, -1, "CIDFont without /FontDescriptor; read by its name");
        if (!baseFont)
            baseFont_ = parentBaseFont_;
        descriptor_ = std::make_shared<FontDescription>();
        descriptor_->FontName = baseFont_;
    }
    // Both paths above have set descriptor_ by now. The choice of a substitute needs that, since
    // it goes through GetStyle, which reads the member and not the argument.
    LoadFontProgram(*descriptor_);
    // The face reads the embedded program from program_; the descriptor's
    // copy of the same bytes (a whole font program) is never read again.
    if (programOrigin_ == 0 && !program_.empty())
        std::string().swap(descriptor_->fontFile.fontFileData);

    // A damaged /CIDToGIDMap, /W or /W2 costs the font that entry (or the
    // rest of it), never its program: other readers draw the font's own
    // glyphs all the same.
    PDFObject* map = GetOptional(dictionary, "CIDToGIDMap", file);
    const auto* mapName = PDFObjectCast<PDFObjectName>(map);
    // The name StandardEncoding is treated as if the entry were absent, so it raises no diagnostic
    // and the CIDs stay glyph indices.
    if (map && !(mapName && mapName->GetValue() == "StandardEncoding")) {
        // When reading the map throws, the subclass has not yet assigned its cidToGidMap_. On a
        // freshly loaded font that pointer is still null, which MapCID takes as the identity.
        ReadLeniently<CCore_Exception>({.sink = file,
                                           .what = "a CIDFont's /CIDToGIDMap cannot be read",
                                           .outcome = "its CIDs are taken as glyph indices"},
            [&] { LoadEncoding(map, file); });
    }

    LoadWidths(dictionary, file);
    // Must run once, after LoadWidths: it converts the stored values in place, so a second call
    // would scale them twice.
    ScaleWidths(GetFontMatrix());
}

// Tries the embedded program, or an installed font when there is none, and falls back on a
// substitute whenever no face results. Kind 0 means that the descriptor carries no program.
// Without a FreeType instance no face can be made, so even an embedded program gives way to the
// substitute bytes.
void CIDFontResource::OpenProgram(const FontDescription& descriptor, int kind1, int kind2)
{
    const int kind = descriptor.fontFile.fontFileKind;
    if (kind != 0 && kind != kind1 && kind != kind2)
        throw CFont_Exception(ECE_BadFontProgram, "Bad font file.");
    if (kind != 0) {
        // The face reads these bytes in place, so program_ is filled before the face is created
        // and must not change while the face lives.
        program_ = descriptor.fontFile.fontFileData;
        if (freeType_)
            face_ = freeType_->CreateFace(program_);
    } else if (OpenInstalledProgram(descriptor)) {
        return;
    }
    // A font that FreeType cannot open, or without a program and without an
    // installed font for it, is drawn with the substitute.
    if (face_)
        return;
    // An origin of 2 marks the bytes as not the font's own, which keeps SaveSubset from writing
    // them out.
    programOrigin_ = 2;
    // No face is open at this point, so the style comes from the suffix of the font's name.
    // GetStyle keeps that answer, and the substitute face opened below does not alter it.
    const int style = GetStyle();
    program_ = (descriptor.Flags & 2) ? GetSerifSubstituteProgram(style) : GetSansSubstituteProgram(style);
    if (freeType_)
        face_ = freeType_->CreateFace(program_);
}

// Finds a font on the system by name, descriptor and collection. On failure face_ is empty, which
// sends OpenProgram on to the substitute; on success program_ is not filled, because the face was
// opened from a file.
bool CIDFontResource::OpenInstalledProgram(const FontDescription& descriptor)
{
    if (!freeType_)
        return false;
    // The descriptor's name wins over BaseFont. ABCDEF+Name is looked up as Name, while a bare tag
    // of seven characters is kept whole so that the name does not become empty.
    std::string name = descriptor.FontName.empty() ? baseFont_ : descriptor.FontName;
    // A subset tag names no installed font.
    if (name.size() > 7 && name[6] == '+'
        && std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.erase(0, 7);
    SystemFonts::FontEntry entry;
    if (!MatchSystemFont(name, descriptor, &systemInfo_, entry))
        return false;
    face_ = freeType_->CreateFaceFromFile(entry.path, entry.faceIndex);
    if (!face_)
        return false;
    // Set once the face is open, so that a match that cannot be opened does not pass for an
    // installed font.
    programOrigin_ = 1;
    return true;
}

void CIDFontResource::LoadWidths(const PDFObjectDictionary& dictionary, IPDFFile* file)
{
    widths_.clear();
    const PDFObject* defaultWidth = GetOptionalNumber(dictionary, "DW", file);
    // Still in thousandths, like the /W values; ScaleWidths converts both together.
    defaultWidth_ = defaultWidth ? NumberValue(defaultWidth) : 1000;
    if (const PDFObjectArray* widths = GetOptionalArray(dictionary, "W", file)) {
        ReadLeniently<CCore_Exception>({.sink = file,
                                           .what = "a CIDFont's /W cannot be read to its end",
                                           .outcome = "the CIDs past the damage take /DW"},
            [&] {
                // Widths are stored as the walk goes, so those ahead of the damage survive. A CID
                // given twice keeps the later width.
                WalkMetricsArray(*widths, file, 1, "Bad widths definition.",
                    [this](std::int32_t cid, const std::vector<float>& values) { widths_[cid] = values[0]; });
            });
    }
    // Read under a guard of its own, so damage in /W does not cost the vertical metrics. Inside
    // it, a bad /DW2 also ends the reading of /W2.
    ReadLeniently<CCore_Exception>({.sink = file,
                                       .what = "a CIDFont's vertical metrics cannot be read to their end",
                                       .outcome = "the CIDs past the damage take the default metrics"},
        [&] { LoadVerticalMetrics(dictionary, file); });
}

void CIDFontResource::LoadVerticalMetrics(const PDFObjectDictionary& dictionary, IPDFFile* file)
{
    verticalMetrics_.clear();
    if (const PDFObjectArray* defaults = GetOptionalArray(dictionary, "DW2", file)) {
        // The array holds vy first and w1y second, the reverse of their order in a /W2 group.
        // Without /DW2 the defaults keep their present values, initially 880 and -1000.
        defaultVerticalMetrics_.vy = RequiredNumber(*defaults, 0, file);
        defaultVerticalMetrics_.w1y = RequiredNumber(*defaults, 1, file);
    }
    const PDFObjectArray* metrics = GetOptionalArray(dictionary, "W2", file);
    if (!metrics)
        return;
    WalkMetricsArray(*metrics, file, 3, "Bad vertical metrics definition.",
        [this](std::int32_t cid, const std::vector<float>& values) {
            // A /W2 group gives w1y, vx and vy in this order, the same as in the initial default
            // of -1000, 500, 880. These values are not scaled by the font matrix.
            verticalMetrics_[cid] = VerticalMetrics{values[0], values[1], values[2]};
        });
}

void CIDFontResource::ScaleWidths(const Math::Matrix& matrix)
{
    // With a matrix whose a is 0.001, a width of 600 becomes 0.6. The absolute value keeps widths
    // positive for a matrix that mirrors the glyphs.
    for (auto& entry : widths_)
        entry.second = std::fabs(matrix.a * entry.second);
    defaultWidth_ = std::fabs(matrix.a * defaultWidth_);
}

void CIDFontResource::DoUnload()
{
    // The face goes before the program, because it reads the bytes of program_ in place.
    descriptor_.reset();
    face_.reset();
    program_.clear();
    widths_.clear();
    verticalMetrics_.clear();
}

float CIDFontResource::GetWidthOfCID(std::int32_t cid) const
{
    const auto found = widths_.find(cid);
    return found != widths_.end() ? found->second : defaultWidth_;
}

FontResource::VerticalMetrics CIDFontResource::GetVerticalMetricsOfCID(std::int32_t cid) const
{
    const auto found = verticalMetrics_.find(cid);
    if (found != verticalMetrics_.end())
        return found->second;
    // Without metrics of its own a CID's position vector is half its own
    // width across (in thousandths, as the widths are given).
    VerticalMetrics metrics = defaultVerticalMetrics_;
    // Widths are already scaled to text space here, so a width of 0.6 is brought back to 600 and
    // halved to a vx of 300.
    metrics.vx = GetWidthOfCID(cid) * 1000 / 2;
    return metrics;
}

float CIDFontResource::GetAscent() const
{
    return GetDescriptorAscent(descriptor_.get(), GetFontMatrix());
}

float CIDFontResource::GetDescent() const
{
    return GetDescriptorDescent(descriptor_.get(), GetFontMatrix(), GetAscent());
}

FontKey CIDFontResource::GetFamilyName()
{
    // The first answer is kept, so the first call belongs after the descriptor has been loaded.
    // The font format is part of the key, which keeps a CFF and a TrueType font of one family
    // apart.
    if (!familyNameKnown_) {
        familyName_ = FontKey{GetDescriptorFamily(descriptor_.get()), GetFontFormat()};
        familyNameKnown_ = true;
    }
    return familyName_;
}

int CIDFontResource::GetStyle()
{
    // A negative style_ means not yet determined. The first call fixes the result, so whatever
    // face and descriptor exist at that moment decide it.
    if (style_ >= 0)
        return style_;
    // The sources are tried in turn until one gives a style other than 0: the flags of the face,
    // the suffix of the descriptor's font name, and, for an installed or substitute face, the
    // face's own styled name.
    int style = face_ ? face_->GetStyleFlags() : 0;
    if (style == 0 && descriptor_) {
        style = LookUpStyleSuffix(PDFObjectLiteral(descriptor_->FontName).GetTextString());
        if (style == 0 && programOrigin_ != 0 && face_)
            style = LookUpStyleSuffix(face_->GetNames().GetStyledName());
    }
    style_ = style;
    return style_;
}

void CIDFontResource::GetGlyphOutline(std::uint32_t, float, IOutlineConverter&) const
{
    throw CFont_Exception(ECE_OperationNotPossible, "Not applicable");
}

SymbolList CIDFontResource::DecodeString(const std::string&, const CText_State&, Math::Matrix&) const
{
    ThrowNotForDescendant();
}

std::string CIDFontResource::EncodeSymbols(const SymbolList&) const
{
    ThrowNotForDescendant();
}

FontResource::VerticalMetrics CIDFontResource::GetVerticalMetrics(const std::string&) const
{
    ThrowNotForDescendant();
}

float CIDFontResource::GetWidth(const std::string&) const
{
    ThrowNotForDescendant();
}

std::uint32_t CIDFontResource::GetGlyphIndex(const std::string&) const
{
    ThrowNotForDescendant();
}

std::string CIDFontResource::GetSampleCode() const
{
    ThrowNotForDescendant();
}

void CIDFontResource::AddUsedCode(const std::string*, std::size_t)
{
    ThrowNotForDescendant();
}

std::string CIDFontResource::CodeFromUnicode(char16_t) const
{
    ThrowNotForDescendant();
}

char16_t CIDFontResource::UnicodeFromCode(const std::string&) const
{
    ThrowNotForDescendant();
}

std::string CIDFontResource::MakeSubsetTag() const
{
    std::uint32_t hash = 5381;
    // The set is walked in ascending order, so the order in which CIDs were added does not affect
    // the tag. Unsigned arithmetic wraps on overflow, which is harmless for a hash.
    for (std::int32_t cid : usedCIDs_)
        hash = hash * 33 + static_cast<std::uint32_t>(cid);
    std::string tag;
    for (int k = 0; k < 6; ++k) {
        // The lowest base-26 digit comes first. For the single CID 1 the hash is 5381 * 33 + 1 =
        // 177574, which gives the tag URCKAA. Different sets can share a tag.
        tag += static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

// Builds the subset first, then a descriptor, the width runs and the font dictionary. Every return
// of null comes before the first object is added to the file, so a font that cannot be subset
// leaves the file as it was.
std::unique_ptr<PDFObject> CIDFontResource::SaveSubset(Repository& repository, const std::string& baseFont)
{
    // A substitute or installed program is not the font's own.
    if (!descriptor_ || programOrigin_ != 0 || descriptor_->fontFile.fontFileKind == 0 || program_.empty())
        return nullptr;
    std::set<std::uint32_t> glyphs;
    // CIDs that share a glyph collapse into one entry, and a CID without a glyph asks for glyph 0.
    for (std::int32_t cid : usedCIDs_)
        glyphs.insert(GetGlyphIndexForCID(cid));
    const std::optional<std::string> subset = SubsetFontProgram(program_, 0, glyphs);
    if (!subset)
        return nullptr;

    PDFFile& file = repository.GetFile();
    const FontProgramEntry entry = GetFontFormat() == 1 ? FontProgramEntry::FontFile2 : FontProgramEntry::FontFile3;
    auto descriptor = std::make_shared<PDFObjectDictionary>();
    descriptor->Set("Type", PDFObjectName("FontDescriptor"));
    descriptor->Set("FontName", PDFObjectName(baseFont));
    PDFObjectLiteral family("");
    family.SetTextString(descriptor_->FontFamily);
    descriptor->Set("FontFamily", family);
    descriptor->Set("Flags", PDFObjectInt(descriptor_->Flags));
    const Math::Rectangle& box = descriptor_->FontBBox;
    auto bbox = std::make_unique<PDFObjectArray>();
    // The casts to integer drop fractions toward zero, so a bound of -12.7 is written as -12.
    for (float value : {box.x1, box.y1, box.x2, box.y2})
        bbox->Add(PDFObjectInt(static_cast<std::int64_t>(value)));
    descriptor->Adopt("FontBBox", std::move(bbox));
    descriptor->Set("ItalicAngle", PDFObjectInt(0));
    descriptor->Set("Ascent", PDFObjectInt(static_cast<std::int64_t>(descriptor_->Ascent)));
    descriptor->Set("Descent", PDFObjectInt(static_cast<std::int64_t>(descriptor_->Descent)));
    descriptor->Set("CapHeight", PDFObjectInt(static_cast<std::int64_t>(descriptor_->Ascent)));
    descriptor->Set("StemV", PDFObjectInt(1000));
    descriptor->Set(entry == FontProgramEntry::FontFile2 ? "FontFile2" : "FontFile3",
        *file.AddObject(MakeFontProgramStream(*subset, entry)));

    // Runs of consecutive used CIDs that have widths of their own; the rest
    // take /DW.
    auto widths = std::make_shared<PDFObjectArray>();
    // Holds the width list of the run being built. It moves into widths when the run ends, after
    // the run's first CID has been added there, which gives the order /W requires.
    std::unique_ptr<PDFObjectArray> run;
    // The CID that would continue the run. Used CIDs 3, 4 and 7 with widths 0.5, 0.6 and 0.7 are
    // written as 3 [500 600] 7 [700].
    std::int32_t next = -1;
    for (std::int32_t cid : usedCIDs_) {
        const auto found = widths_.find(cid);
        if (found == widths_.end())
            continue;
        // A used CID without a width of its own was skipped above without moving next, so the CID
        // after it also starts a new run.
        if (!run || cid != next) {
            if (run)
                widths->Adopt(std::move(run));
            widths->Add(PDFObjectInt(cid));
            run = std::make_unique<PDFObjectArray>();
        }
        run->Add(PDFObjectInt(ToGlyphSpace(found->second)));
        next = cid + 1;
    }
    // The loop stores a run when the next one begins, so the last run is still open here.
    if (run)
        widths->Adopt(std::move(run));

    auto font = std::make_shared<PDFObjectDictionary>();
    font->Set("Type", PDFObjectName("Font"));
    font->Set("Subtype", PDFObjectName(GetSubtypeName()));
    font->Set("BaseFont", PDFObjectName(baseFont));
    font->Set("CIDSystemInfo", *BuildIdentityCidSystemInfo());
    font->Set("FontDescriptor", *file.AddObject(descriptor));
    // ScaleWidths changed the stored widths at load, so they go back to thousandths: a default of
    // 1.0 is written as 1000.
    font->Set("DW", PDFObjectInt(ToGlyphSpace(defaultWidth_)));
    font->Set("W", *file.AddObject(widths));
    return StoreFontObject(file, *this, font);
}

// ---- Type0CIDFontResource ---------------------------------------------------

void Type0CIDFontResource::LoadFontProgram(const FontDescription& descriptor)
{
    OpenProgram(descriptor, 4, 5);
}

namespace {

// A /CIDToGIDMap: glyph index by CID, null for /Identity.
std::shared_ptr<std::vector<std::uint16_t>> ReadCIDToGIDMap(PDFObject* entry, IPDFFile* file)
{
    // A name is accepted if it is Identity, and null then stands for it. Other names, and objects
    // that are neither a name nor a stream, throw; the caller that loads the font dictionary
    // catches this and reports it.
    if (const auto* name = PDFObjectCast<PDFObjectName>(entry)) {
        if (name->GetValue() != "Identity")
            throw CFont_Exception(ECE_WrongObjectValue, "Bad CIDToGIDMap name.");
        return nullptr;
    }
    auto* stream = PDFObjectCast<PDFObjectStream>(entry);
    if (!stream)
        throw CFont_Exception(ECE_WrongObjectType, "Bad CIDToGIDMap object.");
    const std::string data = stream->GetDecodedData(file);
    // A stray last byte is no glyph index: the pairs before it still are.
    if (data.size() % 2 != 0 && file) {
        file->ReportDiagnostic(EDK_Damaged, stream->GetObjectNumber() ? int64_t(stream->GetObjectNumber()) : -1, -1,
            "Bad CIDToGIDMap data: an odd number of bytes; the last one is dropped");
    }
    auto map = std::make_shared<std::vector<std::uint16_t>>(data.size() / 2);
    // Each index is two bytes, high byte first: CID 5 reads bytes 10 and 11, and 0x01 0x02 there
    // give glyph 258. Without the casts to uint8_t, bytes from 0x80 up could be sign-extended and
    // spoil the other half.
    for (std::size_t i = 0; i < map->size(); ++i)
        (*map)[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[2 * i]) << 8
            | static_cast<std::uint8_t>(data[2 * i + 1]));
    return map;
}

// Without a map the CID is the glyph index. With one, a CID past its end gives glyph 0, as does a
// negative CID in either case.
std::uint32_t MapCID(const std::vector<std::uint16_t>* map, std::int32_t cid)
{
    if (cid < 0)
        return 0;
    if (!map)
        return static_cast<std::uint32_t>(cid);
    const auto index = static_cast<std::size_t>(cid);
    return index < map->size() ? (*map)[index] : 0;
}

} // namespace

void Type0CIDFontResource::LoadEncoding(PDFObject* entry, IPDFFile* file)
{
    // Not part of a CIDFontType0 as such, but written beside an OpenType
    // program whose CFF is not CID-keyed: its glyphs are found by the map,
    // as other readers find them.
    cidToGidMap_ = ReadCIDToGIDMap(entry, file);
}

std::uint32_t Type0CIDFontResource::GetGlyphIndexForCID(std::int32_t cid) const
{
    return MapCID(cidToGidMap_.get(), cid);
}

// The base class does not know the map, so it is released here. LoadEncoding runs only when the
// dictionary has an entry, so a map left behind would still apply after loading a font without
// one.
void Type0CIDFontResource::DoUnload()
{
    CIDFontResource::DoUnload();
    cidToGidMap_.reset();
}

// ---- Type2CIDFontResource ---------------------------------------------------

void Type2CIDFontResource::LoadFontProgram(const FontDescription& descriptor)
{
    // Kind 5 is accepted by both descendants, kind 2 by this one alone and kind 4 by the other
    // alone.
    OpenProgram(descriptor, 2, 5);
}

void Type2CIDFontResource::LoadEncoding(PDFObject* entry, IPDFFile* file)
{
    cidToGidMap_ = ReadCIDToGIDMap(entry, file);
}

std::uint32_t Type2CIDFontResource::GetGlyphIndexForCID(std::int32_t cid) const
{
    return MapCID(cidToGidMap_.get(), cid);
}

// The map is dropped for the same reason as in the Type 0 class: a null pointer has to mean
// identity at the next load.
void Type2CIDFontResource::DoUnload()
{
    CIDFontResource::DoUnload();
    cidToGidMap_.reset();
}

} // namespace Core
