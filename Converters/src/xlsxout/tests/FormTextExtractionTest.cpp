// The form-aware page text of the free-text worksheet: text that forms
// paint, phrases cut at wide glyphs, the join test and the neighbour
// searches, over small PDF files written here and over hand-made runs.
#include "xlsxout/FormTextExtraction.h"

#include "converter/ConvDocument.h"
#include "converter/CoreEnvironment.h"

#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "fonts/Symbol.h"
#include "graphics/XObject.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace form_text_test {

namespace fs = std::filesystem;
using Converter::FormTextElementsExtractorForExcel;

// The dictionary is passed without its angle brackets. The length counts the content alone, not
// the line break written before endstream.
std::string Stream(const std::string& dictionary, const std::string& content)
{
    return "<<" + dictionary + " /Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream";
}

// A one-page PDF, 612 x 792, with Helvetica as /F1 and Courier as /F2 and
// the forms as /X1, /X2, ... (each form's content sees the same names).
std::string MakePdf(const std::string& pageContent, const std::vector<std::string>& forms = {})
{
    // Objects 1 to 6 are the catalog, the page tree, the page, its content and the two fonts, so
    // form i gets number 7 + i and /X2 is object 8. Another fixed object would shift the forms:
    // this number and the "8 0 R" in FormWithMatrix would have to follow.
    const int firstForm = 7;
    std::string xobjects;
    for (size_t i = 0; i < forms.size(); ++i)
        xobjects += "/X" + std::to_string(i + 1) + " " + std::to_string(firstForm + static_cast<int>(i)) + " 0 R ";
    const std::string resources = "<</Font<</F1 5 0 R/F2 6 0 R>>/XObject<<" + xobjects + ">>>>";
    std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 612 792]>>",
        "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources " + resources + ">>",
        Stream("", pageContent),
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
        "<</Type/Font/Subtype/Type1/BaseFont/Courier>>",
    };
    // A text that already contains "stream\n" is a finished object, as FormWithMatrix builds it,
    // and goes in unchanged. Anything else is taken as bare content and wrapped in a form without
    // a matrix.
    for (const std::string& form : forms)
        objects.push_back(form.find("stream\n") == std::string::npos
                ? Stream("/Type/XObject/Subtype/Form/BBox[0 0 612 792]/Resources " + resources, form)
                : form);
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs the byte position at which each object starts, so the
        // size is noted before the object is appended.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    // The table has one entry more than there are objects, because entry 0 is the head of the free
    // list. The same count goes into /Size.
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        // An entry must be exactly 20 bytes long: ten digits, a blank, five digits, a blank, "n",
        // a blank and the line feed. The 21st byte holds the terminating zero.
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    return file + "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
}

// A form with its own matrix.
std::string FormWithMatrix(const std::string& matrix, const std::string& content)
{
    // Every such form can paint /X2, the second form given to MakePdf. With a single form, object
    // 8 does not exist; PDF reads a reference to a missing object as null, which does no harm
    // while the content never paints /X2.
    return Stream("/Type/XObject/Subtype/Form/BBox[0 0 612 792]/Matrix[" + matrix
            + "]/Resources<</Font<</F1 5 0 R/F2 6 0 R>>/XObject<</X2 8 0 R>>>>",
        content);
}

// One line of a block as its words, one blank between them, and where the
// line's first glyph stands on the page.
struct BlockLine {
    std::string text;
    float x = 0;
    float y = 0;
};

// Works on UTF-16 units, so a character outside the basic plane comes out as two question marks.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Every layout line of every block.
std::vector<BlockLine> LinesOf(const std::vector<std::shared_ptr<Core::TextBlock>>& blocks)
{
    std::vector<BlockLine> lines;
    for (const auto& block : blocks) {
        for (const Core::TextParagraph& paragraph : block->paragraphs) {
            std::vector<std::pair<size_t, size_t>> ranges;
            // A paragraph without line starts counts as one line that holds all its words.
            if (paragraph.lineStarts.empty())
                ranges.emplace_back(0, paragraph.words.size());
            // Starts are raised to 0 and ends cut to the number of words, so the loop below cannot
            // index outside the paragraph. A range whose start is not below its end just yields no
            // line.
            for (size_t l = 0; l < paragraph.lineStarts.size(); ++l)
                ranges.emplace_back(static_cast<size_t>(std::max(paragraph.lineStarts[l], 0)),
                    std::min(paragraph.LineEnd(l), paragraph.words.size()));
            for (const auto& [first, end] : ranges) {
                BlockLine line;
                for (size_t w = first; w < end; ++w) {
                    const Core::TextWord& word = paragraph.words[w];
                    const std::string text = Narrow(word.GetPartsText());
                    // Words without text are passed over, so they add no second blank and cannot
                    // supply the line's position. That comes from the first word with text, which
                    // therefore has a first part to ask.
                    if (text.empty())
                        continue;
                    if (line.text.empty()) {
                        const Math::Matrix origin = word.parts.front().phrase->GetRenderingMatrix();
                        line.x = origin.e;
                        line.y = origin.f;
                    }
                    line.text += (line.text.empty() ? "" : " ") + text;
                }
                if (!line.text.empty())
                    lines.push_back(line);
            }
        }
    }
    return lines;
}

class FormText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The path is widened byte by byte below, which keeps it intact only when it is plain
        // ASCII. Open does the same with the file name.
        const std::string temp = fs::temp_directory_path().string();
        Converter::InitCoreEnvironment(std::u16string(temp.begin(), temp.end()),
            std::u16string(temp.begin(), temp.end()), u"" ZURA_BINARY_DIR);
    }

    // The document stays open while its page is in use.
    std::shared_ptr<Core::Page> Open(const std::string& bytes)
    {
        // The process number keeps test processes that run side by side from writing the same
        // file, and the counter separates several files within one test.
        const fs::path path = fs::path(ZURA_TEST_BINARY_DIR)
            / ("form-text-" + std::to_string(::getpid()) + "-" + std::to_string(files_++) + ".pdf");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Load reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        // Noted before loading, so that TearDown also removes a file that could not be opened.
        paths_.push_back(path);
        // Replaces the document of an earlier call, so a page from that call must no longer be in
        // use when Open runs again.
        document_ = std::make_shared<Converter::ConvDocument>(u"");
        const std::string name = path.string();
        if (!document_->Load(std::u16string(name.begin(), name.end()), {}, nullptr))
            return nullptr;
        auto page = document_->GetPage(0);
        if (page)
            page->EnsureLoaded();
        return page;
    }

    std::vector<BlockLine> Lines(const std::string& bytes)
    {
        // A file that fails to load gives an empty list, which the callers see as missing lines
        // and not as an error of its own.
        const auto page = Open(bytes);
        if (!page)
            return {};
        const Converter::FormAwarePageText text = Converter::CollectFormAwareText(page);
        return LinesOf(text.blocks);
    }

    void TearDown() override
    {
        // The document is let go before its file is deleted. The loop then removes every file the
        // test wrote.
        document_.reset();
        for (const fs::path& path : paths_)
            fs::remove(path);
    }

    std::shared_ptr<Converter::ConvDocument> document_;
    std::vector<fs::path> paths_;
    int files_ = 0;
};

std::vector<std::string> Texts(const std::vector<BlockLine>& lines)
{
    std::vector<std::string> texts;
    for (const BlockLine& line : lines)
        texts.push_back(line.text);
    return texts;
}

TEST_F(FormText, FormTextLandsWhereTheFormPutsIt)
{
    struct Expected {
        std::string text;
        float x;
        float y;
    };
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> forms;
        std::vector<Expected> lines;
    };
    const std::string before = "BT /F1 12 Tf 100 700 Td (Before) Tj ET ";
    const std::string after = " BT /F1 12 Tf 100 500 Td (After) Tj ET";
    // Positions add up from the inside out. "Inside" is written at (10, 10), moved by the form's
    // matrix to (210, 110) and by the page's 50 to (260, 110). "Scaled" goes from (150, 100) to
    // (300, 200) and then to (350, 200); the other order of matrices would give x = 400. "Nested"
    // starts at (10, 200), rises by 50 through its own matrix and moves right by 100 through the
    // outer form's.
    const Case cases[] = {
        {"the form's matrix and the CTM it is painted with", before + "q 1 0 0 1 50 0 cm /X1 Do Q" + after,
            {FormWithMatrix("1 0 0 1 200 100", "BT /F1 12 Tf 10 10 Td (Inside) Tj ET")},
            {{"Before", 100, 700}, {"After", 100, 500}, {"Inside", 260, 110}}},
        // The form's matrix applies before the CTM: (150, 100) doubled,
        // then moved by 50.
        {"a scaled form", before + "q 1 0 0 1 50 0 cm /X1 Do Q" + after,
            {FormWithMatrix("2 0 0 2 0 0", "BT /F1 6 Tf 150 100 Td (Scaled) Tj ET")},
            {{"Before", 100, 700}, {"After", 100, 500}, {"Scaled", 350, 200}}},
        {"a form inside a form adds both matrices", before + "/X1 Do" + after,
            {FormWithMatrix("1 0 0 1 100 0", "BT /F1 12 Tf 10 300 Td (Outer) Tj ET /X2 Do"),
                FormWithMatrix("1 0 0 1 0 50", "BT /F1 12 Tf 10 200 Td (Nested) Tj ET")},
            {{"Before", 100, 700}, {"After", 100, 500}, {"Outer", 110, 300}, {"Nested", 110, 250}}},
        {"text only in a form", "/X1 Do", {FormWithMatrix("1 0 0 1 0 0", "BT /F1 12 Tf 72 600 Td (Alone) Tj ET")},
            {{"Alone", 72, 600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BlockLine> lines = Lines(MakePdf(c.page, c.forms));
        // The equal count rules out surplus or doubled lines, so the search below only has to find
        // each expected text, whatever order the lines come in.
        ASSERT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(Texts(lines));
        for (const Expected& expected : c.lines) {
            bool found = false;
            for (const BlockLine& line : lines) {
                if (line.text != expected.text)
                    continue;
                found = true;
                EXPECT_NEAR(line.x, expected.x, 0.01) << expected.text;
                EXPECT_NEAR(line.y, expected.y, 0.01) << expected.text;
            }
            EXPECT_TRUE(found) << expected.text;
        }
    }
}

TEST_F(FormText, WideGlyphsStandApartAndSpacesUpToThreeWidthsJoin)
{
    // Courier: every glyph, the space too, is 0.6 em wide, 7.2 points at 12.
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // A width is 7.2 points. Character spacing of 14.4 makes each glyph advance 21.6, three
    // widths, and 3.6 makes it 10.8, one and a half. Word spacing adds to the blank only: 7.2 +
    // 10.8 = 18 is 2.5 widths and still joins, 7.2 + 18 = 25.2 is 3.5 widths and splits.
    const Case cases[] = {
        {"character spacing of three widths splits the word into glyphs",
            "BT /F2 12 Tf 14.4 Tc 100 600 Td (FIELD) Tj ET", {"F", "I", "E", "L", "D"}},
        {"normal spacing keeps the word", "BT /F2 12 Tf 100 600 Td (FIELD) Tj ET", {"FIELD"}},
        {"a little letter spacing keeps the word", "BT /F2 12 Tf 3.6 Tc 100 600 Td (FIELD) Tj ET", {"FIELD"}},
        {"a space of 2.5 widths joins the next phrase", "BT /F2 12 Tf 10.8 Tw 100 600 Td (Hello ) Tj (World) Tj ET",
            {"Hello World"}},
        {"a space of 3.5 widths does not", "BT /F2 12 Tf 18 Tw 100 600 Td (Hello ) Tj (World) Tj ET",
            {"Hello", "World"}},
        {"nor inside one phrase", "BT /F2 12 Tf 18 Tw 100 600 Td (Hello World) Tj ET", {"Hello", "World"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(Lines(MakePdf(c.content))), c.lines);
    }
}

TEST_F(FormText, AFormThatPaintsItselfIsReadOncePerChain)
{
    // A file's own cycle is cut when its forms load; the cycles below are
    // made in memory, as an edit could make them.
    const auto page = Open(MakePdf("/X1 Do /X2 Do",
        {FormWithMatrix("1 0 0 1 0 0", "BT /F1 12 Tf 72 600 Td (First) Tj ET"),
            FormWithMatrix("1 0 0 1 0 0", "BT /F1 12 Tf 72 400 Td (Second) Tj ET")}));
    ASSERT_TRUE(page);
    // Keeps the two uses of the forms beyond the block below, whose end releases the read lock
    // before any form gets new content.
    std::vector<std::shared_ptr<Core::RasterImage>> uses;
    {
        Core::SequenceReadLock content(page);
        ASSERT_TRUE(content.Get());
        for (const auto& element : content->GetChildren())
            if (element->GetType() == Core::PageElementType::RasterImage)
                uses.push_back(std::static_pointer_cast<Core::RasterImage>(element));
    }
    ASSERT_EQ(uses.size(), 2u);
    const auto first = std::dynamic_pointer_cast<Core::XObjectForm>(uses[0]->GetXObject());
    const auto second = std::dynamic_pointer_cast<Core::XObjectForm>(uses[1]->GetXObject());
    ASSERT_TRUE(first && second && first->GetContent() && second->GetContent());
    // The contents as loaded are kept for two reasons: every case builds its sequences from them
    // and not from what the case before left behind, and they are put back at the end.
    const auto firstContent = first->GetContent();
    const auto secondContent = second->GetContent();

    // Builds a new sequence that shares the elements of the given one, leaves out its images and
    // adds a use of the form at the end. The given sequence is not changed, and the default
    // graphics state paints the form without moving it.
    const auto paints = [](const std::shared_ptr<Core::PageElementSequence>& content,
                            const std::shared_ptr<Core::XObjectForm>& form) {
        auto sequence = std::make_shared<Core::PageElementSequence>();
        for (const auto& element : content->GetChildren())
            if (element->GetType() != Core::PageElementType::RasterImage)
                sequence->Add(element);
        sequence->Add(std::make_shared<Core::RasterImage>("X", Core::CElement_Graphics_State(), form));
        return sequence;
    };
    struct Case {
        const char* name;
        bool firstPaintsItself;
        bool secondPaintsFirst;
        bool firstPaintsSecond;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"directly", true, false, false, {"First", "Second"}},
        // Page -> first -> second -> (first again: not read); page -> second
        // -> first: each form was read under this matrix already, and a
        // form painted again at the same place shows the same text once.
        {"through another form", false, true, true, {"First", "Second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both forms are set anew in every case, since a form left over from the previous case
        // would keep its cycle.
        first->SetContent(c.firstPaintsItself ? paints(firstContent, first)
                : c.firstPaintsSecond         ? paints(firstContent, second)
                                              : firstContent);
        second->SetContent(c.secondPaintsFirst ? paints(secondContent, first) : secondContent);
        const Converter::FormAwarePageText text = Converter::CollectFormAwareText(page);
        std::vector<std::string> lines = Texts(LinesOf(text.blocks));
        // Only which texts appear, and how often, is compared, not the order in which the forms
        // were read.
        std::sort(lines.begin(), lines.end());
        // A failure here must not leave the test early, because the lines after the loop have to
        // undo the cycles; hence EXPECT and not ASSERT.
        EXPECT_EQ(lines, c.lines);
    }
    // The cycles hold the forms alive: undone before the document closes.
    first->SetContent(firstContent);
    second->SetContent(secondContent);
}

// --- hand-made phrases and runs ----------------------------------------------------

// A phrase at the origin of the given glyphs, each 0.5 em wide at size 10 (5
// units), its characters spaced by `spacing` and its spaces by `wordSpacing`
// more. No font: the space width is the widest glyph's.
std::shared_ptr<Core::CPhrase> MakePhrase(const std::u16string& text, float x = 0, float y = 0, float spacing = 0,
    float wordSpacing = 0)
{
    Core::CText_State state;
    // At size 10 a glyph of 0.5 em is 5 units wide, the measure behind the numbers in all the
    // tests below.
    state.font.size = 10;
    state.charSpacing = spacing;
    state.wordSpacing = wordSpacing;
    Core::CElement_Graphics_State graphics;
    graphics.matrix = Math::Matrix(1, 0, 0, 1, x, y);
    auto phrase = std::make_shared<Core::CPhrase>(nullptr, state, graphics);
    Core::SymbolList symbols;
    // The character code is cut to one byte while the Unicode value stays whole, so the two agree
    // only for plain ASCII texts.
    for (const char16_t c : text)
        symbols.emplace_back(state, std::string(1, static_cast<char>(c)), 0, c, 0.5f);
    phrase->SetSymbols(std::move(symbols));
    return phrase;
}

TEST(FormTextJoin, WideGlyphsAndSpacesStopTheJoin)
{
    // The glyphs' natural width is 5; spacing s makes them advance 5 + s.
    struct Case {
        const char* name;
        std::u16string earlier;
        float earlierSpacing;
        float earlierWordSpacing;
        std::u16string later;
        float laterWordSpacing;
        bool joins;
        bool earlierEndsWide;
    };
    // Spacing 4.5 gives an advance of 9.5, or 1.9 widths, and 5.5 gives 10.5, or 2.1: a glyph
    // turns wide at about two widths. A blank may reach three before it stops the join: 5 + 10 =
    // 15 is 3 widths and joins, 5 + 12.5 = 17.5 is 3.5 and does not. A blank of 2.5 widths
    // therefore ends wide and joins all the same. A wide blank at the start of the later phrase
    // stops the join too, but it says nothing about how the earlier one ends.
    const Case cases[] = {
        {"plain glyphs", u"ab", 0, 0, u"cd", 0, true, false},
        {"a glyph of 1.9 widths", u"ab", 4.5f, 0, u"cd", 0, true, false},
        {"a glyph of 2.1 widths", u"ab", 5.5f, 0, u"cd", 0, false, true},
        {"a space of 2.5 widths", u"ab ", 0, 7.5f, u"cd", 0, true, true},
        {"a space of 3 widths", u"ab ", 0, 10, u"cd", 0, true, true},
        {"a space of 3.5 widths", u"ab ", 0, 12.5f, u"cd", 0, false, true},
        {"a wide space that starts the later phrase", u"ab", 0, 0, u" cd", 12.5f, false, false},
        {"a space of 2.5 widths that starts it", u"ab", 0, 0, u" cd", 7.5f, true, false},
        {"an empty earlier phrase", u"", 0, 0, u"cd", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto earlier = MakePhrase(c.earlier, 0, 0, c.earlierSpacing, c.earlierWordSpacing);
        // The later phrase stands at x = 50 in every case, 40 units past the end of a plain "ab",
        // and is still expected to join. Distance plays no part in this test; the neighbour
        // searches judge it.
        const auto later = MakePhrase(c.later, 50, 0, 0, c.laterWordSpacing);
        EXPECT_EQ(FormTextElementsExtractorForExcel::CanJoinPhrases(*earlier, *later), c.joins);
        EXPECT_EQ(FormTextElementsExtractorForExcel::EndsWithWideGap(*earlier), c.earlierEndsWide);
    }
}

// Wraps one phrase as a run of its own, closed after its only Add and before a search sees it.
std::shared_ptr<Core::PhrasesStoreWrapper> Run(const std::shared_ptr<Core::CPhrase>& phrase)
{
    auto run = std::make_shared<Core::PhrasesStoreWrapper>();
    run->Add(phrase);
    run->Close();
    return run;
}

// Spacing widens every glyph: the value 6 used below makes each advance 11, or 2.2 widths, which
// is past the limit of two and so a wide gap.
struct Candidate {
    float x;
    float y;
    std::u16string text = u"ab";
    float spacing = 0;
};

// Keeps the order of the candidates, as the searches walk the runs in that order and answer with
// an index into them.
Core::TextRunList Runs(const std::vector<Candidate>& candidates)
{
    Core::TextRunList runs;
    for (const Candidate& c : candidates)
        runs.push_back(Run(MakePhrase(c.text, c.x, c.y, c.spacing)));
    return runs;
}

TEST(FormTextJoin, TheNeighbourSearchesKeepTheNearestAndTheEarlierOfEqualOnes)
{
    // "ab": 10 wide, three glyph slots of 3.33 on average, a space of 5.
    // The line starts (or ends) at x 100 on baseline 50.
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        int expected;
    };
    // A plain candidate ends 10 right of its x. Those at 86 and 88 end at 96 and 98, so the second
    // is nearer to 100. The one at 91 ends 1 past the start and is accepted, the one at 95 ends 5
    // past it and is not, and the one at 78 stops 12 short. In the last case the spaced candidate
    // comes first and ends the walk, so the good one at 88 is never reached.
    const Case previous[] = {
        {"the nearer end wins", {{86, 50}, {88, 50}}, 1},
        {"equal distances keep the earlier", {{88, 51}, {88, 49}}, 0},
        {"one that ends within the slack", {{91, 50}}, 0},
        {"one that ends past the slack stops the walk", {{95, 50}, {96, 50}}, -1},
        {"one that ends too far left", {{78, 50}}, -1},
        {"a wide gap before stops the walk", {{40, 50, u"ab", 6}, {88, 50}}, -1},
    };
    for (const Case& c : previous) {
        // The prefix tells the two tables apart, since both have a case named "equal distances
        // keep the earlier".
        SCOPED_TRACE(std::string("previous: ") + c.name);
        EXPECT_EQ(FormTextElementsExtractorForExcel::FindPreviousPhrase({100, 50}, Runs(c.candidates)), c.expected);
    }
    // Here the start of a candidate is measured from the end at (100, 50), and the height counts
    // as well: (101, 53) is about 3.2 away and loses to (102, 50) at 2. The one at 94 starts 6 too
    // early and is refused. The one at 80 ends at 90, before the line's end, and is only skipped,
    // so 103 is still found; a start at 120 or a wide gap ends the walk instead.
    const Case next[] = {
        {"the nearer start wins", {{101, 53}, {102, 50}}, 1},
        {"equal distances keep the earlier", {{102, 51}, {102, 49}}, 0},
        {"one that starts more than the slack before the end", {{94, 50}}, -1},
        {"one that ends before the end is skipped", {{80, 50}, {103, 50}}, 1},
        {"one too far right stops the walk", {{120, 50}, {121, 50}}, -1},
        {"a wide gap stops the walk", {{102, 50, u"ab", 6}, {103, 50}}, -1},
    };
    for (const Case& c : next) {
        SCOPED_TRACE(std::string("next: ") + c.name);
        EXPECT_EQ(FormTextElementsExtractorForExcel::FindNextPhrase({100, 50}, Runs(c.candidates)), c.expected);
    }
}

} // namespace form_text_test
