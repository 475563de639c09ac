/*
 * Cuts content-stream bytes into tokens with a single byte of lookahead. Whichever reader handles
 * a token, it starts with that token's first unread byte in m_current and leaves the byte after
 * the token there, so the next call carries on without putting anything back. NextToken picks the
 * reader from the first byte, and the class table decides where names, numbers and keywords end.
 * Inline image data has no token form: the caller must ask for it right after the ID keyword,
 * while the byte that ended the keyword is still held. The byte count includes the held byte.
 */
#include "content/Content_Stream_Lexer.h"

#include "content/Cos_Exception.h"

namespace Core {

namespace {

// The order of the loops matters: the first three assign and so replace earlier bits, which turns
// '%' from regular into a delimiter, while the later ones add bits. '7' ends up regular, digit,
// hex and octal (32 + 4 + 16 + 8 = 60), and '8' the same without octal (52).
constexpr std::array<uint32_t, 256> MakeCharClasses()
{
    std::array<uint32_t, 256> table{};
    for (int c = 33; c <= 127; ++c)
        table[c] = kCharRegular;
    for (unsigned char c : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'})
        table[c] = kCharDelimiter;
    for (unsigned char c : {0, 9, 10, 12, 13, 32})
        table[c] = kCharWhiteSpace;
    for (int c = '0'; c <= '9'; ++c)
        table[c] |= kCharDigit | kCharHex | (c <= '7' ? uint32_t{kCharOctal} : 0u);
    for (int c = 'A'; c <= 'F'; ++c) {
        table[c] |= kCharHex;
        table[c + ('a' - 'A')] |= kCharHex;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCharClasses = MakeCharClasses();

// Expects a byte already classed as hex. Setting bit 0x20 folds upper case into lower: 'B' (0x42)
// becomes 'b' (0x62), which gives 1 + 10 = 11.
int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Fraction digits beyond this many cannot change a double; reading them
// would only overflow the scale.
constexpr int kMaxFractionDigits = 18;

} // namespace

// The range check keeps -1 from indexing the table; with no bits set, the end of input also stops
// every loop that runs on a class test.
uint32_t ContentCharClasses(int byte)
{
    return byte >= 0 && byte <= 255 ? kCharClasses[static_cast<size_t>(byte)] : 0;
}

// Takes the buffer from m_input because the parameter has been moved from by then; this relies on
// m_input being declared before m_buffer.
ContentStreamLexer::ContentStreamLexer(std::shared_ptr<std::istream> input)
    : m_input(std::move(input)), m_buffer(m_input->rdbuf())
{
}

// The initial 0 in m_current counts as white space, so the first call fetches the first real byte
// here. A comment stops before its line end, which the next round skips as white space.
void ContentStreamLexer::SkipWhiteSpaceAndComments()
{
    for (;;) {
        if (Is(kCharWhiteSpace)) {
            Advance();
        } else if (m_current == '%') {
            while (m_current != -1 && m_current != '\r' && m_current != '\n')
                Advance();
        } else {
            return;
        }
    }
}

// Only the text is cleared between calls. The integer and real fields keep values from earlier
// tokens, so they may be read only when the kind says so.
void ContentStreamLexer::NextToken(ContentStreamToken& token)
{
    token.text.clear();
    SkipWhiteSpaceAndComments();
    switch (m_current) {
    case -1:
        token.kind = ContentStreamToken::EndOfInput;
        return;
    case '(':
        ReadLiteralString(token);
        return;
    case '/':
        ReadName(token);
        return;
    case '<':
        Advance();
        if (m_current == '<') {
            Advance();
            token.kind = ContentStreamToken::DictionaryStart;
            return;
        }
        ReadHexString(token);
        return;
    case '>':
        Advance();
        if (m_current == '>') {
            Advance();
            token.kind = ContentStreamToken::DictionaryEnd;
            return;
        }
        // The '>' has already been consumed, so it is put into the text by hand and ReadKeyword
        // appends what follows: ">ab" becomes one keyword.
        token.text.push_back('>');
        ReadKeyword(token);
        return;
    case '[':
        Advance();
        token.kind = ContentStreamToken::ArrayStart;
        return;
    case ']':
        Advance();
        token.kind = ContentStreamToken::ArrayEnd;
        return;
    default:
        break;
    }
    if (m_current == '+' || m_current == '-' || m_current == '.' || Is(kCharDigit)) {
        ReadNumber(token);
        return;
    }
    ReadKeyword(token);
}

// Appends to the text without clearing it, since callers may have stored a first byte. Bytes
// without a class, such as 128 to 255, stay in the keyword, although they would end a name.
void ContentStreamLexer::ReadKeyword(ContentStreamToken& token)
{
    token.kind = ContentStreamToken::Keyword;
    while (m_current != -1 && !Is(kCharWhiteSpace | kCharDelimiter)) {
        token.text.push_back(static_cast<char>(m_current));
        Advance();
    }
}

// Stops at the first byte that cannot continue the number, so "12abc" gives the integer 12 and
// then the keyword "abc". A sign with neither digit nor point after it starts a keyword instead.
void ContentStreamLexer::ReadNumber(ContentStreamToken& token)
{
    bool negative = false;
    if (m_current == '+' || m_current == '-') {
        negative = m_current == '-';
        token.text.push_back(static_cast<char>(m_current));
        Advance();
        if (m_current != '.' && !Is(kCharDigit)) {
            ReadKeyword(token);
            return;
        }
    }
    // Wraps on overflow, as the 64-bit accumulation does.
    uint64_t integer = 0;
    // Kept beside the 64-bit value so that a real with a very long integer part keeps its
    // magnitude instead of wrapping.
    double integerPart = 0;
    while (Is(kCharDigit)) {
        token.text.push_back(static_cast<char>(m_current));
        integer = integer * 10 + static_cast<uint64_t>(m_current - '0');
        integerPart = integerPart * 10 + (m_current - '0');
        Advance();
    }
    if (m_current == '.') {
        ReadFraction(token, integerPart, negative);
        return;
    }
    token.kind = ContentStreamToken::Integer;
    // Negating while still unsigned avoids signed overflow: 5 becomes 2^64 - 5, which converts to
    // -5.
    token.integer = static_cast<int64_t>(negative ? 0 - integer : integer);
}

// For "-3.25" the digits give fraction 25 and scale 100, so the value is 3 + 0.25, negated last.
// The sign comes separately because the integer part of "-0.5" is 0 and could not carry it. A
// point without digits after it is accepted.
void ContentStreamLexer::ReadFraction(ContentStreamToken& token, double integerPart, bool negative)
{
    token.text.push_back('.');
    Advance();
    double fraction = 0;
    double scale = 1;
    int digits = 0;
    while (Is(kCharDigit)) {
        token.text.push_back(static_cast<char>(m_current));
        // Digits past the limit are still consumed and kept in the text; they just no longer
        // change the value.
        if (digits++ < kMaxFractionDigits) {
            fraction = fraction * 10 + (m_current - '0');
            scale *= 10;
        }
        Advance();
    }
    const double value = integerPart + fraction / scale;
    token.kind = ContentStreamToken::Real;
    token.real = negative ? -value : value;
}

// "/A#20B" gives "A B". A '#' without two hex digits stays literal, and the byte that broke the
// sequence is not consumed but examined again by the loop, so "##41" gives "#A".
void ContentStreamLexer::ReadName(ContentStreamToken& token)
{
    token.kind = ContentStreamToken::Name;
    Advance();
    while (Is(kCharRegular)) {
        if (m_current != '#') {
            token.text.push_back(static_cast<char>(m_current));
            Advance();
            continue;
        }
        Advance();
        if (!Is(kCharHex)) {
            token.text.push_back('#');
            continue;
        }
        const int high = m_current;
        Advance();
        if (!Is(kCharHex)) {
            token.text.push_back('#');
            token.text.push_back(static_cast<char>(high));
            continue;
        }
        token.text.push_back(static_cast<char>(HexValue(high) * 16 + HexValue(m_current)));
        Advance();
    }
}

// Balanced inner parentheses belong to the string: "(a(b)c)" gives "a(b)c", and only the ')' that
// brings the depth to 0 ends it.
void ContentStreamLexer::ReadLiteralString(ContentStreamToken& token)
{
    token.kind = ContentStreamToken::LiteralString;
    Advance();
    int depth = 1;
    for (;;) {
        switch (m_current) {
        case -1:
            throw Cos::Exception("Lexer: unexpected EOF");
        case '(':
            ++depth;
            break;
        case ')':
            if (--depth == 0) {
                Advance();
                return;
            }
            break;
        case '\\':
            Advance();
            switch (m_current) {
            case -1:
                throw Cos::Exception("Lexer: unexpected EOF");
            case 'b': token.text.push_back('\b'); break;
            case 'f': token.text.push_back('\f'); break;
            case 'n': token.text.push_back('\n'); break;
            case 'r': token.text.push_back('\r'); break;
            case 't': token.text.push_back('\t'); break;
            case '\n': break;
            // CR LF after a backslash is one line end. This branch has already moved to the next
            // byte, so it continues the outer loop and bypasses the Advance below.
            case '\r':
                Advance();
                if (m_current == '\n')
                    Advance();
                continue;
            default:
                // Takes up to three octal digits: "\101" gives 65, 'A'. Larger values keep their
                // low byte, so "\777" (511) gives 255.
                if (Is(kCharOctal)) {
                    int value = 0;
                    for (int i = 0; i < 3 && Is(kCharOctal); ++i) {
                        value = value * 8 + (m_current - '0');
                        Advance();
                    }
                    token.text.push_back(static_cast<char>(value & 0xFF));
                    continue;
                }
                // An unknown escape loses its backslash, and an escaped parenthesis lands here
                // without touching the depth.
                token.text.push_back(static_cast<char>(m_current));
                break;
            }
            Advance();
            continue;
        default:
            break;
        }
        token.text.push_back(static_cast<char>(m_current));
        Advance();
    }
}

void ContentStreamLexer::ReadHexString(ContentStreamToken& token)
{
    token.kind = ContentStreamToken::HexString;
    // Gives -1 once the closing '>' has been consumed. White space and '%' comments between digits
    // are skipped.
    auto nextDigit = [this]() -> int {
        SkipWhiteSpaceAndComments();
        if (m_current == '>') {
            Advance();
            return -1;
        }
        if (m_current == -1)
            throw Cos::Exception("Lexer: unexpected EOF");
        if (!Is(kCharHex))
            throw Cos::Exception("Lexer: invalid char in hex string");
        const int value = HexValue(m_current);
        Advance();
        return value;
    };
    for (;;) {
        const int high = nextDigit();
        if (high < 0)
            return;
        const int low = nextDigit();
        // An odd last digit is taken as the high half: "<901>" gives 0x90 and 0x10.
        token.text.push_back(static_cast<char>(high * 16 + (low < 0 ? 0 : low)));
        if (low < 0)
            return;
    }
}

std::string ContentStreamLexer::ReadInlineImageData()
{
    if (m_current == '\r') {
        Advance();
        if (m_current == '\n')
            Advance();
    } else if (Is(kCharWhiteSpace)) {
        Advance();
    }
    std::string data;
    for (;;) {
        if (m_current == -1)
            throw Cos::Exception("Unexpected EOF");
        data.push_back(static_cast<char>(m_current));
        Advance();
        const size_t size = data.size();
        // Tested after the Advance because the byte behind "EI" must already be held. White space
        // in front of "EI" stays in the data, as no separator is required there.
        if (size >= 2 && data[size - 2] == 'E' && data[size - 1] == 'I' && (m_current == -1 || Is(kCharWhiteSpace))) {
            data.resize(size - 2);
            if (m_current != -1)
                Advance();
            return data;
        }
    }
}

// The cast only satisfies setg, which takes non-const pointers; no put area is set. When the range
// is used up, the default underflow reports the end.
MemoryContentStream::Buffer::Buffer(const char* data, size_t size)
{
    char* begin = const_cast<char*>(data);
    setg(begin, begin, begin + size);
}

// The istream base is built before the buffer member exists, so it starts with null; attaching the
// buffer afterwards also clears the error state that null had set.
MemoryContentStream::MemoryContentStream(const char* data, size_t size)
    : std::istream(nullptr), m_streamBuffer(data, size)
{
    rdbuf(&m_streamBuffer);
}

} // namespace Core
