// Core::Type0FontResource: the composite font (/Subtype /Type0). Its
// encoding CMap splits a shown string into multi-byte codes and turns each
// into a CID; its one CID-keyed descendant (/DescendantFonts) gives the
// widths, vertical metrics, glyph indices and face of each CID. Unicode
// values come from the ToUnicode map, or without one from the Unicode map
// of the descendant's character collection (Registry-Ordering-UCS2).
#pragma once

#include "fonts/CIDFontResource.h"
#include "fonts/FontCMap.h"
#include "fonts/FontResource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Core {

class Type0FontResource : public FontResource {
public:
    // descendantKind 0 makes a CIDFontType0 descendant, 1 a CIDFontType2 one.
    Type0FontResource(CFree_Type* freeType, int descendantKind);
    ~Type0FontResource() override;

    std::shared_ptr<const FontDescription> GetFontDescriptor() const override;
    Math::Matrix GetFontMatrix() const override { return descendant_->GetFontMatrix(); }
    void GetGlyphOutline(std::uint32_t glyphIndex, float width, IOutlineConverter& converter) const override;
    // One symbol per code of the encoding CMap.
    SymbolList DecodeString(const std::string& bytes, const CText_State& state, Math::Matrix& tm) const override;
    bool IsVertical() const override { return encoding_.IsVertical(); }
    // The descendant's metrics of the code's first CID.
    VerticalMetrics GetVerticalMetrics(const std::string& code) const override;
    bool HasGlyphForUnicode(char16_t character) const override;
    float GetWidth(const std::string& code) const override;
    std::uint32_t GetGlyphIndex(const std::string& code) const override;
    std::string GetSampleCode() const override { return encoding_.GetSampleCode(); }
    float GetAscent() const override { return descendant_->GetAscent(); }
    float GetDescent() const override { return descendant_->GetDescent(); }
    bool IsSerif() const override { return descendant_->IsSerif(); }
    bool IsAllCap() const override { return descendant_->IsAllCap(); }
    FontKey GetFamilyName() override { return descendant_->GetFamilyName(); }
    int GetStyle() override;
    bool IsSubset() const override { return descendant_->IsSubset(); }
    bool IsModified() const override { return descendant_->IsModified(); }
    // Also marks the descendant and adds the space's code to the used codes,
    // so that a written subset always holds the space.
    void SetModified(bool modified) override;
    // The codes and, in the descendant, their first CIDs.
    void AddUsedCode(const std::string* codes, std::size_t count) override;
    // Through the collection's Unicode map: the code of the character's CID;
    // empty without a Unicode map.
    std::string CodeFromUnicode(char16_t character) const override;
    // The Unicode of the code's first CID by the collection's Unicode map,
    // or the CID itself without one.
    char16_t UnicodeFromCode(const std::string& code) const override;
    const char* GetSubtypeName() const override { return "Type0"; }
    static bool MatchesSubtype(const std::string& name) { return name == "Type0"; }

    // 0 CIDFontType0, 1 CIDFontType2.
    int GetDescendantKind() const { return descendantKind_; }
    const std::shared_ptr<CIDFontResource>& GetDescendant() const { return descendant_; }
    const FontCMap& GetEncoding() const { return encoding_; }
    // The collection's Unicode map; null when none is used.
    const FontCMap* GetUnicodeCMap() const { return unicodeCMap_.get(); }
    // The first CID of a code, 0 when the encoding yields none.
    std::int32_t GetCID(const std::string& code) const;

    // The font was made by the core from an installed face: its codes, CIDs
    // and glyph indices coincide (Identity-H, no CIDToGIDMap). When it is
    // modified and subsettable (the face allows embedding and subsetting)
    // it is written with a subset of its program and a ToUnicode map of the
    // used codes.
    void MarkMadeFromInstalledFace(bool subsettable);
    bool IsMadeFromInstalledFace() const { return madeFromInstalledFace_; }

protected:
    // The descendant, the encoding CMap, then the Unicode map. A predefined
    // CMap without a file raises CCore_Exception ECE_CMapMissing.
    void LoadFontDictionary(PDFObjectDictionary& dictionary, IPDFFile* file) override;
    void DoUnload() override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;

private:
    bool FirstCID(const std::string& code, std::int32_t& cid) const;

    int descendantKind_;
    std::shared_ptr<CIDFontResource> descendant_;
    FontCMap encoding_;
    std::shared_ptr<FontCMap> unicodeCMap_;
    bool madeFromInstalledFace_ = false;
    bool subsettable_ = false;
    // The glyphs (CIDs and codes) of the subset last written.
    std::optional<std::set<std::int32_t>> savedCIDs_;
    std::set<std::string> savedCodes_;
};

} // namespace Core
