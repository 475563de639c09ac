// A UTF-16 text converted into the ANSI code page for narrow outputs
// (console, message boxes). Short results stay in an inline buffer.
#pragma once
#include <platform/abi.h>

#include <cstdint>
#include <string>

class ConvertedNarrowString {
public:
    // (text, length in units, output or null, in/out length in bytes) -> 0 on success.
    using Converter = int32_t(SL_STDCALL*)(const char16_t* text, uint32_t length, char* output,
        uint32_t* outputLength);
    static constexpr uint32_t kInlineBytes = 32;
    // Zero-terminated texts are read up to this many units.
    static constexpr uint32_t kMaxTerminatedLength = 65535;

    // Through charsetkit's SLConvertUnicodeToACP.
    explicit ConvertedNarrowString(const std::u16string& text);
    explicit ConvertedNarrowString(const char16_t* text);
    ~ConvertedNarrowString();
    ConvertedNarrowString(const ConvertedNarrowString&) = delete;
    ConvertedNarrowString& operator=(const ConvertedNarrowString&) = delete;

    // 3 without a converter, else 0. A failed conversion leaves the holder
    // empty (a null text).
    int32_t Convert(Converter converter, const char16_t* text, uint32_t length);

    // The converted, zero-terminated text, or null.
    const char* c_str() const { return text_; }
    uint32_t size() const { return length_; }
    bool UsesInlineBuffer() const { return text_ == inline_; }

private:
    void Clear();

    char inline_[kInlineBytes];
    char* text_ = nullptr;
    uint32_t length_ = 0;
};
