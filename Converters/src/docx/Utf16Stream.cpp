/*
 * Streams text and numbers as UTF-16 into a string or a file. The operators format numbers in
 * stack buffers and pass everything on to Put; the file stream gathers little-endian bytes there
 * and writes them out in blocks. Positions count code units, not bytes, and RewindTo cuts off what
 * was written after one. A file has to be opened before Put, and Close is the call that writes out
 * the buffered rest and reports whether that worked.
 */
#include "docx/Utf16Stream.h"
#include <platform/IgnoreError.h>

#include <charconv>
#include <unistd.h>

namespace Common {

namespace {

constexpr size_t kFileBufferBytes = 16384;

// Digits, signs and points are ASCII, so each byte is one code unit. The view points into the
// caller's array and must not outlive it.
std::u16string_view Widen(const char* first, const char* last, char16_t* out)
{
    size_t count = 0;
    for (const char* c = first; c != last; ++c)
        out[count++] = static_cast<unsigned char>(*c);
    return std::u16string_view(out, count);
}

} // namespace

Utf16Stream& Utf16Stream::operator<<(std::u16string_view text)
{
    if (!text.empty())
        Put(text);
    return *this;
}

Utf16Stream& Utf16Stream::operator<<(double value)
{
    // Large enough for any double in fixed notation with up to 20 decimals.
    char digits[400];
    char16_t wide[400];
    // to_chars ignores the locale, so the decimal sign stays a point.
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision_);
    return *this << Widen(digits, result.ptr, wide);
}

Utf16Stream& Utf16Stream::operator<<(int64_t value)
{
    // The longest value has 20 characters, sign included.
    char digits[24];
    char16_t wide[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return *this << Widen(digits, result.ptr, wide);
}

Utf16Stream& Utf16Stream::operator<<(uint64_t value)
{
    char digits[24];
    char16_t wide[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return *this << Widen(digits, result.ptr, wide);
}

// Only shortens; a position at or past the end changes nothing.
void Utf16StringStream::RewindTo(uint64_t position)
{
    if (position < text_.size())
        text_.resize(position);
}

Utf16FileStream::~Utf16FileStream()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

bool Utf16FileStream::Open(const std::filesystem::path& path)
{
    if (file_ != nullptr)
        std::fclose(file_);
    written_ = 0;
    buffer_.clear();
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

bool Utf16FileStream::Close()
{
    if (file_ == nullptr)
        return true;
    try {
        Flush();
    } catch (const StreamFailure&) {
        platform::IgnoreError("a write-out that fails is answered as false");
        // file_ stays set here, so the destructor or the next Open still closes it.
        return false;
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

void Utf16FileStream::Put(std::u16string_view text)
{
    if (file_ == nullptr)
        throw StreamFailure("the file is not open");
    // Little-endian code units, written into room made once.
    const size_t at = buffer_.size();
    buffer_.resize(at + 2 * text.size());
    char* out = buffer_.data() + at;
    for (const char16_t unit : text) {
        *out++ = static_cast<char>(unit & 0xFF);
        *out++ = static_cast<char>(unit >> 8);
    }
    if (buffer_.size() >= kFileBufferBytes)
        Flush();
}

void Utf16FileStream::Flush()
{
    if (buffer_.empty())
        return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size() || std::fflush(file_) != 0) {
        // What reached the file is unknown; the position is taken from the
        // file itself so that a later rewind lands where it should.
        buffer_.clear();
        const long at = std::ftell(file_);
        written_ = at > 0 ? static_cast<uint64_t>(at) / 2 : 0;
        throw StreamFailure("the file cannot be written");
    }
    written_ += buffer_.size() / 2;
    buffer_.clear();
}

void Utf16FileStream::RewindTo(uint64_t position)
{
    if (file_ == nullptr || position >= Tell())
        return;
    // The position lies in the buffer: with 8000 units written and 500 buffered, going back to
    // 8200 keeps 400 bytes and leaves the file alone.
    if (position >= written_) {
        buffer_.resize((position - written_) * 2);
        return;
    }
    buffer_.clear();
    std::fflush(file_);
    // Truncating does not move the file position; without the seek the next write would leave a
    // gap of zeros. written_ follows only when both calls succeed.
    if (ftruncate(fileno(file_), static_cast<off_t>(position * 2)) == 0
        && std::fseek(file_, static_cast<long>(position * 2), SEEK_SET) == 0)
        written_ = position;
}

} // namespace Common
