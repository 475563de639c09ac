// The reader of CMap text, predefined files and embedded streams alike: a
// scanner for the PostScript-like text and a parser for the subset of it that
// maps codes (code-space ranges, CID and Unicode mappings, the parent CMap,
// CMapName, WMode and CIDSystemInfo). Everything else is skipped by the
// scanner or accepted and ignored by the parser. Each accepted entry calls
// the target CMap's building operation at once; no syntax tree is kept.
// Errors raise CToken_Exception ECE_SyntaxError, which FontCMap::Parse turns into false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Core {

class FontCMap;
class IPDFFile;
class InputBuffer;
class PDFObject;

// Bytes read as UTF-16BE units, the reading of a Unicode destination: when
// the byte count is odd the first byte is a unit by itself, then every pair
// of bytes is one unit, high byte first.
std::u16string CMapBytesToUtf16(const std::string& bytes);

enum class CMapToken {
    End,
    Number,
    Name,
    String,
    HexString,
    ArrayOpen,
    ArrayClose,
    DictOpen,
    DictClose,
    BeginCMap,
    EndCMap,
    BeginCodespaceRange,
    EndCodespaceRange,
    BeginCIDRange,
    EndCIDRange,
    BeginCIDChar,
    EndCIDChar,
    BeginNotdefRange,
    EndNotdefRange,
    BeginNotdefChar,
    EndNotdefChar,
    BeginBFRange,
    EndBFRange,
    BeginBFChar,
    EndBFChar,
    UseCMap,
    UseFont,
    Def,
    Begin,
    EndDict,
    Dict,
    Dup,
};

class FontCMapLexer {
public:
    // A single name, string or number longer than this is refused, as a
    // scanner with a buffer of this size would.
    static constexpr size_t kMaxTokenLength = 16384;
    // The scanner reads its input in blocks of this size.
    static constexpr int32_t kReadSize = 8192;

    explicit FontCMapLexer(InputBuffer& input) : input_(input) {}

    // The next token; its value is in GetNumber or GetText (a hexadecimal
    // string's digits as text, always an even count).
    CMapToken Next();
    int32_t GetNumber() const { return number_; }
    const std::string& GetText() const { return text_; }

private:
    // The byte at offset ahead of the cursor, or -1 past the end of input.
    int PeekAt(size_t ahead);
    int Peek() { return PeekAt(0); }
    void Skip(size_t count) { position_ += count; }
    bool Fill(size_t needed);
    void Append(char byte);

    CMapToken SkipToBeginCMap();
    bool MatchKeyword(CMapToken& token);
    CMapToken ScanNumber();
    CMapToken ScanName();
    CMapToken ScanString();
    CMapToken ScanHexString();
    void SkipComment();

    InputBuffer& input_;
    std::string window_;
    size_t position_ = 0;
    bool inputEnded_ = false;
    bool inBody_ = false;
    int32_t number_ = 0;
    std::string text_;
};

class FontCMapParser {
public:
    FontCMapParser(InputBuffer& input, FontCMap& target, IPDFFile* file, bool asUsedCMap);

    // Reads the whole text; raises CToken_Exception ECE_SyntaxError at the first token
    // that fits no rule.
    void Run();

private:
    // Values nest at most this deep (an array in a dictionary in an array
    // ...); deeper text is refused instead of recursing without end.
    static constexpr int kMaxObjectDepth = 32;

    [[noreturn]] void yyerror(const char* message);
    void Advance();
    void Expect(CMapToken token);
    std::string TakeHexBytes();
    int32_t TakeNumber();

    void Statement();
    void NumberStatement();
    void NameStatement();
    void CodespaceBlock();
    // Whether the entries of a CID block are Unicode values (a cidrange or
    // cidchar block in a ToUnicode map).
    bool ReadsCIDsAsUnicode(CMapToken end);
    void CIDRangeBlock(CMapToken end);
    void CIDCharBlock(CMapToken end);
    void BFRangeBlock();
    void BFCharBlock();
    void Definition(const std::string& key, PDFObject& value);
    // A definition whose value runs on over several plain tokens (a CMap
    // name written as a file path with slashes and spaces) is skipped up to
    // its "def", so that the mappings after it are still read.
    void SkipDamagedDefinition();

    std::unique_ptr<PDFObject> Object(int depth);
    std::unique_ptr<PDFObject> Array(int depth);
    // The form "n dict dup begin entries end", from the token "dict" on.
    std::unique_ptr<PDFObject> DictDupBegin(int depth);
    // Entries up to the closing token, which is consumed.
    std::unique_ptr<PDFObject> DictionaryEntries(CMapToken close, int depth);

    FontCMapLexer lexer_;
    CMapToken token_ = CMapToken::End;
    FontCMap& target_;
    IPDFFile* file_;
    bool asUsedCMap_;
};

} // namespace Core
