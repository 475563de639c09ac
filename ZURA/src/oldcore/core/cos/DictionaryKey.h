// Core::DictionaryKey: the key of a dictionary entry, without "/". A file
// holds hundreds of thousands of entries under a few hundred distinct keys,
// so a key is one pointer: to the shared text of the name table when the
// table keeps the name, else to a text of the key's own (the low bit of the
// pointer tells which). Reads as a std::string.
#pragma once

#include "cos/NameTable.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Core {

class DictionaryKey {
public:
    DictionaryKey() : bits_(EmptyBits()) {}
    explicit DictionaryKey(std::string_view text)
    {
        if (const std::string* shared = NameTable::Find(text))
            bits_ = reinterpret_cast<uintptr_t>(shared);
        else
            bits_ = reinterpret_cast<uintptr_t>(new std::string(text)) | kOwnedBit;
    }
    explicit DictionaryKey(const char* text) : DictionaryKey(std::string_view(text ? text : "")) {}
    explicit DictionaryKey(const std::string& text) : DictionaryKey(std::string_view(text)) {}
    DictionaryKey(const DictionaryKey& other)
        : bits_(other.IsOwned() ? reinterpret_cast<uintptr_t>(new std::string(other.str())) | kOwnedBit : other.bits_)
    {
    }
    DictionaryKey(DictionaryKey&& other) noexcept : bits_(std::exchange(other.bits_, EmptyBits())) {}
    DictionaryKey& operator=(const DictionaryKey& other)
    {
        if (this != &other)
            *this = DictionaryKey(other);
        return *this;
    }
    DictionaryKey& operator=(DictionaryKey&& other) noexcept
    {
        std::swap(bits_, other.bits_);
        return *this;
    }
    ~DictionaryKey()
    {
        if (IsOwned())
            delete &str();
    }

    const std::string& str() const { return *reinterpret_cast<const std::string*>(bits_ & ~kOwnedBit); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }

    friend bool operator==(const DictionaryKey& a, const DictionaryKey& b)
    {
        return a.bits_ == b.bits_ || a.str() == b.str();
    }
    friend bool operator==(const DictionaryKey& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend bool operator==(const DictionaryKey& a, const char* b) { return a.str() == b; }
    friend bool operator==(const DictionaryKey& a, const std::string& b) { return a.str() == b; }
    friend std::strong_ordering operator<=>(const DictionaryKey& a, const DictionaryKey& b)
    {
        return a.bits_ == b.bits_ ? std::strong_ordering::equal : a.str().compare(b.str()) <=> 0;
    }
    friend std::strong_ordering operator<=>(const DictionaryKey& a, std::string_view b)
    {
        return std::string_view(a.str()).compare(b) <=> 0;
    }

    // Text joined with the key, as with a std::string key.
    friend std::string operator+(const char* a, const DictionaryKey& b) { return a + b.str(); }
    friend std::string operator+(const std::string& a, const DictionaryKey& b) { return a + b.str(); }
    friend std::string operator+(const DictionaryKey& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const DictionaryKey& a, const std::string& b) { return a.str() + b; }

private:
    static constexpr uintptr_t kOwnedBit = 1;
    // The text of an empty key and of a key moved from.
    static uintptr_t EmptyBits()
    {
        static const std::string empty;
        return reinterpret_cast<uintptr_t>(&empty);
    }
    bool IsOwned() const { return (bits_ & kOwnedBit) != 0; }

    uintptr_t bits_;
};

} // namespace Core
