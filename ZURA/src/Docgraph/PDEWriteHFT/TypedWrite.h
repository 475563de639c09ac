// Entries that change a handle's core object as one of its kinds: a shading
// of one type, a pattern of one type. A change is marked on the object so
// that saving writes the values held now.
#pragma once

#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/TypedRead.h"

#include "base/Matrix.h"

#include <type_traits>

namespace Docgraph {

// The matrix of a record, the identity for none.
inline Math::Matrix MatrixOrIdentity(const PDEMatrix* m)
{
    return m != nullptr ? Math::Matrix(m->a, m->b, m->c, m->d, m->e, m->f) : Math::Matrix();
}

// Runs `write` on the handle's object as a Kind: PD_BAD_ARGUMENT for a
// missing handle and for an object of another kind. `write` answers the
// entry's result, or nothing for PD_OK; the object is marked changed when
// the result is PD_OK.
template <class Kind, class Handle, class Write>
int32_t WriteAs(const char* entry, Handle handle, Write&& write)
{
    return Guarded(entry, [&]() -> int32_t {
        if (handle == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        auto* typed = dynamic_cast<Kind*>(CoreOf(*handle));
        if (typed == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        int32_t result = PD_OK;
        if constexpr (std::is_void_v<decltype(write(*typed))>) {
            write(*typed);
        } else {
            result = write(*typed);
        }
        if (result == PD_OK) {
            typed->SetChanged();
        }
        return result;
    });
}

// As WriteAs, with PD_BAD_ARGUMENT also for a missing argument.
template <class Kind, class Handle, class Argument, class Write>
int32_t WriteAs(const char* entry, Handle handle, const Argument* argument, Write&& write)
{
    if (argument == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return WriteAs<Kind>(entry, handle, std::forward<Write>(write));
}

} // namespace Docgraph
