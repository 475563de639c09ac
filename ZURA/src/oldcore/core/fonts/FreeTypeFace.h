// FreeType behind the core's font layer: CFree_Type owns one FreeType library
// and opens faces in it; FreeTypeFace is one open face, shared by the fonts
// that draw with it; FreeTypeMutex serialises every use of FreeType.
//
// Faces are sized to 1000 x 1000 (26.6 points) at 72 dpi when opened, so
// every outline point and advance given here counts thousandths of an em.
#pragma once

#include "base/Point.h"
#include "base/Rectangle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct FT_FaceRec_;

namespace Core {

// The one process-wide recursive mutex under which FreeType runs: opening
// and closing faces as well as every operation on an open face. (FreeType
// requires creation and destruction of faces on one library to be
// serialised, and faces are shared between threads.)
std::recursive_mutex& FreeTypeMutex();

// The names of a face, read once when it is opened.
struct FontNames {
    std::u16string family;
    std::u16string postScriptName;
    std::u16string styledName;

    std::u16string GetFamily() const { return family; }
    std::u16string GetPostScriptName() const { return postScriptName; }
    std::u16string GetStyledName() const { return styledName; }
};

// A TrueType face's styled name from its family and full names: the family,
// then a comma and what the full name adds to it ("Times New Roman Bold"
// gives "TimesNewRoman,Bold"), without spaces; the family alone when the
// full name does not begin with it.
std::u16string StyledNameFrom(const std::u16string& family, const std::u16string& fullName);

// Receives a glyph outline, in thousandths of an em.
class IOutlineConverter {
public:
    virtual ~IOutlineConverter() = default;
    virtual void MoveTo(const Math::Point& point) = 0;
    virtual void LineTo(const Math::Point& point) = 0;
    virtual void ConicTo(const Math::Point& control, const Math::Point& end) = 0;
    virtual void CubicTo(const Math::Point& control1, const Math::Point& control2, const Math::Point& end) = 0;
};

struct FreeTypeLibrary;

class FreeTypeFace {
public:
    ~FreeTypeFace();
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    // 1 TrueType, 0 Type 1 or CFF; CFont_Exception ECE_BadFontProgram "bad font face type"
    // for any other format.
    int GetFormat() const;
    bool IsSupportedFormat() const;
    FontNames GetNames() const { return names_; }

    std::string GetGlyphName(std::uint32_t glyphIndex) const;
    std::vector<std::string> GetGlyphNames() const;
    std::uint32_t GetGlyphCount() const;
    // The program's own encoding (Type 1 programs): code to glyph name.
    std::map<std::uint8_t, std::string> GetBuiltInEncoding() const;

    // Index of the first character map with that pair, -1 when none.
    int FindCharmap(int platformId, int encodingId) const;
    // Make the (3, 1) or the (1, 0) map current; nothing when it is missing.
    void SelectWindowsUnicodeCharmap() const;
    void SelectMacRomanCharmap() const;
    // Code byte to glyph through the (3, 0) or (1, 0) map, made current.
    // Each code enters under its low 8 bits; empty when the map is missing.
    std::map<std::uint8_t, std::uint32_t> GetSymbolCodeMap() const;
    std::map<std::uint8_t, std::uint32_t> GetMacRomanCodeMap() const;
    // Code byte to glyph through the (3, 1) map, made current, for a
    // symbolic program that has no other: the entries of the codes
    // themselves (0 to 255) and of the codes moved to F000-F0FF, where
    // symbol fonts put them; the codes themselves win.
    std::map<std::uint8_t, std::uint32_t> GetUnicodeCodeMap() const;
    // Glyph index of a character code under the current character map.
    std::uint32_t GetCharIndex(std::uint32_t code) const;
    // Glyph index of a glyph name, 0 when none (or without glyph names).
    std::uint32_t GetNameIndex(const std::string& name) const;
    bool HasGlyphNames() const;

    std::map<std::uint16_t, std::uint32_t> GetUnicodeToGlyphMap() const;
    std::map<std::uint16_t, std::uint16_t> GetGlyphToUnicodeMap(bool skipIdeographicBlocks) const;
    // Advance of every glyph reachable from the Unicode map, in thousandths
    // of an em. Makes the Unicode map current.
    std::map<std::uint16_t, float> GetGlyphAdvances() const;
    // The advance of one glyph, 0 when it does not load.
    float GetGlyphAdvance(std::uint32_t glyphIndex) const;
    // The outline of a glyph, stretched horizontally so that its advance
    // becomes width (em units).
    void DecomposeGlyph(std::uint32_t glyphIndex, float width, IOutlineConverter& converter) const;
    // The outline of a glyph as the face draws it.
    void DecomposeGlyph(std::uint32_t glyphIndex, IOutlineConverter& converter) const;

    bool IsSerif() const;
    bool IsAllCap() const;
    Math::Rectangle GetBBox() const;
    // The face's design units per em and its ascender and descender in
    // those units.
    int GetUnitsPerEm() const;
    int GetAscender() const;
    int GetDescender() const;
    // The embedding permissions of the OS/2 table (fsType); 0, installable,
    // for a face without one.
    std::uint16_t GetEmbeddingFlags() const;
    // The face's own style flags: 1 bold, 2 italic, 3 both, 0 neither.
    int GetStyleFlags() const;

    // Character maps as (platform, encoding) pairs in face order.
    std::vector<std::pair<int, int>> GetCharmapIds() const;

    // A glyph's outline as the face gives it, in the units it was loaded
    // in: replayed for every later use of the glyph, so that text drawing
    // does not load and decode the glyph program again for each character.
    struct OutlineSegment {
        // 0 move, 1 line, 2 conic, 3 cubic; the end point is the last used.
        std::uint8_t kind = 0;
        std::int64_t points[3][2] = {};
    };
    struct RecordedOutline {
        bool loaded = false;
        std::int64_t advance = 0;
        std::vector<OutlineSegment> segments;
    };

    // The glyph of a character in vertical writing: the face's vertical
    // form of it (OpenType 'vert', as HarfBuzz shapes the character top to
    // bottom), else its glyph under the Unicode map; 0 when it has none.
    std::uint32_t GetVerticalGlyph(char32_t character) const;

private:
    friend class CFree_Type;
    FreeTypeFace(std::shared_ptr<FreeTypeLibrary> library, FT_FaceRec_* face);
    void ReadNames();
    void WalkCurrentCharmap(const std::function<void(std::uint32_t, std::uint32_t)>& visit) const;

    // Loads and records the glyph's outline (under the FreeType lock).
    RecordedOutline RecordOutline(std::uint32_t glyphIndex, bool unscaled) const;

    std::shared_ptr<FreeTypeLibrary> library_;
    FT_FaceRec_* face_;
    Math::Rectangle bbox_;
    FontNames names_;
    // Recorded outlines by glyph index, up to kMaxRecordedOutlines of them;
    // guarded by the FreeType lock.
    mutable std::map<std::uint32_t, RecordedOutline> outlines_;
    // The vertical forms, read on first use under the FreeType lock: the
    // glyph of each character asked for so far.
    struct VerticalForms;
    mutable std::unique_ptr<VerticalForms> verticalForms_;
    // The Unicode map of every character map and the glyph names, walked on
    // first use under the FreeType lock: each save of a font's ToUnicode
    // asks for it, and the face does not change.
    mutable std::unique_ptr<std::map<std::uint16_t, std::uint32_t>> unicodeToGlyph_;
};

class CFree_Type {
public:
    // Initialises a FreeType library; failure raises CFont_Exception ECE_FontEngineUnavailable, and
    // so does a missing or empty glyph list (CharacterEncodings).
    CFree_Type();
    ~CFree_Type();
    CFree_Type(const CFree_Type&) = delete;
    CFree_Type& operator=(const CFree_Type&) = delete;

    // A face over the bytes of a whole font program, read in place: the
    // caller keeps bytes unchanged while the face lives. Empty when FreeType
    // cannot open it or its format is not TrueType, Type 1 or CFF.
    std::shared_ptr<FreeTypeFace> CreateFace(const std::string& bytes);
    std::shared_ptr<FreeTypeFace> CreateFaceFromMemory(const void* data, std::size_t size);
    // path is UTF-8 (the operating system's encoding).
    std::shared_ptr<FreeTypeFace> CreateFaceFromFile(const std::string& path);
    std::shared_ptr<FreeTypeFace> CreateFaceFromFile(const std::string& path, long faceIndex);

private:
    std::shared_ptr<FreeTypeFace> FinishOpening(FT_FaceRec_* face);

    std::shared_ptr<FreeTypeLibrary> library_;
};

} // namespace Core
