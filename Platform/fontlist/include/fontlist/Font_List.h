// The installed font files of the machine, as fontconfig knows them: one
// record per face, ordered by path and then face index, so that callers that
// let the first or the last face of a name win do not depend on the order of
// fontconfig's caches.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fontlist {

struct FontFace {
    std::string path; // UTF-8, as the file system names it
    int index = 0;    // face index within the file (0 for single-face files)

    bool operator==(const FontFace& other) const { return path == other.path && index == other.index; }
    bool operator<(const FontFace& other) const { return path != other.path ? path < other.path : index < other.index; }
};

// Asked between files; returning true ends the listing early with what has
// been found so far.
using StopRequested = std::function<bool()>;

// Every face of the installed fonts (fontconfig's configured font folders).
// Empty when fontconfig cannot be initialised.
std::vector<FontFace> ListInstalledFonts(const StopRequested& stop = {});

// Every face of the font files under the given folders (searched
// recursively), and nothing else: the machine's configuration is not read.
// Tests use this to see a fixed set of fonts.
std::vector<FontFace> ListFontsInFolders(const std::vector<std::string>& folders, const StopRequested& stop = {});

} // namespace fontlist
