// Core::NameTable: the shared texts of names. Names and dictionary keys
// repeat across a file and across files (/Type, /Page, /Font ...): one text
// per distinct name serves every name object and every key that spells it.
// The table lives as long as the process and is bounded, so that a file of
// countless distinct names cannot grow it without end: a name beyond the
// bound, or longer than kMaxLength, is not kept and its holder keeps a text
// of its own. Thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Core {

class NameTable {
public:
    static constexpr size_t kMaxNames = 16384;
    static constexpr size_t kMaxLength = 64;

    // The shared text of the name, or null when the table does not keep it.
    // The text stays valid until the process ends.
    static const std::string* Find(std::string_view name);

private:
    // Find past the thread's cache.
    static const std::string* FindShared(std::string_view name);
};

} // namespace Core
