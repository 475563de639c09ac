/*
 * Runs short byte strings through CToken's readers and compares the result as plain text. Tokenize
 * calls Try_Load_Token in a loop and joins what Describe makes of each token, so one string
 * records the tokens, a clean end and any exception. The table test leans on that string; the
 * later tests call the int, keyword and peek readers directly and check positions and return
 * values too. A buffer keeps its position between calls, so several tests read from the same one
 * twice to see what the first call left behind.
 */
#include "cos/Token.h"

#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "base/File.h"
#include "cos/InputBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Core;

namespace {

// Keeps printable ASCII and turns other bytes into \xHH. The backslash is escaped as well, as
// \x5C, so an escape in the output cannot be confused with the same characters in the token.
std::string Escaped(const std::string& bytes)
{
    std::string text;
    // The unsigned type matters: as a negative char, byte 0x80 would be sign-extended when passed
    // to snprintf and print as FFFFFF80 instead of 80.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

// Picks the cast from GetKind, and static_cast does not check it, so each case must name the class
// that belongs to its kind. Strings and names keep their delimiters in the text, which tells (a),
// <a> and /a apart.
std::string Describe(const CToken& token)
{
    switch (token.GetKind()) {
    case ETK_Bool: return static_cast<const CToken_Bool&>(token).GetValue() ? "true" : "false";
    case ETK_Int: return "Int " + std::to_string(static_cast<const CToken_Int&>(token).GetValue());
    case ETK_Real: {
        char text[64];
        const float value = static_cast<const CToken_Real&>(token).GetValue();
        std::snprintf(text, sizeof text, "Real %s%g", std::signbit(value) && value == 0 ? "-" : "", value);
        return text;
    }
    case ETK_Literal_String: return "(" + Escaped(static_cast<const CToken_Literal_String&>(token).GetValue()) + ")";
    case ETK_Hex_String: return "<" + Escaped(static_cast<const CToken_Hex_String&>(token).GetValue()) + ">";
    case ETK_Name: return "/" + Escaped(static_cast<const CToken_Name&>(token).GetValue());
    case ETK_Null: return "null";
    case ETK_Array_Begin: return "[";
    case ETK_Array_End: return "]";
    case ETK_Dictionary_Begin: return "<<";
    case ETK_Dictionary_End: return ">>";
    case ETK_R: return "R";
    case ETK_Keyword: return "kw" + std::to_string(static_cast<const CToken_Keyword&>(token).GetValue());
    case ETK_EOF: return "EOF";
    default: return "?";
    }
}

// Reads tokens until the data ends or an error; the end shows as "end", an
// error as "!code message" (the message's first line).
std::string Tokenize(InputBuffer& buffer, int expectedKind, int maxTokens = 20)
{
    std::string out;
    try {
        // The cap also ends the loop if a reader keeps returning tokens without moving forward.
        for (int i = 0; i < maxTokens; ++i) {
            // Data used up by the last token's look-ahead: the next call
            // would raise "Buffer is empty" (checked on its own below).
            if (i > 0 && buffer.GetLength() == 0)
                return out;
            int kind = -1;
            std::unique_ptr<CToken> token = CToken::Try_Load_Token(buffer, expectedKind, true, kind);
            if (!out.empty())
                out += " ";
            // No token and no exception means that only skippable bytes, such as white space, were
            // left.
            if (!token) {
                out += "end";
                return out;
            }
            out += Describe(*token);
        }
    } catch (const CCore_Exception& e) {
        std::string what = e.what();
        const std::string prefix = "Message: ";
        // Cuts out the text between the prefix and the first line break. For "Message: Token too
        // long\n" the break is at 23 and the prefix takes 9, so 14 characters are kept.
        what = what.substr(prefix.size(), what.find('\n') - prefix.size());
        if (!out.empty())
            out += " ";
        // Tokens read before the error stay in the result, so "nullx" gives "null !31 Unknown
        // Keyword".
        out += "!" + std::to_string(e.GetCode()) + " " + what;
    }
    return out;
}

// Reads a whole string from a fresh buffer. The length is passed as int32_t, so the input must
// stay below 2 GiB.
std::string Tokenize(const std::string& input, int expectedKind = ETK_Any)
{
    MemoryInputBuffer buffer(input.data(), static_cast<int32_t>(input.size()));
    return Tokenize(buffer, expectedKind);
}

} // namespace

TEST(Tokenizer, CasesTable)
{
    // One row holds the input bytes, the kind the caller expects and the text Tokenize must
    // return.
    struct Case {
        std::string input;
        int expected;
        std::string tokens;
    };
    // 31 digits still fit in a token, so this input fails the range check, while the row with 32
    // ones fails earlier, for its length.
    const std::string digits31(31, '7');
    // "end" closes a row whose last token stopped without looking past the data, as ")" or "]"
    // does, or where white space follows. A name or R that runs to the last byte uses the buffer
    // up and leaves no "end". Some values worth tracing: in "<41 42 4>" the lone 4 is padded to
    // 0x40, which is "@"; \777 is 511 and keeps only its low byte, 0xFF; \0053 takes three octal
    // digits and leaves the 3 as text.
    const Case cases[] = {
        // Numbers and references.
        {"12 0 R ", 0, "Int 12 Int 0 R end"},
        {"12R", 0, "Int 12 R"},
        {"RG", 0, "!31 Unknown Keyword"},
        {"-.5 ", 0, "Real -0.5 end"},
        {"5. ", 0, "Real 5 end"},
        {". ", 0, "Real 0 end"},
        {"+7 ", 0, "Int 7 end"},
        {"-0 ", 0, "Int 0 end"},
        {"1.2.3", 0, "!32 Invalid token"},
        {std::string(29, '0') + "12 ", 0, "Int 12 end"},
        {digits31 + " ", 0, "!32 Number out of range"},
        {"7777777777777777777 ", 0, "Int 7777777777777777777 end"},
        {"-" + std::string(19, '0') + "9 ", 0, "Int -9 end"},
        {std::string(32, '1'), 0, "!30 Token too long"},
        {"0000000000000000000000000000001.", 0, "!30 Token too long"},
        {"000000000000000000000000000001. ", 0, "Real 1 end"},
        // Malformed numbers are token errors, never standard exceptions.
        {"-", 0, "!32 Invalid number"},
        {"- 5", 0, "!32 Invalid number"},
        {"+ ", 0, "!32 Invalid number"},
        {"+-5", 0, "!32 Invalid number"},
        {"12345678901234567890", 0, "!32 Number out of range"},
        {"-9223372036854775809 ", 0, "!32 Number out of range"},
        {"-9223372036854775808 ", 0, "Int -9223372036854775808 end"},
        // Literal strings.
        {"(a(b)c)", 0, "(a(b)c) end"},
        {"(\\101\\12x)", 0, "(A\\x0Ax) end"},
        {"(a\\\r\nb)", 0, "(ab) end"},
        {"(a\\\rb)", 0, "(ab) end"},
        {"(a\\\nb)", 0, "(a\\x0Ab) end"},
        {"(\\777\\0053)", 0, "(\\xFF\\x053) end"},
        {"(\\n\\r\\t\\b\\f\\(\\)\\\\\\q)", 0, "(\\x0A\\x0D\\x09\\x08\\x0C()\\x5Cq) end"},
        {"(a\rb\nc)", 0, "(a\\x0Db\\x0Ac) end"},
        {"()", 0, "() end"},
        {"(unterminated", 0, "!28 Buffer is empty"},
        {"(ends in escape\\", 0, "!28 Buffer is empty"},
        // Hexadecimal strings.
        {"<41 42 4>", 0, "<AB@> end"},
        {"<4G>", 0, "!32 Invalid hex string data"},
        {"<>", 0, "<> end"},
        {"<aBcD>", 0, "<\\xAB\\xCD> end"},
        {"<41", 0, "!28 Buffer is empty"},
        // Names.
        {"/A#42", 0, "/AB"},
        {"/ ", 0, "/ end"},
        {"/A/B[/C]", 0, "/A /B [ /C ] end"},
        // A '#' without two hexadecimal digits stays as written and never
        // swallows the delimiter after it.
        {"/a#2", 0, "/a#2"},
        {"/a#zz/b", 0, "/a#zz /b"},
        {"/a#4G", 0, "/a#4G"},
        {"/Im#1 /A# /B", 0, "/Im#1 /A# /B"},
        // Brackets and dictionary markers.
        {">>", 0, ">> end"},
        {"> >", 0, "!32 Unexpected token >"},
        {"<<>>[]", 0, "<< >> [ ] end"},
        // Words.
        {"true false null ", 0, "true false null end"},
        {"nullx", 0, "null !31 Unknown Keyword"},
        {"tru", 0, "!31 Unknown Keyword"},
        {"endobj endstream obj startxref stream trailer xref ", 0, "kw1 kw2 kw3 kw4 kw5 kw6 kw7 end"},
        {"objx", 0, "!31 Unknown Keyword"},
        {"Re", 0, "!31 Unknown Keyword"},
        {"R/x", 0, "R /x"},
        // Comments and the end marker.
        {"%%EOF", 0, "EOF end"},
        {"% a comment\n7 ", 0, "Int 7 end"},
        {"%%EOX\r7 ", 0, "Int 7 end"},
        {"% a comment\n7", ETK_Int, "!32 Unexpected token comment"},
        {"% unterminated", 0, "!28 Buffer is empty"},
        // Bytes that start no token.
        {")", 0, "!29 Unknown state"},
        {"{", 0, "!29 Unknown state"},
        {"\x80", 0, "!29 Unknown state"},
        {"", 0, "!28 Buffer is empty"},
        // The end: null once, then the buffer is empty.
        {"  ", 0, "end"},
        {"7 ", 0, "Int 7 end"},
        // Expected kinds.
        {"/Name", ETK_Int, "!32 Unexpected token name"},
        {"[", ETK_Int, "!32 Unexpected token ["},
        {"]", ETK_Name, "!32 Unexpected token ]"},
        {"obj", ETK_Int, "!29 Unknown keyword"},
        {"true", ETK_Int, "!32 Unexpected token true"},
        {"false", ETK_Int, "!32 Unexpected token false"},
        {"1.5", ETK_Int, "!32 Unexpected token Real"},
        {"7", ETK_Real, "!32 Unexpected token Int"},
        {"(s)", ETK_Int, "!32 Unexpected token )"},
        {"<00>", ETK_Int, "!32 Unexpected token hex"},
        {"null", ETK_Int, "!32 Unexpected token null"},
        {"<<", ETK_Int, "!32 Unexpected token <"},
        {">>", ETK_Int, "!32 Unexpected token >"},
        {"R ", ETK_Int, "!32 Unexpected token R"},
        {"%%EOF", ETK_Int, "!32 Unexpected token EOF"},
        {"7 8 ", ETK_Int, "Int 7 Int 8 end"},
    };
    // The input is printed escaped because some rows hold control bytes or bytes above 0x7F.
    for (const Case& c : cases)
        EXPECT_EQ(Tokenize(c.input, c.expected), c.tokens) << "input: " << Escaped(c.input);
}

// The end is reported in two steps: trailing white space gives a null token once, and a further
// read raises an exception.
TEST(Tokenizer, EndOfDataAfterWhiteSpaceThenBufferEmpty)
{
    const std::string input = "7  ";
    MemoryInputBuffer buffer(input.data(), static_cast<int32_t>(input.size()));
    EXPECT_EQ(Tokenize(buffer, 0), "Int 7 end");
    // Tokenize skips its length check for the first token, so this call reaches Try_Load_Token on
    // the used-up buffer and shows its exception.
    EXPECT_EQ(Tokenize(buffer, 0), "!28 Buffer is empty");
}

// With the build flag false the return value is null for valid tokens too, so the kind is the only
// result and null does not mean the end of the data.
TEST(Tokenizer, KindOnlyReadsWithoutBuilding)
{
    const std::string input = "(abc) /N 12 obj";
    MemoryInputBuffer buffer(input.data(), static_cast<int32_t>(input.size()));
    const int expected[] = {ETK_Literal_String, ETK_Name, ETK_Int, ETK_Keyword};
    for (int want : expected) {
        // Reset to -1 on each pass, so a kind left over from the previous token cannot satisfy the
        // check.
        int kind = -1;
        EXPECT_EQ(CToken::Try_Load_Token(buffer, ETK_Any, false, kind), nullptr);
        EXPECT_EQ(kind, want);
    }
    const std::string unknown = "foo";
    MemoryInputBuffer second(unknown.data(), 3);
    int kind = -1;
    // Skipping the build does not skip validation: an unknown word still raises.
    EXPECT_THROW(CToken::Try_Load_Token(second, ETK_Any, false, kind), CToken_Exception);
}

// Comments must be skipped in a loop. One nested call per comment would need a million stack
// frames before the 7 is reached.
TEST(Tokenizer, MillionCommentLinesDoNotExhaustTheStack)
{
    std::string input;
    // A million two-byte lines and the final "7 " make 2,000,002 bytes, so the string is not
    // reallocated while it grows.
    input.reserve(2'000'010);
    for (int i = 0; i < 1'000'000; ++i)
        input += "%\n";
    input += "7 ";
    EXPECT_EQ(Tokenize(input), "Int 7 end");
}

TEST(Tokenizer, LoadTokenInt)
{
    {
        const std::string input = "  -12 x";
        MemoryInputBuffer buffer(input.data(), static_cast<int32_t>(input.size()));
        int64_t value = 0;
        ASSERT_TRUE(CToken::Load_Token_Int(buffer, value));
        EXPECT_EQ(value, -12);
        // The number covers offsets 2 to 4 and the space is at 5, so position 6 shows that the
        // delimiter after the number is consumed as well.
        EXPECT_EQ(buffer.GetPosition(), 6);
    }
    // Load_Token_Int can end in three ways: true with a value, false when the data is not an
    // integer, or an exception. An errorCode of 0 means that no exception is expected.
    struct Case {
        std::string input;
        bool result;
        int64_t value;
        int errorCode;
    };
    // The length limit is tighter here than in Try_Load_Token: 15 digits pass and 16 raise
    // ECE_TokenTooLong. A lone sign raises, whereas a letter or a real number only returns false.
    const Case cases[] = {
        {"+42 ", true, 42, 0},
        {"007", true, 7, 0},
        {"123456789012345 ", true, 123456789012345, 0},
        {"1234567890123456", false, 0, ECE_TokenTooLong},
        {"x", false, 0, 0},
        {".5", false, 0, 0},
        {"1.5", false, 0, 0},
        {"12.", false, 0, 0},
        {"   ", false, 0, 0},
        {"-", false, 0, ECE_UnexpectedToken},
        {"+ ", false, 0, ECE_UnexpectedToken},
        {"", false, 0, ECE_EndOfData},
    };
    for (const Case& c : cases) {
        MemoryInputBuffer buffer(c.input.data(), static_cast<int32_t>(c.input.size()));
        int64_t value = 0;
        try {
            EXPECT_EQ(CToken::Load_Token_Int(buffer, value), c.result) << c.input;
            // Reached only when nothing was raised, so a row that expects an exception fails here
            // if the call returns normally.
            EXPECT_EQ(c.errorCode, 0) << c.input;
            if (c.result) {
                EXPECT_EQ(value, c.value) << c.input;
            }
        } catch (const CToken_Exception& e) {
            EXPECT_EQ(e.GetCode(), c.errorCode) << c.input;
        }
    }
    // 4294967297 is 2^32 + 1. The 32-bit reader keeps the low half, 1, and still returns true, so
    // its result does not tell a caller that the value was too large.
    const std::string big = "4294967297";
    MemoryInputBuffer buffer(big.data(), static_cast<int32_t>(big.size()));
    int32_t low = 0;
    ASSERT_TRUE(CToken::Load_Token_Int32(buffer, low));
    EXPECT_EQ(low, 1);
}

TEST(Tokenizer, CheckKeywordAndPeekTokenKind)
{
    // Each check gets its own buffer, so a keyword consumed by one cannot affect the next.
    auto check = [](const std::string& input, int keyword) {
        MemoryInputBuffer buffer(input.data(), static_cast<int32_t>(input.size()));
        return CToken::Check_Keyword(buffer, keyword);
    };
    EXPECT_TRUE(check(" obj ", EKW_obj));
    EXPECT_FALSE(check("xref", EKW_obj));
    // Data that makes the token reader raise, here an open string, a lone sign or no data, must
    // come back as false and not as an exception.
    EXPECT_FALSE(check("(unterminated", EKW_obj));
    EXPECT_FALSE(check("-", EKW_obj));
    EXPECT_FALSE(check("", EKW_obj));

    struct Case {
        std::string input;
        int kind;
        int keyword;
        bool result;
    };
    // Keyword 0 accepts any keyword: "endstream" is refused when EKW_stream is asked for but
    // accepted with 0. Broken tokens give false even where the first byte fits the wanted kind, as
    // in "(never ends".
    const Case cases[] = {
        {"stream\r\n", ETK_Keyword, EKW_stream, true},
        {"endstream", ETK_Keyword, EKW_stream, false},
        {"endstream", ETK_Keyword, 0, true},
        {"12 0 R", ETK_Int, 0, true},
        {"R", ETK_R, 0, true},
        {")", ETK_Int, 0, false},
        {"(never ends", ETK_Literal_String, 0, false},
        {"", ETK_Int, 0, false},
    };
    for (const Case& c : cases) {
        MemoryInputBuffer buffer(c.input.data(), static_cast<int32_t>(c.input.size()));
        EXPECT_EQ(CToken::Peek_Token_Kind(buffer, c.kind, c.keyword), c.result) << c.input;
        // Nothing consumed, even when the bytes are no valid token.
        EXPECT_EQ(buffer.GetPosition(), 0) << c.input;
        // After a successful peek the same buffer must still yield its first token. Rows with a
        // false result are left out because some of them, such as ")", would raise here.
        if (!c.input.empty() && c.result) {
            EXPECT_NE(Tokenize(buffer, 0).substr(0, 1), "!") << c.input;
        }
    }
}

// Exact comparison works because these values have exact binary forms. Unlike the tokenizer, which
// rejects a lone "-", this function returns 0 for text without digits.
TEST(Tokenizer, StringToReal)
{
    EXPECT_EQ(StringToReal("12.5"), 12.5);
    EXPECT_EQ(StringToReal("-.25"), -0.25);
    EXPECT_EQ(StringToReal("+3"), 3);
    EXPECT_EQ(StringToReal("-"), 0);
    // -0 compares equal to 0, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(StringToReal("-0")));
    EXPECT_EQ(StringToReal("."), 0);
}

// Tokens that straddle block boundaries of a file buffer: the look-ahead of
// true/false/null, R and %%EOF returns across a reloaded block.
TEST(Tokenizer, FileBufferWithTinyBlocks)
{
    // The buffers below start at fixed offsets in this text: 7 is the space before "nullx" and 13
    // the space before "%%EOX". Changing anything ahead of them means changing those numbers too.
    const std::string input = "  truex nullx %%EOX\n12 0 R /Name#20x (lit\\\r\nstr) <41 42> %%EOF";
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "zura_tokens_blocks.txt";
    {
        // Binary mode keeps the line breaks as written; a translated "\n" would shift the offsets
        // on Windows. The inner scope closes the stream, so the data is on file before it is
        // opened for reading.
        std::ofstream out(path, std::ios::binary);
        out << input;
    }
    // Size 1 puts a block boundary between every two bytes, the small sizes cut tokens at varying
    // places, and 4096 holds the whole text as a control.
    for (int blockSize : {1, 2, 3, 5, 4096}) {
        Common::File file;
        ASSERT_TRUE(file.Open(Utf8ToWString(path.string())));
        FileInputBuffer buffer(&file, 0, blockSize);
        // The byte after true and null is not examined: "x" is a keyword text.
        EXPECT_EQ(Tokenize(buffer, 0), "true !31 Unknown Keyword") << blockSize;
        FileInputBuffer second(&file, 7, blockSize);
        EXPECT_EQ(Tokenize(second, 0), "null !31 Unknown Keyword") << blockSize;
        FileInputBuffer third(&file, 13, blockSize);
        // Passing "%%EOX" means matching most of the end marker, then going back and treating the
        // line as a comment, here across block boundaries.
        EXPECT_EQ(Tokenize(third, 0), "Int 12 Int 0 R /Name x (litstr) <AB> EOF end") << blockSize;
    }
    std::filesystem::remove(path);
}

// Peeking after the last token of a memory buffer must not rewind it: such a
// buffer reports position 0 once its data is used up, so a peek that marked
// and restored there would start the data over (and a reading loop would
// never end).
TEST(Tokenizer, PeekAtTheEndDoesNotRewind)
{
    // No delimiter follows the 2, so reading it runs into the end of the data and uses the buffer
    // up.
    const std::string input = "1 2";
    MemoryInputBuffer buffer(input.data(), static_cast<int32_t>(input.size()));
    EXPECT_EQ(Tokenize(buffer, 0, 2), "Int 1 Int 2");
    EXPECT_FALSE(CToken::Peek_Token_Kind(buffer, ETK_Int));
    // A buffer rewound by the peek would give "Int 1 Int 2" again here.
    EXPECT_EQ(Tokenize(buffer, 0), "!28 Buffer is empty");
}
