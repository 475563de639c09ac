// A read-only map from the atoms of names to functions, for the entries
// that make objects by a type name (actions, annotations). Names the atom
// service cannot turn into atoms are left out.
#pragma once

#include <atom/atom.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>

namespace Docgraph {

template <class Function>
std::map<int32_t, Function> RegistryByAtom(std::initializer_list<std::pair<const char*, Function>> entries)
{
    std::map<int32_t, Function> made;
    for (const auto& [name, function] : entries) {
        int32_t atom = -1;
        if (SLGetAtomFromString(name, &atom) == 0 && atom != -1) {
            made.emplace(atom, function);
        }
    }
    return made;
}

} // namespace Docgraph
