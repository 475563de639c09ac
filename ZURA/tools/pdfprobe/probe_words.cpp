// pdfprobe words FILE PAGE|all [--password PW]: the words of the text
// blocks each loaded page carries, in reading order, one a line:
//   PAGE BLOCK LINE X0 Y0 X1 Y1 WORD
// PAGE from 1, BLOCK and LINE (the line within its block) from 0, the
// word's box in PDF space with two decimals, then its text in UTF-8.
// Each page is let go after it is printed.
// With --chars: one line per character of the words instead, walked with
// the character iterator: PAGE X Y CHAR, the point where the character's
// quad meets the baseline on its left edge (PDF space, two decimals).
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "text/CharIterator.h"
#include "text/TextBlock.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

namespace pdfprobe {

namespace {

// Control characters would break the line format.
std::string WordText(std::u16string text)
{
    for (char16_t& unit : text) {
        if (unit < 0x20 || unit == 0x7F)
            unit = u'\uFFFD';
    }
    return Core::WStringToUtf8(text);
}

// The number and a space. Words are printed by the hundred thousand for a
// long manual: std::to_chars formats them several times faster than
// snprintf, with the same digits ("%d", and "%.2f" for the box).
void AppendInteger(std::string& out, int value)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
    out += ' ';
}

void AppendTwoDecimals(std::string& out, float value)
{
    // Room for the widest float with two decimals (39 digits, sign, point).
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed, 2).ptr;
    out.append(digits, end);
    out += ' ';
}

void PrintBlockWords(int page, int blockIndex, const Core::TextBlock& block, std::string& out)
{
    Core::ForEachTextWord(block, [&](const Core::TextWord& word, const std::u16string& text, int line) {
        const Math::Rectangle box = block.RectToQuad(word.GetBBox()).GetBoundingRect();
        AppendInteger(out, page);
        AppendInteger(out, blockIndex);
        AppendInteger(out, line);
        for (const float value : {box.x1, box.y1, box.x2, box.y2})
            AppendTwoDecimals(out, value);
        out += WordText(text);
        out += '\n';
        return true;
    });
}

// The baseline point on the quad's left edge: the quad runs from the
// descent (lower corners) to the ascent (upper corners).
Math::Point BaselineOrigin(const Core::CharIterator& at)
{
    const Math::Tetragon quad = at.GetCharQuad();
    const auto phrase = at.GetPhrase();
    const auto& font = phrase->GetTextState().font.font;
    const float ascent = font ? font->GetAscent() : 0;
    const float descent = font ? font->GetDescent() : 0;
    const float t = ascent != descent ? -descent / (ascent - descent) : 0;
    return {quad.p2.x + (quad.p0.x - quad.p2.x) * t, quad.p2.y + (quad.p0.y - quad.p2.y) * t};
}

void PrintPageCharacters(Core::DocumentPages& pages, int number, std::string& out)
{
    Core::CharIterator at = Core::CharIterator::MakeAtPage(pages, number - 1);
    if (at.GetBlockCount() == 0)
        return;
    const Core::CharIterator last = at.GetPageEnd();
    for (; !(last < at); at.Increment()) {
        if (at.GetPartIndex() == at.GetPartSlots() - 1)
            continue;
        const Math::Point origin = BaselineOrigin(at);
        std::u16string text;
        const Core::TextCharRef& ref = at.GetCharRef();
        Core::AppendSymbolText(text, *ref.phrase, ref.index);
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%d %.2f %.2f ", number, origin.x, origin.y);
        out += numbers;
        for (char16_t& unit : text) {
            if (unit < 0x20 || unit == 0x7F)
                unit = u'\uFFFD';
        }
        out += Core::WStringToUtf8(text);
        out += '\n';
        if (at == last)
            break;
    }
}

} // namespace

int RunWords(const zura::Invocation& args)
{
    const bool characters = args.Has("chars");
    const Arguments& parsed = ParseFileAndPage(args);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    Core::DocumentPages& pages = document->Pages().GetDocumentPages();
    std::string out;
    ForEachLoadedPage(*document, parsed.arguments[1], [&](int32_t number, const std::shared_ptr<Core::Page>& page) {
        out.clear();
        if (characters)
            PrintPageCharacters(pages, number, out);
        for (std::size_t b = 0; !characters && b < page->GetTextBlockCount(); ++b)
            PrintBlockWords(number, static_cast<int>(b), *page->GetTextBlock(b), out);
        std::cout << out;
    });
    return 0;
}

} // namespace pdfprobe
