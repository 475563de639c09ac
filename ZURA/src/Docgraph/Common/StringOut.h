// The string-out convention: the full length always goes to the count; the
// value is copied (without a terminating zero) only when the capacity holds
// it, else PD_BUFFER_TOO_SMALL. A null count, or a null buffer with a
// non-zero capacity, answers `badArgument` (PD_BAD_ARGUMENT for most
// entries; the document-level getters answer PD_NOT_SUPPORTED).
#pragma once

#include <ZURA/HFTTypes.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace Docgraph {

template <class Char>
bool StringOutArgumentsValid(const Char* buffer, uint32_t capacity, const uint32_t* count)
{
    return count != nullptr && (buffer != nullptr || capacity == 0);
}

template <class Char>
int32_t WriteStringOut(std::basic_string_view<Char> value, Char* buffer, uint32_t capacity, uint32_t* count,
    int32_t badArgument = PD_BAD_ARGUMENT)
{
    if (!StringOutArgumentsValid(buffer, capacity, count)) {
        return badArgument;
    }
    *count = static_cast<uint32_t>(value.size());
    if (capacity < value.size()) {
        return PD_BUFFER_TOO_SMALL;
    }
    std::copy(value.begin(), value.end(), buffer);
    return PD_OK;
}

// The variant of the annotation and field getters: a null count answers
// PD_BAD_ARGUMENT, a null buffer counts as one too small.
inline int32_t WriteStringOrTooSmall(const std::u16string& value, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    if (count == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *count = static_cast<uint32_t>(value.size());
    if (buffer == nullptr || capacity < value.size()) {
        return PD_BUFFER_TOO_SMALL;
    }
    std::copy(value.begin(), value.end(), buffer);
    return PD_OK;
}

} // namespace Docgraph
