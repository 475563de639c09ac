/*
 * Cuts content bytes into tokens with one byte of lookahead, current_, which Advance replaces from
 * the replay or else from the input. NextToken picks a reader by the first byte, and the reader
 * leaves current_ on the first byte after its token. Inline image data has no such grammar, so
 * ReadInlineImageData collects bytes in a window while it tests possible ends, then Rewind gives
 * back what lies past the chosen one. It must be called right after the "ID" keyword, before
 * another token is read.
 */
#include "content/ContentStreamLexer.h"

#include "base/Limits.h"
#include "content/ContentStreamException.h"

#include <algorithm>
#include <optional>

namespace Core {

namespace {

// The order of the loops matters: the first marks the whole range regular, the next two overwrite
// that for delimiters and white space, and the last two add bits to it. So '7' ends as 32 + 4 + 16
// + 8 = 60, '9' as 52, 'a' as 48 and '%' as 1.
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

// Expects a byte of class kCharHex. Setting bit 0x20 folds upper case to lower: 'F' (0x46) becomes
// 'f' (0x66), which gives 15.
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

// Since -1 has no class, a loop that runs while a class matches also stops at the end of input.
uint32_t ContentCharClasses(int byte)
{
    return byte >= 0 && byte <= 255 ? kCharClasses[static_cast<size_t>(byte)] : 0;
}

// Reads nothing yet: current_ starts as white space, so the first skip fetches the first byte. The
// input must not be null, and buffer_ stays valid because input_ shares ownership of the stream.
ContentStreamLexer::ContentStreamLexer(std::shared_ptr<std::istream> input)
    : input_(std::move(input)),
      buffer_(input_->rdbuf()),
      inMemory_(dynamic_cast<MemoryContentStream*>(input_.get()) != nullptr)
{
}

void ContentStreamLexer::SkipWhiteSpaceAndComments()
{
    for (;;) {
        if (Is(kCharWhiteSpace)) {
            Advance();
        } else if (current_ == '%') {
            // The line end stays unread and is skipped as white space on the next round; the test
            // for -1 ends a comment that the input cuts off.
            while (current_ != -1 && current_ != '\r' && current_ != '\n')
                Advance();
        } else {
            return;
        }
    }
}

void ContentStreamLexer::NextToken(ContentStreamToken& token)
{
    // The token may be reused between calls, but only its text is reset: integer and real hold a
    // meaningful value just for their own kinds.
    token.text.clear();
    SkipWhiteSpaceAndComments();
    switch (current_) {
    case -1: token.kind = ContentStreamToken::EndOfInput; return;
    case '(': ReadLiteralString(token); return;
    case '/': ReadName(token); return;
    case '<':
        Advance();
        if (current_ == '<') {
            Advance();
            token.kind = ContentStreamToken::DictionaryStart;
            return;
        }
        ReadHexString(token);
        return;
    case '>':
        Advance();
        if (current_ == '>') {
            Advance();
            token.kind = ContentStreamToken::DictionaryEnd;
            return;
        }
        // A single '>' starts a keyword that takes the regular bytes after it too: ">ab" is one
        // keyword.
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
    default: break;
    }
    if (current_ == '+' || current_ == '-' || current_ == '.' || Is(kCharDigit)) {
        ReadNumber(token);
        return;
    }
    if (Is(kCharDelimiter)) {
        // ")", "{" or "}", which start no token: a keyword of that byte, so
        // that whoever skips it gets past it.
        token.kind = ContentStreamToken::Keyword;
        token.text.push_back(static_cast<char>(current_));
        Advance();
        return;
    }
    // What is left is neither white space, a delimiter nor the end, so the keyword takes at least
    // one byte and a caller's loop gets on. Bytes without a class, such as 200, are taken as well.
    ReadKeyword(token);
}

// Appends to the text without clearing it, so that NextToken can hand over a '>' and ReadNumber a
// sign already read.
void ContentStreamLexer::ReadKeyword(ContentStreamToken& token)
{
    token.kind = ContentStreamToken::Keyword;
    while (current_ != -1 && !Is(kCharWhiteSpace | kCharDelimiter)) {
        token.text.push_back(static_cast<char>(current_));
        Advance();
    }
}

void ContentStreamLexer::ReadNumber(ContentStreamToken& token)
{
    bool negative = false;
    if (current_ == '+' || current_ == '-') {
        negative = current_ == '-';
        token.text.push_back(static_cast<char>(current_));
        Advance();
        // A sign with no digit or point after it is a keyword: "-" and "--5" both come out as
        // keywords.
        if (current_ != '.' && !Is(kCharDigit)) {
            ReadKeyword(token);
            return;
        }
    }
    // Wraps on overflow, as the 64-bit accumulation does.
    uint64_t integer = 0;
    // Kept beside the wrapping integer so that a real with a long integer part keeps its
    // magnitude.
    double integerPart = 0;
    while (Is(kCharDigit)) {
        token.text.push_back(static_cast<char>(current_));
        integer = integer * 10 + static_cast<uint64_t>(current_ - '0');
        integerPart = integerPart * 10 + (current_ - '0');
        Advance();
    }
    // A number needs no separator after it: "12ab" gives the integer 12, then the keyword "ab".
    if (current_ == '.') {
        ReadFraction(token, integerPart, negative);
        return;
    }
    token.kind = ContentStreamToken::Integer;
    // Negating while unsigned avoids signed overflow, so "-9223372036854775808" keeps its value.
    token.integer = static_cast<int64_t>(negative ? 0 - integer : integer);
}

// For "3.25" the fraction reaches 25 and the scale 100, giving 3 + 25/100. Digits may be missing
// on either side: "5." is 5, "-.5" is -0.5 and "." is 0. A second point ends the number, so
// "1.2.3" reads as 1.2 and then .3.
void ContentStreamLexer::ReadFraction(ContentStreamToken& token, double integerPart, bool negative)
{
    token.text.push_back('.');
    Advance();
    double fraction = 0;
    double scale = 1;
    int digits = 0;
    while (Is(kCharDigit)) {
        token.text.push_back(static_cast<char>(current_));
        // Digits past the limit are still consumed and kept in the text; left unread, they would
        // start a new number.
        if (digits++ < kMaxFractionDigits) {
            fraction = fraction * 10 + (current_ - '0');
            scale *= 10;
        }
        Advance();
    }
    const double value = integerPart + fraction / scale;
    token.kind = ContentStreamToken::Real;
    token.real = negative ? -value : value;
}

// "/A#42C" gives "ABC", as 0x42 is 'B'. A slash with no regular byte after it gives an empty name.
void ContentStreamLexer::ReadName(ContentStreamToken& token)
{
    token.kind = ContentStreamToken::Name;
    Advance();
    while (Is(kCharRegular)) {
        if (current_ != '#') {
            token.text.push_back(static_cast<char>(current_));
            Advance();
            continue;
        }
        Advance();
        // The '#' is kept literally and the byte after it goes through the loop again, as it may
        // start an escape itself: "##41" gives "#A".
        if (!Is(kCharHex)) {
            token.text.push_back('#');
            continue;
        }
        const int high = current_;
        Advance();
        // One hex digit is no escape: "#4G" stays as written, with the 'G' left to the next round.
        if (!Is(kCharHex)) {
            token.text.push_back('#');
            token.text.push_back(static_cast<char>(high));
            continue;
        }
        token.text.push_back(static_cast<char>(HexValue(high) * 16 + HexValue(current_)));
        Advance();
    }
}

void ContentStreamLexer::ReadLiteralString(ContentStreamToken& token)
{
    token.kind = ContentStreamToken::LiteralString;
    Advance();
    // Balanced inner parentheses belong to the string and the outer pair does not: "(a(b)c)" gives
    // "a(b)c".
    int depth = 1;
    for (;;) {
        switch (current_) {
        case -1: throw ContentStream::Exception("Lexer: unexpected EOF");
        case '(': ++depth; break;
        case ')':
            if (--depth == 0) {
                Advance();
                return;
            }
            break;
        case '\\':
            Advance();
            switch (current_) {
            case -1: throw ContentStream::Exception("Lexer: unexpected EOF");
            case 'b': token.text.push_back('\b'); break;
            case 'f': token.text.push_back('\f'); break;
            case 'n': token.text.push_back('\n'); break;
            case 'r': token.text.push_back('\r'); break;
            case 't': token.text.push_back('\t'); break;
            case '\n': break;
            // A backslash before a line end joins the lines and adds no byte. CR LF counts as one
            // line end, and the continue avoids a second Advance over a byte not yet examined.
            case '\r':
                Advance();
                if (current_ == '\n')
                    Advance();
                continue;
            default:
                if (Is(kCharOctal)) {
                    // Takes at most three digits: "\0053" is byte 5 followed by '3'. Values above
                    // 255 keep their low eight bits, so "\777" gives 255.
                    int value = 0;
                    for (int i = 0; i < 3 && Is(kCharOctal); ++i) {
                        value = value * 8 + (current_ - '0');
                        Advance();
                    }
                    token.text.push_back(static_cast<char>(value & 0xFF));
                    continue;
                }
                // Other escapes lose just the backslash. This also covers "\(", "\)" and "\\",
                // which therefore leave depth unchanged.
                token.text.push_back(static_cast<char>(current_));
                break;
            }
            Advance();
            continue;
        default: break;
        }
        token.text.push_back(static_cast<char>(current_));
        Advance();
    }
}

void ContentStreamLexer::ReadHexString(ContentStreamToken& token)
{
    token.kind = ContentStreamToken::HexString;
    // Gives the next digit's value, or -1 once it has consumed the closing '>'. After -1 it must
    // not be called again, or it would read past the string.
    auto nextDigit = [this]() -> int {
        SkipWhiteSpaceAndComments();
        if (current_ == '>') {
            Advance();
            return -1;
        }
        if (current_ == -1)
            throw ContentStream::Exception("Lexer: unexpected EOF");
        if (!Is(kCharHex))
            throw ContentStream::Exception("Lexer: invalid char in hex string");
        const int value = HexValue(current_);
        Advance();
        return value;
    };
    for (;;) {
        const int high = nextDigit();
        if (high < 0)
            return;
        const int low = nextDigit();
        // A missing last digit counts as 0: "<ABC>" gives the bytes AB and C0.
        token.text.push_back(static_cast<char>(high * 16 + (low < 0 ? 0 : low)));
        if (low < 0)
            return;
    }
}

// The window holds the data up to, but not including, current_, so current_ is the byte at index
// window.size(). Rewind and MayReach count on this. The result is unsigned, which keeps byte 255
// apart from the -1 for the end.
int ContentStreamLexer::WindowByte(std::string& window, uint64_t index)
{
    while (window.size() <= index) {
        if (current_ == -1)
            return -1;
        window.push_back(static_cast<char>(current_));
        Advance();
    }
    return static_cast<unsigned char>(window[static_cast<size_t>(index)]);
}

bool ContentStreamLexer::EndsAt(std::string& window, uint64_t index, uint64_t& end)
{
    while (ContentCharClasses(WindowByte(window, index)) & kCharWhiteSpace)
        ++index;
    if (WindowByte(window, index) != 'E' || WindowByte(window, index + 1) != 'I')
        return false;
    // "EI" must stand alone: "EIx" is refused, while "EI/" and "EI" at the end of input pass.
    const int after = WindowByte(window, index + 2);
    if (after != -1 && !(ContentCharClasses(after) & (kCharWhiteSpace | kCharDelimiter)))
        return false;
    end = index + 2;
    return true;
}

bool ContentStreamLexer::ContentFollows(std::string& window, uint64_t end)
{
    // Enough bytes to tell a token from binary data, few enough that the
    // last operator of a stream fits.
    constexpr uint64_t kBytesLooked = 8;
    while (ContentCharClasses(WindowByte(window, end)) & kCharWhiteSpace)
        ++end;
    // The first token after "EI" is printable; a string or an array may
    // hold any bytes.
    for (uint64_t i = 0; i < kBytesLooked; ++i) {
        const int byte = WindowByte(window, end + i);
        // A token shorter than the bytes looked at is enough: for "Q" and a line feed the second
        // byte settles it. The end of input counts as content, since an image may come last.
        if (byte == -1 || (i > 0 && (ContentCharClasses(byte) & (kCharWhiteSpace | kCharDelimiter))))
            return true;
        if (byte < 33 || byte > 126)
            return false;
        if (i == 0 && (byte == '(' || byte == '<' || byte == '['))
            return true;
    }
    return true;
}

// Spares reading the whole input into the window for a length it cannot hold. With 10 bytes in the
// window and 5 left, index 14 can be reached and 15 cannot. For other inputs the buffer does not
// tell how much is left, so the answer is true.
bool ContentStreamLexer::MayReach(const std::string& window, uint64_t index) const
{
    if (!inMemory_ || index < window.size())
        return true;
    const std::streamsize buffered = buffer_->in_avail();
    const uint64_t left = (replay_.size() - replayAt_) + (current_ != -1 ? 1 : 0)
        + static_cast<uint64_t>(std::max<std::streamsize>(buffered, 0));
    return index - window.size() < left;
}

void ContentStreamLexer::Rewind(std::string& window, uint64_t index)
{
    // Counts the window's tail plus current_, which has been read but is not in the window. With
    // 20 bytes, index 15 and a current byte, 6 go back. The index must not exceed the window's
    // size.
    const size_t back = window.size() - static_cast<size_t>(index) + (current_ != -1 ? 1 : 0);
    if (replayAt_ >= back) {
        // Every byte to give back came from the replay and is still there.
        replayAt_ -= back;
        bytesRead_ -= static_cast<int64_t>(back);
        Advance();
        return;
    }
    std::string pending = window.substr(static_cast<size_t>(index));
    if (current_ != -1)
        pending.push_back(static_cast<char>(current_));
    // Replay bytes not yet reached follow current_ in the content, so they go last; they must be
    // copied before replay_ is replaced.
    pending.append(replay_, replayAt_, std::string::npos);
    // Takes back the bytes given back, current_ included; the Advance below counts the first of
    // them again.
    bytesRead_ -= static_cast<int64_t>(window.size() - index) + (current_ != -1 ? 1 : 0);
    replay_ = std::move(pending);
    replayAt_ = 0;
    Advance();
}

std::string ContentStreamLexer::ReadInlineImageData(const InlineImageDataShape& shape, InlineImageDataEnd* found)
{
    // Skips one separator and no more, as further white space may already be image data.
    if (current_ == '\r') {
        Advance();
        if (current_ == '\n')
            Advance();
    } else if (Is(kCharWhiteSpace)) {
        Advance();
    }
    // Every byte from the start of the data read so far: the ends tried
    // below look ahead, and what follows the chosen end is read again.
    std::string window;
    // The data is the first length bytes, and reading goes on at end, past the "EI".
    auto finish = [&](uint64_t length, uint64_t end, InlineImageDataEnd how) {
        if (found)
            *found = how;
        std::string data = window.substr(0, static_cast<size_t>(length));
        Rewind(window, end);
        return data;
    };
    uint64_t end = 0;
    std::vector<uint64_t> lengths;
    if (!shape.endMark.empty()) {
        // The mark cannot occur inside the encoded data.
        const size_t markSize = shape.endMark.size();
        // Asking for the mark's last byte brings the whole mark into the window before the
        // comparison. A "~>" at offset 10 gives the length 12.
        for (uint64_t at = 0; WindowByte(window, at + markSize - 1) != -1; ++at) {
            if (window.compare(static_cast<size_t>(at), markSize, shape.endMark) == 0) {
                lengths.push_back(at + markSize);
                break;
            }
        }
    }
    // The lengths are only candidates, each checked against the bytes. With length 100 and a line
    // feed before "EI", EndsAt sets end to 103 and the data has 101 bytes.
    lengths.insert(lengths.end(), shape.lengths.begin(), shape.lengths.end());
    for (uint64_t length : lengths) {
        // The white space between the data and "EI" is handed on with the
        // data, as the scan below does.
        if (MayReach(window, length + 1) && EndsAt(window, length, end) && ContentFollows(window, end))
            return finish(end - 2, end, InlineImageDataEnd::Expected);
    }
    // No end where the dictionary says: the first "EI" after which content
    // goes on, else the first "EI" at all.
    std::optional<uint64_t> first;
    for (uint64_t at = 0; WindowByte(window, at + 1) != -1; ++at) {
        // The limit counts from the first possible "EI"; until one is found, the scan may run to
        // the end of input.
        if (first && at - *first > Limits::kMaxInlineImageScanAhead)
            break;
        if (window[static_cast<size_t>(at)] != 'E' || window[static_cast<size_t>(at) + 1] != 'I')
            continue;
        // Stricter than EndsAt: a delimiter after "EI" does not count here, where no mark or
        // length backs the position.
        const int after = WindowByte(window, at + 2);
        if (after != -1 && !(ContentCharClasses(after) & kCharWhiteSpace))
            continue;
        if (ContentFollows(window, at + 2))
            return finish(at, at + 2, InlineImageDataEnd::Scanned);
        if (!first)
            first = at;
    }
    if (first)
        return finish(*first, *first + 2, InlineImageDataEnd::ScannedUnchecked);
    throw ContentStream::Exception(
        "Unexpected EOF: no EI ends the inline image data, which takes the rest of the content");
}

// setg wants a non-const pointer, but the area is used for reading. The get area spans all the
// bytes and is never refilled, which makes in_avail the exact number left, as MayReach needs.
MemoryContentStream::Buffer::Buffer(const char* data, size_t size)
{
    char* begin = const_cast<char*>(data);
    setg(begin, begin, begin + size);
}

// The base is built before streamBuffer_ exists, so it starts with no buffer, which sets badbit;
// rdbuf then attaches the buffer and clears the state.
MemoryContentStream::MemoryContentStream(const char* data, size_t size)
    : std::istream(nullptr), streamBuffer_(data, size)
{
    rdbuf(&streamBuffer_);
}

} // namespace Core
