// Loads a font from arbitrary input and asks it everything a page would:
// the input's first line is the body of the font dictionary (object 10),
// its second line the body of a font descriptor (object 11), and the rest
// the bytes of a font program, offered as object 12 (a plain stream), 13
// (FontFile3 of /Subtype /Type1C) and 14 (FontFile3 of /Subtype /OpenType);
// a Type 3 font's glyph procedures may refer to object 12 as content.
// Failures are the font layer's runtime errors and core exceptions; nothing
// else may escape, crash, hang or leak.
#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "document/Document.h"
#include "fonts/FontResource.h"
#include "fonts/FreeTypeFace.h"
#include "resources/Repository.h"

#include "fuzz_open_pdf.h"

#include <cstdint>
#include <map>
#include <string>

namespace {

class FuzzDocument : public Core::Document {
public:
    bool Authenticate() override { return GetFile().Authenticate(u""); }
};

std::string NextLine(const std::string& input, size_t& at)
{
    const size_t end = input.find('\n', at);
    const std::string line = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? input.size() : end + 1;
    return line;
}

std::string Stream(const std::string& dictionary, const std::string& bytes)
{
    return "<<" + dictionary + "/Length " + std::to_string(bytes.size()) + ">>stream\n" + bytes + "\nendstream";
}

std::string MakePdf(const std::string& input)
{
    size_t at = 0;
    const std::string font = NextLine(input, at);
    const std::string descriptor = NextLine(input, at);
    const std::string program = input.substr(at);
    const std::map<int, std::string> objects = {
        {1, "<</Type/Catalog/Pages 2 0 R>>"},
        {2, "<</Type/Pages/Count 1/Kids[3 0 R]>>"},
        {3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>"},
        {10, "<<" + font + ">>"},
        {11, "<<" + descriptor + ">>"},
        {12, Stream("", program)},
        {13, Stream("/Subtype/Type1C", program)},
        {14, Stream("/Subtype/OpenType", program)},
    };
    std::string out = "%PDF-1.4\n";
    std::map<int, size_t> offsets;
    for (const auto& [number, body] : objects) {
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 15\n0000000000 65535 f \n";
    for (int n = 1; n < 15; ++n) {
        char line[32];
        const auto found = offsets.find(n);
        if (found == offsets.end())
            snprintf(line, sizeof line, "0000000000 65535 f \n");
        else
            snprintf(line, sizeof line, "%010zu 00000 n \n", found->second);
        out += line;
    }
    out += "trailer\n<</Size 15/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

struct NullConverter : Core::IOutlineConverter {
    void MoveTo(const Math::Point&) override {}
    void LineTo(const Math::Point&) override {}
    void ConicTo(const Math::Point&, const Math::Point&) override {}
    void CubicTo(const Math::Point&, const Math::Point&, const Math::Point&) override {}
};

void Exercise(Core::FontResource& font)
{
    NullConverter converter;
    for (int code = 0; code < 256; ++code) {
        const std::string bytes(1, static_cast<char>(code));
        const std::uint32_t glyph = font.GetGlyphIndex(bytes);
        font.GetWidth(bytes);
        font.GetUnicode(bytes);
        if (code % 16 == 0)
            font.GetGlyphOutline(glyph, 0.5f, converter);
    }
    for (char16_t character : {u' ', u'A', u'a', u'\u20AC', u'\u4E00'}) {
        font.GetCodeForUnicode(character);
        font.HasGlyphForUnicode(character);
    }
    font.GetSpaceWidth();
    font.GetAscent();
    font.GetDescent();
    font.GetFamilyName();
    font.GetStyle();
    font.GetSampleCode();
    if (font.IsType3()) {
        // The procedures (object 12 holds their content), with no page
        // resources.
        font.UpdateGlyphDescription(nullptr);
        for (std::uint32_t glyph = 0; glyph < 4; ++glyph)
            font.GetGlyphProcedure(glyph);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        const std::u16string paths[3] = {Core::Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
        Core::SetResourcePaths(paths);
        return true;
    }();
    (void)ready;
    const std::string pdf = MakePdf(std::string(reinterpret_cast<const char*>(data), size));
    fuzz::MemoryFile memory(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
    if (!memory.Ok())
        return 0;
    FuzzDocument document;
    try {
        if (!document.Load(memory.Path(), {}, nullptr))
            return 0;
        Core::CFree_Type freeType;
        Core::PDFObjectReference reference(10, 0);
        std::shared_ptr<Core::FontResource> font =
            Core::FontResource::Create(*document.GetRepository(), &freeType, &reference);
        if (!font)
            return 0;
        font->Load(&reference, *document.GetRepository(), nullptr);
        Exercise(*font);
    } catch (const Core::CCore_Exception&) {
    } catch (const std::runtime_error&) {
        // The font layer reports bad dictionaries this way.
    }
    return 0;
}
