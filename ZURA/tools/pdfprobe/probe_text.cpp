// pdfprobe text FILE PAGE [--password PW]: the text of the blocks the page
// carries once loaded, in reading order, one line of a block a line, its
// words joined by one space (characters the font maps to nothing, and
// control characters, are left out). The blocks of the form XObjects the
// page draws follow the page's own, then those of the appearances of the
// annotations a viewer shows. PAGE is a page number from 1 or "all" for
// every page in turn, each page being let go after it is printed.
// pdfprobe glyphs FILE PAGE [--password PW] [--ids]: one line per shown
// character: its Unicode text (U+FFFD when the font maps it to none or to a
// control character), then x and y of
// its origin in default user space (after every "cm", before the page's
// rotation), with two decimals. --ids adds the glyph index in the font's
// program and the writing mode (0 horizontal, 1 vertical); it also starts
// the catalogue of installed fonts, so that a font without a program of its
// own gives the glyphs of the installed font that stands in for it.
//
// The content is built by the page-element sequence builder over the page's
// /Resources; the text of the form XObjects it draws is part of it, where it
// draws them, and the text of the appearances of the annotations a viewer
// shows (neither hidden nor NoView) follows the page's.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"
#include "probe_walk.h"

#include "base/CoreStrings.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "cos/PDFObjectWrapper.h"
#include "fonts/FontCMap.h"
#include "fonts/FontResource.h"
#include "fonts/SystemFonts.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "graphics/XObject.h"
#include "pages/DocumentPages.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <cstdio>
#include <functional>
#include <iostream>

namespace pdfprobe {

namespace {

void AppendUtf8(std::string& out, char16_t unit)
{
    // A lone surrogate stands for nothing readable.
    char32_t c = unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// No character (0) or a control character, which would break the lines.
bool IsControl(char16_t unit)
{
    return unit < 0x20 || unit == 0x7F;
}

// Forms drawn inside forms are followed this deep.
constexpr int kMaxFormDepth = 12;

// Every phrase of the sequence in content order, into marked content and
// the forms the content draws (their text is part of the page's).
void ForEachPhrase(const Core::PageElementList& elements, const std::function<void(const Core::CPhrase&)>& visit,
    int depth = 0)
{
    for (const auto& element : elements) {
        switch (element->GetType()) {
        case Core::PageElementType::Sequence:
        case Core::PageElementType::BMC:
        case Core::PageElementType::BDC:
            ForEachPhrase(static_cast<const Core::PageElementSequence&>(*element).GetChildren(), visit, depth);
            break;
        case Core::PageElementType::TextObject:
            for (const auto& child : static_cast<const Core::TextObject&>(*element).GetChildren())
                if (child->GetType() == Core::PageElementType::Phrase)
                    visit(static_cast<const Core::CPhrase&>(*child));
            break;
        case Core::PageElementType::RasterImage: {
            const auto& xobject = static_cast<const Core::RasterImage&>(*element).GetXObject();
            const auto* form = dynamic_cast<const Core::XObjectForm*>(xobject.get());
            if (form && form->GetContent() && depth < kMaxFormDepth)
                ForEachPhrase(form->GetContent()->GetChildren(), visit, depth + 1);
            break;
        }
        default: break;
        }
    }
}

// The text of the annotations a viewer shows over the page: their
// appearance streams, read as forms.
void ForEachAnnotationPhrase(const Core::PDFPage& page, Core::PDFFile& file, Core::Repository& repository,
    const std::shared_ptr<Core::PageRepository>& resources, const std::function<void(const Core::CPhrase&)>& visit)
{
    for (Core::PDFObject* appearance : AnnotationAppearances(page, file, Annotations::Shown)) {
        if (!Core::PDFObjectCast<Core::PDFObjectReference>(appearance))
            continue;
        try {
            auto form = std::dynamic_pointer_cast<Core::XObjectForm>(repository.GetXObject(appearance, resources));
            if (form && form->GetContent())
                ForEachPhrase(form->GetContent()->GetChildren(), visit, 1);
        } catch (const std::exception& e) {
            std::cerr << "pdfprobe: an annotation appearance: " << e.what() << '\n';
        }
    }
}

// Builds each page's content in turn and hands its phrases on; the page's
// elements and resources go before the next page is built.
int ForEachPagePhrase(const zura::Invocation& args, const std::function<void(const Core::CPhrase&)>& visit)
{
    const Arguments& parsed = ParseFileAndPage(args);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    Core::PDFFile& file = document->GetFile();
    // The resources of the page before stay until the next page is built,
    // so that the fonts pages share are read once, as a viewer's font cache
    // keeps them; each page's elements go as soon as it is printed.
    std::shared_ptr<Core::PageRepository> previous;
    for (const int32_t page : ParsePageList(parsed.arguments[1], *document)) {
        const Core::PDFPage& leaf = document->PageObject(page - 1);
        std::shared_ptr<Core::PageRepository> resources =
            MakePageResources(*document, PageResourceDictionary(leaf, file));
        if (leaf.GetContents()) {
            bool cmapMissing = false;
            const auto sequence =
                Core::PageElementSequence::LoadFromContents(leaf.GetContents(), resources, &cmapMissing);
            if (cmapMissing)
                std::cerr << "pdfprobe: page " << page << ": a CMap the text needs is missing\n";
            ForEachPhrase(sequence->GetChildren(), visit);
        }
        ForEachAnnotationPhrase(leaf, file, *document->GetRepository(), resources, visit);
        previous = std::move(resources);
    }
    return 0;
}

} // namespace

namespace {

// The readable characters of a word: what the text model reads for each
// (ToUnicode sequences whole), without characters the font maps to nothing
// and without control characters.
std::u16string ReadableText(const Core::TextWord& word)
{
    std::u16string text;
    for (const auto& part : word.parts) {
        for (const auto& character : part.characters) {
            if (character.phrase->GetSymbols()[character.index].unicode == 0)
                continue;
            std::u16string one;
            Core::AppendSymbolText(one, *character.phrase, character.index);
            for (char16_t unit : one) {
                if (!IsControl(unit))
                    text.push_back(unit);
            }
        }
    }
    return text;
}

template <class Holder>
void PrintBlocks(const Holder& holder, std::string& out)
{
    for (std::size_t b = 0; b < holder.GetTextBlockCount(); ++b) {
        for (const auto& paragraph : holder.GetTextBlock(b)->paragraphs) {
            for (std::size_t line = 0; line < paragraph.lineStarts.size(); ++line) {
                std::u16string text;
                for (std::size_t w = static_cast<std::size_t>(paragraph.lineStarts[line]); w < paragraph.LineEnd(line);
                     ++w) {
                    const std::u16string word = ReadableText(paragraph.words[w]);
                    if (word.empty())
                        continue;
                    if (!text.empty())
                        text += u' ';
                    text += word;
                }
                out += Core::WStringToUtf8(text);
                out += '\n';
            }
        }
    }
}

// The blocks of the forms the elements draw, in drawing order, and of the
// forms those draw.
void PrintFormBlocks(const Core::PageElementList& elements, std::string& out, int depth = 0)
{
    for (const auto& element : elements) {
        switch (element->GetType()) {
        case Core::PageElementType::Sequence:
        case Core::PageElementType::BMC:
        case Core::PageElementType::BDC:
            PrintFormBlocks(static_cast<const Core::PageElementSequence&>(*element).GetChildren(), out, depth);
            break;
        case Core::PageElementType::RasterImage: {
            const auto& xobject = static_cast<const Core::RasterImage&>(*element).GetXObject();
            const auto* form = dynamic_cast<const Core::XObjectForm*>(xobject.get());
            if (form && depth < kMaxFormDepth) {
                PrintBlocks(*form, out);
                if (form->GetContent())
                    PrintFormBlocks(form->GetContent()->GetChildren(), out, depth + 1);
            }
            break;
        }
        default: break;
        }
    }
}

} // namespace

int RunText(const zura::Invocation& args)
{
    const Arguments& parsed = ParseFileAndPage(args);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    Core::PDFFile& file = document->GetFile();
    std::string out;
    ForEachLoadedPage(*document, parsed.arguments[1], [&](int32_t, const std::shared_ptr<Core::Page>& page) {
        out.clear();
        PrintBlocks(*page, out);
        {
            Core::SequenceReadLock content(page);
            if (content.Get())
                PrintFormBlocks(content->GetChildren(), out);
        }
        if (page->GetPageObject() && page->GetResources()) {
            for (Core::PDFObject* appearance :
                AnnotationAppearances(*page->GetPageObject(), file, Annotations::Shown)) {
                if (!Core::PDFObjectCast<Core::PDFObjectReference>(appearance))
                    continue;
                try {
                    const auto form =
                        std::dynamic_pointer_cast<Core::XObjectForm>(document->GetRepository()->GetXObject(appearance,
                            page->GetResources()));
                    if (form)
                        PrintBlocks(*form, out);
                } catch (const std::exception& e) {
                    std::cerr << "pdfprobe: an annotation appearance: " << e.what() << '\n';
                }
            }
        }
        std::cout << out;
    });
    return 0;
}

int RunGlyphs(const zura::Invocation& args)
{
    const bool ids = args.Has("ids");
    if (ids)
        Core::InitSystemFonts();
    std::string line;
    return ForEachPagePhrase(args, [&](const Core::CPhrase& phrase) {
        // The phrase's matrix is its starting Tm and the CTM; each character
        // starts where the displacements before it have moved the text
        // matrix, raised by the rise.
        const Core::CText_State& state = phrase.GetTextState();
        const Math::Matrix& matrix = phrase.GetMatrix();
        float x = 0;
        float y = 0;
        for (const auto& symbol : phrase.GetSymbols()) {
            const Math::Point origin = matrix.Transform({x, y + state.rise});
            line.clear();
            AppendUtf8(line, IsControl(symbol.unicode) ? u'\uFFFD' : symbol.unicode);
            char numbers[64];
            std::snprintf(numbers, sizeof numbers, " %.2f %.2f", origin.x, origin.y);
            line += numbers;
            if (ids) {
                const bool vertical = state.font.font && state.font.font->IsVertical();
                std::snprintf(numbers, sizeof numbers, " %d %d", symbol.glyphIndex, vertical ? 1 : 0);
                line += numbers;
            }
            line += '\n';
            std::cout << line;
            const auto [dx, dy] = Core::CSymbol::GetDisplacement(state, symbol);
            x += dx;
            y += dy;
        }
    });
}

} // namespace pdfprobe
