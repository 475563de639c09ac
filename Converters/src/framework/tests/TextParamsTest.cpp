// Text parameters read from phrases, runs, the font repository and the path
// helpers.
#include "converter/FontRepository.h"
#include "converter/PathFunctions.h"
#include "converter/TextParams.h"

#include "base/CoreStrings.h"
#include "content/Phrase.h"
#include "graphics/Color.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using Converter::Preprocessing::TextParams;

// The defaults give a black, filled, ten-point word with no rise under the default matrix. A test
// changes one member and leaves the rest, so a difference in the result comes from that member.
struct PhraseSpec {
    std::u16string text = u"word";
    float fontSize = 10;
    Math::Matrix matrix;
    int renderMode = 0;
    float rise = 0;
    uint32_t fill = 0x000000;
};

// The phrase gets its state in three places: font size, render mode and rise in the text state,
// matrix and fill colour in the graphics state, and the characters as symbols. The text state is
// complete before the symbols are made, because they are built from it too.
std::shared_ptr<Core::CPhrase> MakePhrase(const PhraseSpec& spec)
{
    Core::CText_State text;
    text.font.size = spec.fontSize;
    text.renderMode = spec.renderMode;
    text.rise = spec.rise;
    Core::CElement_Graphics_State graphics;
    graphics.matrix = spec.matrix;
    graphics.fillColor = Core::Color::FromRgbValue(spec.fill);
    auto phrase = std::make_shared<Core::CPhrase>(nullptr, text, graphics);
    Core::SymbolList symbols;
    // One symbol is made per UTF-16 unit, with the same code byte and the same 500 for all of
    // them, so symbols of one phrase differ in their Unicode value alone. A zero unit in the text
    // stands for a character that has no Unicode.
    for (const char16_t c : spec.text)
        symbols.emplace_back(text, std::string(1, 'x'), 0, c, 500.0f);
    phrase->SetSymbols(std::move(symbols));
    return phrase;
}

// Adds nothing to its base: the run tests need to know how many attachments a phrase carries, not
// what is in them.
struct Note : Converter::Preprocessing::TextAttachment {};

// The expected size is the font size times the length of the matrix's second row, without sign,
// rounded to a multiple of 0.5. For 10.3 the doubled value 20.6 rounds to 21 and gives 10.5; for
// 10.2 it is 20.4, which rounds to 20 and gives 10. In the quarter turn the second row is (-6, 0),
// of length 6.
TEST(TextParamsTest, SizeIsTakenToTheNearestHalfPoint)
{
    struct Case {
        float fontSize;
        Math::Matrix matrix;
        float expected;
    };
    const Case cases[] = {
        {10.3f, Math::Matrix(), 10.5f},
        {10.2f, Math::Matrix(), 10.0f},
        {10.25f, Math::Matrix(), 10.5f}, // a half is taken away from zero
        {-12, Math::Matrix(), 12},
        {1, Math::Matrix(9, 0, 0, 9, 0, 0), 9},
        // Only the second row scales the size: a horizontal stretch does not.
        {1, Math::Matrix(20, 0, 0, 8, 0, 0), 8},
        {1, Math::Matrix(0, 6, -6, 0, 0, 0), 6},
        {0, Math::Matrix(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontSize);
        PhraseSpec spec;
        spec.fontSize = c.fontSize;
        spec.matrix = c.matrix;
        // Exact comparison of floats works here because multiples of one half have an exact binary
        // form.
        EXPECT_EQ(TextParams(*MakePhrase(spec), {}).size, c.expected);
    }
}

TEST(TextParamsTest, RenderModeGivesTheStrokeAndFillFlags)
{
    // The index is the render mode and the pair holds stroked first, filled second. Mode 0 fills,
    // 1 strokes, 2 does both and 3 does neither; modes 4 to 7 are expected to set neither flag.
    const std::pair<bool, bool> expected[] = {{false, true}, {true, false}, {true, true}, {false, false},
        {false, false}, {false, false}, {false, false}, {false, false}};
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        PhraseSpec spec;
        spec.renderMode = mode;
        const TextParams params(*MakePhrase(spec), {});
        EXPECT_EQ(params.stroked, expected[mode].first);
        EXPECT_EQ(params.filled, expected[mode].second);
    }
}

TEST(TextParamsTest, TextLeavesOutCharactersWithoutUnicodeAndTurnsTabsIntoSpaces)
{
    PhraseSpec spec;
    // The zero is appended as a separate character because a zero inside the literal would end the
    // string there, and the final c would be lost.
    spec.text = std::u16string(u"a\tb") + char16_t(0) + u"c";
    spec.fill = 0x336699;
    const TextParams params(*MakePhrase(spec), {});
    EXPECT_EQ(params.text, u"a bc");
    // The colour comes back as the same packed number that MakePhrase put in, with red in the high
    // byte.
    EXPECT_EQ(params.fillColor, 0x336699u);
    EXPECT_TRUE(params.fontFlag); // no font, so no descriptor

    // A ligature character keeps all its letters.
    spec.text = u"\uFB01le \uFB04y";
    // Six symbols give nine characters here, since the fi ligature becomes two letters and the ffl
    // ligature three. Code that matches positions in the text to symbols can't assume equal
    // counts.
    EXPECT_EQ(TextParams(*MakePhrase(spec), {}).text, u"file ffly");
}

// Each case feeds a list of phrases to a new TextObject and compares the texts of the runs that
// come out. Two phrases that were joined show up as one string, such as wordother.
TEST(TextParamsTest, PhrasesOfOneFormatShareARunUnlessSomethingBreaksIt)
{
    const auto note = std::make_shared<Note>();
    const Converter::Preprocessing::TextAttachments one{note};
    const Converter::Preprocessing::TextAttachments two{note, std::make_shared<Note>()};
    PhraseSpec plain;
    // The three variants are copies of plain, so each differs from it in exactly one member.
    PhraseSpec other = plain;
    other.text = u"other";
    PhraseSpec red = plain;
    red.fill = 0xFF0000;
    PhraseSpec raised = plain;
    raised.rise = 3;
    // The arguments of one AddPhrase call, with the phrase given as a pointer to one of the specs
    // above, which outlive the table.
    struct Step {
        const PhraseSpec* phrase;
        bool forceBreak;
        Converter::Preprocessing::TextAttachments attachments;
        float offset;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::u16string> runs;
    };
    // A break works on both sides: after a forced break, or a phrase with two attachments, the
    // next plain phrase starts a third run although its format equals the first one's. An offset
    // of 2 on the first phrase likewise closes that run to the phrase after it.
    const Case cases[] = {
        {"only the text differs", {{&plain, false, {}, 0}, {&other, false, {}, 0}}, {u"wordother"}},
        {"another colour", {{&plain, false, {}, 0}, {&red, false, {}, 0}}, {u"word", u"word"}},
        {"another rise", {{&plain, false, {}, 0}, {&raised, false, {}, 0}}, {u"word", u"word"}},
        {"a forced break, then the run that follows it",
            {{&plain, false, {}, 0}, {&other, true, {}, 0}, {&plain, false, {}, 0}}, {u"word", u"other", u"word"}},
        {"a run with an offset takes nothing more", {{&plain, false, {}, 2}, {&other, false, {}, 0}},
            {u"word", u"other"}},
        {"one attachment joins", {{&plain, false, one, 0}, {&other, false, one, 0}}, {u"wordother"}},
        {"two attachments stand alone, and so does the next phrase",
            {{&plain, false, {}, 0}, {&other, false, two, 0}, {&plain, false, {}, 0}}, {u"word", u"other", u"word"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Converter::Preprocessing::TextObject object;
        for (const Step& step : c.steps)
            object.AddPhrase(*MakePhrase(*step.phrase), step.forceBreak, step.attachments, step.offset);
        ASSERT_EQ(object.GetLines().size(), 1u);
        std::vector<std::u16string> runs;
        for (const TextParams& run : object.GetLines()[0].runs)
            runs.push_back(run.text);
        EXPECT_EQ(runs, c.runs);
    }
    // The format comparison looks past the text but not past colour or rise, which agrees with the
    // joins and breaks in the table above.
    EXPECT_TRUE(Converter::Preprocessing::IsSamePhraseFormat(*MakePhrase(plain), *MakePhrase(other)));
    EXPECT_FALSE(Converter::Preprocessing::IsSamePhraseFormat(*MakePhrase(plain), *MakePhrase(red)));
    EXPECT_FALSE(Converter::Preprocessing::IsSamePhraseFormat(*MakePhrase(plain), *MakePhrase(raised)));

    TextParams params(*MakePhrase(plain), one);
    // The run was built with one attachment and keeps it: a later call with a list of two does not
    // replace the first list.
    params.SetAttachments(two);
    EXPECT_EQ(params.GetAttachments(), one);
}

TEST(FontRepositoryTest, PdfNamesFindInstalledFamiliesByTheirKeys)
{
    // The list holds one family twice and another that differs from it by a hyphen. With
    // punctuation and spaces removed the three share the key DejaVuSans, so they compete for one
    // entry.
    Converter::FontRepository repository({u"DejaVu Sans", u"Liberation Serif", u"Noto Sans CJK JP", u"Noto Sans",
        u"DejaVu Sans", u"De-jaVu Sans"});
    struct Case {
        const char16_t* name;
        bool serif;
        bool symbolic;
        const char16_t* expected;
    };
    // The order of these cases matters, because they share one repository and its cache. Unknown
    // is first asked for as a serif font and gets Times New Roman, and the second request, without
    // the flag, gets that stored answer instead of Arial.
    const Case cases[] = {
        // Two names of one key: the first in name order ('-' sorts before
        // letters) stays.
        {u"DejaVuSans", false, false, u"De-jaVu Sans"},
        {u"ABCDEF+DejaVuSans", false, false, u"De-jaVu Sans"},
        {u"ABCDE+DejaVuSans", false, false, u"Arial"}, // five letters: no prefix
        {u"abcdef+DejaVuSans", true, false, u"Arial"}, // the name says sans before the flag says serif
        {u"Liberation-Serif", true, false, u"Liberation Serif"},
        {u"NotoSans", false, false, u"Noto Sans"},       // exact key before a longer one
        {u"SansCJK", false, false, u"Noto Sans CJK JP"}, // contained in a key
        {u"dejavusans", false, false, u"Arial"},         // case counts
        {u"Unknown", true, false, u"Times New Roman"},
        {u"Unknown", false, false, u"Times New Roman"}, // the first answer is cached
        {u"ABCDEF+Symbol", true, true, u"Times New Roman"},
        {u"SymbolMT", false, true, u"Arial"},
        {u"ZapfSymbol", false, false, u"Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Core::WStringToUtf8(c.name));
        EXPECT_EQ(repository.GetFontName(c.name, c.serif, c.symbolic), c.expected);
    }
    // A symbolic name cached its fallback; the normal lookup is not made.
    EXPECT_EQ(repository.GetFontName(u"SymbolMT", true, false), u"Arial");
}

TEST(FontRepositoryTest, FontsNothingInstalledMatchesFallBackByNameThenFlags)
{
    // TeX fonts carry only the symbolic flag: their names decide.
    struct Case {
        const char16_t* name;
        bool serif;
        bool fixedPitch;
        const char16_t* expected;
    };
    // The name is judged before the flags: CMSS10 and MicrosoftSansSerif go to Arial although the
    // serif flag is set, and CourierStd goes to Courier New. Garamond, Inconsolata and Futura
    // carry no hint in their names, so the flags, or Arial when none is set, decide.
    const Case cases[] = {
        {u"ABCDEF+CMR10", false, false, u"Times New Roman"},
        // Computer Modern and its successors are a roman family by name.
        {u"ABCDEF+CMBX12", false, false, u"Times New Roman"},
        {u"ABCDEF+CMTI10", false, false, u"Times New Roman"},
        {u"cmmi10", false, false, u"Times New Roman"},
        {u"ABCDEF+SFRM1000", false, false, u"Times New Roman"},
        {u"ABCDEF+ecbx1200", false, false, u"Times New Roman"},
        {u"ABCDEF+CMTT10", false, false, u"Courier New"},
        {u"ABCDEF+CMITT10", false, false, u"Courier New"},
        {u"ABCDEF+SFTT1000", false, false, u"Courier New"},
        {u"ABCDEF+CMSS10", true, false, u"Arial"},
        {u"ABCDEF+SFSS1000", true, false, u"Arial"},
        {u"CMYKLogo", false, false, u"Arial"}, // a name that only begins like one
        {u"LMRoman10-Regular", false, false, u"Times New Roman"},
        {u"NimbusRomNo9L-Regu", false, false, u"Times New Roman"},
        {u"TimesNewRomanPSMT", false, false, u"Times New Roman"},
        {u"PTSerif-Regular", false, false, u"Times New Roman"},
        {u"MicrosoftSansSerif", true, false, u"Arial"},
        {u"NimbusMonL-Regu", false, false, u"Courier New"},
        {u"SourceCodeMono", false, false, u"Courier New"},
        {u"CourierStd", true, false, u"Courier New"},
        {u"Inconsolata", false, true, u"Courier New"}, // the FixedPitch flag
        {u"Garamond", true, false, u"Times New Roman"},
        {u"Futura", false, false, u"Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Core::WStringToUtf8(c.name));
        // A new repository per case keeps a cached answer from one name out of the next. The
        // expected fallback families are not in this list, so a caller can be given a name that is
        // not among the installed ones.
        Converter::FontRepository repository({u"Liberation Serif", u"DejaVu Sans"});
        EXPECT_EQ(repository.GetFontName(c.name, c.serif, false, c.fixedPitch), c.expected);
    }
}

TEST(FontRepositoryTest, PunctuationIsThePrintableAsciiOtherThanLettersAndDigits)
{
    std::u16string ascii;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        ascii += c;
    // The accented letter and the tab lie outside the range 0x20 to 0x7E, and both must come
    // through unchanged.
    const std::u16string kept = Converter::RemovePunctuation(ascii + u"\u00e9\t");
    EXPECT_EQ(kept, u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\u00e9\t");
    // The range has 95 characters, and the two added ones make 97. Of these 64 are kept, the 62
    // letters and digits and the two extras, which leaves 33 removed, the space among them.
    EXPECT_EQ(ascii.size() + 2 - kept.size(), 33u);
}

TEST(PathFunctionsTest, TemporaryPathsAreUniqueUuidNames)
{
    const std::u16string first = Converter::MakeTempFilePath(u"/tmp/x", u"docx");
    const std::u16string second = Converter::MakeTempFilePath(u"/tmp/x", u"docx");
    EXPECT_NE(first, second);
    // The fixed 4 that opens the third group and the 8, 9, a or b that opens the fourth are the
    // version and variant marks of a random UUID. The slash after the directory and the dot before
    // the extension are added by the function, as neither is in the arguments.
    const std::regex form("/tmp/x/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.docx");
    EXPECT_TRUE(std::regex_match(Core::WStringToUtf8(first), form)) << Core::WStringToUtf8(first);
}

TEST(PathFunctionsTest, EscapedPathsKeepSlashesAndPathCharacters)
{
    // Characters outside ASCII are escaped byte by byte from their UTF-8 form, so one accented e
    // becomes the two escapes C3 and A9. A backslash is escaped like any other character that may
    // not stand in a path, while the colon after a drive letter stays.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"", u""},
        {u"/home/user/My Files/a.docx", u"/home/user/My%20Files/a.docx"},
        {u"/t\u00e9st/100%#?.pdf", u"/t%C3%A9st/100%25%23%3F.pdf"},
        {u"C:\\dir\\f.pdf", u"C:%5Cdir%5Cf.pdf"},
        {u"a-b_c.d~e!$&'()*+,;=:@", u"a-b_c.d~e!$&'()*+,;=:@"},
    };
    for (const auto& [path, escaped] : cases) {
        SCOPED_TRACE(Core::WStringToUtf8(path));
        EXPECT_EQ(Converter::EscapeUrlPath(path), escaped);
    }
}

} // namespace
