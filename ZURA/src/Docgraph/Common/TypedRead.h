// Entries that read a handle's core object as one of its kinds: a shading
// of one type, a pattern of one type.
#pragma once

#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"

#include <type_traits>

namespace Docgraph {

inline Core::Shading* CoreOf(const _PDEShadingRec& record)
{
    return record.shading.get();
}

inline Core::Pattern* CoreOf(const _PDEPatternRec& record)
{
    return record.pattern.get();
}

// Runs `read` on the handle's object as a Kind: PD_BAD_ARGUMENT for a
// missing handle or output and for an object of another kind. `read`
// answers the entry's result, or nothing for PD_OK.
template <class Kind, class Handle, class Out, class Read>
int32_t ReadAs(const char* entry, Handle handle, Out* out, Read&& read)
{
    return Guarded(entry, [&]() -> int32_t {
        if (handle == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        auto* typed = dynamic_cast<Kind*>(CoreOf(*handle));
        if (typed == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if constexpr (std::is_void_v<decltype(read(*typed))>) {
            read(*typed);
            return PD_OK;
        } else {
            return read(*typed);
        }
    });
}

} // namespace Docgraph
