// Core::CIDFontResource: the CID-keyed descendant of a Type 0 font. It holds
// what the parent needs by CID: widths (/DW, /W), vertical metrics (/DW2,
// /W2), the glyph index of a CID, the character collection (CIDSystemInfo),
// the font descriptor and the FreeType face. It is created and loaded by its
// Type 0 parent and used only through it, so its own string and code
// operations throw.
//
//   CIDFontResource
//   +- Type0CIDFontResource   /CIDFontType0: a CFF or OpenType program,
//                             glyph index = CID
//   +- Type2CIDFontResource   /CIDFontType2: a TrueType program, glyph index
//                             by /CIDToGIDMap (Identity or a stream)
#pragma once

#include "fonts/FontCMap.h"
#include "fonts/FontResource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Core {

class CIDFontResource : public GlyphableFontResource {
public:
    // Reads the descendant dictionary (a reference resolved): its
    // CIDSystemInfo, then what every font reads (ToUnicode, the dictionary).
    // parentBaseFont names a descendant that has neither a descriptor nor a
    // name of its own.
    void LoadDescendant(PDFObject* object, IPDFFile* file, const std::string& parentBaseFont = std::string());

    std::shared_ptr<const FontDescription> GetFontDescriptor() const override { return descriptor_; }
    // A descendant's glyphs are drawn through its parent.
    void GetGlyphOutline(std::uint32_t glyphIndex, float width, IOutlineConverter& converter) const override;
    // The string and code operations belong to the parent.
    SymbolList DecodeString(const std::string& bytes, const CText_State& state, Math::Matrix& tm) const override;
    std::string EncodeSymbols(const SymbolList& symbols) const override;
    VerticalMetrics GetVerticalMetrics(const std::string& code) const override;
    bool HasGlyphForUnicode(char16_t) const override { return true; }
    float GetWidth(const std::string& code) const override;
    std::uint32_t GetGlyphIndex(const std::string& code) const override;
    std::string GetSampleCode() const override;
    void AddUsedCode(const std::string* codes, std::size_t count) override;
    std::string CodeFromUnicode(char16_t character) const override;
    char16_t UnicodeFromCode(const std::string& code) const override;

    float GetAscent() const override;
    float GetDescent() const override;
    bool IsSerif() const override { return descriptor_ && (descriptor_->Flags & 2) != 0; }
    bool IsAllCap() const override { return descriptor_ && (descriptor_->Flags & 0x10000) != 0; }
    FontKey GetFamilyName() override;
    int GetStyle() override;
    bool IsSubset() const override { return baseFont_.size() >= 7 && baseFont_[6] == '+'; }

    // 0 CFF or OpenType (CIDFontType0), 1 TrueType (CIDFontType2).
    virtual int GetFontFormat() const = 0;
    // The glyph of a CID in the font program, 0 when it has none.
    virtual std::uint32_t GetGlyphIndexForCID(std::int32_t cid) const = 0;

    // Widths in text space for a font size of 1; a CID without a /W entry
    // has the default width.
    float GetDefaultWidth() const { return defaultWidth_; }
    const std::map<std::int32_t, float>& GetWidths() const { return widths_; }
    float GetWidthOfCID(std::int32_t cid) const;
    // Vertical metrics in glyph space, not scaled.
    const VerticalMetrics& GetDefaultVerticalMetrics() const { return defaultVerticalMetrics_; }
    const std::map<std::int32_t, VerticalMetrics>& GetVerticalMetricsTable() const { return verticalMetrics_; }
    VerticalMetrics GetVerticalMetricsOfCID(std::int32_t cid) const;

    const CIDSystemInfo& GetCIDSystemInfo() const { return systemInfo_; }
    const std::string& GetBaseFont() const { return baseFont_; }
    const std::shared_ptr<FreeTypeFace>& GetFace() const { return face_; }
    int GetProgramOrigin() const { return programOrigin_; }
    // The CIDs shown with the font; the parent fills the set.
    std::set<std::int32_t>& GetUsedCIDs() { return usedCIDs_; }
    const std::set<std::int32_t>& GetUsedCIDs() const { return usedCIDs_; }

    // Six capital letters computed from the used CIDs (the same set gives
    // the same tag).
    std::string MakeSubsetTag() const;
    // Writes the font anew under baseFont over a subset of its embedded
    // program that holds the glyphs of the used CIDs at their own indices,
    // with the Identity collection, a descriptor of its own, /DW and /W of
    // the used CIDs and no CIDToGIDMap: right only for a font whose CIDs are
    // glyph indices, which its parent vouches for. Replaces the object the
    // font was read from. Null, and nothing written, when the font has no
    // embedded program or the subset cannot be made.
    std::unique_ptr<PDFObject> SaveSubset(Repository& repository, const std::string& baseFont);

protected:
    // The parent unloads its descendant with itself.
    friend class Type0FontResource;

    explicit CIDFontResource(CFree_Type* freeType) : freeType_(freeType) {}

    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    void DoUnload() override;
    // BaseFont, FontDescriptor, the font program, CIDToGIDMap, the widths
    // and the vertical metrics.
    void LoadFontDictionary(PDFObjectDictionary& dictionary, IPDFFile* file) override;
    virtual void LoadFontProgram(const FontDescription& descriptor) = 0;
    // A /CIDToGIDMap entry other than the name StandardEncoding.
    virtual void LoadEncoding(PDFObject* entry, IPDFFile* file) = 0;
    // Opens the face on the descriptor's embedded program when its kind is
    // one of the two given; without a program, the installed font that
    // matches the font's name, descriptor and collection; failing both, the
    // substitute standard program. Any other embedded kind raises "Bad font
    // file.".
    void OpenProgram(const FontDescription& descriptor, int kind1, int kind2);

private:
    // The installed font for a font without a program (programOrigin 1);
    // false when none matches or it cannot be opened.
    bool OpenInstalledProgram(const FontDescription& descriptor);
    void ReadCIDSystemInfo(PDFObject* object, IPDFFile* file);
    void LoadWidths(const PDFObjectDictionary& dictionary, IPDFFile* file);
    void LoadVerticalMetrics(const PDFObjectDictionary& dictionary, IPDFFile* file);
    void ScaleWidths(const Math::Matrix& matrix);

    CFree_Type* freeType_;
    std::string baseFont_;
    // The Type 0 parent's BaseFont, the name of a descendant without one.
    std::string parentBaseFont_;
    std::shared_ptr<FontDescription> descriptor_;
    std::shared_ptr<FreeTypeFace> face_;
    // Program bytes the face reads in place.
    std::string program_;
    float defaultWidth_ = 1;
    std::map<std::int32_t, float> widths_;
    VerticalMetrics defaultVerticalMetrics_{-1000, 500, 880};
    std::map<std::int32_t, VerticalMetrics> verticalMetrics_;
    std::set<std::int32_t> usedCIDs_;
    CIDSystemInfo systemInfo_;
};

class Type0CIDFontResource : public CIDFontResource {
public:
    explicit Type0CIDFontResource(CFree_Type* freeType) : CIDFontResource(freeType) {}
    int GetFontFormat() const override { return 0; }
    std::uint32_t GetGlyphIndexForCID(std::int32_t cid) const override;
    const char* GetSubtypeName() const override { return "CIDFontType0"; }
    static bool MatchesSubtype(const std::string& name) { return name == "CIDFontType0"; }

protected:
    void LoadFontProgram(const FontDescription& descriptor) override;
    void LoadEncoding(PDFObject* entry, IPDFFile* file) override;
    void DoUnload() override;

private:
    // Glyph index by CID; null for CIDs that are glyph indices.
    std::shared_ptr<std::vector<std::uint16_t>> cidToGidMap_;
};

class Type2CIDFontResource : public CIDFontResource {
public:
    explicit Type2CIDFontResource(CFree_Type* freeType) : CIDFontResource(freeType) {}
    int GetFontFormat() const override { return 1; }
    std::uint32_t GetGlyphIndexForCID(std::int32_t cid) const override;
    const char* GetSubtypeName() const override { return "CIDFontType2"; }
    static bool MatchesSubtype(const std::string& name) { return name == "CIDFontType2"; }

protected:
    void LoadFontProgram(const FontDescription& descriptor) override;
    void LoadEncoding(PDFObject* entry, IPDFFile* file) override;
    void DoUnload() override;

private:
    // Glyph index by CID; null for the identity.
    std::shared_ptr<std::vector<std::uint16_t>> cidToGidMap_;
};

} // namespace Core
