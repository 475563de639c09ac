#include "content_trace.h"

#include "content/ContentStreamLexer.h"
#include "content/ContentStreamParser.h"
#include "content/ContentStreamException.h"
#include "base/Limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Core;

namespace {

// The calls the parser makes for the content, one per line, and the
// problems it lists, one per line (empty when it met none).
struct Parsed {
    std::string calls;
    std::string error;
};

Parsed Parse(const std::string& content)
{
    pdfprobe::ContentTrace trace;
    Parsed parsed;
    std::vector<ContentStreamProblem> problems;
    ParseContentStream(std::make_shared<MemoryContentStream>(content), trace, &problems);
    for (const ContentStreamProblem& problem : problems)
        parsed.error += problem.text + "\n";
    parsed.calls = trace.Text();
    return parsed;
}

// The data of each inline image, as the adaptor receives it.
class InlineImageData : public ContentStreamAdaptor {
public:
    void InlineImage(const PDFObjectDictionary&, const std::string& data) override { images.push_back(data); }
    void RestoreGraphicsState() override { images.push_back("Q"); }
    std::vector<std::string> images;
};

std::string Tokens(const std::string& content)
{
    ContentStreamLexer lexer(std::make_shared<MemoryContentStream>(content));
    ContentStreamToken token;
    std::string out;
    for (lexer.NextToken(token); token.kind != ContentStreamToken::EndOfInput; lexer.NextToken(token)) {
        out += std::to_string(token.kind) + ":" + token.text;
        if (token.kind == ContentStreamToken::Integer)
            out += "=" + std::to_string(token.integer);
        if (token.kind == ContentStreamToken::Real)
            out += "=" + std::to_string(token.real);
        out += " ";
    }
    return out;
}

} // namespace

TEST(ContentParser, OperatorsOperandsAndDamage)
{
    struct Case {
        const char* content;
        const char* calls;
        const char* error;
    } cases[] = {
        {"1 0 0 1 10 20 cm", "ConcatMatrix(1 0 0 1 10 20)\nEndOfContent()\n", ""},
        // Extra operands are dropped with the stack.
        {"5 1 0 0 1 10 20 cm", "ConcatMatrix(1 0 0 1 10 20)\nEndOfContent()\n", ""},
        // A bad operand drops that operator only.
        {"(abc) 3 Tf q", "SaveGraphicsState()\nEndOfContent()\n",
            "Operator 'Tf' dropped: Invalid argument. Name was expected\n"},
        {"q 1 2 3 cm Q", "SaveGraphicsState()\nRestoreGraphicsState()\nEndOfContent()\n",
            "Operator 'cm' dropped: Stack underflow\n"},
        // Unknown operators are skipped, each with a problem, and the parse
        // goes on.
        {"foo bar q", "SaveGraphicsState()\nEndOfContent()\n",
            "Unknown operator 'foo' skipped\nUnknown operator 'bar' skipped\n"},
        {"foo 1 0 0 RG", "SetStrokeRgb(1 0 0)\nEndOfContent()\n", "Unknown operator 'foo' skipped\n"},
        // An operator is its whole keyword: one that only begins like an
        // operator is unknown.
        {"q1 null F Rx 0.5 wx Cfoo /CS0 CS", "Fill()\nSetStrokeColorSpace(/CS0)\nEndOfContent()\n",
            "Unknown operator 'q1' skipped\nUnknown operator 'Rx' skipped\nUnknown operator 'wx' skipped\n"
            "Unknown operator 'Cfoo' skipped\n"},
        {"/X Tjx 1 2 3 RGB 0 0 1 1 ref nn y1", "EndOfContent()\n",
            "Unknown operator 'Tjx' skipped\nUnknown operator 'RGB' skipped\nUnknown operator 'ref' skipped\n"
            "Unknown operator 'nn' skipped\nUnknown operator 'y1' skipped\n"},
        {"/Name#20x Do", "PaintXObject(/Name x)\nEndOfContent()\n", ""},
        {"/A#2 Do /B#zz Do", "PaintXObject(/A#2)\nPaintXObject(/B#zz)\nEndOfContent()\n", ""},
        {"<41 4> Tj", "ShowText(<4140>)\nEndOfContent()\n", ""},
        {"(a\\101b) Tj (a(b)c) Tj", "ShowText((aAb))\nShowText((a\\(b\\)c))\nEndOfContent()\n", ""},
        {"[1 2 R 3] TJ", "ShowTextArray([1 2 R 3])\nEndOfContent()\n", ""},
        {"[1 70000 R] TJ", "ShowTextArray([1 70000])\nEndOfContent()\n",
            "Array element skipped: Unexpected keyword 'R'\n"},
        // A token that makes no operand is skipped and the content after it
        // stays.
        {"<< /A 1 2 >> BDC q", "SaveGraphicsState()\nEndOfContent()\n",
            "Token skipped: Dict key is not a name\nToken skipped: Unexpected token\n"
            "Operator 'BDC' dropped: Stack underflow\n"},
        {"q (abc", "SaveGraphicsState()\nEndOfContent()\n", "Token skipped: Lexer: unexpected EOF\n"},
        {"<4x> q", "SaveGraphicsState()\nEndOfContent()\n",
            "Token skipped: Lexer: invalid char in hex string\nUnknown operator 'x' skipped\n"
            "Unknown operator '>' skipped\n"},
        // A delimiter that starts no token is a keyword of its own.
        {") q } 1 w", "SaveGraphicsState()\nSetLineWidth(1)\nEndOfContent()\n",
            "Unknown operator ')' skipped\nUnknown operator '}' skipped\n"},
        {"] q", "SaveGraphicsState()\nEndOfContent()\n", "Token skipped: Unexpected token\n"},
        // Between "BX" and "EX" unknown operators are no problem, nested or
        // not; after "EX" they are again.
        // The markers and unknown operators of a section go to the adaptor
        // as read, each run of them whole.
        {"BX foo BX bar EX baz EX zux q",
            "BeginCompatibility()\nBeginCompatibility()\nEndCompatibility()\n"
            "EndCompatibility()\nCompatibilityContent((BX foo BX bar EX baz "
            "EX))\nSaveGraphicsState()\nEndOfContent()\n",
            "Unknown operator 'zux' skipped\n"},
        {"EX foo BX", "EndCompatibility()\nBeginCompatibility()\nCompatibilityContent((BX))\nEndOfContent()\n",
            "Unknown operator 'foo' skipped\n"},
        {"q 1 0 0 RG BX /Foo 1 2 zzunknown EX 10 10 m",
            "SaveGraphicsState()\nSetStrokeRgb(1 0 0)\nBeginCompatibility()\nEndCompatibility()\n"
            "CompatibilityContent((BX /Foo 1 2 zzunknown EX))\nMoveTo(10 10)\nEndOfContent()\n",
            ""},
        {"/F1 12 Tf 1 2 Td (x) ' 3 4 (y) \"",
            "SetFont(/F1 12)\nMoveTextPosition(1 2)\nNextLineShowText((x))\n"
            "SetSpacingNextLineShowText(3 4 (y))\nEndOfContent()\n",
            ""},
        {"0.5 0.25 SC /P1 scn 1 /P2 SCN 0.1 0.2 scn",
            "SetStrokeColor([0.5 0.25])\nSetFillPatternColor([] /P1)\n"
            "SetStrokePatternColor([1] /P2)\nSetFillColorN([0.1 0.2])\nEndOfContent()\n",
            ""},
        {"SC /X 1 sc", "EndOfContent()\n",
            "Operator 'SC' dropped: Stack underflow\nOperator 'sc' dropped: Invalid argument. Real was expected\n"},
        {"/Tag /Name DP /Tag <</MCID 3>> BDC EMC /T MP /T BMC",
            "MarkPointWithPropertyName(/Tag /Name)\nBeginMarkedContentWithProperties(/Tag <</MCID 3>>)\n"
            "EndMarkedContent()\nMarkPoint(/T)\nBeginMarkedContent(/T)\nEndOfContent()\n",
            ""},
        {"/Tag 5 BDC EMC", "EndMarkedContent()\nEndOfContent()\n",
            "Operator 'BDC' dropped: Invalid argument. Name or dict was expected\n"},
        {"[3 1] 0 d 2 J 1.6 j 7 Tr",
            "SetDash([3 1] 0)\nSetLineCap(2)\nSetLineJoin(1)\nSetTextRenderMode(7)\n"
            "EndOfContent()\n",
            ""},
        {"BX /Foo sh EX 1 0 0 1 0 0 d1 2 0 d0",
            "BeginCompatibility()\nCompatibilityContent((BX))\nPaintShading(/Foo)\nEndCompatibility()\n"
            "CompatibilityContent((EX))\n"
            "SetGlyphWidthAndBBox(1 0 0 1 0 0)\nSetGlyphWidth(2 0)\nEndOfContent()\n",
            ""},
        // Comments are white space; "%" inside a string is not a comment.
        {"q% comment Q\n(100%) Tj", "SaveGraphicsState()\nShowText((100%))\nEndOfContent()\n", ""},
        // Booleans and nulls in operand position; a null value is not stored.
        {"/T <</A true /B null /C [null false]>> DP",
            "MarkPointWithProperties(/T <</A true/C[null false]>>)\nEndOfContent()\n", ""},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.content);
        EXPECT_EQ(parsed.calls, c.calls) << c.content;
        EXPECT_EQ(parsed.error, c.error) << c.content;
    }
}

// "q" past the nesting bound is ignored, and so is the "Q" that would
// restore it; the others pair as written.
TEST(ContentParser, GraphicsStateNestingIsBounded)
{
    class Depth : public ContentStreamAdaptor {
    public:
        void SaveGraphicsState() override { deepest = std::max(deepest, ++depth); }
        void RestoreGraphicsState() override { --depth; }
        int32_t depth = 0;
        int32_t deepest = 0;
    } depth;
    const int32_t excess = 3;
    std::string content;
    for (int32_t i = 0; i < Limits::kMaxGraphicsStateDepth + excess; ++i)
        content += "q ";
    for (int32_t i = 0; i < Limits::kMaxGraphicsStateDepth + excess - 1; ++i)
        content += "Q ";
    std::vector<ContentStreamProblem> problems;
    ParseContentStream(std::make_shared<MemoryContentStream>(content), depth, &problems);
    EXPECT_EQ(depth.deepest, Limits::kMaxGraphicsStateDepth);
    // One "Q" short: the outermost state stays open.
    EXPECT_EQ(depth.depth, 1);
    ASSERT_EQ(problems.size(), size_t(excess));
    EXPECT_EQ(problems[0].text,
        "the graphics-state nesting limit of 4096 levels is reached: 'q' ignored, and the "
        "'Q' that would restore it");
}

TEST(ContentParser, InlineImages)
{
    const std::string dictionary = "BI /W 1 /H 1 /BPC 8 /CS /G ID ";
    struct Case {
        std::string content;
        const char* calls;
        const char* error;
    } cases[] = {
        {dictionary + "x EI Q", "InlineImage(<</BPC 8/CS/G/H 1/W 1>> (x ))\nRestoreGraphicsState()\nEndOfContent()\n",
            ""},
        {dictionary + "EI ", "InlineImage(<</BPC 8/CS/G/H 1/W 1>> ())\nEndOfContent()\n",
            "Inline image data not ended where its dictionary says; ended at the first \"EI\"\n"},
        // "EI" inside the data ends it only before white space or the end.
        {dictionary + "aEIbEI", "InlineImage(<</BPC 8/CS/G/H 1/W 1>> (aEIb))\nEndOfContent()\n",
            "Inline image data not ended where its dictionary says; ended at the first \"EI\"\n"},
        {"BI /W 1 ID\r\nxy\nEI\nq", "InlineImage(<</W 1>> (xy\n))\nSaveGraphicsState()\nEndOfContent()\n", ""},
        // Without "EI" the inline image is dropped at the end of the data.
        {dictionary + "xyz", "EndOfContent()\n",
            "Operator 'BI' dropped: Unexpected EOF: no EI ends the inline image data, which takes the rest of "
            "the content\n"},
        {"BI /F /AHx /D [1 2 R] ID 00> EI", "InlineImage(<</D[1 2 R]/F/AHx>> (00> ))\nEndOfContent()\n", ""},
        // The data holds "EI" and white space: its size, the end mark of
        // its filter or /L tells where it ends.
        {"BI /W 5 /H 1 /BPC 8 /CS /G ID aEI b\nEI Q",
            "InlineImage(<</BPC 8/CS/G/H 1/W 5>> (aEI b\n))\nRestoreGraphicsState()\nEndOfContent()\n", ""},
        {"BI /W 4 /H 1 /BPC 8 /F /A85 ID 9jqo^EI BN~> EI Q",
            "InlineImage(<</BPC 8/F/A85/H 1/W 4>> (9jqo^EI BN~> ))\nRestoreGraphicsState()\nEndOfContent()\n", ""},
        {"BI /W 9 /H 9 /F /Fl /L 4 ID xEI  EI Q",
            "InlineImage(<</F/Fl/H 9/L 4/W 9>> (xEI  ))\nRestoreGraphicsState()\nEndOfContent()\n", ""},
        // A colour space of the resources: one, three or four components.
        {"BI /W 1 /H 2 /BPC 8 /CS /CS0 ID rgbEI EI Q",
            "InlineImage(<</BPC 8/CS/CS0/H 2/W 1>> (rgbEI ))\nRestoreGraphicsState()\nEndOfContent()\n", ""},
        {"BI /W 2 /H 1 /BPC 1 /IM true ID xEI Q",
            "InlineImage(<</BPC 1/H 1/IM true/W 2>> (x))\nRestoreGraphicsState()\nEndOfContent()\n", ""},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.content);
        EXPECT_EQ(parsed.calls, c.calls) << c.content;
        EXPECT_EQ(parsed.error, c.error) << c.content;
    }
}

TEST(ContentParser, InlineImageDataEndsWhereContentGoesOn)
{
    using namespace std::string_literals;
    struct Case {
        std::string content;
        std::vector<std::string> images;
    } cases[] = {
        // Binary data of a filter whose end the parser cannot tell: the
        // first "EI" after which the bytes look like content.
        {"BI /F /Fl ID \001EI \002\003\004\005 EI Q"s, {"\001EI \002\003\004\005 "s, "Q"}},
        // A wrong size: its end has no "EI", so the first "EI" ends it.
        {"BI /W 3 /H 1 /CS /G /BPC 8 ID abcdef EI Q", {"abcdef ", "Q"}},
        // No "EI" where the size says, and none after which content goes
        // on: the first "EI" followed by white space.
        {"BI /W 1 /H 1 /CS /G /BPC 8 ID \001\002EI \200\201\202"s, {"\001\002"s}},
        // A string of any bytes may follow "EI".
        {"BI /W 2 /H 1 /CS /G /BPC 8 ID ab EI (\351) Tj BI /W 1 /H 1 /CS /G /BPC 8 ID c EI Q"s, {"ab ", "c ", "Q"}},
        // A length past the end of the content is not read for.
        {"BI /W 1 /H 1 /CS /G /BPC 8 /L 999999999 ID \001\002EI \003 EI q"s, {"\001\002EI \003 "s}},
        // Images one after the other read what the one before read ahead.
        {"BI /F /Fl ID \001EI \002\003 EI Q BI /F /Fl ID \004EI \005 EI Q"s,
            {"\001EI \002\003 "s, "Q", "\004EI \005 "s, "Q"}},
        // The data runs to the end, with "EI" as its last bytes.
        {"BI /W 2 /H 1 /CS /G /BPC 8 ID \000\000EI"s, {"\000\000"s}},
    };
    for (const Case& c : cases) {
        InlineImageData data;
        ParseContentStream(std::make_shared<MemoryContentStream>(c.content), data);
        EXPECT_EQ(data.images, c.images) << c.content;
    }
}

TEST(ContentParser, LexerTokens)
{
    struct Case {
        const char* content;
        const char* tokens;
    } cases[] = {
        {"12 -3 +4 .5 -. 4. 1.2.3", "1:12=12 1:-3=-3 1:+4=4 2:.5=0.500000 2:-.=-0.000000 2:4.=4.000000 "
                                    "2:1.2=1.200000 2:.3=0.300000 "},
        {"-x +", "0:-x 0:+ "},
        {"/A/B[<<>>]", "3:A 3:B 8: 6: 7: 9: "},
        {"(\\n\\t\\\\\\)\\x\\0053) (a\\\nb\\\r\nc)", "4:\n\t\\)x\0053 4:abc "},
        {"<4 1\n% c\n42>", "5:AB "},
        {">x >", "0:>x 0:> "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.content), std::string(c.tokens, std::char_traits<char>::length(c.tokens))) << c.content;
    // Octal escapes stop after three digits; integers of ten and more digits
    // wrap in 64 bits.
    EXPECT_EQ(Tokens("(\\1011)"), "4:A1 ");
    EXPECT_EQ(Tokens("99999999999999999999"), "1:99999999999999999999=7766279631452241919 ");
}

TEST(ContentParser, OperatorAndOperandCountAreVisibleToTheAdaptor)
{
    pdfprobe::ContentTrace trace(false);
    const std::string content = "1 2 3 4 5 6 7 cm /F1 9 Tf q";
    ContentStreamParser parser(std::make_shared<MemoryContentStream>(content), trace);
    trace.SetParser(&parser);
    parser.Run();
    ASSERT_EQ(trace.GetCalls().size(), 3u);
    EXPECT_EQ(trace.GetCalls()[0].keyword, "cm");
    EXPECT_EQ(trace.GetCalls()[0].operands, 7u);
    EXPECT_EQ(trace.GetCalls()[1].keyword, "Tf");
    EXPECT_EQ(trace.GetCalls()[1].operands, 2u);
    EXPECT_EQ(trace.GetCalls()[2].operands, 0u);
}

TEST(ContentParser, DeepNestingIsSkippedInsteadOfExhaustingTheStack)
{
    const std::string limit =
        "the nesting limit of 100 levels of arrays and dictionaries is reached: the operand is skipped\n";
    // Never closed: the work stays bounded, and the limit is what the
    // problems say first.
    const Parsed arrays = Parse(std::string(100000, '[') + " q");
    EXPECT_EQ(arrays.error.rfind(limit, 0), 0u) << arrays.error.substr(0, 200);
    std::string dictionaries;
    for (int i = 0; i < 100000; ++i)
        dictionaries += "<</A ";
    const Parsed nested = Parse(dictionaries + " q");
    EXPECT_EQ(nested.error.rfind(limit, 0), 0u) << nested.error.substr(0, 200);
    // Closed again: the operand past the limit is left out and the operators
    // after it run.
    const Parsed closed = Parse("q " + std::string(150, '[') + std::string(150, ']') + " pop Q");
    EXPECT_EQ(closed.error.rfind(limit, 0), 0u) << closed.error.substr(0, 200);
    EXPECT_EQ(closed.calls.rfind("SaveGraphicsState()", 0), 0u) << closed.calls;
    EXPECT_NE(closed.calls.find("RestoreGraphicsState()"), std::string::npos) << closed.calls;
    const Parsed after = Parse(std::string(200, '[') + std::string(200, ']') + " q");
    EXPECT_NE(after.calls.find("SaveGraphicsState()"), std::string::npos) << after.calls;
}

TEST(ContentParser, ProblemsAreBoundedPerStream)
{
    std::string garbage;
    for (int i = 0; i < 1000; ++i)
        garbage += "foo ";
    std::vector<ContentStreamProblem> problems;
    pdfprobe::ContentTrace trace;
    ParseContentStream(std::make_shared<MemoryContentStream>(garbage + "q"), trace, &problems);
    ASSERT_FALSE(problems.empty());
    EXPECT_LE(problems.size(), 21u);
    EXPECT_EQ(problems.back().text, std::to_string(1000 - (problems.size() - 1)) + " more problems not listed");
    EXPECT_EQ(problems[1].offset, 8);
    EXPECT_EQ(trace.Text(), "SaveGraphicsState()\nEndOfContent()\n");
}

TEST(ContentParser, LongStreamsGiveEachOperatorItsOwnOperands)
{
    // Thousands of operators of every operand kind: each one, parsed in the
    // long stream, gets what it gets when parsed alone.
    const std::string chunks[] = {"%d 2.5 m ", "/F%d 12 Tf ", "[(a%d) -250 <414243>] TJ ",
        "/Tag <</MCID %d /K [1 2]>> BDC EMC ", "[%d 3] 0 d ", "(x\\(%d\\)) Tj ", "/Span /P%d BDC EMC ", "true %d BMC "};
    std::string all;
    std::string expected;
    const std::string end = "EndOfContent()\n";
    for (int i = 0; i < 3000; ++i) {
        std::string chunk = chunks[i % std::size(chunks)];
        chunk.replace(chunk.find("%d"), 2, std::to_string(i));
        all += chunk;
        std::string alone = Parse(chunk).calls;
        ASSERT_TRUE(alone.ends_with(end)) << alone;
        expected += alone.substr(0, alone.size() - end.size());
    }
    EXPECT_EQ(Parse(all).calls, expected + end);
}
