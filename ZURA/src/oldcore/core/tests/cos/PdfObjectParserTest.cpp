#include "cos/PDFObjectParser.h"

#include "base/Limits.h"
#include "cos/InputBuffer.h"
#include "cos/NameTable.h"
#include "cos/Token.h"
#include "cos_test_file.h"
#include "cos_test_util.h"

#include <gtest/gtest.h>

using namespace Core;

namespace {

// Parses the first object of the text and writes it back ("!code message"
// for an error).
std::string Reparse(const std::string& text, IPDFFile* file = nullptr, bool lenient = false)
{
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    PDFObjectParser parser(buffer, file);
    parser.SetLenient(lenient);
    try {
        std::unique_ptr<PDFObject> object = parser.Load_Object(0, 0);
        return object ? Saved(*object) : "none";
    } catch (const CCore_Exception& e) {
        std::string what = e.what();
        const size_t start = std::string("Message: ").size();
        return "!" + std::to_string(e.GetCode()) + " " + what.substr(start, what.find('\n') - start);
    }
}

// Records the strings it is asked to decrypt and marks them.
class DecryptingFile : public CosTestFile {
public:
    void DecryptString(PDFObjectString& string, uint32_t number, uint16_t generation) override
    {
        string.SetBytes("D" + std::to_string(number) + "." + std::to_string(generation) + ":" + string.GetBytes());
    }
};

} // namespace

TEST(ObjectParser, ValuesTable)
{
    struct Case {
        std::string input;
        std::string written;
    };
    const Case cases[] = {
        {"<</Type/Pages/Kids[4 0 R 5 0 R]/Count 3>>", "<</Count 3/Kids[4 0 R 5 0 R]/Type/Pages>>"},
        {"[1 2 R 3]", "[1 2 R 3]"},
        {"[1 2 3]", "[1 2 3]"},
        {"[1 2]", "[1 2]"},
        {"[1 2 R]", "[1 2 R]"},
        {"[ 1 /A (x) 2 0 R null ]", "[1/A(x)2 0 R null]"},
        {"<< /A 1 /A 2 >>", "<</A 2>>"},
        {"<</A 1 2 R/B(x)>>", "<</A 1 2 R/B(x)>>"},
        {"<</A null>>", "<</A null>>"},
        {"<</A#20B <41>>>", "<</A#20B<41>>>"},
        {"[true false -1.5 .25 (a\\)b) <ff00>]", "[true false -1.5 .25(a\\)b)<FF00>]"},
        {"[[[]] <<>> % comment\n /N]", "[[[]]<<>>/N]"},
        {"[4294967297 65537 R]", "[1 1 R]"},
        {"/Name", "/Name"},
        {"42", "42"},
        // Errors, each with its code.
        {"<</A 1 2>>", "!32 Unexpected token >"},
        {"<</A>>", "!27 Cannot make object from token"},
        {"<<1 2>>", "!28 Dictionary Name no found"},
        {"<</A 1", "!28 Unexpected end of token dictionary"},
        {"<</A ", "!28 Cannot load token"},
        {"<</A", "!28 Buffer is empty"},
        {"[1 2", "!28 Unfinished array token"},
        {"[1 2 ", "!28 Load Token"},
        {"<</A 1 2", "!28 Buffer is empty"},
        {"[1 2 R", "!28 Unfinished array token"},
        {"[1 (", "!28 Buffer is empty"},
        {"]", "!27 Cannot make object from token"},
        {">>", "!27 Cannot make object from token"},
        {"R", "!27 Cannot make object from token"},
        {"%%EOF", "!27 Cannot make object from token"},
        {"[obj]", "!2 Object keyword save is not implemented yet"},
        {"[- 1]", "!32 Invalid number"},
        {"", "!28 Buffer is empty"},
        {"   ", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reparse(c.input), c.written) << c.input;
}

TEST(ObjectParser, NestingIsBounded)
{
    // Exactly the bound parses; one more level, or a million, is an error
    // with its code instead of a stack overflow.
    const int bound = Limits::kMaxObjectNesting;
    const std::string deepest = std::string(bound, '[') + std::string(bound, ']');
    EXPECT_EQ(Reparse(deepest), deepest);
    EXPECT_EQ(Reparse("[" + deepest + "]"), "!32 Objects nested too deep");
    EXPECT_EQ(Reparse(std::string(1'000'000, '[')), "!32 Objects nested too deep");
    std::string dictionaries;
    for (int i = 0; i < 100'000; ++i)
        dictionaries += "<</A";
    EXPECT_EQ(Reparse(dictionaries), "!32 Objects nested too deep");
    std::string mixed;
    for (int i = 0; i < 100'000; ++i)
        mixed += "[<</A";
    EXPECT_EQ(Reparse(mixed), "!32 Objects nested too deep");
}

TEST(ObjectParser, ArraysKeepABoundedNumberOfElements)
{
    // Past the bound (two elements here) the rest of an array is stepped
    // over, not parsed: a "]" inside a string, a nested array or dictionary,
    // a hexadecimal string or a comment does not end it. What follows the
    // array parses as before, and the file hears what went.
    struct Case {
        std::string input;
        bool lenient;
        std::string written; // the object read, then what is left unread
        size_t diagnostics;
    };
    const Case cases[] = {
        {"[1 2]/After", false, "[1 2]|/After", 0},
        {"[1 2 3 4]/After", false, "[1 2]|/After", 1},
        {"[1 2 3 0 R]/After", false, "[1 2]|/After", 1},
        {"[1 2 (a]\\)b(c)) [3 ] <</K]>> %]\n <4]> 5 /N]/After", false, "[1 2]|/After", 1},
        {"[0 1 0 R 2 0 R]/After", false, "[0 1 0 R]|/After", 1},
        {"[1 2 3", false, "!28", 0},
        {"[1 2 (3]", false, "!28", 0},
        // Leniently, a keyword or ">>" closes the array, left unread.
        {"[1 2 3 /endobj true 4 endobj", true, "[1 2]|endobj", 1},
        {"<</A[1 2 3 4>>/After", true, "<</A[1 2]>>|/After", 1},
        {"[1 2 3", true, "[1 2]|", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        CosTestFile file;
        MemoryInputBuffer buffer(c.input.data(), static_cast<int32_t>(c.input.size()));
        PDFObjectParser parser(buffer, &file);
        parser.SetLenient(c.lenient);
        parser.SetArrayElementLimit(2);
        std::string written;
        try {
            std::unique_ptr<PDFObject> object = parser.Load_Object(5, 0);
            written = Saved(*object) + "|" + c.input.substr(size_t(buffer.GetPosition()));
        } catch (const CCore_Exception& e) {
            written = "!" + std::to_string(e.GetCode()) + " " + e.what();
        }
        EXPECT_EQ(written.substr(0, c.written.size()), c.written);
        EXPECT_EQ(file.diagnostics.size(), c.diagnostics);
    }
    CosTestFile file;
    const std::string text = "[1 2 3 4]";
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    PDFObjectParser parser(buffer, &file);
    parser.SetArrayElementLimit(2);
    parser.Load_Object(5, 0);
    ASSERT_EQ(file.diagnostics.size(), 1u);
    EXPECT_EQ(file.diagnostics[0],
        "damaged, object 5, offset 4: array of more than 2 elements; the 5 bytes of elements after them are left out");
}

TEST(ObjectParser, LenientReadingKeepsWhatCanBeRead)
{
    struct Case {
        std::string input;
        std::string strict;
        std::string lenient;
    };
    const Case cases[] = {
        // Bytes that start no token are skipped; a value that cannot be
        // read takes its key with it.
        {"<< /A 1 ) /B 2 >>", "!29 Unknown state", "<</A 1/B 2>>"},
        {"<< /A { /B } /C 3 >>", "!29 Unknown state", "<</C 3>>"},
        {"<< /A 1 \x80 /B 2 >>", "!29 Unknown state", "<</A 1/B 2>>"},
        {"<< /A bar /B 1 >>", "!31 Unknown Keyword", "<</B 1>>"},
        // Keys that are no names go one token at a time.
        {"<< 12 (k) /A 1 >>", "!28 Dictionary Name no found", "<</A 1>>"},
        {"<< /A 1 2 /B 3 >>", "!32 Unexpected token name", "<</A 1/B 3>>"},
        {"<< /A ] /B R /C 4 >>", "!27 Cannot make object from token", "<</C 4>>"},
        // Hexadecimal strings keep their digits.
        {"<< /A <4G1 x> >>", "!32 Invalid hex string data", "<</A<41>>>"},
        // A structure keyword or the end of the data closes what is open;
        // ">>" closes an open array.
        {"<< /A << /B 1 endobj", "!28 Dictionary Name no found", "<</A<</B 1>>>>"},
        {"<< /A [1 2 >> /B 3 >>", "!27 Cannot make object from token", "<</A[1 2]>>"},
        {"<< /A (never closed", "!28 Buffer is empty", "<<>>"},
        {"[1 0 R ) 2 R 3]", "!29 Unknown state", "[1 0 R 2 3]"},
        // What is sound reads the same either way.
        {"<</A[1 2 R]/B<</C(x)>>>>", "<</A[1 2 R]/B<</C(x)>>>>", "<</A[1 2 R]/B<</C(x)>>>>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Reparse(c.input), c.strict);
        EXPECT_EQ(Reparse(c.input, nullptr, true), c.lenient);
    }
    // A dictionary that lost its ">>" before "stream" is still a stream.
    const std::string text = "<< /Length 3 /X [1 stream\nabc\nendstream";
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    PDFObjectParser parser(buffer, nullptr);
    parser.SetLenient(true);
    std::unique_ptr<PDFObject> object = parser.Load_Object(0, 0);
    auto* stream = PDFObjectCast<PDFObjectStream>(object.get());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetDeclaredLength(), 3);
}

TEST(ObjectParser, WrongStreamLengthIsRecoveredAtEndstream)
{
    struct Case {
        std::string input;
        int32_t length;
        bool repaired;
    };
    const Case cases[] = {
        {"<</Length 3>>stream\nabcdef\nendstream", 6, true},
        {"<</Length 30>>stream\r\nabcdef\r\nendstream", 6, true},
        {"<</Length -1>>stream\nabcdef endstream", 7, true},
        // White space of any kind before the keyword is no damage.
        {"<</Length 6>>stream\nabcdef\r\n  endstream", 6, false},
        // No "endstream" before the object ends: the declared length stays.
        {"<</Length 3>>stream\nabcdef\nendobj 1 0 obj endstream", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        CosTestFile file;
        MemoryInputBuffer buffer(c.input.data(), static_cast<int32_t>(c.input.size()));
        PDFObjectParser parser(buffer, &file);
        std::unique_ptr<PDFObject> object = parser.Get_Obj_From_Token(CToken::Load_Token(buffer), 7, 0);
        auto* stream = PDFObjectCast<PDFObjectStream>(object.get());
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->GetDeclaredLength(), c.length);
        EXPECT_EQ(file.diagnostics.size(), c.repaired ? 1u : 0u);
        // The cursor ends after the data, as with a right /Length.
        if (c.repaired) {
            EXPECT_TRUE(CToken::Check_Keyword(buffer, EKW_endstream));
        }
    }
    CosTestFile file;
    const std::string text = "<</Length 3>>stream\nabcdef\nendstream";
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    PDFObjectParser(buffer, &file).Get_Obj_From_Token(CToken::Load_Token(buffer), 7, 0);
    ASSERT_EQ(file.diagnostics.size(), 1u);
    EXPECT_EQ(file.diagnostics[0],
        "repaired, object 7, offset 20: stream /Length 3 does not end at \"endstream\"; the data is 6 bytes long");
}

TEST(ObjectParser, StreamDescriptionSkipsTheData)
{
    const std::string text = "<</Length 5/Type/XObject>>stream\r\nhello\r\nendstream";
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    PDFObjectParser parser(buffer, nullptr);
    std::unique_ptr<PDFObject> object = parser.Load_Object(0, 0);
    auto* stream = PDFObjectCast<PDFObjectStream>(object.get());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetDeclaredLength(), 5);
    EXPECT_EQ(stream->GetDataOffset(), 34);
    EXPECT_EQ(stream->GetLoadState(), ESLS_NotRead);
    EXPECT_EQ(PDFObjectCast<PDFObjectName>(stream->GetEntry("Type"))->GetValue(), "XObject");
    EXPECT_TRUE(CToken::Check_Keyword(buffer, EKW_endstream));

    // A /Length reference is resolved through the file; without one it
    // stays unresolved.
    const std::string indirect = "<</Length 8 0 R>>stream\nhello\nendstream";
    CosTestFile file;
    file.Put(8, new PDFObjectInt(5));
    {
        MemoryInputBuffer b(indirect.data(), static_cast<int32_t>(indirect.size()));
        PDFObjectParser p(b, &file);
        std::unique_ptr<PDFObject> o = p.Load_Object(0, 0);
        auto* s = PDFObjectCast<PDFObjectStream>(o.get());
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->IsLengthResolved());
        EXPECT_EQ(s->GetDeclaredLength(), 5);
        EXPECT_TRUE(CToken::Check_Keyword(b, EKW_endstream));
    }
    {
        MemoryInputBuffer b(indirect.data(), static_cast<int32_t>(indirect.size()));
        PDFObjectParser p(b, nullptr);
        std::unique_ptr<PDFObject> o = p.Load_Object(0, 0);
        auto* s = PDFObjectCast<PDFObjectStream>(o.get());
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->IsLengthResolved());
        EXPECT_EQ(s->GetDeclaredLength(), 0);
    }
    // A /Length far beyond the data costs nothing and parses.
    EXPECT_EQ(Reparse("<</Length 2000000000>>stream\r\nabc"), "<</Length 0>>stream\r\n\r\nendstream");
    EXPECT_EQ(Reparse("<</Length (x)>>stream\r\n"), "!20  Wrong stream format. Type Length");
}

TEST(ObjectParser, IndirectObjects)
{
    const std::string text = "12 3 obj\n<</S(abc)/Contents<41>/C2<42>/Length 1>>stream\nx\nendstream\nendobj";
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    int64_t number = 0;
    ASSERT_TRUE(CToken::Load_Token_Int(buffer, number));
    DecryptingFile file;
    PDFObjectParser parser(buffer, &file);
    std::shared_ptr<PDFObjectIndirect> indirect = parser.Load_Indirect_Object(static_cast<uint32_t>(number));
    ASSERT_TRUE(indirect);
    EXPECT_EQ(indirect->GetNumber(), 12u);
    EXPECT_EQ(indirect->GetGeneration(), 3);
    auto* stream = PDFObjectCast<PDFObjectStream>(indirect->GetValue().get());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetObjectNumber(), 12u);
    EXPECT_EQ(stream->GetGeneration(), 3);
    // Strings are decrypted with the object's number and generation, a
    // /Contents too unless its dictionary is a signature's.
    EXPECT_EQ(AsString(stream->GetEntry("S"))->GetBytes(), "D12.3:abc");
    EXPECT_EQ(AsString(stream->GetEntry("Contents"))->GetBytes(), "D12.3:A");
    EXPECT_EQ(AsString(stream->GetEntry("C2"))->GetBytes(), "D12.3:B");
    const std::string signatures = "[<</Contents<41>/Type/Sig>> <</Contents(b)/ByteRange[0 1 2 3]>> "
                                   "<</Type/DocTimeStamp/Contents<43>/Note(n)>> <</Type/Annot/Contents<44>>>]";
    MemoryInputBuffer array(signatures.data(), static_cast<int32_t>(signatures.size()));
    PDFObjectParser arrayParser(array, &file);
    std::unique_ptr<PDFObject> parsed = arrayParser.Load_Object(7, 0);
    auto* items = PDFObjectCast<PDFObjectArray>(parsed.get());
    ASSERT_TRUE(items);
    std::string contents;
    for (size_t i = 0; i < items->GetCount(); ++i)
        contents += AsString(PDFObjectCast<PDFObjectDictionary>(items->Get(i))->Get("Contents"))->GetBytes() + ";";
    EXPECT_EQ(contents, "A;b;C;D7.0:D;");
    EXPECT_EQ(AsString(PDFObjectCast<PDFObjectDictionary>(items->Get(2))->Get("Note"))->GetBytes(), "D7.0:n");

    struct Case {
        std::string input;
        int code;
        const char* message;
    };
    const Case errors[] = {
        {"1 x obj 5", 32, "Load_Indirect_Object"},
        {"1 0 xobj 5", 31, nullptr},
        {"1 0 endobj 5", 26, "Wrong token instead of obj"},
        {"1 0 obj", 28, nullptr},
        {"1 0 obj ]", 27, "Cannot make object from token"},
    };
    for (const Case& c : errors) {
        MemoryInputBuffer b(c.input.data(), static_cast<int32_t>(c.input.size()));
        ASSERT_TRUE(CToken::Load_Token_Int(b, number));
        PDFObjectParser p(b, nullptr);
        if (c.code == 31) {
            // Check_Keyword reports the unknown keyword as "not obj".
            EXPECT_TRUE(RaisesCore<CToken_Exception>([&] { p.Load_Indirect_Object(1); }, ECE_ObjKeywordExpected))
                << c.input;
            continue;
        }
        EXPECT_TRUE(RaisesCore<CToken_Exception>([&] { p.Load_Indirect_Object(1); }, c.code, c.message ? c.message : ""))
            << c.input;
    }
}

TEST(ObjectParser, DictionaryEntriesSortedWithTheLastOfAKeyKept)
{
    // Keys the name table does not keep (longer than it allows) and keys it
    // does mix in one dictionary; large dictionaries take another sort.
    const std::string longA(NameTable::kMaxLength + 6, 'a');
    const std::string longB = longA + "b";
    std::string reversed = "<<";
    std::string reversedSorted = "<<";
    for (int i = 39; i >= 0; --i)
        reversed += "/K" + std::to_string(100 + i) + " " + std::to_string(i);
    reversed += "/K105 (last)>>";
    for (int i = 0; i < 40; ++i)
        reversedSorted += "/K" + std::to_string(100 + i) + (i == 5 ? "(last)" : " " + std::to_string(i));
    reversedSorted += ">>";
    struct Case {
        std::string input;
        std::string written;
    };
    const Case cases[] = {
        {"<</B 1/A 2/B 3>>", "<</A 2/B 3>>"},
        {"<</C 1/B 2/A 3/B 4/C 5/A 6>>", "<</A 6/B 4/C 5>>"},
        {"<</" + longB + " 1/" + longA + " 2/" + longB + " 3>>", "<</" + longA + " 2/" + longB + " 3>>"},
        {"<</" + longA + " 1/Z 2/" + longA + " 3/A 4>>", "<</A 4/Z 2/" + longA + " 3>>"},
        {"<</b 1/\xE9 2/B 3>>", "<</B 3/b 1/#E9 2>>"},
        {reversed, reversedSorted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reparse(c.input), c.written) << c.input;
}

namespace {

// Parses an object of its own, on the same thread, whenever the parser it
// serves asks for a string's decryption: a parser opened while another is in
// the middle of an object.
class ReenteringFile : public CosTestFile {
public:
    void DecryptString(PDFObjectString& string, uint32_t, uint16_t) override
    {
        const std::string inner = "[9 8 <</Z 7/Y[6]>>]";
        MemoryInputBuffer buffer(inner.data(), static_cast<int32_t>(inner.size()));
        PDFObjectParser parser(buffer, nullptr);
        std::unique_ptr<PDFObject> object = parser.Load_Object(0, 0);
        string.SetBytes(string.GetBytes() + Saved(*object));
    }
};

} // namespace

TEST(ObjectParser, ParsersOpenAtOnceKeepTheirValuesApart)
{
    ReenteringFile file;
    EXPECT_EQ(Reparse("[1 (x) 2 <</A (y) /B [3 (z) 4]>> 5]", &file),
        "[1(x[9 8<</Y[6]/Z 7>>])2<</A(y[9 8<</Y[6]/Z 7>>])/B[3(z[9 8<</Y[6]/Z 7>>])4]>>5]");

    // An object that failed half-way leaves nothing behind for the objects
    // parsed after it.
    EXPECT_EQ(Reparse("<</A [1 2 <</B 3 /C [4"), "!28 Unfinished array token");
    EXPECT_EQ(Reparse("<</D 5>>"), "<</D 5>>");
    EXPECT_EQ(Reparse("[6]"), "[6]");
    EXPECT_EQ(Reparse("<</E [7]>>"), "<</E[7]>>");
}
