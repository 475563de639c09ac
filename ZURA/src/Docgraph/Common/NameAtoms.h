// The PDF names the entries compare and return, as atoms of the process's
// atom service: other modules that turn the same text into an atom get the
// same number. Filled while the module loads, read without a lock after.
#pragma once

#include <cstdint>

namespace Docgraph {

struct NameAtom {
    explicit NameAtom(const char* name) noexcept;
    const char* name;
    int32_t atom = -1; // stays -1 when the atom service fails
};

namespace Atoms {
// Form field types.
extern const NameAtom Btn, Tx, Ch, Sig;
// The only file-system identity open and save accept, and the URL kind of
// a Filespec dictionary.
extern const NameAtom Default, URL;
// Action types and annotation subtypes, in the order they are made.
extern const NameAtom* const kActionTypes[18];
extern const NameAtom* const kAnnotSubtypes[18];
} // namespace Atoms

} // namespace Docgraph
