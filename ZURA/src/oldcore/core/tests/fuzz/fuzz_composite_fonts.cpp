// Loads a composite font from arbitrary input and shows strings with it: the
// input's first line is the rest of the Type 0 font dictionary (object 10,
// whose /DescendantFonts is [11 0 R]), its second line the body of the
// descendant (object 11: /W, /W2, /CIDSystemInfo ...), its third line the
// body of a font descriptor (object 12), and the rest the bytes of a stream
// (object 13) that the lines may name as the encoding CMap, the ToUnicode
// map, the CIDToGIDMap or the program. Failures are the font layer's runtime
// errors and core exceptions; nothing else may escape, crash, hang or leak.
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "fonts/FreeTypeFace.h"
#include "resources/Repository.h"

#include "fuzz_open_pdf.h"
#include "pdf_test_writer.h"

#include <cstdint>
#include <string>

namespace {

std::string NextLine(const std::string& input, size_t& at)
{
    const size_t end = input.find('\n', at);
    const std::string line = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? input.size() : end + 1;
    return line;
}

std::string MakePdf(const std::string& input)
{
    size_t at = 0;
    const std::string font = NextLine(input, at);
    const std::string descendant = NextLine(input, at);
    const std::string descriptor = NextLine(input, at);
    const std::string data = input.substr(at);
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>");
    writer.Object(10, "<</Type/Font/Subtype/Type0/DescendantFonts[11 0 R]" + font + ">>");
    writer.Object(11, "<<" + descendant + ">>");
    writer.Object(12, "<<" + descriptor + ">>");
    writer.Object(13, "<</Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream");
    return writer.Bytes("/Root 1 0 R");
}

void Exercise(const std::shared_ptr<Core::FontResource>& font, const std::string& input)
{
    Core::CText_State state;
    state.font.font = font;
    state.font.size = 12;
    state.wordSpacing = 1;
    Math::Matrix tm;
    // The input itself as a shown string, then every one- and two-byte code
    // of a few lead bytes.
    const Core::SymbolList symbols = font->DecodeString(input, state, tm);
    font->EncodeSymbols(symbols);
    for (const auto& symbol : symbols) {
        const std::string code = symbol.code.str();
        font->AddUsedCode(&code, 1);
    }
    for (int lead : {0x00, 0x01, 0x20, 0x81, 0xFF}) {
        for (int trail = 0; trail < 256; trail += 5) {
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            font->GetWidth(code);
            font->GetGlyphIndex(code);
            font->GetUnicode(code);
            font->GetVerticalMetrics(code);
            font->GetWidth(code.substr(0, 1));
        }
    }
    for (char16_t character : {u' ', u'A', u'\u3042', u'\u4E00', u'\uFFFF'}) {
        font->GetCodeForUnicode(character);
        font->HasGlyphForUnicode(character);
    }
    font->SetModified(true);
    font->IsVertical();
    font->GetSpaceWidth();
    font->GetAscent();
    font->GetDescent();
    font->GetFamilyName();
    font->GetStyle();
    font->GetSampleCode();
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
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string pdf = MakePdf(input);
    fuzz::WithDocument(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size(), [&](fuzz::Document& document) {
        Core::CFree_Type freeType;
        Core::PDFObjectReference reference(10, 0);
        std::shared_ptr<Core::FontResource> font =
            Core::FontResource::Create(*document.GetRepository(), &freeType, &reference);
        if (!font)
            return;
        font->Load(&reference, *document.GetRepository(), nullptr);
        Exercise(font, input.substr(0, 256));
    });
    return 0;
}
