// Core::Type3FontResource: a simple font without a font program. Each glyph
// is a small content stream of the font's own (its /CharProcs entry), drawn
// in a glyph space that the font's /FontMatrix maps to text space.
//
// The font keeps the procedures by glyph name. The first "Tf" that selects
// the font hands it the resources of the selecting page or form
// (UpdateGlyphDescription), and the procedures are parsed into page-element
// sequences then, once per font: with the font's own /Resources when it has
// them, else with those first resources. A glyph index is the place of the
// glyph's name among the procedures in name order; the renderer asks for a
// glyph's sequence by that index (GetGlyphProcedure).
#pragma once

#include "base/Core_Exception.h"
#include "base/Matrix.h"
#include "base/Rectangle.h"
#include "fonts/FontResource.h"

#include <map>
#include <memory>
#include <string>

namespace Core {

class PageElementSequence;
class PageRepository;
class PDFObjectReference;

class Type3FontResource : public SimpleFontResource {
public:
    // Takes the next number of the process-wide count of Type 3 fonts, which
    // names a font that has no descriptor ("Type3_0", "Type3_1" ...).
    explicit Type3FontResource(CFree_Type* freeType);
    ~Type3FontResource() override;

    static bool MatchesSubtype(const std::string& name) { return name == "Type3"; }
    const char* GetSubtypeName() const override { return "Type3"; }
    bool IsType3() const override { return true; }

    Math::Matrix GetFontMatrix() const override { return fontMatrix_; }
    // /FontBBox as read, in glyph space; both flags of the rectangle set.
    Math::Rectangle GetFontBBox() const;
    // The procedure at a glyph index, empty past the last one.
    std::shared_ptr<PageElementSequence> GetGlyphProcedure(std::uint32_t glyphIndex) const override;
    // Parses every procedure the first time it is called; later calls, with
    // whatever resources, change nothing. A call made while the font's own
    // procedures are being parsed on this thread (a procedure that selects
    // its own font, or a font that selects one that selects it), or past the
    // document's nesting bound, throws CFont_Exception, which makes the
    // content builder drop that selection.
    void UpdateGlyphDescription(const std::shared_ptr<PageRepository>& resources) override;
    void GetGlyphOutline(std::uint32_t, float, IOutlineConverter&) const override {}
    bool HasGlyphForUnicode(char16_t character) const override;
    // The place of the code's glyph name (".notdef" when the encoding names
    // none) among the procedures; the number of procedures when absent.
    std::uint32_t GetGlyphIndex(const std::string& code) const override;
    float GetAscent() const override;
    float GetDescent() const override;
    FontKey GetFamilyName() override;
    int GetStyle() override { return 0; }

    // The procedures' glyph names as /CharProcs lists them (empty after
    // unloading), and the parsed procedures by name.
    std::size_t GetCharProcCount() const { return charProcs_.size(); }
    const std::map<std::string, std::shared_ptr<PageElementSequence>>& GetGlyphProcedures() const
    {
        return glyphProcedures_;
    }
    // The font's own resources, or empty when it has none.
    const std::shared_ptr<PageRepository>& GetGlyphResources() const { return glyphResources_; }
    int GetSerial() const { return serial_; }

protected:
    // Remembers the document's repository, which the font's own resources
    // and the nesting guard of UpdateGlyphDescription belong to.
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    void DoUnload() override;
    int GetFontFormat() const override { return 2; }
    // Needs no /BaseFont.
    void ValidateBaseFont(const FontDescription&, bool) const override {}
    // Without a FontDescriptor a Type 3 font has no descriptor.
    std::shared_ptr<FontDescription> CreateStandardDescription(const std::string&) const override { return nullptr; }
    // Reads /FontBBox, /FontMatrix, /CharProcs and /Resources.
    void LoadFontProgram(PDFObjectDictionary& dictionary, IPDFFile* file, const FontDescription& descriptor) override;
    void LoadEncoding(const FontDescription& descriptor, PDFObject* entry, IPDFFile* file) override;
    // CFont_Exception ECE_OperationNotPossible "Type3 font hasn't standard encoding.".
    void LoadBuiltInEncoding(const FontDescription& descriptor) override;
    // Glyph procedures have no standard widths, whatever the font's name.
    void LoadStandardWidths(const FontDescription&, const std::string&) override
    {
        throw CFont_Exception(ECE_OperationNotPossible, "a Type 3 font has no standard widths");
    }
    int GetNamedEncodingMask() const override { return 7; }

private:
    // A glyph-space height mapped to text space: d·v + f.
    float ToTextSpaceY(float value) const { return fontMatrix_.d * value + fontMatrix_.f; }

    Math::Rectangle fontBBox_;
    Math::Matrix fontMatrix_;
    std::map<std::string, std::shared_ptr<PDFObjectReference>> charProcs_;
    std::shared_ptr<PageRepository> glyphResources_;
    std::map<std::string, std::shared_ptr<PageElementSequence>> glyphProcedures_;
    int serial_;
    Repository* repository_ = nullptr;
    // Set while this font's procedures are being parsed.
    bool parsing_ = false;
};

} // namespace Core
