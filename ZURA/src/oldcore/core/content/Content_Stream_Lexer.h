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

namespace Core {

// Byte classes, one bit each; bytes 1-8, 11, 14-31 and 128-255 have none.
enum ContentCharClass : uint32_t {
    kCharDelimiter = 1,   // % ( ) / < > [ ] { }
    kCharWhiteSpace = 2,  // NUL TAB LF FF CR SPACE
    kCharDigit = 4,
    kCharOctal = 8,
    kCharHex = 16,
    kCharRegular = 32,    // printable ASCII that is no delimiter, and DEL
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

class ContentStreamLexer {
public:
    explicit ContentStreamLexer(std::shared_ptr<std::istream> input);

    // Fills the token with the next one. Unterminated strings and bad hex
    // strings raise Cos::Exception.
    void NextToken(ContentStreamToken& token);

    // After the "ID" keyword: skips one end of line, then reads the data up
    // to the first "EI" followed by white space or the end, which is
    // consumed. The end of input before it raises Cos::Exception.
    std::string ReadInlineImageData();

    int64_t GetBytesRead() const { return m_bytesRead; }

private:
    void Advance()
    {
        m_current = m_buffer->sbumpc();
        if (m_current != std::char_traits<char>::eof())
            ++m_bytesRead;
        else
            m_current = -1;
    }
    bool Is(uint32_t classes) const { return (ContentCharClasses(m_current) & classes) != 0; }
    void SkipWhiteSpaceAndComments();
    void ReadLiteralString(ContentStreamToken& token);
    void ReadHexString(ContentStreamToken& token);
    void ReadName(ContentStreamToken& token);
    void ReadNumber(ContentStreamToken& token);
    void ReadFraction(ContentStreamToken& token, double integerPart, bool negative);
    void ReadKeyword(ContentStreamToken& token);

    std::shared_ptr<std::istream> m_input;
    std::streambuf* m_buffer;
    // The byte under examination; 0 (white space) before the first read,
    // -1 at the end of input.
    int m_current = 0;
    int64_t m_bytesRead = 0;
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
    Buffer m_streamBuffer;
};

} // namespace Core
