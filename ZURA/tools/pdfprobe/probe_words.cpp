// pdfprobe words FILE PAGE|all [--password PW]: the words of the text
// blocks each loaded page carries, in reading order, one a line:
//   PAGE BLOCK LINE X0 Y0 X1 Y1 WORD
// PAGE from 1, BLOCK and LINE (the line within its block) from 0, the
// word's box in PDF space with two decimals, then its text in UTF-8.
// Each page is let go after it is printed.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace pdfprobe {

namespace {

// Control characters would break the line format.
std::string WordText(const Core::TextWord& word)
{
    std::u16string text = word.GetPartsText();
    for (char16_t& unit : text) {
        if (unit < 0x20 || unit == 0x7F)
            unit = u'\uFFFD';
    }
    return Core::WStringToUtf8(text);
}

void PrintBlockWords(int page, int blockIndex, const Core::TextBlock& block, std::string& out)
{
    int line = 0;
    for (const Core::TextParagraph& paragraph : block.paragraphs) {
        for (std::size_t start = 0; start < paragraph.lineStarts.size(); ++start, ++line) {
            const std::size_t first = static_cast<std::size_t>(paragraph.lineStarts[start]);
            for (std::size_t w = first; w < paragraph.LineEnd(start); ++w) {
                const Core::TextWord& word = paragraph.words[w];
                if (!word.HasParts())
                    continue;
                const Math::Rectangle box = block.RectToQuad(word.GetBBox()).GetBoundingRect();
                char numbers[160];
                std::snprintf(numbers, sizeof numbers, "%d %d %d %.2f %.2f %.2f %.2f ", page, blockIndex, line, box.x1,
                    box.y1, box.x2, box.y2);
                out += numbers;
                out += WordText(word);
                out += '\n';
            }
        }
    }
}

} // namespace

int RunWords(const std::vector<std::string>& args)
{
    const Arguments parsed = ParseFileAndPage(args);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.positional[0], parsed.password);
    std::vector<int32_t> numbers;
    if (parsed.positional[1] == "all") {
        for (int32_t page = 1; page <= document->GetPageCount(); ++page)
            numbers.push_back(page);
    } else {
        numbers.push_back(ParsePageNumber(parsed.positional[1], *document, "PAGE must be a page number from 1 or all"));
    }
    Core::DocumentPages& pages = document->Pages().GetDocumentPages();
    std::string out;
    for (const int32_t number : numbers) {
        const std::shared_ptr<Core::Page> page = pages.GetPage(number - 1);
        if (!page)
            continue;
        out.clear();
        for (std::size_t b = 0; b < page->GetTextBlockCount(); ++b)
            PrintBlockWords(number, static_cast<int>(b), *page->GetTextBlock(b), out);
        std::cout << out;
        page->Unload();
    }
    return 0;
}

} // namespace pdfprobe
