// Fuzz target over the text model: arbitrary bytes as the content of a page
// whose fonts are of several kinds. The page's text is assembled into
// blocks, paragraphs, lines and words; every word's box and text are read;
// the character iterator walks the page from its start to its end, and
// finds characters near points of the page. Nothing may crash, hang or
// leak; a core exception ends the input.
#include "fuzz_text_page.h"

#include "content/Phrase.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "text/CharIterator.h"
#include "text/TextBlock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Enough steps to walk any page a small input can make, bounded so that a
// fault in the iterator shows as an error rather than a hang.
constexpr int kMaxSteps = 200000;

void ReadWords(const Core::Page& page)
{
    for (std::size_t b = 0; b < page.GetTextBlockCount(); ++b) {
        const Core::TextBlock& block = *page.GetTextBlock(b);
        (void)block.GetText(u"\n");
        for (const Core::TextParagraph& paragraph : block.paragraphs) {
            for (std::size_t start = 0; start < paragraph.lineStarts.size(); ++start) {
                const auto first = static_cast<std::size_t>(paragraph.lineStarts[start]);
                for (std::size_t w = first; w < paragraph.LineEnd(start) && w < paragraph.words.size(); ++w) {
                    const Core::TextWord& word = paragraph.words[w];
                    if (!word.HasParts())
                        continue;
                    (void)block.RectToQuad(word.GetBBox()).GetBoundingRect();
                    (void)word.GetPartsText();
                }
            }
        }
    }
}

void WalkCharacters(Core::DocumentPages& pages)
{
    Core::CharIterator at = Core::CharIterator::MakeAtPage(pages, 0);
    if (at.GetBlockCount() == 0 || at.GetPageIndex() != 0)
        return;
    const Core::CharIterator last = at.GetPageEnd();
    for (int steps = 0; !(last < at) && steps < kMaxSteps; ++steps) {
        (void)at.GetCharQuad();
        if (at == last)
            break;
        at.Increment();
    }
    for (const float x : {0.0f, 40.5f, 150.0f, 299.0f}) {
        Core::CharIterator near = Core::CharIterator::MakeNearPoint(pages, 0, {x, 300.0f - x});
        (void)near.GetBlockCount();
    }
}

void Exercise(Core::Document& document)
{
    try {
        const std::shared_ptr<Core::Page> page = document.GetPage(0);
        if (!page)
            return;
        ReadWords(*page);
        WalkCharacters(document.Pages().GetDocumentPages());
    } catch (const Core::CCore_Exception&) {
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    fuzz::UseTestResources();
    const std::string pdf = fuzz::TextPagePdf(data, size);
    fuzz::WithDocument(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size(), Exercise);
    return 0;
}
