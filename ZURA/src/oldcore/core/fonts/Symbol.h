// Core::CSymbol: one character code of a shown string as the text state's
// font splits it, with its glyph index, Unicode value, width and the
// advances the text state gives it.
#pragma once

#include "base/SmallVector.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Core {

class CText_State;
class FontResource;

// The bytes of one character code. A code of up to eight bytes (every
// code a font's encoding or CMap gives) is kept inside; a longer one, which
// only a damaged CMap's code space makes, on the heap. Twelve bytes in all,
// where a string takes 32: a page holds one per glyph shown.
class SymbolCode {
public:
    SymbolCode() noexcept = default;
    explicit SymbolCode(std::string_view bytes) { Assign(bytes); }
    SymbolCode(const SymbolCode& other) { Assign(other.view()); }
    SymbolCode(SymbolCode&& other) noexcept : size_(other.size_)
    {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.size_ = 0;
    }
    SymbolCode& operator=(const SymbolCode& other)
    {
        if (this != &other) {
            SymbolCode copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    SymbolCode& operator=(SymbolCode&& other) noexcept
    {
        if (this != &other) {
            Free();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            size_ = other.size_;
            other.size_ = 0;
        }
        return *this;
    }
    ~SymbolCode() { Free(); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const char* data() const noexcept { return OnHeap() ? HeapBytes() : bytes_; }
    char operator[](std::size_t index) const { return data()[index]; }
    std::string_view view() const noexcept { return {data(), size_}; }
    // The code as the fonts take it.
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }

    friend bool operator==(const SymbolCode& code, std::string_view bytes) { return code.view() == bytes; }
    friend bool operator==(const SymbolCode& left, const SymbolCode& right) { return left.view() == right.view(); }

private:
    static constexpr std::size_t kInside = 8;

    bool OnHeap() const noexcept { return size_ > kInside; }
    char* HeapBytes() const noexcept
    {
        char* bytes = nullptr;
        std::memcpy(&bytes, bytes_, sizeof bytes);
        return bytes;
    }
    void Assign(std::string_view bytes)
    {
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("character code too long");
        if (bytes.size() <= kInside) {
            if (!bytes.empty())
                std::memcpy(bytes_, bytes.data(), bytes.size());
        } else {
            char* heap = new char[bytes.size()];
            std::memcpy(heap, bytes.data(), bytes.size());
            std::memcpy(bytes_, &heap, sizeof heap);
        }
        size_ = static_cast<std::uint32_t>(bytes.size());
    }
    void Free() noexcept
    {
        if (OnHeap())
            delete[] HeapBytes();
        size_ = 0;
    }

    // The code's bytes, or past kInside bytes the address of the heap copy.
    char bytes_[kInside] = {};
    std::uint32_t size_ = 0;
};

class CSymbol {
public:
    // One code of a shown string: glyph index, Unicode and width come from
    // the text state's font.
    CSymbol(const CText_State& state, std::string code);
    // A code whose glyph index, Unicode and width the caller has read from
    // the text state's font.
    CSymbol(const CText_State& state, std::string code, std::uint32_t glyph, char16_t character, float glyphWidth);
    // The code that shows a Unicode character in the font.
    CSymbol(const CText_State& state, const std::shared_ptr<FontResource>& font, char16_t unicode);

    // Width, x advance and y advance from the font and the spacings.
    void ComputeAdvance(const CText_State& state, const std::shared_ptr<FontResource>& font);
    // How far the text matrix moves after the symbol, in text space.
    static std::pair<float, float> GetDisplacement(const CText_State& state, const CSymbol& symbol);
    // The one-byte code 32 (or 0x20 followed by zero bytes).
    bool IsSingleSpace() const;

    float xAdvance = 0;
    float yAdvance = 0;
    float width = 0;
    SymbolCode code;
    int glyphIndex = 0;
    char16_t unicode = 0;

private:
    // The advances of the stored width.
    void AdvanceFromWidth(const CText_State& state, const std::shared_ptr<FontResource>& font);
};

// A phrase's symbols, held by value: most phrases show one character, which
// then lives inside the phrase.
using SymbolList = SmallVector<CSymbol, 1>;

} // namespace Core
