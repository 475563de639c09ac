// Output streams of UTF-16 code units. Word's XML files are UTF-16
// little-endian; the file stream writes each code unit as two bytes, low
// byte first, whatever the host's wide character is. Numbers are written in
// fixed notation with a chosen number of decimals and a dot, whatever the
// locale. A stream that cannot write throws StreamFailure; its writers
// remember Tell() before an element and RewindTo() it on failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Common {

class StreamFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Utf16Stream {
public:
    Utf16Stream() = default;
    Utf16Stream(const Utf16Stream&) = delete;
    Utf16Stream& operator=(const Utf16Stream&) = delete;
    virtual ~Utf16Stream() = default;

    Utf16Stream& operator<<(std::u16string_view text);
    Utf16Stream& operator<<(const char16_t* text) { return *this << std::u16string_view(text); }
    Utf16Stream& operator<<(const std::u16string& text) { return *this << std::u16string_view(text); }
    Utf16Stream& operator<<(char16_t unit) { return *this << std::u16string_view(&unit, 1); }
    // Fixed notation with Precision() decimals.
    Utf16Stream& operator<<(double value);
    Utf16Stream& operator<<(float value) { return *this << static_cast<double>(value); }
    Utf16Stream& operator<<(int64_t value);
    Utf16Stream& operator<<(int32_t value) { return *this << static_cast<int64_t>(value); }
    Utf16Stream& operator<<(uint32_t value) { return *this << static_cast<int64_t>(value); }
    Utf16Stream& operator<<(uint64_t value);

    void SetPrecision(int decimals) { precision_ = decimals; }
    int Precision() const { return precision_; }

    // Position in code units from the start of the stream.
    virtual uint64_t Tell() const = 0;
    // Goes back to an earlier position; what was written after it is dropped.
    virtual void RewindTo(uint64_t position) = 0;

protected:
    virtual void Put(std::u16string_view text) = 0;

private:
    int precision_ = 6;
};

// A stream into memory (a paragraph's run buffer, a test's output).
class Utf16StringStream : public Utf16Stream {
public:
    const std::u16string& str() const { return text_; }
    void clear() { text_.clear(); }
    uint64_t Tell() const override { return text_.size(); }
    void RewindTo(uint64_t position) override;

protected:
    void Put(std::u16string_view text) override { text_.append(text); }

private:
    std::u16string text_;
};

// A stream into a file, created or truncated by Open. Writes go through a
// 16 KB buffer; a stream that is not open, or a write the file system
// refuses, throws StreamFailure.
class Utf16FileStream : public Utf16Stream {
public:
    ~Utf16FileStream() override;
    // False when the file cannot be created; the stream then stays closed
    // and its first write throws.
    bool Open(const std::filesystem::path& path);
    bool IsOpen() const { return file_ != nullptr; }
    // Writes what is buffered and closes the file; false when that fails.
    // The stream stays open after a failed write-out.
    bool Close();
    uint64_t Tell() const override { return written_ + buffer_.size() / 2; }
    void RewindTo(uint64_t position) override;

protected:
    void Put(std::u16string_view text) override;

private:
    void Flush();

    std::FILE* file_ = nullptr;
    uint64_t written_ = 0;
    std::string buffer_;
};

} // namespace Common
