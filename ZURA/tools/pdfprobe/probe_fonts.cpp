// pdfprobe face FONTFILE: what the core reads of a font program, one item a
// line: "family NAME", "postscript NAME", "styled NAME", "format TrueType"
// (or "Type1"), one "charmap PLATFORM ENCODING" per character map in face
// order, and "advance GLYPH VALUE" for every glyph, in thousandths of an em.
// pdfprobe fonts FILE [--password PW]: one line per font dictionary that a
// page's content can use (the page's Font resources and those of the forms,
// tiling patterns, Type 3 fonts and annotation appearances it draws from): "OBJNUM SUBTYPE BASEFONT EMBEDDED", OBJNUM 0
// for a direct dictionary, SUBTYPE the font class the core makes of it ("Type1", "TrueType", "Type3", "Type0"),
// EMBEDDED "yes" when the font (or a Type 0 font's descendant) carries its program, and for Type 3 fonts. pdfprobe
// decode FILE [--password PW]: reads lines "OBJNUM HEX" from stdin (a font object and the bytes of a string shown with
// it, in hexadecimal) and answers each with one line: per character code the font splits off,
// "CODE:UNICODE:WIDTH:GLYPH" (code bytes and Unicode in hexadecimal, width in
// text space for a font size of 1), separated by spaces; or "error MESSAGE"
// when the font cannot be loaded.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"
#include "probe_walk.h"

#include "base/CoreStrings.h"
#include "content/Phrase.h"
#include "cos/PDFObjectWrapper.h"
#include "fonts/FontDictionary.h"
#include "fonts/FontResource.h"
#include "fonts/FreeTypeFace.h"
#include "pages/PDFPage.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace pdfprobe {

namespace {

bool HasProgram(const Core::PDFObjectDictionary& font, Core::IPDFFile* file)
{
    const Core::PDFObjectDictionary* descriptor = Core::GetOptionalDictionary(font, "FontDescriptor", file);
    if (!descriptor)
        return false;
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
        if (Core::GetOptionalStream(*descriptor, key, file))
            return true;
    }
    return false;
}

// A Type 3 font's glyphs are procedures in the file itself.
bool IsEmbedded(const Core::PDFObjectDictionary& font, const Core::FontResource& resource, Core::IPDFFile* file)
{
    if (resource.IsType3())
        return true;
    if (const Core::PDFObjectArray* descendants = Core::GetOptionalArray(font, "DescendantFonts", file)) {
        const auto* descendant =
            Core::PDFObjectCast<Core::PDFObjectDictionary>(Core::ResolveObject(descendants->Get(0), file));
        return descendant && HasProgram(*descendant, file);
    }
    return HasProgram(font, file);
}

class FontLister {
public:
    FontLister(ProbeDocument& document) : document_(document), file_(&document.GetFile()) {}

    // The fonts of a Resources dictionary.
    void ListFonts(Core::PDFObjectDictionary& resources)
    {
        if (Core::PDFObjectDictionary* fonts = Core::GetDictionaryObject(resources.Get("Font"), file_)) {
            for (const auto& entry : fonts->GetEntries())
                List(entry.second.get());
        }
    }

private:
    void List(Core::PDFObject* object)
    {
        const auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(object);
        const uint32_t number = reference ? reference->GetNumber() : 0;
        if (number != 0 && !fonts_.insert(number).second)
            return;
        auto* dictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(Core::ResolveObject(object, file_));
        if (!dictionary)
            return;
        std::shared_ptr<Core::FontResource> font;
        try {
            font = Core::FontResource::Create(*document_.GetRepository(), nullptr, object);
        } catch (const std::exception& e) {
            std::cerr << "pdfprobe: font " << number << ": " << e.what() << '\n';
        }
        if (!font)
            return;
        const Core::PDFObjectName* baseFont = Core::GetOptionalName(*dictionary, "BaseFont", file_);
        std::string name = "-";
        if (baseFont) {
            Core::PDFObjectName copy(baseFont->GetValue());
            name = FormatObject(copy).substr(1);
        }
        std::cout << number << ' ' << font->GetSubtypeName() << ' ' << name << ' '
                  << (IsEmbedded(*dictionary, *font, file_) ? "yes" : "no") << '\n';
    }

    ProbeDocument& document_;
    Core::IPDFFile* file_;
    std::set<uint32_t> fonts_;
};

std::string HexOf(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

std::string BytesOfHex(const std::string& hex)
{
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw UsageError("not hexadecimal: " + hex);
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The fonts of a document by object number, each loaded once; a font that
// fails to load keeps its message.
class FontCache {
public:
    explicit FontCache(ProbeDocument& document) : document_(document) {}

    std::shared_ptr<Core::FontResource> Get(uint32_t number, std::string& error)
    {
        auto found = fonts_.find(number);
        if (found == fonts_.end()) {
            Entry entry;
            try {
                Core::PDFObjectReference reference(number, 0);
                entry.font = Core::FontResource::Create(*document_.GetRepository(), &freeType_, &reference);
                if (!entry.font)
                    throw ProbeError("not a font dictionary");
                entry.font->Load(&reference, *document_.GetRepository(), nullptr);
            } catch (const std::exception& e) {
                entry.font.reset();
                entry.error = e.what();
            }
            found = fonts_.emplace(number, entry).first;
        }
        error = found->second.error;
        return found->second.font;
    }

private:
    struct Entry {
        std::shared_ptr<Core::FontResource> font;
        std::string error;
    };
    ProbeDocument& document_;
    Core::CFree_Type freeType_;
    std::map<uint32_t, Entry> fonts_;
};

} // namespace

int RunDecode(const zura::Invocation& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args);
    FontCache fonts(*document);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        uint32_t number = 0;
        std::string hex;
        if (!(fields >> number))
            throw UsageError("expected OBJNUM HEX: " + line);
        fields >> hex;
        std::string error;
        const std::shared_ptr<Core::FontResource> font = fonts.Get(number, error);
        if (!font) {
            std::cout << "error " << error << '\n';
            continue;
        }
        Core::CText_State state;
        state.font.font = font;
        state.font.size = 1;
        Math::Matrix tm;
        const char* separator = "";
        try {
            for (const auto& symbol : font->DecodeString(BytesOfHex(hex), state, tm)) {
                char tail[64];
                std::snprintf(tail, sizeof tail, ":%04x:%.4f:%d", static_cast<unsigned>(symbol.unicode),
                    static_cast<double>(symbol.width), symbol.glyphIndex);
                std::cout << separator << HexOf(symbol.code) << tail;
                separator = " ";
            }
        } catch (const std::exception& e) {
            std::cout << separator << "error " << e.what();
        }
        std::cout << '\n';
    }
    return 0;
}

int RunFace(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 1)
        throw UsageError("expected one FONTFILE");
    Core::CFree_Type freeType;
    std::shared_ptr<Core::FreeTypeFace> face = freeType.CreateFaceFromFile(parsed.arguments[0]);
    if (!face)
        throw ProbeError("not a TrueType, Type 1 or CFF font: " + parsed.arguments[0]);
    const Core::FontNames names = face->GetNames();
    std::cout << "family " << Core::WStringToUtf8(names.GetFamily()) << '\n'
              << "postscript " << Core::WStringToUtf8(names.GetPostScriptName()) << '\n'
              << "styled " << Core::WStringToUtf8(names.GetStyledName()) << '\n'
              << "format " << (face->GetFormat() == 1 ? "TrueType" : "Type1") << '\n';
    for (const auto& [platform, encoding] : face->GetCharmapIds())
        std::cout << "charmap " << platform << ' ' << encoding << '\n';
    const std::uint32_t count = face->GetGlyphCount();
    for (std::uint32_t glyph = 0; glyph < count; ++glyph)
        std::cout << "advance " << glyph << ' ' << face->GetGlyphAdvance(glyph) << '\n';
    return 0;
}

int RunFonts(const zura::Invocation& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args);
    Core::PDFFile& file = document->GetFile();
    FontLister lister(*document);
    // One walk for the document: a form or font several pages share is
    // listed once, as pdffonts lists it.
    ResourceWalker walker(file, [&](Core::PDFObjectDictionary& resources) { lister.ListFonts(resources); });
    for (int32_t index = 0; index < document->GetPageCount(); ++index)
        walker.WalkPage(document->PageObject(index));
    return 0;
}

} // namespace pdfprobe
