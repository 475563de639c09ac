// Core::ContentStreamLexer: splits content-stream bytes into tokens, one
// byte at a time from a standard input stream. Strings come with their
// escapes resolved, names with their #xx sequences decoded, numbers with
// their value and the digits as read.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace Core {

// Byte classes, one bit each; bytes 1-8, 11, 14-31 and 128-255 have none.
enum ContentCharClass : uint32_t {
    kCharDelimiter = 1,  // % ( ) / < > [ ] { }
    kCharWhiteSpace = 2, // NUL TAB LF FF CR SPACE
    kCharDigit = 4,
    kCharOctal = 8,
    kCharHex = 16,
    kCharRegular = 32, // printable ASCII that is no delimiter, and DEL
};

// The class bits of a byte (of -1, the end of input: none).
uint32_t ContentCharClasses(int byte);

struct ContentStreamToken {
    enum Kind : int32_t {
        EndOfInput = -1,
        Keyword = 0,
        Integer = 1,
        Real = 2,
        Name = 3,
        LiteralString = 4,
        HexString = 5,
        DictionaryStart = 6,
        DictionaryEnd = 7,
        ArrayStart = 8,
        ArrayEnd = 9,
    };

    int32_t kind = EndOfInput;
    int64_t integer = 0;
    double real = 0;
    // The keyword, the digits as read, the name without its slash, or the
    // string's bytes.
    std::string text;
};

// What an inline image's dictionary tells of where its data ends.
struct InlineImageDataShape {
    // The mark that ends the encoded data of its first filter ("~>" for
    // ASCII85, ">" for ASCIIHex); empty when that filter has none.
    std::string endMark;
    // Lengths the data may have, from its size and /L or /Length, tried in
    // order after the end mark.
    std::vector<uint64_t> lengths;
};

// How ReadInlineImageData found the end of the data.
enum class InlineImageDataEnd {
    // Where the dictionary said, with "EI" and content after it.
    Expected,
    // At the first "EI" that content follows: the dictionary told no end,
    // or "EI" was not where it said.
    Scanned,
    // At the first "EI" followed by white space, though what follows it
    // does not look like content.
    ScannedUnchecked,
};

class ContentStreamLexer {
public:
    explicit ContentStreamLexer(std::shared_ptr<std::istream> input);

    // Fills the token with the next one. Unterminated strings and bad hex
    // strings raise ContentStream::Exception.
    void NextToken(ContentStreamToken& token);

    // After the "ID" keyword: skips one end of line, then reads the data and
    // the "EI" after it. The data ends where the shape says when "EI" (after
    // optional white space) and content or the end of input follow there;
    // otherwise at the first "EI" followed by white space or the end whose
    // following bytes look like content, or failing that at the first "EI"
    // followed by white space or the end. The data handed back is every byte
    // before that "EI". No "EI" at all raises ContentStream::Exception.
    std::string ReadInlineImageData(const InlineImageDataShape& shape, InlineImageDataEnd* found = nullptr);

    int64_t GetBytesRead() const { return bytesRead_; }

    // While capturing, every byte the lexer moves past is kept, so that the
    // caller can hand on a stretch of content exactly as it was written.
    // TakeCapture hands back the bytes kept since the last take (through the
    // last byte of the last token read) and goes on capturing.
    void SetCapturing(bool capturing)
    {
        capturing_ = capturing;
        capture_.clear();
    }
    std::string TakeCapture() { return std::exchange(capture_, std::string()); }

private:
    void Advance()
    {
        if (capturing_ && current_ != -1)
            capture_.push_back(static_cast<char>(current_));
        if (replayAt_ < replay_.size()) {
            current_ = static_cast<unsigned char>(replay_[replayAt_++]);
            ++bytesRead_;
            return;
        }
        // Nothing is read from the input while bytes given back are
        // pending: the replay holds only bytes read since it was given.
        if (!replay_.empty()) {
            replay_.clear();
            replayAt_ = 0;
        }
        current_ = buffer_->sbumpc();
        if (current_ != std::char_traits<char>::eof())
            ++bytesRead_;
        else
            current_ = -1;
    }
    bool Is(uint32_t classes) const { return (ContentCharClasses(current_) & classes) != 0; }
    void SkipWhiteSpaceAndComments();
    void ReadLiteralString(ContentStreamToken& token);
    void ReadHexString(ContentStreamToken& token);
    void ReadName(ContentStreamToken& token);
    void ReadNumber(ContentStreamToken& token);
    void ReadFraction(ContentStreamToken& token, double integerPart, bool negative);
    void ReadKeyword(ContentStreamToken& token);
    // The byte at index of the inline image data, reading on into window as
    // far as needed; -1 past the end of input.
    int WindowByte(std::string& window, uint64_t index);
    // True when "EI" stands at index of the window, after optional white
    // space, followed by white space, a delimiter or the end of input;
    // sets end past the "EI".
    bool EndsAt(std::string& window, uint64_t index, uint64_t& end);
    // The bytes after end look like content: the end of input, or a first
    // token of printable bytes.
    bool ContentFollows(std::string& window, uint64_t end);
    // Makes the window's bytes from index on (and the current byte) the
    // next ones read.
    void Rewind(std::string& window, uint64_t index);
    // False when the input is known to end before the window reaches index.
    bool MayReach(const std::string& window, uint64_t index) const;

    std::shared_ptr<std::istream> input_;
    std::streambuf* buffer_;
    // The input is in memory: what its buffer holds is all that is left.
    bool inMemory_ = false;
    // The byte under examination; 0 (white space) before the first read,
    // -1 at the end of input.
    int current_ = 0;
    int64_t bytesRead_ = 0;
    // Bytes read ahead and given back (after an inline image), read again
    // before the input.
    std::string replay_;
    size_t replayAt_ = 0;
    bool capturing_ = false;
    std::string capture_;
};

// A read-only stream over bytes the caller keeps alive.
class MemoryContentStream : public std::istream {
public:
    MemoryContentStream(const char* data, size_t size);
    explicit MemoryContentStream(const std::string& bytes) : MemoryContentStream(bytes.data(), bytes.size()) {}

private:
    class Buffer : public std::streambuf {
    public:
        Buffer(const char* data, size_t size);
    };
    Buffer streamBuffer_;
};

} // namespace Core
