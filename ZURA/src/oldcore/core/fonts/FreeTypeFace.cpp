/*
 * Opens font programs through FreeType and answers questions about their names, character maps,
 * advances, outlines, style and vertical forms. CFree_Type opens a handle; FinishOpening rejects
 * unknown formats, fixes the size, reads the names and leaves the handle to a FreeTypeFace. Calls
 * on a face run under one process-wide recursive lock, since faces share a library. The current
 * charmap is shared state: several methods select one and leave it selected, so a lookup by code
 * depends on what ran before. Outlines, the Unicode map and vertical glyphs are cached in the
 * face.
 */
#include "fonts/FreeTypeFace.h"

#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "fonts/CharacterEncodings.h"

#include <hb-ft.h>
#include <hb-ot.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

#include <climits>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

namespace Core {

// Recursive because locked methods call each other: GetGlyphNames holds the lock while
// GetGlyphCount and GetGlyphName take it again.
std::recursive_mutex& FreeTypeMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// The library handle, shared by the CFree_Type and every face opened in it,
// so that the library outlives its faces.
struct FreeTypeLibrary {
    FT_Library handle = nullptr;
    ~FreeTypeLibrary()
    {
        if (handle)
            FT_Done_FreeType(handle);
    }
};

namespace {

using FaceLock = std::lock_guard<std::recursive_mutex>;

enum class FaceFormat { TrueType, Type1, Cff, Other };

// Goes by the driver name FreeType reports, so an OpenType face with CFF outlines counts as Cff.
FaceFormat FormatOf(FT_Face face)
{
    const char* format = FT_Get_Font_Format(face);
    if (!format)
        return FaceFormat::Other;
    if (std::strcmp(format, "TrueType") == 0)
        return FaceFormat::TrueType;
    if (std::strcmp(format, "Type 1") == 0)
        return FaceFormat::Type1;
    if (std::strcmp(format, "CFF") == 0)
        return FaceFormat::Cff;
    return FaceFormat::Other;
}

std::u16string AnsiName(const char* text)
{
    return text ? AnsiToWString(text) : std::u16string();
}

// Name-record kinds that are decoded, ranked: Macintosh Roman highest, then
// Windows Unicode BMP, then Adobe's; 0 for any other kind.
int NameRank(const FT_SfntName& record)
{
    if (record.platform_id == 1 && record.encoding_id == 0)
        return 3;
    if (record.platform_id == 3 && record.encoding_id == 1)
        return 2;
    if (record.platform_id == 7 && record.encoding_id == 3)
        return 1;
    return 0;
}

// Expects a record of nonzero rank: Macintosh Roman holds single bytes, the other two kinds
// UTF-16BE. The string has no terminator, so the record supplies its length.
std::u16string DecodeName(const FT_SfntName& record)
{
    const std::string bytes(reinterpret_cast<const char*>(record.string), record.string_len);
    if (NameRank(record) == 3)
        return AnsiToWString(bytes);
    return Utf16BEToWString(bytes);
}

std::u16string WithoutSpaces(std::u16string text)
{
    std::u16string result;
    for (char16_t c : text) {
        if (c != u' ')
            result += c;
    }
    return result;
}

// The division truncates toward zero: at 2048 units per em, 1900 becomes 927 and -434 becomes
// -211. Without an em size the value passes unchanged.
FT_Pos ToThousandths(FT_Pos units, FT_UShort unitsPerEm)
{
    return unitsPerEm ? units * 1000 / unitsPerEm : units;
}

} // namespace

// "Family,Style" from a family and a full name; see FontNames.
std::u16string StyledNameFrom(const std::u16string& family, const std::u16string& fullName)
{
    // A full name that does not begin with the family is ignored and the family stands alone.
    // "Arial" with "Arial Bold" first gives "Arial, Bold"; removing spaces leaves "Arial,Bold".
    std::u16string result;
    if (fullName.size() < family.size() || fullName.compare(0, family.size(), family) != 0)
        result = family;
    else if (fullName.size() == family.size())
        result = fullName;
    else
        result = family + u"," + fullName.substr(family.size());
    return WithoutSpaces(result);
}

// ---- CFree_Type ------------------------------------------------------------

CFree_Type::CFree_Type() : library_(std::make_shared<FreeTypeLibrary>())
{
    if (FT_Init_FreeType(&library_->handle) != 0) {
        // Keeps the FreeTypeLibrary destructor, which runs as the exception unwinds, from closing
        // a library that never opened.
        library_->handle = nullptr;
        CORE_THROW(CFont_Exception, ECE_FontEngineUnavailable, "FreeType failed initialization");
    }
    // Without the glyph list every glyph name is unknown: a non-symbolic
    // TrueType font would map all its codes to the glyph of U+0000. That is a
    // broken installation, reported here rather than as wrong text later.
    if (CharacterEncodings::GetInstance()->GetGlyphList().empty()) {
        CORE_THROW(CFont_Exception, ECE_FontEngineUnavailable,
            "The glyph list Encodings/AdobeSingleGlyphList of the resource folder is missing or empty");
    }
}

CFree_Type::~CFree_Type()
{
    // The library itself goes with its last face.
    FaceLock lock(FreeTypeMutex());
    // Reset inside the lock: left to member destruction, it could close the library after the lock
    // was released.
    library_.reset();
}

// Takes ownership of the handle, which is either closed here or passed to the FreeTypeFace.
// Callers hold the lock.
std::shared_ptr<FreeTypeFace> CFree_Type::FinishOpening(FT_Face face)
{
    if (FormatOf(face) == FaceFormat::Other) {
        FT_Done_Face(face);
        return nullptr;
    }
    // Sizes are in 1/64 point, so at 72 dpi the em becomes 1000 units of 1/64 pixel. Scaled
    // advances then come out in thousandths of an em, which GetGlyphAdvance and GetGlyphAdvances
    // rely on.
    FT_Set_Char_Size(face, 1000, 1000, 72, 72);
    std::shared_ptr<FreeTypeFace> result(new FreeTypeFace(library_, face));
    result->ReadNames();
    return result;
}

std::shared_ptr<FreeTypeFace> CFree_Type::CreateFace(const std::string& bytes)
{
    return CreateFaceFromMemory(bytes.data(), bytes.size());
}

// FreeType reads the memory in place, so the bytes must stay alive and unchanged as long as the
// face does; the same holds for the string given to CreateFace. Sizes above LONG_MAX are refused
// because FT_Long could not hold them.
std::shared_ptr<FreeTypeFace> CFree_Type::CreateFaceFromMemory(const void* data, std::size_t size)
{
    if (!library_->handle || !data || size == 0 || size > static_cast<std::size_t>(LONG_MAX))
        return nullptr;
    FaceLock lock(FreeTypeMutex());
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library_->handle, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0, &face)
        != 0)
        return nullptr;
    return FinishOpening(face);
}

std::shared_ptr<FreeTypeFace> CFree_Type::CreateFaceFromFile(const std::string& path)
{
    return CreateFaceFromFile(path, 0);
}

// faceIndex picks a face within a collection; a plain font file has just face 0.
std::shared_ptr<FreeTypeFace> CFree_Type::CreateFaceFromFile(const std::string& path, long faceIndex)
{
    if (!library_->handle)
        return nullptr;
    FaceLock lock(FreeTypeMutex());
    FT_Face face = nullptr;
    if (FT_New_Face(library_->handle, path.c_str(), faceIndex, &face) != 0)
        return nullptr;
    return FinishOpening(face);
}

// ---- FreeTypeFace ----------------------------------------------------------

FreeTypeFace::FreeTypeFace(std::shared_ptr<FreeTypeLibrary> library, FT_Face face)
    : library_(std::move(library)), face_(face)
{
    // The face's box does not change once it is open; measuring text asks
    // for it for every phrase, and the FreeType lock is shared by every face.
    FaceLock lock(FreeTypeMutex());
    const FT_BBox& box = face_->bbox;
    const FT_UShort unitsPerEm = face_->units_per_EM;
    bbox_ = Math::Rectangle(static_cast<float>(ToThousandths(box.xMin, unitsPerEm)),
        static_cast<float>(ToThousandths(box.yMin, unitsPerEm)),
        static_cast<float>(ToThousandths(box.xMax, unitsPerEm)),
        static_cast<float>(ToThousandths(box.yMax, unitsPerEm)));
}

// HarfBuzz objects that GetVerticalGlyph makes on first use. Copying is disabled because two
// copies would release the same handles.
struct FreeTypeFace::VerticalForms {
    VerticalForms() = default;
    VerticalForms(const VerticalForms&) = delete;
    VerticalForms& operator=(const VerticalForms&) = delete;
    ~VerticalForms()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
    }

    // HarfBuzz's view of the face: it reads the tables through FreeType, so
    // it goes before the FreeType face.
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    std::map<char32_t, std::uint32_t> glyphs;
};

FreeTypeFace::~FreeTypeFace()
{
    FaceLock lock(FreeTypeMutex());
    // The order matters: HarfBuzz reads through the FreeType face, and the face belongs to the
    // library, which may close here if this was its last user. All three go while the lock is
    // held.
    verticalForms_.reset();
    FT_Done_Face(face_);
    library_.reset();
}

void FreeTypeFace::ReadNames()
{
    FaceLock lock(FreeTypeMutex());
    const bool cff = GetFormat() == 0;
    // An OpenType face with CFF outlines is named by its name table like a
    // TrueType face: the faces of a collection share one CFF table, whose
    // names are those of one face only.
    if (cff && !FT_IS_SFNT(face_)) {
        PS_FontInfoRec info;
        if (FT_Get_PS_Font_Info(face_, &info) == 0) {
            names_.family = AnsiName(info.family_name);
            names_.postScriptName = AnsiName(info.full_name);
            names_.styledName = names_.postScriptName;
        }
        return;
    }
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face_);
    // Chosen record and its rank for the name IDs 1, 4 and 6.
    FT_SfntName chosen[3];
    bool have[3] = {false, false, false};
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName record;
        if (FT_Get_Sfnt_Name(face_, i, &record) != 0)
            continue;
        int slot = -1;
        if (record.name_id == TT_NAME_ID_FONT_FAMILY)
            slot = 0;
        else if (record.name_id == TT_NAME_ID_FULL_NAME)
            slot = 1;
        else if (record.name_id == TT_NAME_ID_PS_NAME)
            slot = 2;
        if (slot < 0)
            continue;
        // The first record fills its slot whatever its kind; after that only a strictly higher
        // rank replaces it, so a Macintosh Roman record (3) displaces a Windows one (2) and ties
        // keep the earlier record.
        if (!have[slot] || NameRank(record) > NameRank(chosen[slot])) {
            chosen[slot] = record;
            have[slot] = true;
        }
    }
    // Returns false and leaves the name untouched when the slot is empty or its best record is of
    // a kind that is not decoded.
    const auto decoded = [&](int slot, std::u16string& name) {
        if (!have[slot] || NameRank(chosen[slot]) == 0)
            return false;
        name = DecodeName(chosen[slot]);
        return true;
    };
    // The family is decoded first because StyledNameFrom reads it below.
    decoded(0, names_.family);
    const bool havePostScript = decoded(2, names_.postScriptName);
    std::u16string fullName;
    if (decoded(1, fullName)) {
        // Type 1 and CFF faces go by their full name.
        names_.styledName = cff ? fullName : StyledNameFrom(names_.family, fullName);
        if (!havePostScript)
            names_.postScriptName = names_.styledName;
    }
}

// Gives 1 for TrueType and 0 for Type 1 or CFF. FinishOpening has already turned away faces that
// would reach the throw.
int FreeTypeFace::GetFormat() const
{
    FaceLock lock(FreeTypeMutex());
    switch (FormatOf(face_)) {
    case FaceFormat::TrueType: return 1;
    case FaceFormat::Type1:
    case FaceFormat::Cff: return 0;
    default: throw CFont_Exception(ECE_BadFontProgram, "bad font face type");
    }
}

bool FreeTypeFace::IsSupportedFormat() const
{
    FaceLock lock(FreeTypeMutex());
    return FormatOf(face_) != FaceFormat::Other;
}

// FreeType cuts names longer than 63 characters to fit the buffer and its terminator. A failed
// lookup gives an empty string.
std::string FreeTypeFace::GetGlyphName(std::uint32_t glyphIndex) const
{
    FaceLock lock(FreeTypeMutex());
    char buffer[64] = {};
    if (FT_Get_Glyph_Name(face_, glyphIndex, buffer, sizeof buffer) != 0)
        return std::string();
    return std::string(buffer);
}

std::uint32_t FreeTypeFace::GetGlyphCount() const
{
    FaceLock lock(FreeTypeMutex());
    return face_->num_glyphs > 0 ? static_cast<std::uint32_t>(face_->num_glyphs) : 0;
}

// The position in the result is the glyph index, so a glyph without a name still takes a place, as
// an empty string.
std::vector<std::string> FreeTypeFace::GetGlyphNames() const
{
    FaceLock lock(FreeTypeMutex());
    std::vector<std::string> names;
    const std::uint32_t count = GetGlyphCount();
    names.reserve(count);
    for (std::uint32_t glyph = 0; glyph < count; ++glyph)
        names.push_back(GetGlyphName(glyph));
    return names;
}

bool FreeTypeFace::HasGlyphNames() const
{
    FaceLock lock(FreeTypeMutex());
    return FT_HAS_GLYPH_NAMES(face_);
}

// Asks one charmap for each byte code and names the glyph it finds. Codes that lead to glyph 0 are
// left out.
std::map<std::uint8_t, std::string> FreeTypeFace::GetBuiltInEncoding() const
{
    FaceLock lock(FreeTypeMutex());
    std::map<std::uint8_t, std::string> encoding;
    const int count = face_->num_charmaps;
    if (count == 0)
        return encoding;
    // Platform 7 is Adobe's. For Type 1 fonts FreeType lists a synthesized Unicode map before the
    // font's own encoding, so when the first of several maps is not Adobe's the second is taken,
    // whatever its platform. A lone map must be Adobe's.
    FT_CharMap map = nullptr;
    if (count == 1)
        map = face_->charmaps[0]->platform_id == 7 ? face_->charmaps[0] : nullptr;
    else
        map = face_->charmaps[0]->platform_id == 7 ? face_->charmaps[0] : face_->charmaps[1];
    if (!map)
        return encoding;
    FT_Set_Charmap(face_, map);
    for (std::uint32_t code = 0; code < 256; ++code) {
        const FT_UInt glyph = FT_Get_Char_Index(face_, code);
        if (glyph != 0)
            encoding[static_cast<std::uint8_t>(code)] = GetGlyphName(glyph);
    }
    return encoding;
}

int FreeTypeFace::FindCharmap(int platformId, int encodingId) const
{
    FaceLock lock(FreeTypeMutex());
    for (int i = 0; i < face_->num_charmaps; ++i) {
        const FT_CharMap map = face_->charmaps[i];
        if (map->platform_id == platformId && map->encoding_id == encodingId)
            return i;
    }
    return -1;
}

std::vector<std::pair<int, int>> FreeTypeFace::GetCharmapIds() const
{
    FaceLock lock(FreeTypeMutex());
    std::vector<std::pair<int, int>> ids;
    for (int i = 0; i < face_->num_charmaps; ++i)
        ids.emplace_back(face_->charmaps[i]->platform_id, face_->charmaps[i]->encoding_id);
    return ids;
}

namespace {

// Tries only the first map with these IDs. On false the charmap selected before stays current.
bool SelectCharmap(FT_Face face, int platformId, int encodingId)
{
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_CharMap map = face->charmaps[i];
        if (map->platform_id == platformId && map->encoding_id == encodingId)
            return FT_Set_Charmap(face, map) == 0;
    }
    return false;
}

} // namespace

// Without a (3, 1) map nothing changes and nothing reports it: lookups go on using the earlier
// charmap.
void FreeTypeFace::SelectWindowsUnicodeCharmap() const
{
    FaceLock lock(FreeTypeMutex());
    SelectCharmap(face_, 3, 1);
}

void FreeTypeFace::SelectMacRomanCharmap() const
{
    FaceLock lock(FreeTypeMutex());
    SelectCharmap(face_, 1, 0);
}

// Visits mapped codes in ascending order. The caller holds the lock and has selected the charmap;
// visit must not select another, since FT_Get_Next_Char continues in whichever is current. Glyph 0
// marks the end, so an empty map gives no visits.
void FreeTypeFace::WalkCurrentCharmap(const std::function<void(std::uint32_t, std::uint32_t)>& visit) const
{
    FT_UInt glyph = 0;
    FT_ULong code = FT_Get_First_Char(face_, &glyph);
    while (glyph != 0) {
        visit(static_cast<std::uint32_t>(code), glyph);
        code = FT_Get_Next_Char(face_, code, &glyph);
    }
}

std::map<std::uint8_t, std::uint32_t> FreeTypeFace::GetSymbolCodeMap() const
{
    FaceLock lock(FreeTypeMutex());
    std::map<std::uint8_t, std::uint32_t> codes;
    if (!SelectCharmap(face_, 3, 0))
        return codes;
    WalkCurrentCharmap([&](std::uint32_t code, std::uint32_t glyph) {
        // Only the low byte is kept, so 0xF041 is stored as 0x41. When two codes share a low byte,
        // the higher one is visited later and wins.
        codes[static_cast<std::uint8_t>(code)] = glyph;
    });
    return codes;
}

std::map<std::uint8_t, std::uint32_t> FreeTypeFace::GetMacRomanCodeMap() const
{
    FaceLock lock(FreeTypeMutex());
    std::map<std::uint8_t, std::uint32_t> codes;
    if (!SelectCharmap(face_, 1, 0))
        return codes;
    WalkCurrentCharmap([&](std::uint32_t code, std::uint32_t glyph) {
        codes[static_cast<std::uint8_t>(code)] = glyph;
    });
    return codes;
}

std::map<std::uint8_t, std::uint32_t> FreeTypeFace::GetUnicodeCodeMap() const
{
    FaceLock lock(FreeTypeMutex());
    std::map<std::uint8_t, std::uint32_t> codes;
    if (!SelectCharmap(face_, 3, 1))
        return codes;
    std::map<std::uint8_t, std::uint32_t> moved;
    WalkCurrentCharmap([&](std::uint32_t code, std::uint32_t glyph) {
        if (code <= 0xFF)
            codes[static_cast<std::uint8_t>(code)] = glyph;
        else if (code >= 0xF000 && code <= 0xF0FF)
            moved[static_cast<std::uint8_t>(code)] = glyph;
    });
    // insert does not overwrite, so direct codes win: with 0x41 and 0xF041 both mapped, 0x41 keeps
    // its own glyph, while 0xF042 alone supplies 0x42.
    codes.insert(moved.begin(), moved.end());
    return codes;
}

// Reads the current charmap, so the caller selects one first. The result 0 stands both for an
// unmapped code and for a face with no charmap selected.
std::uint32_t FreeTypeFace::GetCharIndex(std::uint32_t code) const
{
    FaceLock lock(FreeTypeMutex());
    if (!face_->charmap)
        return 0;
    return FT_Get_Char_Index(face_, code);
}

std::uint32_t FreeTypeFace::GetNameIndex(const std::string& name) const
{
    FaceLock lock(FreeTypeMutex());
    if (!FT_HAS_GLYPH_NAMES(face_))
        return 0;
    return FT_Get_Name_Index(face_, name.c_str());
}

// Merges the charmaps of known encoding, then the glyph names. Later sources overwrite earlier
// ones, so glyph names have the last word. Since the result is cached, only the first call moves
// the current charmap.
std::map<std::uint16_t, std::uint32_t> FreeTypeFace::GetUnicodeToGlyphMap() const
{
    FaceLock lock(FreeTypeMutex());
    if (unicodeToGlyph_)
        return *unicodeToGlyph_;
    std::map<std::uint16_t, std::uint32_t> result;
    for (int i = 0; i < face_->num_charmaps; ++i) {
        const FT_CharMap map = face_->charmaps[i];
        if (map->encoding == FT_ENCODING_NONE)
            continue;
        const std::shared_ptr<CodeConverter> converter = CreateCodeConverter(static_cast<std::uint32_t>(map->encoding));
        FT_Set_Charmap(face_, map);
        WalkCurrentCharmap([&](std::uint32_t code, std::uint32_t glyph) {
            if (code <= 0xFFFF)
                result[converter->Convert(code)] = glyph;
        });
    }
    if (FT_HAS_GLYPH_NAMES(face_)) {
        const GlyphList& glyphList = CharacterEncodings::GetInstance()->GetGlyphList();
        const std::vector<std::string> names = GetGlyphNames();
        for (std::size_t glyph = 0; glyph < names.size(); ++glyph) {
            const auto found = glyphList.find(names[glyph]);
            if (found != glyphList.end())
                result[found->second] = static_cast<std::uint32_t>(glyph);
        }
    }
    unicodeToGlyph_ = std::make_unique<std::map<std::uint16_t, std::uint32_t>>(result);
    return result;
}

std::map<std::uint16_t, std::uint16_t> FreeTypeFace::GetGlyphToUnicodeMap(bool skipIdeographicBlocks) const
{
    FaceLock lock(FreeTypeMutex());
    std::map<std::uint16_t, std::uint16_t> result;
    for (const auto& [unicode, glyph] : GetUnicodeToGlyphMap()) {
        // A glyph reached only from a control character or the no-break space gets no entry.
        if (unicode < 0x20 || unicode == 0xA0)
            continue;
        // These ranges are IPA Extensions and Kangxi Radicals. A glyph shared by U+2F00 and U+4E00
        // would otherwise take the radical, the lower code; skipping it yields U+4E00.
        if (skipIdeographicBlocks
            && ((unicode >= 0x250 && unicode <= 0x2AF) || (unicode >= 0x2F00 && unicode <= 0x2FDF)))
            continue;
        // emplace keeps the first entry and the walk ascends, so a glyph with several characters
        // gets the lowest one that passed the filters.
        result.emplace(static_cast<std::uint16_t>(glyph), unicode);
    }
    return result;
}

// Covers only glyphs the charmap reaches. If the face has no Unicode charmap, the selection fails
// and the one already current is walked instead.
std::map<std::uint16_t, float> FreeTypeFace::GetGlyphAdvances() const
{
    FaceLock lock(FreeTypeMutex());
    std::map<std::uint16_t, float> advances;
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
    if (!face_->charmap)
        return advances;
    WalkCurrentCharmap([&](std::uint32_t, std::uint32_t glyph) {
        // A glyph that does not load keeps no advance.
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
            advances[static_cast<std::uint16_t>(glyph)] = static_cast<float>(face_->glyph->advance.x);
    });
    return advances;
}

// Returns 0 for a failed load as well as for a glyph without width. Hinting is off because it can
// round the advance to whole pixels, 64 units each.
float FreeTypeFace::GetGlyphAdvance(std::uint32_t glyphIndex) const
{
    FaceLock lock(FreeTypeMutex());
    if (FT_Load_Glyph(face_, glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return 0;
    return static_cast<float>(face_->glyph->advance.x);
}

namespace {

// Glyphs whose outlines a face keeps for reuse: the glyphs of a page's text
// several times over, a bound on what a face of many glyphs holds.
constexpr std::size_t kMaxRecordedOutlines = 4096;

using RecordedSegments = std::vector<FreeTypeFace::OutlineSegment>;

// user is the segment vector handed to FT_Outline_Decompose. Kinds 0 to 3 are move, line, conic
// and cubic, and the switch in DecomposeGlyph reads them back by the same numbers.
void Record(void* user, std::uint8_t kind, std::initializer_list<const FT_Vector*> points)
{
    FreeTypeFace::OutlineSegment segment;
    segment.kind = kind;
    std::size_t i = 0;
    for (const FT_Vector* point : points) {
        segment.points[i][0] = point->x;
        segment.points[i][1] = point->y;
        ++i;
    }
    static_cast<RecordedSegments*>(user)->push_back(segment);
}

// FreeType stops at a nonzero return, so this and the other callbacks return 0 to continue.
int OnMoveTo(const FT_Vector* to, void* user)
{
    Record(user, 0, {to});
    return 0;
}

int OnLineTo(const FT_Vector* to, void* user)
{
    Record(user, 1, {to});
    return 0;
}

int OnConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    Record(user, 2, {control, to});
    return 0;
}

int OnCubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    Record(user, 3, {control1, control2, to});
    return 0;
}

} // namespace

// The caller holds the lock. A failed load returns before loaded is set, and DecomposeGlyph caches
// that result too, so the glyph is not tried again.
FreeTypeFace::RecordedOutline FreeTypeFace::RecordOutline(std::uint32_t glyphIndex, bool unscaled) const
{
    RecordedOutline outline;
    // FT_LOAD_NO_SCALE gives points and advance in font units and implies no hinting. Tricky faces
    // take the other flags, and FreeType's TrueType driver still runs their hinting.
    const FT_Int32 flags = unscaled ? FT_LOAD_NO_SCALE : FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face_, glyphIndex, flags) != 0 || !face_->glyph)
        return outline;
    outline.loaded = true;
    outline.advance = face_->glyph->advance.x;
    FT_Outline_Funcs funcs{};
    funcs.move_to = OnMoveTo;
    funcs.line_to = OnLineTo;
    funcs.conic_to = OnConicTo;
    funcs.cubic_to = OnCubicTo;
    FT_Outline_Decompose(&face_->glyph->outline, &funcs, &outline.segments);
    return outline;
}

void FreeTypeFace::DecomposeGlyph(std::uint32_t glyphIndex, IOutlineConverter& converter) const
{
    // A negative width stands for the glyph's own advance below.
    DecomposeGlyph(glyphIndex, -1, converter);
}

void FreeTypeFace::DecomposeGlyph(std::uint32_t glyphIndex, float width, IOutlineConverter& converter) const
{
    FaceLock lock(FreeTypeMutex());
    // The outline in the face's own units, scaled to thousandths of an em
    // here: loaded at the face's size of 1000 it would come rounded to whole
    // thousandths, half a pixel off on a large glyph. A tricky face's glyphs
    // are put together by its hinting, which needs the scaled load.
    const bool unscaled = !FT_IS_TRICKY(face_) && face_->units_per_EM > 0;
    // Cached outlines carry no width, so one entry serves every requested width. Once the cache is
    // full, further glyphs are recorded into fresh on each call; it must live until the loop below
    // ends.
    RecordedOutline fresh;
    const RecordedOutline* outline = nullptr;
    if (const auto found = outlines_.find(glyphIndex); found != outlines_.end()) {
        outline = &found->second;
    } else if (outlines_.size() < kMaxRecordedOutlines) {
        outline = &outlines_.emplace(glyphIndex, RecordOutline(glyphIndex, unscaled)).first->second;
    } else {
        fresh = RecordOutline(glyphIndex, unscaled);
        outline = &fresh;
    }
    if (!outline->loaded)
        return;
    const double units = unscaled ? 1000.0 / static_cast<double>(face_->units_per_EM) : 1.0;
    const double advance = static_cast<double>(outline->advance) * units;
    // The width is in ems. With 2048 units per em, advance 1024 and width 0.6, the advance is 500
    // thousandths and the stretch 600 / 500 = 1.2, so x 1024 lands at 600 while y 1024 lands at
    // 500. A glyph without advance is not stretched.
    const double stretch = width >= 0 && advance > 0 ? width * 1000.0 / advance : 1.0;
    const double xScale = stretch * units;
    const double yScale = units;
    const auto map = [&](const std::int64_t(&point)[2]) {
        return Math::Point(static_cast<float>(static_cast<double>(point[0]) * xScale),
            static_cast<float>(static_cast<double>(point[1]) * yScale));
    };
    // The converter runs with the FreeType lock held, so slow work in it holds up every other
    // face.
    for (const OutlineSegment& segment : outline->segments) {
        switch (segment.kind) {
        case 0: converter.MoveTo(map(segment.points[0])); break;
        case 1: converter.LineTo(map(segment.points[0])); break;
        case 2: converter.ConicTo(map(segment.points[0]), map(segment.points[1])); break;
        default: converter.CubicTo(map(segment.points[0]), map(segment.points[1]), map(segment.points[2])); break;
        }
    }
}

// Follows PANOSE: family kind 2 is Latin text, and serif styles from 11 up are sans serif. The
// undecided styles 0 and 1 count as serif; a face without an OS/2 table does not.
bool FreeTypeFace::IsSerif() const
{
    FaceLock lock(FreeTypeMutex());
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    return os2 && os2->panose[0] == 2 && os2->panose[1] < 11;
}

// True when both letters share a glyph. That includes a face that maps neither, as both lookups
// give 0.
bool FreeTypeFace::IsAllCap() const
{
    FaceLock lock(FreeTypeMutex());
    if (!face_->charmap)
        return true;
    return FT_Get_Char_Index(face_, 'a') == FT_Get_Char_Index(face_, 'A');
}

// Needs no lock, because bbox_ is set in the constructor. It is in thousandths of an em, while the
// em size, ascender and descender below are in font units.
Math::Rectangle FreeTypeFace::GetBBox() const
{
    return bbox_;
}

int FreeTypeFace::GetUnitsPerEm() const
{
    FaceLock lock(FreeTypeMutex());
    return face_->units_per_EM;
}

int FreeTypeFace::GetAscender() const
{
    FaceLock lock(FreeTypeMutex());
    return face_->ascender;
}

int FreeTypeFace::GetDescender() const
{
    FaceLock lock(FreeTypeMutex());
    return face_->descender;
}

// Zero means either that installable embedding is allowed or that the font states no restriction
// at all.
std::uint16_t FreeTypeFace::GetEmbeddingFlags() const
{
    FaceLock lock(FreeTypeMutex());
    return FT_Get_FSType_Flags(face_);
}

// The result uses the style numbers that StyleFallbackOrder takes: 0 regular, 1 bold, 2 italic, 3
// bold italic.
int FreeTypeFace::GetStyleFlags() const
{
    FaceLock lock(FreeTypeMutex());
    const bool bold = (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const bool italic = (face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    return (bold ? 1 : 0) | (italic ? 2 : 0);
}

} // namespace Core

namespace Core {

// Shapes the character by itself and remembers the answer, zeros included, so each character is
// shaped once per face.
std::uint32_t FreeTypeFace::GetVerticalGlyph(char32_t character) const
{
    FaceLock lock(FreeTypeMutex());
    if (!verticalForms_) {
        auto forms = std::make_unique<VerticalForms>();
        forms->face = hb_ft_face_create_referenced(face_);
        forms->font = hb_font_create(forms->face);
        verticalForms_ = std::move(forms);
    }
    VerticalForms& forms = *verticalForms_;
    if (const auto found = forms.glyphs.find(character); found != forms.glyphs.end())
        return found->second;
    // Shaping top to bottom turns the vertical features on; the character
    // alone in its run gives one glyph.
    hb_buffer_t* buffer = hb_buffer_create();
    const auto code = static_cast<std::uint32_t>(character);
    hb_buffer_add_utf32(buffer, &code, 1, 0, 1);
    // Set before the guess, which fills in only properties still unset, here script and language;
    // otherwise it would choose the direction itself.
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(forms.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    // After shaping, codepoint holds a glyph index instead of a character. Any count other than
    // one gives 0.
    const std::uint32_t glyph = count == 1 ? info[0].codepoint : 0;
    hb_buffer_destroy(buffer);
    forms.glyphs.emplace(character, glyph);
    return glyph;
}

} // namespace Core
