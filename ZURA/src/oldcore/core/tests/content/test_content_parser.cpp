#include "content_trace.h"

#include "content/Content_Stream_Lexer.h"
#include "content/Content_Stream_Parser.h"
#include "content/Cos_Exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace Core;

namespace {

// The calls the parser makes for the content, one per line, and the text of
// a Cos::Exception that ended the parse (empty when it ended normally).
struct Parsed {
    std::string calls;
    std::string error;
};

Parsed Parse(const std::string& content)
{
    pdfprobe::ContentTrace trace;
    Parsed parsed;
    try {
        ParseContentStream(std::make_shared<MemoryContentStream>(content), trace);
    } catch (const Cos::Exception& e) {
        parsed.error = e.what();
    }
    parsed.calls = trace.Text();
    return parsed;
}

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
        {"(abc) 3 Tf q", "SaveGraphicsState()\nEndOfContent()\n", ""},
        {"q 1 2 3 cm Q", "SaveGraphicsState()\nRestoreGraphicsState()\nEndOfContent()\n", ""},
        // The second unknown operator ends the parse; the first is forgotten.
        {"foo bar q", "EndOfContent()\n", ""},
        {"foo 1 0 0 RG", "SetStrokeRgb(1 0 0)\nEndOfContent()\n", ""},
        // Some operators are known by their first byte alone.
        {"q1 null F Rx 0.5 wx", "SaveGraphicsState()\nEndPath()\nFill()\nSetLineWidth(0.5)\nEndOfContent()\n", ""},
        {"/Name#20x Do", "PaintXObject(/Name x)\nEndOfContent()\n", ""},
        {"/A#2 Do /B#zz Do", "PaintXObject(/A#2)\nPaintXObject(/B#zz)\nEndOfContent()\n", ""},
        {"<41 4> Tj", "ShowText(<4140>)\nEndOfContent()\n", ""},
        {"(a\\101b) Tj (a(b)c) Tj", "ShowText((aAb))\nShowText((a\\(b\\)c))\nEndOfContent()\n", ""},
        {"[1 2 R 3] TJ", "ShowTextArray([1 2 R 3])\nEndOfContent()\n", ""},
        {"[1 70000 R] TJ", "ShowTextArray([1 70000])\nEndOfContent()\n", ""},
        {"<< /A 1 2 >> BDC q", "", "Dict key is not a name"},
        {"q (abc", "SaveGraphicsState()\n", "Lexer: unexpected EOF"},
        {"<4x> q", "", "Lexer: invalid char in hex string"},
        // ")" is an empty keyword that nothing consumes: unknown twice.
        {") q", "EndOfContent()\n", ""},
        {"] q", "", "Unexpected token"},
        {"/F1 12 Tf 1 2 Td (x) ' 3 4 (y) \"", "SetFont(/F1 12)\nMoveTextPosition(1 2)\nNextLineShowText((x))\n"
            "SetSpacingNextLineShowText(3 4 (y))\nEndOfContent()\n", ""},
        {"0.5 0.25 SC /P1 scn 1 /P2 SCN 0.1 0.2 scn", "SetStrokeColor([0.5 0.25])\nSetFillPatternColor([] /P1)\n"
            "SetStrokePatternColor([1] /P2)\nSetFillColorN([0.1 0.2])\nEndOfContent()\n", ""},
        {"SC /X 1 sc", "EndOfContent()\n", ""},
        {"/Tag /Name DP /Tag <</MCID 3>> BDC EMC /T MP /T BMC",
            "MarkPointWithPropertyName(/Tag /Name)\nBeginMarkedContentWithProperties(/Tag <</MCID 3>>)\n"
            "EndMarkedContent()\nMarkPoint(/T)\nBeginMarkedContent(/T)\nEndOfContent()\n", ""},
        {"/Tag 5 BDC EMC", "EndMarkedContent()\nEndOfContent()\n", ""},
        {"[3 1] 0 d 2 J 1.6 j 7 Tr", "SetDash([3 1] 0)\nSetLineCap(2)\nSetLineJoin(1)\nSetTextRenderMode(7)\n"
            "EndOfContent()\n", ""},
        {"BX /Foo sh EX 1 0 0 1 0 0 d1 2 0 d0", "BeginCompatibility()\nPaintShading(/Foo)\nEndCompatibility()\n"
            "SetGlyphWidthAndBBox(1 0 0 1 0 0)\nSetGlyphWidth(2 0)\nEndOfContent()\n", ""},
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

TEST(ContentParser, InlineImages)
{
    const std::string dictionary = "BI /W 1 /H 1 /BPC 8 /CS /G ID ";
    struct Case {
        std::string content;
        const char* calls;
        const char* error;
    } cases[] = {
        {dictionary + "x EI Q", "InlineImage(<</BPC 8/CS/G/H 1/W 1>> (x ))\nRestoreGraphicsState()\nEndOfContent()\n", ""},
        {dictionary + "EI ", "InlineImage(<</BPC 8/CS/G/H 1/W 1>> ())\nEndOfContent()\n", ""},
        // "EI" inside the data ends it only before white space or the end.
        {dictionary + "aEIbEI", "InlineImage(<</BPC 8/CS/G/H 1/W 1>> (aEIb))\nEndOfContent()\n", ""},
        {"BI /W 1 ID\r\nxy\nEI\nq", "InlineImage(<</W 1>> (xy\n))\nSaveGraphicsState()\nEndOfContent()\n", ""},
        // Without "EI" the inline image is dropped at the end of the data.
        {dictionary + "xyz", "EndOfContent()\n", ""},
        {"BI /F /AHx /D [1 2 R] ID 00> EI", "InlineImage(<</D[1 2 R]/F/AHx>> (00> ))\nEndOfContent()\n", ""},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.content);
        EXPECT_EQ(parsed.calls, c.calls) << c.content;
        EXPECT_EQ(parsed.error, c.error) << c.content;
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

TEST(ContentParser, DeepNestingEndsTheParseInsteadOfTheStack)
{
    const std::string deep = std::string(100000, '[') + " q";
    const Parsed arrays = Parse(deep);
    EXPECT_EQ(arrays.error, "Too deeply nested");
    // Closed again, arrays past the limit still end the parse: the
    // operators after them are not run.
    const Parsed closed = Parse("q " + std::string(150, '[') + std::string(150, ']') + " pop Q");
    EXPECT_EQ(closed.error, "Too deeply nested");
    EXPECT_EQ(closed.calls.find("Q"), std::string::npos) << closed.calls;
    std::string dictionaries;
    for (int i = 0; i < 100000; ++i)
        dictionaries += "<</A ";
    const Parsed nested = Parse(dictionaries);
    EXPECT_EQ(nested.error, "Too deeply nested");
}
