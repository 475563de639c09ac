#include "docx/Utf16Stream.h"
#include <platform/IgnoreError.h>

#include <charconv>
#include <unistd.h>

namespace Common {

namespace {

constexpr size_t kFileBufferBytes = 16384;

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
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, m_precision);
    return *this << Widen(digits, result.ptr, wide);
}

Utf16Stream& Utf16Stream::operator<<(int64_t value)
{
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

void Utf16StringStream::RewindTo(uint64_t position)
{
    if (position < m_text.size())
        m_text.resize(position);
}

Utf16FileStream::~Utf16FileStream()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool Utf16FileStream::Open(const std::filesystem::path& path)
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_written = 0;
    m_buffer.clear();
    m_file = std::fopen(path.c_str(), "wb");
    return m_file != nullptr;
}

bool Utf16FileStream::Close()
{
    if (m_file == nullptr)
        return true;
    try {
        Flush();
    } catch (const StreamFailure&) {
        platform::IgnoreError("a write-out that fails is answered as false");
        return false;
    }
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return closed;
}

void Utf16FileStream::Put(std::u16string_view text)
{
    if (m_file == nullptr)
        throw StreamFailure("the file is not open");
    // Little-endian code units, written into room made once.
    const size_t at = m_buffer.size();
    m_buffer.resize(at + 2 * text.size());
    char* out = m_buffer.data() + at;
    for (const char16_t unit : text) {
        *out++ = static_cast<char>(unit & 0xFF);
        *out++ = static_cast<char>(unit >> 8);
    }
    if (m_buffer.size() >= kFileBufferBytes)
        Flush();
}

void Utf16FileStream::Flush()
{
    if (m_buffer.empty())
        return;
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size() || std::fflush(m_file) != 0) {
        // What reached the file is unknown; the position is taken from the
        // file itself so that a later rewind lands where it should.
        m_buffer.clear();
        const long at = std::ftell(m_file);
        m_written = at > 0 ? static_cast<uint64_t>(at) / 2 : 0;
        throw StreamFailure("the file cannot be written");
    }
    m_written += m_buffer.size() / 2;
    m_buffer.clear();
}

void Utf16FileStream::RewindTo(uint64_t position)
{
    if (m_file == nullptr || position >= Tell())
        return;
    if (position >= m_written) {
        m_buffer.resize((position - m_written) * 2);
        return;
    }
    m_buffer.clear();
    std::fflush(m_file);
    if (ftruncate(fileno(m_file), static_cast<off_t>(position * 2)) == 0
        && std::fseek(m_file, static_cast<long>(position * 2), SEEK_SET) == 0)
        m_written = position;
}

} // namespace Common
