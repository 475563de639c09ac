// The text placer: characters go into one editable text block per line,
// tab and space end words, carriage returns start paragraphs, line feeds
// drop out; a family's missing style falls back in a fixed order; runs that
// look different become word parts of their own; a character no font shows
// becomes a word break; without "Times New Roman" the default face is its
// embedded stand-in; a run goes in as one step and leaves the model that
// character-by-character typing leaves.
#include "folioin/EBookTextPlacer.h"

#include "PartDocument.h"
#include "text/TextEdit.h"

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

// Everything of a block a saved page shows: per part its font, size and
// place, per symbol its code, character and advances.
std::string Model(const Core::TextBlock& block)
{
    std::string out;
    for (const auto& paragraph : block.paragraphs) {
        out += "P\n";
        for (const auto& word : paragraph.words) {
            out += " W\n";
            for (const auto& part : word.parts) {
                const Core::CPhrase& phrase = *part.phrase;
                const auto& state = phrase.GetTextState();
                const Math::Matrix& m = phrase.GetMatrix();
                out += "  " + charsetkit::Utf8Replacing(state.font.font->GetFamilyName().name) + " "
                    + std::to_string(state.font.font->GetStyle()) + " " + std::to_string(state.font.size) + " at "
                    + std::to_string(m.e) + "," + std::to_string(m.f) + "\n";
                for (const auto& symbol : phrase.GetSymbols())
                    out += "   " + std::to_string(static_cast<int>(symbol.unicode)) + " "
                        + std::to_string(symbol.glyphIndex) + " " + std::to_string(symbol.xAdvance) + " "
                        + std::to_string(symbol.width) + "\n";
            }
        }
    }
    return out;
}

TEST_F(Placer, RunsLeaveTheModelOfTypingCharacterByCharacter)
{
    struct Case {
        const char16_t* text;
        const char16_t* family;
        int style;
    };
    const Case cases[] = {
        {u"Numbered line 12345", u"DejaVu Serif", 0},
        {u"one\ntwo three\rfour\tfive", u"DejaVu Serif", 0},
        // A character no face shows breaks the run around it.
        {u"ab\uE000cd e", u"DejaVu Serif", 0},
        // No family: the default face.
        {u"Hello there", u"", -1},
        {u"bold words", u"DejaVu Serif", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(charsetkit::Utf8Replacing(c.text));
        if (placer_)
            TearDown();
        Open({"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"});
        const auto request = [&] {
            placer_->family = c.family;
            placer_->style = c.style;
            placer_->size = 11;
            placer_->colour = {0, 0, 255, 255};
        };
        placer_->BeginLine(0, Math::Point(25, 700));
        request();
        placer_->InsertText(c.text);

        // The same line again, one character at a time, as the placer once
        // wrote every line.
        placer_->BeginLine(0, Math::Point(25, 700));
        request();
        Core::FIFOMultipleAction typed;
        for (const char16_t* p = c.text; *p; ++p) {
            if (*p == u'\n')
                continue;
            if (*p == u' ' || *p == u'\t' || *p == u'\r') {
                typed.Add(placer_->InsertBreak(*p == u'\r'));
                continue;
            }
            try {
                typed.Add(placer_->InsertChar(*p));
            } catch (const Core::CFont_Exception&) {
                typed.Add(placer_->InsertBreak(false));
            }
            request();
        }
        typed.Add(Core::TextEdit::LayOutBlockAt(placer_->Cursor()));
        ASSERT_EQ(Page()->GetTextBlockCount(), 2u);
        EXPECT_EQ(Model(*Block(0)), Model(*Block(1)));
        EXPECT_NE(Model(*Block(0)).find("   "), std::string::npos);
    }
}

TEST_F(Placer, ARunIsTakenBackAndPutAgainWhole)
{
    Open({"DejaVuSerif.ttf"});
    placer_->BeginLine(0, Math::Point(25, 700));
    placer_->family = u"DejaVu Serif";
    placer_->style = 0;
    placer_->size = 12;
    placer_->InsertText(u"ab cd");
    const auto font = Block(0)->paragraphs.at(0).words.at(0).parts.at(0).phrase->GetTextState().font.font;
    ASSERT_TRUE(font);
    // Into the middle of the first word, then at the end of the line.
    Core::CharIterator at(&document_->Pages().GetDocumentPages(), 0, 0, 0, 0, 0, 1);
    Core::FontRequest request;
    request.family = u"DejaVu Serif";
    request.style = 0;
    request.size = 12;
    auto inside = Core::TextEdit::InsertSymbolsInFont(at, u"XYZ", request, font);
    EXPECT_EQ(Paragraphs(0), (std::vector<std::string>{"aXYZb cd"}));
    const auto advances = Model(*Block(0));
    inside->Undo();
    EXPECT_EQ(Paragraphs(0), (std::vector<std::string>{"ab cd"}));
    inside->Redo();
    EXPECT_EQ(Paragraphs(0), (std::vector<std::string>{"aXYZb cd"}));
    EXPECT_EQ(Model(*Block(0)), advances);
    // The caret stands after the run: what comes next follows it.
    auto after = Core::TextEdit::InsertSymbolsInFont(at, u"!", request, font);
    EXPECT_EQ(Paragraphs(0), (std::vector<std::string>{"aXYZ!b cd"}));
    after->Undo();
    inside->Undo();
    EXPECT_EQ(Paragraphs(0), (std::vector<std::string>{"ab cd"}));
}

} // namespace
