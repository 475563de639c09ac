// The text placer: characters go into one editable text block per line,
// tab and space end words, carriage returns start paragraphs, line feeds
// drop out; a family's missing style falls back in a fixed order; runs that
// look different become word parts of their own; a character no font shows
// becomes a word break; without "Times New Roman" the default face is its
// embedded stand-in.
#include "folioin/EBookTextPlacer.h"

#include "PartDocument.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

using folioin_test::Placer;

TEST_F(Placer, BreaksWordsAndParagraphsAsTheControlCharactersSay)
{
    Open({"DejaVuSerif.ttf"});
    placer_->BeginLine(0, Math::Point(25, 700));
    placer_->family = u"DejaVu Serif";
    placer_->style = 0;
    placer_->size = 12;
    placer_->InsertText(u"ab\tc\nd\re f");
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
    struct Case {
        std::vector<std::string> files;
        int requested;
        int expected;
    };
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
        TearDown();
        Open(c.files);
        placer_->BeginLine(0, Math::Point(25, 700));
        placer_->family = u"DejaVu Sans";
        placer_->style = c.requested;
        placer_->size = 10;
        placer_->InsertText(u"x");
        const auto& word = Block(0)->paragraphs.at(0).words.at(0);
        ASSERT_FALSE(word.parts.empty());
        const auto font = word.parts.back().phrase->GetTextState().font.font;
        ASSERT_TRUE(font);
        EXPECT_EQ(charsetkit::Utf8Replacing(font->GetFamilyName().name), "DejaVu Sans");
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
    placer_->InsertText(u"blue");
    ASSERT_EQ(Page()->GetTextBlockCount(), 1u);
    const auto& word = Block(0)->paragraphs.at(0).words.at(0);
    ASSERT_EQ(word.parts.size(), 2u);
    EXPECT_EQ(charsetkit::Utf8Replacing(word.GetPartsText()), "redblue");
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
    EXPECT_EQ(Paragraphs(0), (std::vector<std::string>{"a b"}));
    const auto& word = Block(0)->paragraphs.at(0).words.at(0);
    const auto font = word.parts.at(0).phrase->GetTextState().font.font;
    ASSERT_TRUE(font);
    EXPECT_NE(charsetkit::Utf8Replacing(font->GetFamilyName().name), "No Such Family");
}

// Without an installed "Times New Roman" the default face is its
// metric-compatible stand-in, embedded when saved; only without that the
// standard Times-Roman, which is not embedded.
TEST_F(Placer, DefaultFaceIsTheInstalledStandInForTimesNewRoman)
{
    struct Case {
        std::vector<std::string> fonts;
        const char* family;
        const char* embedded;
    };
    const Case cases[] = {
        {{"DejaVuSerif.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"}, "Liberation Serif",
            "yes"},
        // A face whose name only resembles the stand-in's does not stand in.
        {{"DejaVuSerif.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"}, "Times", "no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        if (placer_)
            TearDown();
        Open(c.fonts);
        placer_->BeginLine(0, Math::Point(25, 700));
        placer_->size = 12;
        placer_->InsertText(u"Hello there");
        const auto font = Block(0)->paragraphs.at(0).words.at(0).parts.at(0).phrase->GetTextState().font.font;
        ASSERT_TRUE(font);
        EXPECT_EQ(charsetkit::Utf8Replacing(font->GetFamilyName().name), c.family);

        const std::string saved = (folder_ / "default.pdf").string();
        ASSERT_EQ(document_->Save(std::u16string(saved.begin(), saved.end()), false, nullptr, {}), 0);
        const std::string command = "pdffonts '" + saved + "' | awk 'NR > 2 {print $(NF-4)}'";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::array<char, 64> answer{};
        ASSERT_TRUE(pipe && std::fgets(answer.data(), answer.size(), pipe.get()));
        EXPECT_EQ(std::string(answer.data()), std::string(c.embedded) + "\n");
    }
}

} // namespace
