// Core::FontResource and its family: a font that page content selects with
// "Tf" (resource kind 5), made from its font dictionary by Create and loaded
// once per document. The font knows what the bytes of a shown string mean:
// glyph index in its program, Unicode value and width.
//
//   FontResource
//   +- GlyphableFontResource             glyphs from a program
//      +- SimpleFontResource             one byte a character, an encoding
//         +- SymbolFontResource          with a FreeType face
//            +- Type1FontResource        /Type1, /MMType1, unknown subtypes
//            +- TrueTypeFontResource     /TrueType
//         +- Type3FontResource           /Type3 (fonts/Type3FontResource.h)
//   +- Type0FontResource                 /Type0 (fonts/Type0FontResource.h)
//
// A font dictionary is never rebuilt: a font saves as the object it was
// read from.
#pragma once

#include "base/Matrix.h"
#include "fonts/Symbol.h"
#include "standard-fonts/FontDescription.h"
#include "fonts/StandardEncodings.h"
#include "resources/Resource.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Core {

// The name of the glyph drawn for codes a font does not map.
inline const std::string kNotDef = ".notdef";

class CFree_Type;
class CSymbol;
class FontCMap;
class CText_State;
class FreeTypeFace;
class IOutlineConverter;
class IPDFFile;
class PageElementSequence;
class PageRepository;

// A family name with the font format: 0 Type 1 or CFF, 1 TrueType, 2 Type 3.
struct FontKey {
    std::u16string name;
    int number = 0;
    bool operator<(const FontKey& other) const
    {
        return name != other.name ? name < other.name : number < other.number;
    }
};

class FontResource : public Resource {
public:
    ~FontResource() override;

    // A new, not yet loaded font for a font dictionary (a reference is
    // resolved), chosen by /Subtype; empty for anything else. A dictionary
    // without /Subtype raises CObjects_Exception ECE_MissingEntry
    // "Dictionary have not entry: Subtype"; a Type 0 font whose descendant is
    // neither CIDFontType0 nor CIDFontType2, CFont_Exception
    // ECE_WrongObjectValue "Unknown Descendant Font".
    static std::shared_ptr<FontResource> Create(Repository& repository, CFree_Type* freeType, PDFObject* object);

    virtual std::shared_ptr<const FontDescription> GetFontDescriptor() const { return nullptr; }
    virtual Math::Matrix GetFontMatrix() const { return Math::Matrix(0.001f, 0, 0, 0.001f, 0, 0); }
    // The font matrix mirrors glyph space by flipping its y axis, so that a
    // glyph stands on its head in text space (Type 3 fonts made for a page
    // set with y pointing down, shown with a Tm that flips y back). Kept as
    // a flag: text extraction asks for every phrase many times.
    bool FlipsGlyphsVertically() const { return flipsGlyphs_; }
    // The content that draws a glyph of a Type 3 font; fonts with a program
    // throw CFont_Exception ECE_OperationNotPossible "Not applicable".
    virtual std::shared_ptr<PageElementSequence> GetGlyphProcedure(std::uint32_t glyphIndex) const;
    // The outline of a glyph for a glyph shown width wide (text space at a
    // size of 1). A font's own embedded program is drawn as it is, the
    // width only placing the next glyph; a program that stands in for a
    // missing one is stretched to the width, so that its text keeps the
    // length the font's widths give it (a CID font's installed face keeps
    // its own shapes: /W and /DW place its glyphs).
    virtual void GetGlyphOutline(std::uint32_t glyphIndex, float width, IOutlineConverter& converter) const;
    // The symbols of a shown string, one per code; moves tm past each.
    // Simple fonts take one byte a code.
    virtual SymbolList DecodeString(const std::string& bytes, const CText_State& state, Math::Matrix& tm) const;
    // The codes of the symbols joined into string bytes.
    virtual std::string EncodeSymbols(const SymbolList& symbols) const;
    // Vertical writing: false for all but Type 0 fonts with a vertical CMap.
    virtual bool IsVertical() const { return false; }
    // w1y: the vertical displacement, and (vx, vy) the position vector of a
    // code, in glyph space (thousandths of the font size).
    struct VerticalMetrics {
        float w1y = -1000;
        float vx = 0;
        float vy = 880;
    };
    virtual VerticalMetrics GetVerticalMetrics(const std::string&) const { return VerticalMetrics{}; }
    virtual bool HasGlyphForUnicode(char16_t) const { return false; }
    // The width of a code in text space for a font size of 1.
    virtual float GetWidth(const std::string& code) const = 0;
    virtual std::uint32_t GetGlyphIndex(const std::string& code) const = 0;
    virtual std::string GetSampleCode() const { return "!"; }
    virtual float GetAscent() const { return 0; }
    virtual float GetDescent() const { return 0; }
    virtual bool IsSerif() const { return false; }
    virtual bool IsAllCap() const { return false; }
    virtual float GetSpaceWidth();
    virtual FontKey GetFamilyName() { return FontKey{}; }
    virtual int GetStyle() { return 0; }
    virtual bool IsType3() const { return false; }
    // Type 3 fonts parse their glyph procedures with the resources of the
    // content that selects them (once); any other font throws
    // CFont_Exception ECE_OperationNotPossible.
    virtual void UpdateGlyphDescription(const std::shared_ptr<PageRepository>& resources);
    virtual bool IsSubset() const { return false; }
    virtual bool IsModified() const { return modified_; }
    virtual void SetModified(bool modified) { modified_ = modified; }
    virtual void AddUsedCode(const std::string* codes, std::size_t count);
    const std::set<std::string>& GetUsedCodes() const { return usedCodes_; }
    // The code bytes of a Unicode character by the encoding alone; empty
    // when it has none.
    virtual std::string CodeFromUnicode(char16_t) const { return std::string(); }
    // The Unicode value of a code by the encoding alone.
    virtual char16_t UnicodeFromCode(const std::string&) const { return 0; }
    // The Unicode value of a code that the ToUnicode map leaves out; 0 for
    // fonts whose codes say nothing by themselves.
    virtual char16_t UnicodeOfUnmappedCode(const std::string&) const { return 0; }
    // /Subtype of the font dictionary as loaded ("Type1", "TrueType" ...).
    virtual const char* GetSubtypeName() const = 0;

    // The code that shows a character, by the ToUnicode map when the font
    // has one, else by its encoding; never empty: a character the font
    // cannot encode gives the single byte 0.
    std::string GetCodeForUnicode(char16_t character) const;
    bool HasCodeForUnicode(char16_t character) const;
    // The first UTF-16 unit the ToUnicode map gives for the code; for a code
    // the map leaves out and without a map, the encoding's value.
    char16_t GetUnicode(const std::string& code) const;
    // The ToUnicode map, null when the dictionary has no usable one.
    const FontCMap* GetToUnicode() const { return toUnicode_.get(); }

    // The font's PDF object as DoLoad was given it.
    const PDFObject* GetFontObject() const { return fontObject_.get(); }

protected:
    FontResource() : Resource(ResourceKind::Font) {}

    // Keeps a clone of the object, reads /ToUnicode and then the dictionary
    // with LoadFontDictionary; anything but a dictionary leaves the font
    // empty.
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    // What DoLoad does, with the document's file alone.
    void LoadFontObject(PDFObject* object, IPDFFile* file);
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    void DoUnload() override {}
    virtual void LoadFontDictionary(PDFObjectDictionary& dictionary, IPDFFile* file) = 0;
    // The symbol of one code of a shown string; moves tm past it.
    CSymbol ShowCode(const std::string& code, const CText_State& state, Math::Matrix& tm) const;

    FontKey familyName_;
    bool familyNameKnown_ = false;
    int style_ = -1;
    // 0 the embedded or built-in program, 1 an installed font, 2 a substitute.
    int programOrigin_ = 0;
    // Written by the first reader; pages loading on several threads may ask
    // at once (each finds the same width).
    std::atomic<float> spaceWidth_{0};
    std::atomic<bool> spaceWidthKnown_{false};
    // Set by a font whose matrix is read from its dictionary (see
    // FlipsGlyphsVertically).
    bool flipsGlyphs_ = false;

private:
    // What one-byte codes stand for, read from the font once: decoding a
    // string then costs no glyph-name or encoding lookup per character.
    struct ByteCode {
        std::uint32_t glyphIndex = 0;
        char16_t unicode = 0;
        float width = 0;
    };
    const std::array<ByteCode, 256>& GetByteCodes() const;

    std::shared_ptr<FontCMap> toUnicode_;
    std::shared_ptr<PDFObject> fontObject_;
    std::set<std::string> usedCodes_;
    bool modified_ = false;
    mutable std::once_flag byteCodesOnce_;
    mutable std::unique_ptr<std::array<ByteCode, 256>> byteCodes_;
};

class GlyphableFontResource : public FontResource {
protected:
    using FontResource::FontResource;
};

class SimpleFontResource : public GlyphableFontResource, public StandardEncodings {
public:
    std::shared_ptr<const FontDescription> GetFontDescriptor() const override { return descriptor_; }
    float GetWidth(const std::string& code) const override;
    std::string GetSampleCode() const override;
    float GetAscent() const override;
    float GetDescent() const override;
    bool IsSerif() const override { return descriptor_ && (descriptor_->Flags & 2) != 0; }
    bool IsAllCap() const override { return descriptor_ && (descriptor_->Flags & 0x10000) != 0; }
    FontKey GetFamilyName() override;
    bool IsSubset() const override { return baseFont_.size() >= 7 && baseFont_[6] == '+'; }
    std::string CodeFromUnicode(char16_t character) const override;
    char16_t UnicodeFromCode(const std::string& code) const override;
    char16_t UnicodeOfUnmappedCode(const std::string& code) const override { return UnicodeFromCode(code); }
    // The Unicode value that the glyph name the encoding gives a code stands
    // for; 0 when the font names no glyph there or the name tells nothing.
    virtual char16_t UnicodeFromGlyphName(const std::string& code) const;

    const std::string& GetBaseFont() const { return baseFont_; }
    const GlyphNameEncoding& GetEncoding() const { return encoding_; }
    int GetFirstChar() const { return firstChar_; }
    const std::vector<float>& GetWidths() const { return widths_; }

    // The table a PDF encoding name stands for, by the mask of the font type:
    // 1 MacRoman, 2 MacExpert, 4 WinAnsi; any other name gives
    // StandardEncoding.
    static const GlyphNameEncoding& GetNamedEncoding(const std::string& name, int mask);
    // One of the four names of a standard table.
    static bool IsNamedEncoding(const std::string& name);
    // The encoding an /Encoding entry (name or dictionary) gives.
    GlyphNameEncoding LoadEncodingMap(PDFObject* entry, const FontDescription* descriptor, IPDFFile* file);
    // The style a font name's suffix gives; see LookUpStyleSuffix.
    int GetStyleFromName() const;

protected:
    explicit SimpleFontResource(CFree_Type* freeType) : freeType_(freeType) {}

    void LoadFontDictionary(PDFObjectDictionary& dictionary, IPDFFile* file) override;
    void DoUnload() override;

    virtual int GetFontFormat() const = 0;
    virtual void ValidateBaseFont(const FontDescription& descriptor, bool hasBaseFont) const;
    virtual std::shared_ptr<FontDescription> CreateStandardDescription(const std::string& baseFont) const = 0;
    virtual void LoadFontProgram(PDFObjectDictionary& dictionary, IPDFFile* file,
        const FontDescription& descriptor) = 0;
    virtual void LoadEncoding(const FontDescription& descriptor, PDFObject* entry, IPDFFile* file) = 0;
    virtual void LoadBuiltInEncoding(const FontDescription& descriptor) = 0;
    void LoadWidths(PDFObjectDictionary& dictionary, IPDFFile* file);
    virtual void LoadStandardWidths(const FontDescription& descriptor, const std::string& baseFont);
    void ScaleWidths(const Math::Matrix& matrix);
    virtual int GetNamedEncodingMask() const = 0;
    virtual std::uint8_t GetCharCode(const std::string& code) const;
    virtual void CompleteBaseEncoding(GlyphNameEncoding&) const {}
    virtual GlyphNameEncoding GetDefaultBaseEncoding(const FontDescription* descriptor) const;
    virtual bool HasFaceFullName() const { return false; }
    virtual std::u16string GetFaceFullName() const { return std::u16string(); }
    // The width when neither /Widths nor MissingWidth gives one.
    virtual float GetFallbackWidth(const std::string&) const { return 0; }
    // Whether the font's own program keeps its glyphs outside the standard
    // Latin character set, read when the descriptor has no /Flags.
    virtual bool ProgramIsSymbolic() const { return false; }

    CFree_Type* freeType_;
    std::string baseFont_;
    bool hasBaseFont_ = false;
    std::shared_ptr<FontDescription> descriptor_;
    GlyphNameEncoding encoding_;
    int firstChar_ = 0;
    std::vector<float> widths_;
    // The widths read hold a width other than 0: a 0 among them (or a
    // /MissingWidth of 0 past them) is then the width the file gives, as
    // other readers take it, not a gap the program's advance fills.
    bool widthsGiven_ = false;

private:
    GlyphNameEncoding LoadEncodingDictionary(PDFObjectDictionary& dictionary, const FontDescription* descriptor,
        IPDFFile* file);
    // The code CodeFromUnicode gives each character, made from the encoding
    // on first use and dropped when the font loads again, so that laying
    // out a long text looks each character up at once.
    using UnicodeCodes = std::unordered_map<char16_t, std::uint8_t>;
    std::shared_ptr<const UnicodeCodes> GetUnicodeCodes() const;
    void ForgetUnicodeCodes();

    mutable std::mutex unicodeCodesLock_;
    mutable std::shared_ptr<const UnicodeCodes> unicodeCodes_;
};

class SymbolFontResource : public SimpleFontResource {
public:
    void GetGlyphOutline(std::uint32_t glyphIndex, float width, IOutlineConverter& converter) const override;
    bool HasGlyphForUnicode(char16_t character) const override;
    int GetStyle() override;
    const std::shared_ptr<FreeTypeFace>& GetFace() const { return face_; }
    int GetProgramOrigin() const { return programOrigin_; }

protected:
    using SimpleFontResource::SimpleFontResource;
    void DoUnload() override;
    // Opens the substitute standard program (Times when the descriptor says
    // serif, else Helvetica) in the style of the font name.
    void OpenSubstituteProgram(const FontDescription& descriptor);
    // The face's advance of the glyph that the font's own code mapping gives
    // for the code, / 1000.
    float GetFallbackWidth(const std::string& code) const override;

    std::shared_ptr<FreeTypeFace> face_;
    // Program bytes the face reads in place.
    std::string program_;

private:
    mutable std::map<std::uint32_t, float> advances_;
};

class Type1FontResource : public SymbolFontResource {
public:
    explicit Type1FontResource(CFree_Type* freeType) : SymbolFontResource(freeType) {}
    std::uint32_t GetGlyphIndex(const std::string& code) const override;
    float GetAscent() const override;
    float GetDescent() const override;
    const char* GetSubtypeName() const override { return "Type1"; }
    static bool MatchesSubtype(const std::string& name) { return name == "Type1" || name == "MMType1"; }

protected:
    int GetFontFormat() const override { return 0; }
    std::shared_ptr<FontDescription> CreateStandardDescription(const std::string& baseFont) const override;
    void LoadFontProgram(PDFObjectDictionary& dictionary, IPDFFile* file, const FontDescription& descriptor) override;
    void LoadEncoding(const FontDescription& descriptor, PDFObject* entry, IPDFFile* file) override;
    void LoadBuiltInEncoding(const FontDescription& descriptor) override;
    int GetNamedEncodingMask() const override { return 7; }
    std::uint8_t GetCharCode(const std::string& code) const override;
    GlyphNameEncoding GetDefaultBaseEncoding(const FontDescription* descriptor) const override;
    bool HasFaceFullName() const override { return face_ != nullptr; }
    std::u16string GetFaceFullName() const override;
    // The program's built-in encoding names a glyph that StandardEncoding
    // does not have at that code.
    bool ProgramIsSymbolic() const override;
    void DoUnload() override;

private:
    struct Extents {
        float ascent = 0;
        float descent = 0;
    };
    // The ascent and descent from the descriptor and the face, worked out
    // once per load: text layout asks for them many times a glyph, and pages
    // loading on several threads share the font.
    const Extents& GetExtents() const;
    Extents MeasureExtents() const;

    // The face's glyph names by glyph index.
    std::shared_ptr<std::vector<std::string>> type1Encoding_;
    mutable std::mutex extentsLock_;
    mutable std::atomic<bool> extentsKnown_{false};
    mutable Extents extents_;
};

class TrueTypeFontResource : public SymbolFontResource {
public:
    explicit TrueTypeFontResource(CFree_Type* freeType) : SymbolFontResource(freeType) {}
    std::uint32_t GetGlyphIndex(const std::string& code) const override;
    // Past the encoding's names: the name the program's own table gives the
    // glyph of the code (a symbolic program read by code has no other).
    char16_t UnicodeFromGlyphName(const std::string& code) const override;
    float GetAscent() const override;
    float GetDescent() const override;
    const char* GetSubtypeName() const override { return "TrueType"; }
    static bool MatchesSubtype(const std::string& name) { return name == "TrueType"; }

    std::map<std::uint8_t, std::uint32_t> BuildSymbolicCodeMap() const;
    void BuildCodeMapFromNames(const GlyphNameEncoding& encoding);

protected:
    int GetFontFormat() const override { return 1; }
    std::shared_ptr<FontDescription> CreateStandardDescription(const std::string& baseFont) const override;
    void LoadFontProgram(PDFObjectDictionary& dictionary, IPDFFile* file, const FontDescription& descriptor) override;
    void LoadEncoding(const FontDescription& descriptor, PDFObject* entry, IPDFFile* file) override;
    void LoadBuiltInEncoding(const FontDescription& descriptor) override;
    void LoadStandardWidths(const FontDescription& descriptor, const std::string& baseFont) override;
    int GetNamedEncodingMask() const override { return 5; }
    void CompleteBaseEncoding(GlyphNameEncoding& encoding) const override;
    // The program maps codes by the (3, 0) symbol map and has no (3, 1)
    // Unicode map.
    bool ProgramIsSymbolic() const override;
    void DoUnload() override;

private:
    bool ReadByGlyphNames() const;

    std::shared_ptr<std::map<std::uint8_t, std::uint32_t>> trueTypeEncoding_;
};

// 0-13: the place of a standard font by its name or alias; 14 for any other
// name. Exact and case-sensitive.
std::size_t GetStandardFontIndex(const std::string& name);
// The built-in programs that stand in for a missing one: style 1 bold,
// 2 italic, 3 bold italic, else regular.
const std::string& GetSerifSubstituteProgram(int style);
const std::string& GetSansSubstituteProgram(int style);
// The style that a font name's ending gives (",Bold", "-Italic" ...), 0 when
// none does.
int LookUpStyleSuffix(const std::u16string& name);

// A descriptor's Ascent (its box's top when 0) and Descent (its box's bottom
// when 0, of the sign opposite to the ascent) through the font matrix; 0
// without a descriptor.
float GetDescriptorAscent(const FontDescription* descriptor, const Math::Matrix& matrix);
float GetDescriptorDescent(const FontDescription* descriptor, const Math::Matrix& matrix, float ascent);
// The descriptor's FontFamily, else its FontName as a text string; empty
// without a descriptor.
std::u16string GetDescriptorFamily(const FontDescription* descriptor);

// A /Differences array as code to glyph name.
GlyphNameEncoding ParseDifferences(const PDFObjectArray& differences, IPDFFile* file);

// The UTF-16 big-endian bytes of a glyph name: the glyph list, uniXXXX
// (any number of four-digit groups, one character each) and uXXXX[XX] (one
// character of any plane, past the first as a surrogate pair) forms, with
// upper-case digits; ligature components joined by '_', a '.' suffix
// dropped. A malformed uni or u component gives nothing, any other unknown
// component U+0000.
std::string GlyphNameToUtf16(const std::string& glyphName);
// Upper-case hexadecimal digits only; the empty string gives true and 0.
bool ParseUppercaseHex(const std::string& text, std::uint32_t& value);

} // namespace Core
