#include "cos/Token.h"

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
    CORE_THROW(CToken_Exception, code, function, message);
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

    std::unique_ptr<CToken> Number(char first, bool hasFirst, bool pointSeen, int expectedKind, bool create, int& kind);
    std::string LiteralString();
    std::string HexString();
    std::string Name();
    void SkipComment();
    std::string KeywordText();
    bool MatchWord(const char* rest);
};

std::unique_ptr<CToken> Reader::Number(char first, bool hasFirst, bool pointSeen, int expectedKind, bool create,
    int& kind)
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
        const float value = NarrowToFloat(StringToReal(text));
        if (!create) {
            kind = tokenKind;
            return nullptr;
        }
        return std::make_unique<CToken_Real>(value);
    }
    const int64_t value = ConvertInteger(text, static_cast<size_t>(count), kTryLoadToken);
    if (!create) {
        kind = tokenKind;
        return nullptr;
    }
    return std::make_unique<CToken_Int>(value);
}

std::string Reader::LiteralString()
{
    std::string bytes;
    int depth = 1;
    uint8_t c;
    for (;;) {
        if (!NextByte(buffer, c))
            FailToken(ECE_EndOfData, "Buffer is empty");
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return bytes;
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

std::string Reader::HexString()
{
    std::string digits;
    uint8_t c;
    for (;;) {
        if (!NextByte(buffer, c))
            FailToken(ECE_EndOfData, "Buffer is empty");
        if (c == '>')
            return CToken::Load_Hex_String(digits);
        if (CToken::Is_White(c))
            continue;
        if (!IsHexDigit(c))
            FailToken(ECE_UnexpectedToken, "Invalid hex string data");
        digits.push_back(static_cast<char>(c));
    }
}

std::string Reader::Name()
{
    std::string name;
    uint8_t c;
    while (PeekByte(buffer, c) && !IsNameEnd(c)) {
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
    return name;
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

std::string Reader::KeywordText()
{
    // Only the first characters are kept: a longer text is no keyword, and
    // a long run of letters must not cost memory.
    std::string text;
    uint8_t c;
    while (PeekByte(buffer, c) && IsKeywordChar(c)) {
        buffer.GetChar();
        if (text.size() <= kLongestKeyword)
            text.push_back(static_cast<char>(c));
    }
    return text;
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

int CToken_Keyword::Find(const std::string& text)
{
    const auto* end = std::end(kKeywords);
    const auto* it = std::lower_bound(std::begin(kKeywords), end, text,
        [](const KeywordEntry& entry, const std::string& key) { return std::strcmp(entry.text, key.c_str()) < 0; });
    if (it == end || text != it->text)
        return 0;
    return it->number;
}

CToken_Keyword::CToken_Keyword(const std::string& text) : CToken(ETK_Keyword), m_number(Find(text))
{
    if (m_number == 0)
        FailToken(ECE_UnknownKeyword, "Unknown Keyword", "Core::CToken_Keyword::CToken_Keyword");
}

std::unique_ptr<CToken> CToken::Try_Load_Token(InputBuffer& buffer, int expectedKind, bool create, int& kind)
{
    Reader reader{buffer};
    // Comments are skipped by going round this loop, so that any number of
    // comment lines costs no stack.
    for (;;) {
        if (buffer.GetLength() == 0)
            FailToken(ECE_EndOfData, "Buffer is empty");
        uint8_t c;
        for (;;) {
            if (!PeekByte(buffer, c))
                return nullptr;
            if (!Is_White(c))
                break;
            buffer.GetChar();
        }

        // Tokens without a payload: the kind is checked, then built.
        auto simple = [&](int tokenKind, auto make) -> std::unique_ptr<CToken> {
            CheckExpected(expectedKind, tokenKind);
            if (!create) {
                kind = tokenKind;
                return nullptr;
            }
            return make();
        };

        if (IsDigit(c) || c == '-' || c == '.') {
            buffer.GetChar();
            return reader.Number(static_cast<char>(c), true, c == '.', expectedKind, create, kind);
        }
        switch (c) {
        case '+':
            // The plus sign is dropped.
            buffer.GetChar();
            return reader.Number(0, false, false, expectedKind, create, kind);
        case '(': {
            buffer.GetChar();
            std::string bytes = reader.LiteralString();
            return simple(ETK_Literal_String,
                [&] { return std::make_unique<CToken_Literal_String>(std::move(bytes)); });
        }
        case '/': {
            buffer.GetChar();
            std::string name = reader.Name();
            return simple(ETK_Name, [&] { return std::make_unique<CToken_Name>(std::move(name)); });
        }
        case '<': {
            buffer.GetChar();
            uint8_t next;
            if (PeekByte(buffer, next) && next == '<') {
                buffer.GetChar();
                return simple(ETK_Dictionary_Begin, [] { return std::make_unique<CToken_Dictionary_Begin>(); });
            }
            std::string bytes = reader.HexString();
            return simple(ETK_Hex_String, [&] { return std::make_unique<CToken_Hex_String>(std::move(bytes)); });
        }
        case '>': {
            buffer.GetChar();
            uint8_t next;
            if (!PeekByte(buffer, next) || next != '>')
                FailToken(ECE_UnexpectedToken, "Unexpected token >");
            buffer.GetChar();
            return simple(ETK_Dictionary_End, [] { return std::make_unique<CToken_Dictionary_End>(); });
        }
        case '[':
            CheckExpected(expectedKind, ETK_Array_Begin);
            buffer.GetChar();
            return simple(ETK_Array_Begin, [] { return std::make_unique<CToken_Array_Begin>(); });
        case ']':
            CheckExpected(expectedKind, ETK_Array_End);
            buffer.GetChar();
            return simple(ETK_Array_End, [] { return std::make_unique<CToken_Array_End>(); });
        case 'R': {
            InputMark mark(buffer);
            buffer.GetChar();
            uint8_t next;
            if (PeekByte(buffer, next) && Is_Letter(next)) {
                mark.Restore();
                break; // a keyword that starts with R
            }
            mark.Drop();
            return simple(ETK_R, [] { return std::make_unique<CToken_R>(); });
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
                return simple(ETK_Null, [] { return std::make_unique<CToken_Null>(); });
            const bool value = c == 't';
            CheckExpected(expectedKind, ETK_Bool, value);
            if (!create) {
                kind = ETK_Bool;
                return nullptr;
            }
            return std::make_unique<CToken_Bool>(value);
        }
        case '%': {
            buffer.GetChar();
            InputMark mark(buffer);
            if (reader.MatchWord("%EOF")) {
                mark.Drop();
                return simple(ETK_EOF, [] { return std::make_unique<CToken_EOF>(); });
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
        const std::string text = reader.KeywordText();
        CToken_Keyword keyword(text);
        CheckExpected(expectedKind, ETK_Keyword);
        if (!create) {
            kind = ETK_Keyword;
            return nullptr;
        }
        return std::make_unique<CToken_Keyword>(keyword);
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
        std::unique_ptr<CToken> token = Load_Token(buffer);
        return token && token->GetKind() == ETK_Keyword
            && static_cast<const CToken_Keyword&>(*token).GetValue() == keywordNumber;
    } catch (const CCore_Exception&) {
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
    // Only a keyword's number needs the token itself; any other kind is read
    // without building one (the parser peeks after every integer).
    const bool needToken = kind == ETK_Keyword && keywordNumber != 0;
    std::unique_ptr<CToken> token;
    int found = 0;
    InputMark mark(buffer);
    try {
        token = Try_Load_Token(buffer, ETK_Any, needToken, found);
        if (token)
            found = token->GetKind();
    } catch (const CCore_Exception&) {
        found = 0;
    }
    mark.Restore();
    if (found == 0)
        return false;
    if (needToken && found == ETK_Keyword)
        return static_cast<const CToken_Keyword&>(*token).GetValue() == keywordNumber;
    return found == kind;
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
