#include "cos/Token.h"

#include "platform/IgnoreError.h"
#include "base/Limits.h"
#include "base/Core_Exception.h"
#include "cos/InputBuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Core {

namespace {

constexpr const char* kTryLoadToken = "Core::CToken::Try_Load_Token";
constexpr const char* kLoadTokenInt = "Core::CToken::Load_Token_Int";

// Sorted by text: the lookup is a binary search.
struct KeywordEntry {
    const char* text;
    int number;
};
constexpr KeywordEntry kKeywords[] = {
    {"endobj", EKW_endobj},
    {"endstream", EKW_endstream},
    {"obj", EKW_obj},
    {"startxref", EKW_startxref},
    {"stream", EKW_stream},
    {"trailer", EKW_trailer},
    {"xref", EKW_xref},
};
// Longer than any keyword: the text cannot be one.
constexpr size_t kLongestKeyword = 9;

[[noreturn]] void FailToken(CoreErrorCode code, const char* message, const char* function = kTryLoadToken)
{
    CORE_THROW(CToken_Exception, code, message);
}

bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

bool IsKeywordChar(uint8_t c)
{
    return CToken::Is_Letter(c) || c == '\'' || c == '"' || c == '*' || c == '0' || c == '1';
}

bool IsNameEnd(uint8_t c)
{
    return CToken::Is_White(c) || CToken::Is_Delimiter(c);
}

bool IsHexDigit(uint8_t c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(uint8_t c)
{
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c - '0';
}

// The next byte without consuming it; false at the end of the data. A byte
// inside the loaded block is never the end: only past it is the buffer
// asked (which may cost a call to the file).
bool PeekByte(InputBuffer& buffer, uint8_t& c)
{
    c = buffer.Peek();
    return buffer.GetOffset() < buffer.GetLength() || !buffer.AtEnd();
}

// A byte of a name that stands for itself (no "#" sequence, no end).
bool IsNameRunByte(uint8_t c)
{
    return c != '#' && !IsNameEnd(c);
}

bool IsWhiteRunByte(uint8_t c)
{
    return CToken::Is_White(c);
}

// Steps the cursor over the bytes of the loaded block, from the cursor on,
// for which keep holds, and answers where they start and how many there
// are. Bytes past the block are left to the byte-wise readers, which load
// the next one.
template <class Keep>
int64_t TakeRunInBlock(InputBuffer& buffer, Keep keep, const uint8_t*& start)
{
    const int64_t offset = buffer.GetOffset();
    const int64_t length = buffer.GetLength();
    if (offset < 0 || offset >= length)
        return 0;
    const uint8_t* block = buffer.GetBlock();
    int64_t end = offset;
    while (end < length && keep(block[end]))
        ++end;
    start = block + offset;
    buffer.SetOffset(end);
    return end - offset;
}

// The next byte, consumed; false (nothing consumed) at the end of the data.
bool NextByte(InputBuffer& buffer, uint8_t& c)
{
    if (!PeekByte(buffer, c))
        return false;
    buffer.GetChar();
    return true;
}

const char* UnexpectedMessage(int kind, bool boolValue)
{
    switch (kind) {
    case ETK_Bool: return boolValue ? "Unexpected token true" : "Unexpected token false";
    case ETK_Int: return "Unexpected token Int";
    case ETK_Real: return "Unexpected token Real";
    case ETK_Literal_String: return "Unexpected token )";
    case ETK_Hex_String: return "Unexpected token hex";
    case ETK_Name: return "Unexpected token name";
    case ETK_Null: return "Unexpected token null";
    case ETK_Array_Begin: return "Unexpected token [";
    case ETK_Array_End: return "Unexpected token ]";
    case ETK_Dictionary_Begin: return "Unexpected token <";
    case ETK_Dictionary_End: return "Unexpected token >";
    case ETK_R: return "Unexpected token R";
    case ETK_Comment: return "Unexpected token comment";
    case ETK_EOF: return "Unexpected token EOF";
    default: return "Unexpected token";
    }
}

void CheckExpected(int expectedKind, int kind, bool boolValue = false)
{
    if (expectedKind == ETK_Any || expectedKind == kind)
        return;
    if (kind == ETK_Keyword)
        FailToken(ECE_SyntaxError, "Unknown keyword");
    FailToken(ECE_UnexpectedToken, UnexpectedMessage(kind, boolValue));
}

// A double narrowed to float; beyond the float range it becomes an infinity
// instead of an undefined conversion.
float NarrowToFloat(double value)
{
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Signed 64-bit decimal conversion of a number's text. A text without digits
// ("-", or nothing after a dropped "+") and a value out of range are token
// errors, not standard-library exceptions.
int64_t ConvertInteger(const char* text, size_t length, const char* function)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc::result_out_of_range)
        FailToken(ECE_UnexpectedToken, "Number out of range", function);
    if (error != std::errc() || end != text + length)
        FailToken(ECE_UnexpectedToken, "Invalid number", function);
    return value;
}

struct Reader {
    InputBuffer& buffer;

    void Number(char first, bool hasFirst, bool pointSeen, int expectedKind, TokenValue& token);
    void LiteralString(std::string& bytes);
    void HexString(std::string& bytes);
    void Name(std::string& name);
    void SkipComment();
    // The keyword's first characters (a longer text is no keyword).
    std::string_view KeywordText(char (&text)[kLongestKeyword + 2]);
    bool MatchWord(const char* rest);
};

void Reader::Number(char first, bool hasFirst, bool pointSeen, int expectedKind, TokenValue& token)
{
    char text[Limits::kMaxNumberTokenChars + 1];
    int count = 0;
    if (hasFirst)
        text[count++] = first;
    uint8_t c;
    while (PeekByte(buffer, c) && (IsDigit(c) || c == '.')) {
        if (c == '.') {
            if (pointSeen)
                FailToken(ECE_UnexpectedToken, "Invalid token");
            pointSeen = true;
        }
        if (count >= Limits::kMaxNumberTokenChars)
            FailToken(ECE_TokenTooLong, "Token too long");
        text[count++] = static_cast<char>(c);
        buffer.GetChar();
    }
    text[count] = '\0';

    const int tokenKind = pointSeen ? ETK_Real : ETK_Int;
    CheckExpected(expectedKind, tokenKind);
    if (pointSeen) {
        token.real = NarrowToFloat(StringToReal(text));
        token.kind = tokenKind;
        return;
    }
    token.integer = ConvertInteger(text, static_cast<size_t>(count), kTryLoadToken);
    token.kind = tokenKind;
}

void Reader::LiteralString(std::string& bytes)
{
    bytes.clear();
    int depth = 1;
    uint8_t c;
    for (;;) {
        if (!NextByte(buffer, c))
            FailToken(ECE_EndOfData, "Buffer is empty");
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return;
        } else if (c == '\\') {
            if (!NextByte(buffer, c))
                FailToken(ECE_EndOfData, "Buffer is empty");
            switch (c) {
            case 'n':
            case '\n': bytes.push_back('\n'); break;
            case 'r': bytes.push_back('\r'); break;
            case 't': bytes.push_back('\t'); break;
            case 'b': bytes.push_back('\b'); break;
            case 'f': bytes.push_back('\f'); break;
            case '\r': {
                // A line continuation: the line end contributes nothing.
                uint8_t next;
                if (PeekByte(buffer, next) && next == '\n')
                    buffer.GetChar();
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    // Up to three octal digits, accumulated in 8 bits.
                    uint8_t value = static_cast<uint8_t>(c - '0');
                    uint8_t next;
                    for (int digits = 1; digits < 3 && PeekByte(buffer, next) && next >= '0' && next <= '7'; ++digits) {
                        value = static_cast<uint8_t>(value * 8 + (next - '0'));
                        buffer.GetChar();
                    }
                    bytes.push_back(static_cast<char>(value));
                } else {
                    bytes.push_back(static_cast<char>(c));
                }
                break;
            }
            continue;
        }
        bytes.push_back(static_cast<char>(c));
    }
}

void Reader::HexString(std::string& bytes)
{
    // Digits pair up, the first of a pair the high half; an odd last digit
    // is the high half of a last byte.
    bytes.clear();
    int high = -1;
    uint8_t c;
    for (;;) {
        if (!NextByte(buffer, c))
            FailToken(ECE_EndOfData, "Buffer is empty");
        if (c == '>') {
            if (high >= 0)
                bytes.push_back(static_cast<char>(high << 4));
            return;
        }
        if (CToken::Is_White(c))
            continue;
        if (!IsHexDigit(c))
            FailToken(ECE_UnexpectedToken, "Invalid hex string data");
        if (high < 0) {
            high = HexValue(c);
        } else {
            bytes.push_back(static_cast<char>(high << 4 | HexValue(c)));
            high = -1;
        }
    }
}

void Reader::Name(std::string& name)
{
    name.clear();
    uint8_t c;
    for (;;) {
        // The plain bytes of the loaded block in one step.
        const uint8_t* run = nullptr;
        if (const int64_t count = TakeRunInBlock(buffer, IsNameRunByte, run))
            name.append(reinterpret_cast<const char*>(run), static_cast<size_t>(count));
        if (!PeekByte(buffer, c) || IsNameEnd(c))
            return;
        buffer.GetChar();
        if (c != '#') {
            name.push_back(static_cast<char>(c));
            continue;
        }
        // "#" and two hexadecimal digits give one byte. A "#" without them
        // stays in the name as written, as other readers keep it, and the
        // bytes after it are read as usual: a stray "#" must not swallow the
        // delimiter that ends the name.
        InputMark mark(buffer);
        const uint8_t high = buffer.GetChar();
        const uint8_t low = buffer.GetChar();
        if (IsHexDigit(high) && IsHexDigit(low)) {
            name.push_back(static_cast<char>(HexValue(high) << 4 | HexValue(low)));
            continue;
        }
        mark.Restore();
        name.push_back('#');
    }
}

void Reader::SkipComment()
{
    uint8_t c;
    for (;;) {
        if (!PeekByte(buffer, c))
            FailToken(ECE_EndOfData, "Buffer is empty");
        if (c == '\r' || c == '\n')
            return;
        buffer.GetChar();
    }
}

std::string_view Reader::KeywordText(char (&text)[kLongestKeyword + 2])
{
    // Only the first characters are kept: a longer text is no keyword, and
    // a long run of letters must not cost memory.
    size_t length = 0;
    uint8_t c;
    while (PeekByte(buffer, c) && IsKeywordChar(c)) {
        buffer.GetChar();
        if (length <= kLongestKeyword)
            text[length++] = static_cast<char>(c);
    }
    return {text, length};
}

// After the first letter: consumes the rest of the word and tells whether
// it matched. The caller has marked the position.
bool Reader::MatchWord(const char* rest)
{
    for (; *rest; ++rest) {
        if (buffer.GetChar() != static_cast<uint8_t>(*rest))
            return false;
    }
    return true;
}

} // namespace

int CToken_Keyword::Find(std::string_view text)
{
    const auto* end = std::end(kKeywords);
    const auto* it = std::lower_bound(std::begin(kKeywords), end, text,
        [](const KeywordEntry& entry, std::string_view key) { return std::string_view(entry.text) < key; });
    if (it == end || text != it->text)
        return 0;
    return it->number;
}

CToken_Keyword::CToken_Keyword(const std::string& text) : CToken(ETK_Keyword), number_(Find(text))
{
    if (number_ == 0)
        FailToken(ECE_UnknownKeyword, "Unknown Keyword", "Core::CToken_Keyword::CToken_Keyword");
}

std::unique_ptr<CToken> CToken::Try_Load_Token(InputBuffer& buffer, int expectedKind, bool create, int& kind)
{
    TokenValue token;
    if (!Read_Token(buffer, token, expectedKind))
        return nullptr;
    if (!create) {
        kind = token.kind;
        return nullptr;
    }
    return Make_Token(token);
}

std::unique_ptr<CToken> CToken::Make_Token(TokenValue& token)
{
    switch (token.kind) {
    case ETK_Bool: return std::make_unique<CToken_Bool>(token.integer != 0);
    case ETK_Int: return std::make_unique<CToken_Int>(token.integer);
    case ETK_Real: return std::make_unique<CToken_Real>(token.real);
    case ETK_Literal_String: return std::make_unique<CToken_Literal_String>(std::move(token.bytes));
    case ETK_Hex_String: return std::make_unique<CToken_Hex_String>(std::move(token.bytes));
    case ETK_Name: return std::make_unique<CToken_Name>(std::move(token.bytes));
    case ETK_Null: return std::make_unique<CToken_Null>();
    case ETK_Array_Begin: return std::make_unique<CToken_Array_Begin>();
    case ETK_Array_End: return std::make_unique<CToken_Array_End>();
    case ETK_Dictionary_Begin: return std::make_unique<CToken_Dictionary_Begin>();
    case ETK_Dictionary_End: return std::make_unique<CToken_Dictionary_End>();
    case ETK_R: return std::make_unique<CToken_R>();
    case ETK_Keyword:
        return std::make_unique<CToken_Keyword>(CToken_Keyword::FromNumber(static_cast<int>(token.integer)));
    case ETK_EOF: return std::make_unique<CToken_EOF>();
    default: FailToken(ECE_SyntaxError, "Unknown state");
    }
}

bool CToken::Read_Token(InputBuffer& buffer, TokenValue& token, int expectedKind)
{
    Reader reader{buffer};
    // Comments are skipped by going round this loop, so that any number of
    // comment lines costs no stack.
    for (;;) {
        if (buffer.GetLength() == 0)
            FailToken(ECE_EndOfData, "Buffer is empty");
        uint8_t c;
        for (;;) {
            const uint8_t* white = nullptr;
            TakeRunInBlock(buffer, IsWhiteRunByte, white);
            if (!PeekByte(buffer, c))
                return false;
            if (!Is_White(c))
                break;
            buffer.GetChar();
        }

        // Tokens without a payload, and those whose payload was read.
        auto simple = [&](int tokenKind) {
            CheckExpected(expectedKind, tokenKind);
            token.kind = tokenKind;
            return true;
        };

        if (IsDigit(c) || c == '-' || c == '.') {
            buffer.GetChar();
            reader.Number(static_cast<char>(c), true, c == '.', expectedKind, token);
            return true;
        }
        switch (c) {
        case '+':
            // The plus sign is dropped.
            buffer.GetChar();
            reader.Number(0, false, false, expectedKind, token);
            return true;
        case '(':
            buffer.GetChar();
            reader.LiteralString(token.bytes);
            return simple(ETK_Literal_String);
        case '/':
            buffer.GetChar();
            reader.Name(token.bytes);
            return simple(ETK_Name);
        case '<': {
            buffer.GetChar();
            uint8_t next;
            if (PeekByte(buffer, next) && next == '<') {
                buffer.GetChar();
                return simple(ETK_Dictionary_Begin);
            }
            reader.HexString(token.bytes);
            return simple(ETK_Hex_String);
        }
        case '>': {
            buffer.GetChar();
            uint8_t next;
            if (!PeekByte(buffer, next) || next != '>')
                FailToken(ECE_UnexpectedToken, "Unexpected token >");
            buffer.GetChar();
            return simple(ETK_Dictionary_End);
        }
        case '[':
            CheckExpected(expectedKind, ETK_Array_Begin);
            buffer.GetChar();
            return simple(ETK_Array_Begin);
        case ']':
            CheckExpected(expectedKind, ETK_Array_End);
            buffer.GetChar();
            return simple(ETK_Array_End);
        case 'R': {
            InputMark mark(buffer);
            buffer.GetChar();
            uint8_t next;
            if (PeekByte(buffer, next) && Is_Letter(next)) {
                mark.Restore();
                break; // a keyword that starts with R
            }
            mark.Drop();
            return simple(ETK_R);
        }
        case 't':
        case 'f':
        case 'n': {
            InputMark mark(buffer);
            buffer.GetChar();
            const char* rest = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
            if (!reader.MatchWord(rest)) {
                mark.Restore();
                break; // some other keyword
            }
            mark.Drop();
            if (c == 'n')
                return simple(ETK_Null);
            const bool value = c == 't';
            CheckExpected(expectedKind, ETK_Bool, value);
            token.kind = ETK_Bool;
            token.integer = value ? 1 : 0;
            return true;
        }
        case '%': {
            buffer.GetChar();
            InputMark mark(buffer);
            if (reader.MatchWord("%EOF")) {
                mark.Drop();
                return simple(ETK_EOF);
            }
            mark.Restore();
            reader.SkipComment();
            CheckExpected(expectedKind, ETK_Comment);
            continue; // the token after the comment
        }
        default:
            if (!Is_Letter(c) && c != '\'' && c != '"')
                FailToken(ECE_SyntaxError, "Unknown state");
            break;
        }

        // Keyword state.
        char text[kLongestKeyword + 2];
        const int number = CToken_Keyword::Find(reader.KeywordText(text));
        if (number == 0)
            FailToken(ECE_UnknownKeyword, "Unknown Keyword", "Core::CToken_Keyword::CToken_Keyword");
        CheckExpected(expectedKind, ETK_Keyword);
        token.kind = ETK_Keyword;
        token.integer = number;
        return true;
    }
}

std::string CToken::Load_Hex_String(const std::string& digits)
{
    std::string bytes;
    bytes.reserve(digits.size() / 2 + 1);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexValue(static_cast<uint8_t>(digits[i]));
        const int low = i + 1 < digits.size() ? HexValue(static_cast<uint8_t>(digits[i + 1])) : 0;
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return bytes;
}

std::unique_ptr<CToken> CToken::Load_Token(InputBuffer& buffer)
{
    int kind = 0;
    return Try_Load_Token(buffer, ETK_Any, true, kind);
}

bool CToken::Load_Token_Int(InputBuffer& buffer, int64_t& value)
{
    if (buffer.GetLength() == 0)
        FailToken(ECE_EndOfData, "Buffer is empty", kLoadTokenInt);
    uint8_t c;
    // White space is consumed, and so is the first other byte.
    do {
        if (!NextByte(buffer, c))
            return false;
    } while (Is_White(c));

    char text[Limits::kMaxIntegerTokenChars + 1];
    int count = 0;
    if (c == '-')
        text[count++] = '-';
    else if (IsDigit(c))
        text[count++] = static_cast<char>(c);
    else if (c != '+')
        return false;

    // The byte that ends the digits is consumed too.
    for (;;) {
        c = buffer.GetChar();
        if (c == '.')
            return false;
        if (!IsDigit(c))
            break;
        if (count >= Limits::kMaxIntegerTokenChars)
            FailToken(ECE_TokenTooLong, "Token too long", kLoadTokenInt);
        text[count++] = static_cast<char>(c);
    }
    value = ConvertInteger(text, static_cast<size_t>(count), kLoadTokenInt);
    return true;
}

bool CToken::Load_Token_Int32(InputBuffer& buffer, int32_t& value)
{
    int64_t wide = 0;
    if (!Load_Token_Int(buffer, wide))
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
    return true;
}

bool CToken::Check_Keyword(InputBuffer& buffer, int keywordNumber)
{
    try {
        TokenValue token;
        return Read_Token(buffer, token) && token.kind == ETK_Keyword && token.integer == keywordNumber;
    } catch (const CCore_Exception&) {
        platform::IgnoreError("a token that cannot be read is not the keyword");
        return false;
    }
}

bool CToken::Peek_Token_Kind(InputBuffer& buffer, int kind, int keywordNumber)
{
    // With the data used up, the read would only raise "Buffer is empty".
    // Returning before the mark matters: a memory buffer at its end reports
    // position 0, and restoring a mark taken there would rewind it.
    if (buffer.GetLength() == 0)
        return false;
    TokenValue token;
    InputMark mark(buffer);
    try {
        if (!Read_Token(buffer, token))
            token.kind = 0;
    } catch (const CCore_Exception&) {
        platform::IgnoreError("a token that cannot be read is of no kind");
        token.kind = 0;
    }
    mark.Restore();
    if (token.kind == 0)
        return false;
    if (kind == ETK_Keyword && keywordNumber != 0 && token.kind == ETK_Keyword)
        return token.integer == keywordNumber;
    return token.kind == kind;
}

double StringToReal(const char* text)
{
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    double integerPart = 0;
    for (; *text && *text != '.'; ++text)
        integerPart = integerPart * 10 + (*text - '0');
    double fraction = 0;
    if (*text == '.') {
        double scale = 0.1;
        for (++text; *text; ++text) {
            fraction += (*text - '0') * scale;
            scale *= 0.1;
        }
    }
    const double value = integerPart + fraction;
    return negative ? -value : value;
}

} // namespace Core
