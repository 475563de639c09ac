// pdfprobe type3 FILE [--password PW]: what the core reads of every Type 3
// font that a page's Resources name (in page order, each font once), after
// the page has selected it:
//   "font OBJNUM procedures N matrix A B C D E F bbox X1 Y1 X2 Y2 ascent V
//    descent V", N the glyph procedures parsed, OBJNUM 0 for a direct
//   dictionary;
//   then "procedure NAME ELEMENTS D" for every procedure in name order:
//   its top-level element count and D "yes" when it ran "d0" or "d1";
//   then "code C NAME GLYPH WIDTH" for every code the encoding names, in
//   code order: the glyph name, the glyph index (the procedures' count when
//   no procedure has the name) and the width for a font size of 1.
// A font that fails to load prints "font OBJNUM error MESSAGE".
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "content/PageElementSequence.h"
#include "cos/PDFObjectWrapper.h"
#include "fonts/Type3FontResource.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "pages/PDFPage.h"

#include <iostream>
#include <set>

namespace pdfprobe {

namespace {

void PrintType3(uint32_t number, Core::Type3FontResource& font)
{
    const Math::Matrix m = font.GetFontMatrix();
    const Math::Rectangle box = font.GetFontBBox();
    std::cout << "font " << number << " procedures " << font.GetGlyphProcedures().size() << " matrix " << m.a << ' '
              << m.b << ' ' << m.c << ' ' << m.d << ' ' << m.e << ' ' << m.f << " bbox " << box.x1 << ' ' << box.y1
              << ' ' << box.x2 << ' ' << box.y2 << " ascent " << font.GetAscent() << " descent " << font.GetDescent()
              << '\n';
    for (const auto& [name, procedure] : font.GetGlyphProcedures()) {
        std::cout << "procedure " << name << ' ' << procedure->GetChildren().size() << ' '
                  << (procedure->IsGlyphDescription() ? "yes" : "no") << '\n';
    }
    for (const auto& [code, name] : font.GetEncoding()) {
        const std::string bytes(1, static_cast<char>(code));
        std::cout << "code " << static_cast<int>(code) << ' ' << name << ' ' << font.GetGlyphIndex(bytes) << ' '
                  << font.GetWidth(bytes) << '\n';
    }
}

} // namespace

int RunType3(const zura::Invocation& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args);
    Core::PDFFile& file = document->GetFile();
    std::set<uint32_t> seen;
    for (int32_t index = 0; index < document->GetPageCount(); ++index) {
        Core::PDFObjectDictionary* resources = PageResourceDictionary(document->PageObject(index), file);
        Core::PDFObjectDictionary* fonts =
            resources ? Core::GetDictionaryObject(resources->Get("Font"), &file) : nullptr;
        if (!fonts)
            continue;
        std::shared_ptr<Core::PageRepository> page = MakePageResources(*document, resources);
        for (const auto& [name, value] : fonts->GetEntries()) {
            const auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(value.get());
            const uint32_t number = reference ? reference->GetNumber() : 0;
            if (number != 0 && !seen.insert(number).second)
                continue;
            const auto* dictionary =
                Core::PDFObjectCast<Core::PDFObjectDictionary>(Core::ResolveObject(value.get(), &file));
            const auto* subtype = dictionary
                ? Core::PDFObjectCast<Core::PDFObjectName>(Core::ResolveObject(dictionary->Get("Subtype"), &file))
                : nullptr;
            if (!subtype || subtype->GetValue() != "Type3")
                continue;
            std::shared_ptr<Core::Type3FontResource> font;
            try {
                font = std::dynamic_pointer_cast<Core::Type3FontResource>(page->GetResource(name,
                    Core::ResourceKind::Font));
                if (font)
                    font->UpdateGlyphDescription(page);
            } catch (const std::exception& e) {
                std::cout << "font " << number << " error " << e.what() << '\n';
                continue;
            }
            if (font)
                PrintType3(number, *font);
        }
    }
    return 0;
}

} // namespace pdfprobe
