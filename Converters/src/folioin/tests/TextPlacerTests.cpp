// The text placer: characters go into one editable text block per line,
// tab and space end words, carriage returns start paragraphs, line feeds
// drop out; a family's missing style falls back in a fixed order; runs that
// look different become word parts of their own; a character no font shows
// becomes a word break.
#include "folioin/EBookTextPlacer.h"

#include "content/Phrase.h"
#include "converter/ConvDocument.h"
#include "converter/CoreEnvironment.h"
#include "fonts/FontResource.h"
#include "fonts/SystemFonts.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// One empty Letter page.
std::string BlankPdf()
{
    // Objects are numbered by their place here, starting from 1, and refer to each other by those
    // numbers: "4 0 R" in the page is the empty stream at the end of the list.
    std::vector<std::string> objects{"<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<<>>/Contents 4 0 R>>",
        "<</Length 0>>\nstream\n\nendstream"};
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The position before appending is where the object's number starts, which is what the
        // cross-reference table has to name.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        // Twenty bytes for the fixed-length entry and one for the terminator. Offset 9, that of
        // the first object, is written as 0000000009.
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    // Size counts entry 0 as well, so it is 5 for four objects; startxref gives the byte at which
    // the word xref stands.
    file += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

// Turns ASCII through unchanged and each other UTF-16 unit into a question mark, so a surrogate
// pair gives two. That is enough for the ASCII names and texts compared here, and a stray
// character still shows up as a mismatch.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// A blank page under a catalogue of installed fonts made of the given
// DejaVu files only.
class Placer : public ::testing::Test {
protected:
    // Builds the fixture in a fixed order: folder and fonts, core environment, font catalogue,
    // document, placer. It returns void because ASSERT_TRUE needs that.
    void Open(const std::vector<std::string>& fontFiles)
    {
        folder_ = fs::temp_directory_path()
            / ("folioin-placer-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder name is the same for each Open of one test, so faces left from an earlier
        // call would otherwise join the new catalogue.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "fonts");
        // Names are plain file names, used both under the DejaVu folder and in the copy. A missing
        // source file makes copy_file throw, which fails the test.
        for (const auto& name : fontFiles)
            fs::copy_file(kDejaVu / name, folder_ / "fonts" / name);
        const std::string temp = folder_.string();
        const std::string app = ZURA_BINARY_DIR;
        Converter::InitCoreEnvironment(std::u16string(temp.begin(), temp.end()), std::u16string(temp.begin(), temp.end()),
            std::u16string(app.begin(), app.end()));
        Core::SetSystemFonts(std::make_shared<Core::SystemFonts>(std::vector<std::string>{(folder_ / "fonts").string()}));
        const fs::path pdf = folder_ / "blank.pdf";
        // Written through a temporary stream, which flushes and closes before the load below.
        std::ofstream(pdf, std::ios::binary) << BlankPdf();
        document_ = std::make_shared<Converter::ConvDocument>(u"");
        const std::string path = pdf.string();
        ASSERT_TRUE(document_->Load(std::u16string(path.begin(), path.end()), {}, nullptr));
        placer_ = std::make_unique<EBook::EBookTextPlacer>(document_);
    }
    // Lets go of the placer before the document it was made with, then takes the test's catalogue
    // away and deletes the files. It also runs on a fixture that was never opened, where the
    // resets do nothing.
    void TearDown() override
    {
        placer_.reset();
        document_.reset();
        Core::SetSystemFonts(nullptr);
        fs::remove_all(folder_);
    }
    std::shared_ptr<Core::Page> Page() { return document_->Pages().GetDocumentPages().GetPage(0); }
    std::shared_ptr<Core::TextBlock> Block(size_t index) { return Page()->GetTextBlock(index); }

    // Each paragraph's words, joined by one space.
    std::vector<std::string> Paragraphs(size_t block)
    {
        std::vector<std::string> out;
        for (const auto& paragraph : Block(block)->paragraphs) {
            std::string text;
            for (const auto& word : paragraph.words) {
                // Words without parts add neither text nor a space.
                if (!word.HasParts())
                    continue;
                if (!text.empty())
                    text += ' ';
                text += Utf8(word.GetPartsText());
            }
            // Added even when the text is empty, so the size of the result is the number of
            // paragraphs.
            out.push_back(text);
        }
        return out;
    }

    fs::path folder_;
    std::shared_ptr<Converter::ConvDocument> document_;
    std::unique_ptr<EBook::EBookTextPlacer> placer_;
};

TEST_F(Placer, BreaksWordsAndParagraphsAsTheControlCharactersSay)
{
    Open({"DejaVuSerif.ttf"});
    placer_->BeginLine(0, Math::Point(25, 700));
    placer_->family = u"DejaVu Serif";
    placer_->style = 0;
    placer_->size = 12;
    // The tab ends "ab", the line feed vanishes so that c and d make "cd", the carriage return
    // starts a new paragraph, and the space parts e from f.
    placer_->InsertText(u"ab\tc\nd\re f");
    // The carriage return makes a second paragraph inside the block, not a second block.
    ASSERT_EQ(Page()->GetTextBlockCount(), 1u);
    EXPECT_EQ(Paragraphs(0), (std::vector<std::string>{"ab cd", "e f"}));

    // A second line is a block of its own.
    placer_->BeginLine(0, Math::Point(25, 680));
    placer_->InsertText(u"next");
    ASSERT_EQ(Page()->GetTextBlockCount(), 2u);
    EXPECT_EQ(Paragraphs(1), (std::vector<std::string>{"next"}));
}

TEST_F(Placer, MissingStylesFallBackInOrder)
{
    // The file names in the table show the style numbers: 0 is regular, 1 bold, 2 oblique and 3
    // both.
    struct Case {
        std::vector<std::string> files;
        int requested;
        int expected;
    };
    // Taken together the rows fix the order: bold oblique falls to bold, then oblique, then
    // regular; oblique prefers bold oblique but takes regular before bold; regular takes bold
    // before oblique; bold takes bold oblique before regular.
    const std::vector<Case> cases{
        {{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"}, 3, 1},
        {{"DejaVuSans.ttf", "DejaVuSans-Oblique.ttf"}, 3, 2},
        {{"DejaVuSans.ttf"}, 3, 0},
        {{"DejaVuSans.ttf", "DejaVuSans-BoldOblique.ttf"}, 2, 3},
        {{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}, 2, 0},
        {{"DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"}, 0, 1},
        {{"DejaVuSans.ttf", "DejaVuSans-BoldOblique.ttf"}, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("requested " + std::to_string(c.requested) + " with " + std::to_string(c.files.size()) + " faces");
        // The first pass has nothing open yet; later ones must drop the previous faces, or a style
        // left from the last case could satisfy the next.
        TearDown();
        Open(c.files);
        placer_->BeginLine(0, Math::Point(25, 700));
        placer_->family = u"DejaVu Sans";
        placer_->style = c.requested;
        placer_->size = 10;
        placer_->InsertText(u"x");
        const auto& word = Block(0)->paragraphs.at(0).words.at(0);
        // Must stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(word.parts.empty());
        const auto font = word.parts.back().phrase->GetTextState().font.font;
        ASSERT_TRUE(font);
        EXPECT_EQ(Utf8(font->GetFamilyName().name), "DejaVu Sans");
        // Checks the style of the face really chosen, not the one asked for.
        EXPECT_EQ(font->GetStyle(), c.expected);
    }
}

TEST_F(Placer, RunsOfAnotherLookAreWordPartsOfTheirOwn)
{
    Open({"DejaVuSerif.ttf"});
    placer_->BeginLine(0, Math::Point(25, 700));
    placer_->family = u"DejaVu Serif";
    placer_->style = 0;
    placer_->size = 12;
    placer_->colour = {0, 0, 255, 255};
    placer_->InsertText(u"red");
    placer_->colour = {255, 0, 0, 255};
    // No break comes between the two runs and only the colour differs, so they stay one word with
    // two parts.
    placer_->InsertText(u"blue");
    ASSERT_EQ(Page()->GetTextBlockCount(), 1u);
    const auto& word = Block(0)->paragraphs.at(0).words.at(0);
    ASSERT_EQ(word.parts.size(), 2u);
    EXPECT_EQ(Utf8(word.GetPartsText()), "redblue");
}

TEST_F(Placer, UnknownFamilyUsesTheDefaultAndUnshownCharactersBreakTheWord)
{
    Open({"DejaVuSerif.ttf"});
    placer_->BeginLine(0, Math::Point(25, 700));
    placer_->family = u"No Such Family";
    placer_->style = 1;
    placer_->size = 12;
    // U+E000 is in no installed face here: it becomes a word break.
    placer_->InsertText(u"a\uE000b");
    // One entry shows that the character ended the word but not the paragraph. Had it been
    // inserted, a question mark would stand in its place.
    EXPECT_EQ(Paragraphs(0), (std::vector<std::string>{"a b"}));
    const auto& word = Block(0)->paragraphs.at(0).words.at(0);
    const auto font = word.parts.at(0).phrase->GetTextState().font.font;
    ASSERT_TRUE(font);
    // Only rules out that the requested name was kept; which face is the default is left open.
    EXPECT_NE(Utf8(font->GetFamilyName().name), "No Such Family");
}

} // namespace
