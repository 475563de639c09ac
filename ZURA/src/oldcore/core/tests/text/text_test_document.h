// Small documents for the text tests: pages whose content the test gives,
// drawn with /F1 Helvetica, /F2 Times-Roman and /F3 Helvetica whose
// ToUnicode map reads "A" as U+1D400 (outside the basic plane)
// and "B" as itself, /F4 a Type 3 font without a space whose "a" is
// half an em wide and "m" a whole em, /F5 Courier (every character
// six tenths of an em) and /F7 Helvetica whose ToUnicode map, like those
// TeX writes for its OT1 fonts, has no space and reads code 0 as a Gamma.
#pragma once

#include "doc_test_document.h"
#include "font_test_util.h"
#include "loader_test_util.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "pdf_test_writer.h"
#include "text/TextBlock.h"

#include <memory>
#include <string>
#include <vector>

namespace texttest {

inline std::string Stream(const std::string& data)
{
    return "<</Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

// The text blocks of a page, the page loaded and its blocks built.
inline std::vector<std::shared_ptr<Core::TextBlock>> PageBlocks(Core::DocumentPages& pages, int index)
{
    std::vector<std::shared_ptr<Core::TextBlock>> blocks;
    const auto page = pages.GetPage(index);
    for (std::size_t b = 0; page && b < page->GetTextBlockCount(); ++b)
        blocks.push_back(page->GetTextBlock(b));
    return blocks;
}

// A document of one page per content (an empty content draws nothing).
class TextDocument {
public:
    explicit TextDocument(const std::vector<std::string>& contents)
    {
        fonttest::UseBuildResources();
        PdfTestWriter writer;
        const int count = static_cast<int>(contents.size());
        std::string kids;
        for (int i = 0; i < count; ++i)
            kids += std::to_string(10 + 2 * i) + " 0 R ";
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2,
            "<</Type/Pages/Count " + std::to_string(count) + "/Kids[" + kids + "]/MediaBox[0 0 612 792]>>");
        writer.Object(3, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
        writer.Object(4, "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>");
        writer.Object(5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 6 0 R>>");
        writer.Object(6,
            Stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                   "/CMapName /Test def 1 begincodespacerange <00> <FF> endcodespacerange\n"
                   "2 beginbfchar <41> <D835DC00> <42> <0042> endbfchar\n"
                   "endcmap CMapName currentdict /CMap defineresource pop end end"));
        writer.Object(7,
            "<</Type/Font/Subtype/Type3/FontBBox[0 -200 1000 800]/FontMatrix[0.001 0 0 0.001 0 0]"
            "/CharProcs<</a 8 0 R/m 8 0 R>>/Encoding<</Type/Encoding/Differences[97/a 109/m]>>"
            "/FirstChar 97/LastChar 109/Widths[500 0 0 0 0 0 0 0 0 0 0 0 1000]>>");
        writer.Object(8, Stream("1000 0 0 -200 1000 800 d1"));
        writer.Object(9, "<</Type/Font/Subtype/Type1/BaseFont/Courier/Encoding/WinAnsiEncoding>>");
        writer.Object(5000, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 5001 0 R>>");
        writer.Object(5001,
            Stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                   "/CMapName /TestOT1 def 1 begincodespacerange <00> <7F> endcodespacerange\n"
                   "2 beginbfrange <00> <01> <0393> <61> <7A> <0061> endbfrange\n"
                   "endcmap CMapName currentdict /CMap defineresource pop end end"));
        for (int i = 0; i < count; ++i) {
            const int page = 10 + 2 * i;
            writer.Object(page,
                "<</Type/Page/Parent 2 0 R/Contents " + std::to_string(page + 1)
                    + " 0 R/Resources<</Font<</F1 3 0 R/F2 4 0 R/F3 5 0 R/F4 7 0 R/F5 9 0 R"
                      "/F6<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode/Identity-H>>/F7 5000 0 R>>>>>>");
            writer.Object(page + 1, Stream(contents[static_cast<std::size_t>(i)]));
        }
        const auto path = dir_.Path() / "text.pdf";
        std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
        opened_ = document_.Open(path.string());
    }

    bool Opened() const { return opened_; }
    Core::DocumentPages& Pages() { return document_.Pages().GetDocumentPages(); }
    // The page loaded, its text blocks built.
    std::shared_ptr<Core::Page> Page(int index) { return Pages().GetPage(index); }
    std::vector<std::shared_ptr<Core::TextBlock>> Blocks(int index) { return PageBlocks(Pages(), index); }

private:
    loadertest::TempDir dir_;
    TestDocument document_;
    bool opened_ = false;
};

// The words of a block, one string per line, words joined by one space.
inline std::vector<std::string> BlockLines(const Core::TextBlock& block)
{
    std::vector<std::string> lines;
    for (const auto& paragraph : block.paragraphs) {
        for (std::size_t line = 0; line < paragraph.lineStarts.size(); ++line) {
            std::string text;
            for (std::size_t w = static_cast<std::size_t>(paragraph.lineStarts[line]); w < paragraph.LineEnd(line);
                 ++w) {
                if (!paragraph.words[w].HasParts())
                    continue;
                if (!text.empty())
                    text += ' ';
                text += Core::WStringToUtf8(paragraph.words[w].GetPartsText());
            }
            lines.push_back(text);
        }
    }
    return lines;
}

// Every line of every block of the page.
inline std::vector<std::string> PageLines(const std::vector<std::shared_ptr<Core::TextBlock>>& blocks)
{
    std::vector<std::string> lines;
    for (const auto& block : blocks) {
        for (auto& line : BlockLines(*block))
            lines.push_back(line);
    }
    return lines;
}

} // namespace texttest
