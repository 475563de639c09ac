/*
 * Turns the text of a CMap into mapping calls on a FontCMap. The lexer reads the input through a
 * sliding window and hands out one token at a time; the parser keeps a single current token and
 * picks a statement or block handler by it. The text or number of a token stays in the lexer and
 * is lost when the next token is read, so handlers take it before they advance. A "usecmap"
 * statement loads its parent into the same target in the middle of the parse. Syntax errors leave
 * as CToken_Exception, and mappings added before the error are not undone here.
 */
#include "fonts/FontCMapParser.h"

#include "base/Core_Exception.h"
#include "cos/InputBuffer.h"
#include "cos/PDFObject.h"
#include "cos/IPDFFile.h"
#include "base/PDFDiagnostics.h"
#include "fonts/FontCMap.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace Core {

namespace {

// The view points at string literals, so table entries own no memory. In MatchKeyword the first
// entry that is a prefix of the input wins, which is why the order of the table matters.
struct Keyword {
    std::string_view text;
    CMapToken token;
};

// Keywords of the body of a CMap, longest first so that the first match is
// the longest one ("endcmap" before "end", "beginbfchar" before "begin").
constexpr std::array<Keyword, 22> kKeywords = {{
    {"begincodespacerange", CMapToken::BeginCodespaceRange},
    {"endcodespacerange", CMapToken::EndCodespaceRange},
    {"beginnotdefrange", CMapToken::BeginNotdefRange},
    {"beginnotdefchar", CMapToken::BeginNotdefChar},
    {"endnotdefrange", CMapToken::EndNotdefRange},
    {"endnotdefchar", CMapToken::EndNotdefChar},
    {"begincidrange", CMapToken::BeginCIDRange},
    {"begincidchar", CMapToken::BeginCIDChar},
    {"beginbfrange", CMapToken::BeginBFRange},
    {"endcidrange", CMapToken::EndCIDRange},
    {"beginbfchar", CMapToken::BeginBFChar},
    {"endcidchar", CMapToken::EndCIDChar},
    {"endbfrange", CMapToken::EndBFRange},
    {"endbfchar", CMapToken::EndBFChar},
    {"usecmap", CMapToken::UseCMap},
    {"usefont", CMapToken::UseFont},
    {"endcmap", CMapToken::EndCMap},
    {"begin", CMapToken::Begin},
    {"dict", CMapToken::Dict},
    {"end", CMapToken::EndDict},
    {"def", CMapToken::Def},
    {"dup", CMapToken::Dup},
}};

// Kept out of the table because it is searched for only outside a body. Inside a body the same
// word would match "begin", which no statement starts with.
constexpr std::string_view kBeginCMap = "begincmap";

// Answers -1 for anything that is no hex digit, including the -1 that PeekAt gives at the end of
// the input, so callers may pass a peeked value unchecked.
int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Bytes that a name holds as they are: the regular characters of names
// without the number sign, which starts an escape.
bool IsNameByte(int c)
{
    // Leaves out white space, the delimiters, "!", "~" and bytes from 0x7D up. Such a byte ends a
    // name unless it is written as a number sign escape.
    return c == 0x22 || c == 0x24 || c == 0x26 || c == 0x27 || (c >= 0x2A && c <= 0x2E) || (c >= 0x30 && c <= 0x3B)
        || c == 0x3D || (c >= 0x3F && c <= 0x5A) || c == 0x5C || (c >= 0x5E && c <= 0x7A) || c == 0x7C;
}

[[noreturn]] void ScannerError(const char* message)
{
    CORE_THROW(CToken_Exception, ECE_SyntaxError, message);
}

// A number read as a Unicode value: one unit, or a surrogate pair past the
// first plane; nothing for a value that is no character.
std::u16string UnicodeValueToUtf16(int32_t value)
{
    if (value < 0 || value > 0x10FFFF)
        return std::u16string();
    if (value < 0x10000)
        return std::u16string(1, static_cast<char16_t>(value));
    // For 0x1F600 the offset is 0xF600: its upper bits give 0xD800 + 0x3D = 0xD83D and its low ten
    // bits 0xDC00 + 0x200 = 0xDE00.
    const int32_t offset = value - 0x10000;
    return {static_cast<char16_t>(0xD800 + (offset >> 10)), static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

} // namespace

// Reads the bytes as big-endian UTF-16 units. With an odd count the first byte is a unit of its
// own: 41 gives U+0041, and 01 02 03 gives 0x0001, 0x0203. Empty input gives empty text.
std::u16string CMapBytesToUtf16(const std::string& bytes)
{
    std::u16string text;
    size_t i = 0;
    if (bytes.size() % 2 != 0) {
        text.push_back(static_cast<uint8_t>(bytes[0]));
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) << 8 | static_cast<uint8_t>(bytes[i + 1])));
    return text;
}

// ---------------------------------------------------------------- scanner

bool FontCMapLexer::Fill(size_t needed)
{
    // Makes sure that the given number of unread bytes is in the window, reading as often as
    // needed. It answers false only when the input ends first; what is left can still be read.
    while (window_.size() - position_ < needed && !inputEnded_) {
        // Drop what was read before refilling, so the window stays small.
        if (position_ >= static_cast<size_t>(kReadSize)) {
            // This moves the bytes, and the resize below may reallocate them, so a view into the
            // window must be taken after Fill and not kept across another call.
            window_.erase(0, position_);
            position_ = 0;
        }
        const size_t used = window_.size();
        window_.resize(used + kReadSize);
        const int32_t count = input_.Read(window_.data() + used, kReadSize);
        if (count < 0)
            ScannerError("flex scanner failed");
        // The window was grown by a full block before the read; cut it back to what arrived. A
        // short read is not the end of the input, only a count of zero is.
        window_.resize(used + static_cast<size_t>(count));
        if (count == 0)
            inputEnded_ = true;
    }
    return window_.size() - position_ >= needed;
}

int FontCMapLexer::PeekAt(size_t ahead)
{
    if (!Fill(ahead + 1))
        return -1;
    // The cast keeps byte 0xFF at 255, apart from the -1 that marks the end of the input.
    return static_cast<uint8_t>(window_[position_ + ahead]);
}

void FontCMapLexer::Append(char byte)
{
    if (text_.size() >= kMaxTokenLength)
        ScannerError("fatal error - scanner input buffer overflow");
    text_.push_back(byte);
}

CMapToken FontCMapLexer::Next()
{
    text_.clear();
    number_ = 0;
    // Outside a body everything is passed over until the next "begincmap". This holds before the
    // first body and again after "endcmap".
    if (!inBody_)
        return SkipToBeginCMap();
    for (;;) {
        const int c = Peek();
        if (c < 0)
            return CMapToken::End;
        CMapToken keyword;
        // Keywords are tried before digits and delimiters, at every byte where a token may start,
        // and need no delimiter behind them. Names, strings and comments are consumed whole by
        // their own scanners, so a keyword inside them is not seen.
        if (MatchKeyword(keyword))
            return keyword;
        if (c >= '0' && c <= '9')
            return ScanNumber();
        Skip(1);
        switch (c) {
        case '<':
            if (Peek() == '<') {
                Skip(1);
                return CMapToken::DictOpen;
            }
            return ScanHexString();
        case '>':
            if (Peek() == '>') {
                Skip(1);
                return CMapToken::DictClose;
            }
            break;
        case '[': return CMapToken::ArrayOpen;
        case ']': return CMapToken::ArrayClose;
        case '(': return ScanString();
        case '/': return ScanName();
        case '%': SkipComment(); break;
        default:
            // White space, signs, stray full stops and the letters of words
            // that are no keywords are skipped one byte at a time.
            break;
        }
    }
}

// Searches the window for the keyword and drops what cannot belong to it. When the input ends
// without a match it moves to the end of the window, so further calls answer End too.
CMapToken FontCMapLexer::SkipToBeginCMap()
{
    for (;;) {
        Fill(kBeginCMap.size());
        const std::string_view rest(window_.data() + position_, window_.size() - position_);
        const size_t found = rest.find(kBeginCMap);
        if (found != std::string_view::npos) {
            Skip(found + kBeginCMap.size());
            inBody_ = true;
            return CMapToken::BeginCMap;
        }
        if (inputEnded_) {
            position_ = window_.size();
            return CMapToken::End;
        }
        // Keep the tail that may be the start of the keyword.
        Skip(rest.size() - (kBeginCMap.size() - 1));
    }
}

bool FontCMapLexer::MatchKeyword(CMapToken& token)
{
    const int c = Peek();
    // These are the first letters of all keywords in the table; a new keyword with another first
    // letter must be added here as well.
    if (c != 'b' && c != 'e' && c != 'u' && c != 'd')
        return false;
    // Asks for the length of the longest keyword. The answer is not needed: near the end of the
    // input the view is shorter and substr simply compares what is left.
    Fill(kKeywords.front().text.size());
    const std::string_view rest(window_.data() + position_, window_.size() - position_);
    for (const Keyword& keyword : kKeywords) {
        if (rest.substr(0, keyword.text.size()) == keyword.text) {
            Skip(keyword.text.size());
            token = keyword.token;
            // Leaving the body here makes the next call search for another "begincmap" instead of
            // reading the trailing PostScript as tokens.
            if (token == CMapToken::EndCMap)
                inBody_ = false;
            return true;
        }
    }
    return false;
}

CMapToken FontCMapLexer::ScanNumber()
{
    // Values beyond the int range stay at its largest value; the digits
    // after a full stop only end the number (it is truncated toward zero).
    int64_t value = 0;
    size_t length = 0;
    // Both parts share one length count, so leading zeros and decimals also count toward the token
    // limit. The value is 64 bits wide, so multiplying the clamped value by ten cannot overflow:
    // 2147483648 ends as 2147483647.
    auto takeDigits = [&](bool integerPart) {
        for (int c = Peek(); c >= '0' && c <= '9'; c = Peek()) {
            if (++length > kMaxTokenLength)
                ScannerError("fatal error - scanner input buffer overflow");
            if (integerPart)
                value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
            Skip(1);
        }
    };
    takeDigits(true);
    if (Peek() == '.') {
        // A full stop belongs to the number only when a digit follows. "12.7" is read as 12 with
        // the decimals consumed; in "12." the stop is left for Next to skip.
        const int after = PeekAt(1);
        if (after >= '0' && after <= '9') {
            Skip(1);
            takeDigits(false);
        }
    }
    number_ = static_cast<int32_t>(value);
    return CMapToken::Number;
}

// Entered after the slash. The byte that ends the name is left unread, and a slash with no name
// byte behind it gives an empty name. If the input ends inside the name, End is returned in its
// place.
CMapToken FontCMapLexer::ScanName()
{
    for (;;) {
        const int c = Peek();
        if (c < 0)
            return CMapToken::End;
        if (IsNameByte(c)) {
            Append(static_cast<char>(c));
            Skip(1);
            continue;
        }
        if (c != '#')
            return CMapToken::Name;
        const int first = PeekAt(1);
        if (first < 0)
            return CMapToken::End;
        if (first == '\n') {
            Skip(2);
            return CMapToken::Name;
        }
        const int second = PeekAt(2);
        // "#41" becomes the byte 0x41. When the two bytes are not both hex digits, the number sign
        // and the byte after it are dropped and the name goes on, so "A#zzB" is read as "AzB".
        if (HexValue(first) >= 0 && HexValue(second) >= 0) {
            Append(static_cast<char>(HexValue(first) * 16 + HexValue(second)));
            Skip(3);
        } else {
            Skip(2);
        }
    }
}

// Entered after the opening parenthesis. Balanced inner parentheses are part of the text, and
// depth tells the closing one of the string from theirs. An unescaped line end, whether CR, LF or
// CR LF, becomes one CR.
CMapToken FontCMapLexer::ScanString()
{
    int depth = 0;
    for (;;) {
        const int c = Peek();
        if (c < 0)
            return CMapToken::End;
        Skip(1);
        switch (c) {
        case '(':
            ++depth;
            Append('(');
            break;
        case ')':
            if (depth == 0)
                return CMapToken::String;
            --depth;
            Append(')');
            break;
        case '\r':
            if (Peek() == '\n')
                Skip(1);
            Append('\r');
            break;
        case '\n': Append('\r'); break;
        case '\\': {
            const int e = Peek();
            if (e < 0)
                return CMapToken::End;
            Skip(1);
            switch (e) {
            case 'n': Append('\n'); break;
            case 'r': Append('\r'); break;
            case 't': Append('\t'); break;
            case 'b': Append('\b'); break;
            case 'f': Append('\f'); break;
            // A backslash before a line end joins the lines: neither it nor the line end, also
            // when that is CR LF, enters the text.
            case '\r':
                if (Peek() == '\n')
                    Skip(1);
                break;
            case '\n': break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    // Takes up to three octal digits in all and keeps the low eight bits: "\501"
                    // is 321, which is stored as 0x41.
                    for (int i = 0; i < 2 && Peek() >= '0' && Peek() <= '7'; ++i) {
                        value = value * 8 + (Peek() - '0');
                        Skip(1);
                    }
                    Append(static_cast<char>(value & 0xFF));
                } else {
                    // Any other escaped byte stands for itself. An escaped parenthesis lands here
                    // and so does not change depth.
                    Append(static_cast<char>(e));
                }
                break;
            }
            break;
        }
        default: Append(static_cast<char>(c)); break;
        }
    }
}

// Leaves the digits as text, not as bytes; TakeHexBytes pairs them later. Bytes that are no hex
// digits are passed over, and an odd count gets a final zero, so <ABC> becomes ABC0.
CMapToken FontCMapLexer::ScanHexString()
{
    for (;;) {
        const int c = Peek();
        if (c < 0)
            return CMapToken::End;
        Skip(1);
        if (c == '>') {
            if (text_.size() % 2 != 0)
                text_.push_back('0');
            return CMapToken::HexString;
        }
        if (HexValue(c) >= 0)
            Append(static_cast<char>(c));
    }
}

void FontCMapLexer::SkipComment()
{
    for (int c = Peek(); c >= 0 && c != '\r' && c != '\n'; c = Peek())
        Skip(1);
}

// ---------------------------------------------------------------- parser

FontCMapParser::FontCMapParser(InputBuffer& input, FontCMap& target, IPDFFile* file, bool asUsedCMap)
    : lexer_(input), target_(target), file_(file), asUsedCMap_(asUsedCMap)
{
}

// Does not return. The callers count on that, for instance Object, whose default branch has no
// value to give.
void FontCMapParser::yyerror(const char* message)
{
    CORE_THROW(CToken_Exception, ECE_SyntaxError, message);
}

// Next clears the text and number of the old token, so anything still needed from it must be
// copied before this call.
void FontCMapParser::Advance()
{
    token_ = lexer_.Next();
}

void FontCMapParser::Expect(CMapToken token)
{
    if (token_ != token)
        yyerror("parse error");
    Advance();
}

// Pairs the digits of the current token into bytes, <0041> giving 00 41, and then advances. The
// order matters because the digits live in the lexer, which has already made their count even.
std::string FontCMapParser::TakeHexBytes()
{
    if (token_ != CMapToken::HexString)
        yyerror("parse error");
    const std::string& digits = lexer_.GetText();
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
    Advance();
    return bytes;
}

int32_t FontCMapParser::TakeNumber()
{
    if (token_ != CMapToken::Number)
        yyerror("parse error");
    const int32_t value = lexer_.GetNumber();
    Advance();
    return value;
}

// Text before "begincmap" is ignored, and text after "endcmap" too, unless it holds a second
// "begincmap", which is an error. A missing "begincmap" fails in Expect, a missing "endcmap" in
// Statement, where End starts no statement.
void FontCMapParser::Run()
{
    Advance();
    Expect(CMapToken::BeginCMap);
    while (token_ != CMapToken::EndCMap)
        Statement();
    Advance();
    if (token_ != CMapToken::End)
        yyerror("parse error");
}

// Every branch consumes at least one token or throws, which is what ends the loop in Run on
// damaged text.
void FontCMapParser::Statement()
{
    switch (token_) {
    case CMapToken::Number: NumberStatement(); return;
    case CMapToken::Name: NameStatement(); return;
    case CMapToken::String:
    case CMapToken::HexString:
    case CMapToken::ArrayOpen:
    case CMapToken::DictOpen:
        // A value with no name before it is parsed for its syntax and then dropped.
        Object(0);
        Expect(CMapToken::Def);
        return;
    default: yyerror("parse error");
    }
}

void FontCMapParser::NumberStatement()
{
    // The count in front of a block is not compared with its entries.
    Advance();
    switch (token_) {
    case CMapToken::BeginCodespaceRange:
        Advance();
        CodespaceBlock();
        return;
    case CMapToken::BeginCIDRange:
        Advance();
        CIDRangeBlock(CMapToken::EndCIDRange);
        return;
    case CMapToken::BeginNotdefRange:
        Advance();
        CIDRangeBlock(CMapToken::EndNotdefRange);
        return;
    case CMapToken::BeginCIDChar:
        Advance();
        CIDCharBlock(CMapToken::EndCIDChar);
        return;
    case CMapToken::BeginNotdefChar:
        Advance();
        CIDCharBlock(CMapToken::EndNotdefChar);
        return;
    case CMapToken::BeginBFRange:
        Advance();
        BFRangeBlock();
        return;
    case CMapToken::BeginBFChar:
        Advance();
        BFCharBlock();
        return;
    case CMapToken::UseFont:
    // A number before "usefont" or "def" is accepted and has no effect on the target.
    case CMapToken::Def: Advance(); return;
    case CMapToken::Dict:
        DictDupBegin(1);
        Expect(CMapToken::Def);
        return;
    default: yyerror("parse error");
    }
}

// One token after the name decides the form: "usecmap", "def" with no value, or a value. The key
// is copied first because Advance clears it in the lexer.
void FontCMapParser::NameStatement()
{
    const std::string key = lexer_.GetText();
    Advance();
    if (token_ == CMapToken::UseCMap) {
        Advance();
        PDFObjectName parent(key);
        // The parent fills the same target before the next statement of this text is handled. The
        // true flag makes the nested parse leave the name, system info and writing mode alone.
        target_.Load(&parent, file_, true);
        return;
    }
    if (token_ == CMapToken::Def) {
        Advance();
        return;
    }
    std::unique_ptr<PDFObject> value = Object(0);
    // For "/WMode 0 1 def" Object takes the 0 and the 1 stands where "def" should be, so the whole
    // definition is dropped and the writing mode stays as it was.
    if (token_ != CMapToken::Def) {
        SkipDamagedDefinition();
        return;
    }
    Advance();
    Definition(key, *value);
}

void FontCMapParser::SkipDamagedDefinition()
{
    while (token_ == CMapToken::Name || token_ == CMapToken::Number || token_ == CMapToken::String
        || token_ == CMapToken::HexString)
        Advance();
    // Anything but "def" (a block, the end of the text) is a real error.
    Expect(CMapToken::Def);
    // Reported only after Expect has found the "def", so a definition that fails as a syntax error
    // is not also listed as repaired. The file may be null.
    if (file_)
        file_->ReportDiagnostic(EDK_Repaired, -1, -1, "a CMap definition with an unreadable value is skipped");
}

// Acts on three keys. Other keys are ignored, and a name or writing mode of the wrong type leaves
// the target unchanged.
void FontCMapParser::Definition(const std::string& key, PDFObject& value)
{
    if (asUsedCMap_)
        return;
    if (key == "CMapName") {
        if (const auto* name = PDFObjectCast<PDFObjectName>(&value))
            target_.SetName(name->GetValue());
    } else if (key == "WMode") {
        if (const auto* mode = PDFObjectCast<PDFObjectInt>(&value))
            target_.SetWritingMode(static_cast<int32_t>(GetIntegerValue(mode)));
    } else if (key == "CIDSystemInfo") {
        target_.ReadCIDSystemInfo(&value, file_);
    }
}

void FontCMapParser::CodespaceBlock()
{
    while (token_ == CMapToken::HexString) {
        // The bounds are taken in separate statements because C++ does not fix the order in which
        // call arguments are evaluated; inside one call, low and high could be swapped. The other
        // blocks do the same.
        const std::string low = TakeHexBytes();
        const std::string high = TakeHexBytes();
        target_.AddCodespaceRange(low, high);
    }
    Expect(CMapToken::EndCodespaceRange);
}

bool FontCMapParser::ReadsCIDsAsUnicode(CMapToken end)
{
    // Notdef blocks keep their numbers as CIDs even in a ToUnicode map. The blocks ask once before
    // their loop, so the diagnostic appears once per block and not per entry.
    if (!target_.IsToUnicode() || (end != CMapToken::EndCIDRange && end != CMapToken::EndCIDChar))
        return false;
    // CID blocks have no place in a ToUnicode map, but writers put them
    // there meaning Unicode values, and other readers take them so.
    if (file_)
        file_->ReportDiagnostic(EDK_Repaired, -1, -1, "CID mappings in a ToUnicode map; read as Unicode values");
    return true;
}

// Serves both CID and notdef ranges; end names the keyword that must close the block. For <0041>
// <0043> 65 the target gets a CID range from 65, or in a ToUnicode map a text range that starts at
// "A".
void FontCMapParser::CIDRangeBlock(CMapToken end)
{
    const bool asUnicode = ReadsCIDsAsUnicode(end);
    while (token_ == CMapToken::HexString) {
        const std::string low = TakeHexBytes();
        const std::string high = TakeHexBytes();
        const int32_t number = TakeNumber();
        if (asUnicode)
            target_.AddBFRange(low, high, UnicodeValueToUtf16(number));
        else
            target_.AddCIDRange(low, high, number);
    }
    Expect(end);
}

void FontCMapParser::CIDCharBlock(CMapToken end)
{
    const bool asUnicode = ReadsCIDsAsUnicode(end);
    while (token_ == CMapToken::HexString) {
        const std::string code = TakeHexBytes();
        const int32_t number = TakeNumber();
        if (asUnicode)
            target_.AddBFChar(code, UnicodeValueToUtf16(number));
        else
            target_.AddCIDChar(code, number);
    }
    Expect(end);
}

void FontCMapParser::BFRangeBlock()
{
    while (token_ == CMapToken::HexString) {
        const std::string low = TakeHexBytes();
        const std::string high = TakeHexBytes();
        if (token_ == CMapToken::ArrayOpen) {
            // Array expects the opening bracket as the current token and skips it itself. It
            // returns a PDFObjectArray in every case, which is what the cast below relies on.
            const std::unique_ptr<PDFObject> strings = Array(1);
            target_.AddBFRangeArray(low, high, static_cast<const PDFObjectArray&>(*strings));
        } else {
            target_.AddBFRange(low, high, CMapBytesToUtf16(TakeHexBytes()));
        }
    }
    Expect(CMapToken::EndBFRange);
}

void FontCMapParser::BFCharBlock()
{
    while (token_ == CMapToken::HexString) {
        const std::string code = TakeHexBytes();
        if (token_ == CMapToken::Name) {
            // A glyph name as the destination is accepted and maps nothing.
            Advance();
            continue;
        }
        target_.AddBFChar(code, CMapBytesToUtf16(TakeHexBytes()));
    }
    Expect(CMapToken::EndBFChar);
}

// Builds the value that starts at the current token and leaves the token after it current.
// Containers pass a growing depth, so deeply nested input ends in a syntax error and not in an
// exhausted stack.
std::unique_ptr<PDFObject> FontCMapParser::Object(int depth)
{
    if (depth > kMaxObjectDepth)
        yyerror("parser stack overflow");
    switch (token_) {
    case CMapToken::Number: {
        // Saved before advancing, since only the next token tells a plain number from the size in
        // "3 dict dup begin".
        const int32_t value = lexer_.GetNumber();
        Advance();
        if (token_ == CMapToken::Dict)
            return DictDupBegin(depth + 1);
        return std::make_unique<PDFObjectInt>(value);
    }
    case CMapToken::Name: {
        auto name = std::make_unique<PDFObjectName>(lexer_.GetText());
        Advance();
        return name;
    }
    case CMapToken::String: {
        auto text = std::make_unique<PDFObjectLiteral>(lexer_.GetText());
        Advance();
        return text;
    }
    case CMapToken::HexString: return std::make_unique<PDFObjectHexString>(TakeHexBytes());
    case CMapToken::ArrayOpen: return Array(depth + 1);
    // The opening "<<" is skipped here because DictionaryEntries starts at the first key; Array
    // skips its own bracket.
    case CMapToken::DictOpen: Advance(); return DictionaryEntries(CMapToken::DictClose, depth + 1);
    default: yyerror("parse error");
    }
}

std::unique_ptr<PDFObject> FontCMapParser::Array(int depth)
{
    if (depth > kMaxObjectDepth)
        yyerror("parser stack overflow");
    Advance();
    auto array = std::make_unique<PDFObjectArray>();
    // An array that is never closed does not loop forever: at the end of the input Object gets End
    // and throws.
    while (token_ != CMapToken::ArrayClose)
        array->Adopt(Object(depth));
    Advance();
    return array;
}

// Entered with "dict" as the current token, the size already consumed by the caller. The
// dictionary runs to its "end"; a "def" after that is left for the caller.
std::unique_ptr<PDFObject> FontCMapParser::DictDupBegin(int depth)
{
    // "n dict dup begin": the size n is not used.
    Advance();
    Expect(CMapToken::Dup);
    Expect(CMapToken::Begin);
    return DictionaryEntries(CMapToken::EndDict, depth);
}

// Reads both dictionary forms: the one closed by "end", whose entries carry a "def", and the one
// closed by ">>", whose entries usually do not. That is why "def" is optional after a value.
// Anything but a name in key position, the end of the input included, is an error.
std::unique_ptr<PDFObject> FontCMapParser::DictionaryEntries(CMapToken close, int depth)
{
    if (depth > kMaxObjectDepth)
        yyerror("parser stack overflow");
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    while (token_ != close) {
        if (token_ != CMapToken::Name)
            yyerror("parse error");
        const std::string key = lexer_.GetText();
        Advance();
        std::unique_ptr<PDFObject> value = Object(depth);
        if (token_ == CMapToken::Def)
            Advance();
        dictionary->Adopt(key, std::move(value));
    }
    Advance();
    return dictionary;
}

} // namespace Core
