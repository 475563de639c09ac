// Text blocks judged by poppler: a two-column page gives the same two
// blocks as `pdftotext -bbox-layout`, and on pages of a real manual the
// character found at the centre of each `pdftotext -bbox` word box lies in
// that word.
#include "base/CoreStrings.h"
#include "oracle_test_util.h"
#include "text/CharIterator.h"
#include "text/TextBlock.h"
#include "text_test_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

using namespace Core;
using namespace oracletest;

namespace {

// Box edges are in page points as pdftotext prints them, with y growing downward from the top of
// the page, so y0 is the upper edge.
struct PopplerWord {
    float x0, y0, x1, y1;
    std::string text;
};

// Replaces one entity at a time over the whole string. "&amp;" has to stay last: "&amp;lt;" then
// ends as the literal "&lt;", whereas decoding the ampersand first would turn it into "<".
std::string Unescape(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        // The search resumes after the one character just put in, so "&amp;amp;" becomes "&amp;"
        // and is not decoded a second time.
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), plain);
    }
    return text;
}

// The words of every block of each page of `pdftotext -bbox-layout`.
std::vector<std::vector<std::vector<std::string>>> PopplerBlocks(const std::string& path)
{
    const auto [html, status] = Capture("pdftotext -bbox-layout " + Quote(path) + " - 2>/dev/null");
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed command is
    // recorded here and the parsing still runs on whatever was printed.
    EXPECT_EQ(status, 0);
    std::vector<std::vector<std::vector<std::string>>> pages;
    // Matches come in document order, and the nesting is rebuilt from that order alone: a word
    // goes to the latest block, a block to the latest page. Line elements are not matched, so a
    // block's words form one flat list.
    static const std::regex token(R"(<page |<block |<word [^>]*>([^<]*)</word>)");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), token); it != std::sregex_iterator(); ++it) {
        const std::string match = it->str();
        if (match.rfind("<page ", 0) == 0)
            pages.emplace_back();
        else if (match.rfind("<block ", 0) == 0)
            pages.back().emplace_back();
        else
            pages.back().back().push_back(Unescape((*it)[1].str()));
    }
    return pages;
}

// The page number counts from one, as pdftotext expects; passing it as both first and last page
// limits the output to that page.
std::vector<PopplerWord> PopplerWords(const std::string& path, int page)
{
    const auto [html, status] = Capture("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page)
        + " " + Quote(path) + " - 2>/dev/null");
    EXPECT_EQ(status, 0);
    std::vector<PopplerWord> words;
    // The raw string needs its own delimiter because the pattern itself contains )" after each
    // number group, which would end a plain raw literal.
    static const std::regex
        word(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        words.push_back({std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3]), std::stof((*it)[4]),
            Unescape((*it)[5].str())});
    }
    return words;
}

// Flattens paragraphs into one word list, the same shape as a block from PopplerBlocks, and leaves
// out words that have no parts.
std::vector<std::string> BlockWords(const TextBlock& block)
{
    std::vector<std::string> words;
    for (const auto& paragraph : block.paragraphs) {
        for (const auto& word : paragraph.words) {
            if (word.HasParts())
                words.push_back(WStringToUtf8(word.GetPartsText()));
        }
    }
    return words;
}

TEST(TextOracle, TwoColumnsGiveTheBlocksPopplerGives)
{
    std::vector<std::string> pages;
    for (int page = 0; page < 2; ++page) {
        std::string content;
        for (int line = 0; line < 8; ++line) {
            // Baselines run from 700 down to 602 in steps of 14 points.
            const std::string y = std::to_string(700 - 14 * line);
            // Page 0 gets numbers 0 to 7 and page 1 gets 10 to 17, so text taken from the wrong
            // page shows up as a mismatch.
            const std::string n = std::to_string(page * 10 + line);
            // Left and right lines alternate in the content stream, so the columns cannot be told
            // apart by drawing order, only by position.
            content += "BT /F2 11 Tf 72 " + y + " Td (Left column line " + n + " of plain text) Tj ET\n";
            content += "BT /F2 11 Tf 330 " + y + " Td (Right column line " + n + " more words) Tj ET\n";
        }
        pages.push_back(content);
    }
    texttest::TextDocument document(pages);
    ASSERT_TRUE(document.Opened());
    // The same pages again in a file of their own, for poppler.
    loadertest::TempDir dir;
    const std::string path = (dir.Path() / "columns.pdf").string();
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 2/Kids[10 0 R 12 0 R]/MediaBox[0 0 612 792]>>");
    writer.Object(4, "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>");
    for (int page = 0; page < 2; ++page) {
        // Pages become objects 10 and 12 and their contents 11 and 13, which must agree with the
        // Kids array in object 2.
        writer.Object(10 + 2 * page,
            "<</Type/Page/Parent 2 0 R/Contents " + std::to_string(11 + 2 * page)
                + " 0 R/Resources<</Font<</F2 4 0 R>>>>>>");
        writer.Object(11 + 2 * page, texttest::Stream(pages[static_cast<std::size_t>(page)]));
    }
    // The temporary stream closes at the end of this statement, so the file is complete before
    // pdftotext reads it.
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");

    const auto poppler = PopplerBlocks(path);
    ASSERT_EQ(poppler.size(), 2u);
    for (int page = 0; page < 2; ++page) {
        const auto blocks = document.Blocks(page);
        ASSERT_EQ(blocks.size(), 2u) << page;
        ASSERT_EQ(poppler[static_cast<std::size_t>(page)].size(), 2u) << page;
        // Compares words and their order, and also the order of the blocks, but not their boxes.
        for (std::size_t b = 0; b < 2; ++b)
            EXPECT_EQ(BlockWords(*blocks[b]), poppler[static_cast<std::size_t>(page)][b]) << page << ' ' << b;
    }
}

TEST(TextOracle, NearPointAtPopplerWordCentresLiesInThatWord)
{
    const std::string path = "/usr/share/doc/r-doc-pdf/manual/R-FAQ.pdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no " << path;
    fonttest::UseBuildResources();
    TestDocument document;
    ASSERT_TRUE(document.Open(path));
    DocumentPages& pages = document.Pages().GetDocumentPages();
    int total = 0, inside = 0;
    // These are one-based pages for pdftotext; the hit test below takes the index from zero, hence
    // page - 1.
    for (int page = 2; page <= 4; ++page) {
        for (const PopplerWord& word : PopplerWords(path, page)) {
            ++total;
            // pdftotext measures from the top of the 792-point page.
            const Math::Point centre((word.x0 + word.x1) / 2, 792 - (word.y0 + word.y1) / 2);
            try {
                const CharIterator at = CharIterator::MakeNearPoint(pages, page - 1, centre);
                const std::string ours = WStringToUtf8(at.GetWord().GetPartsText());
                // Containment either way allows the two sides to split words differently, for
                // example where one keeps punctuation attached.
                if (ours == word.text || ours.find(word.text) != std::string::npos
                    || word.text.find(ours) != std::string::npos)
                    ++inside;
            } catch (const CharIterator::HitTestException&) {
            }
        }
    }
    // Without this floor, empty pdftotext output would pass the ratio check as 0 >= 0.
    ASSERT_GT(total, 300);
    // Integer division rounds the threshold down: 301 words need 294 hits. Points that raise
    // HitTestException count as misses.
    EXPECT_GE(inside, total * 98 / 100) << inside << " of " << total;
}

} // namespace
