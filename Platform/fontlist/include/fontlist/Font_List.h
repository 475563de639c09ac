// The installed font files of the machine, as fontconfig knows them: one
// record per face, ordered by path and then face index, so that callers that
// let the first or the last face of a name win do not depend on the order of
// fontconfig's caches. The records carry the names and style fontconfig
// keeps in its caches, so that listing the installed fonts opens no font
// file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fontlist {

struct FontFace {
    std::string path; // UTF-8, as the file system names it
    int index = 0;    // face index within the file (0 for single-face files)

    // FreeType's name of the face's format: "TrueType", "CFF", "Type 1",
    // "PCF", ...; empty when fontconfig does not say.
    std::string format;
    // The face's names, UTF-8, the English ones when it has any (all of them
    // otherwise), in fontconfig's order: for an OpenType face the preferred
    // (typographic) names first and the name table's basic family and
    // subfamily last; for a Type 1 face the names of its font info.
    std::vector<std::string> families;
    std::vector<std::string> styles;
    std::vector<std::string> fullNames;
    std::string postScriptName;
    // fontconfig's scales: weight 80 regular, 200 bold; slant 0 roman, 100
    // italic, 110 oblique.
    int weight = 80;
    int slant = 0;

    bool operator==(const FontFace& other) const { return path == other.path && index == other.index; }
    bool operator<(const FontFace& other) const { return path != other.path ? path < other.path : index < other.index; }
};

// Asked between files; returning true ends the listing early with what has
// been found so far.
using StopRequested = std::function<bool()>;

// Every face of the installed fonts (fontconfig's configured font folders),
// from fontconfig's caches. Empty when fontconfig cannot be initialised.
std::vector<FontFace> ListInstalledFonts(const StopRequested& stop = {});

// Every face of the font files under the given folders (searched
// recursively), and nothing else: the machine's configuration is not read,
// and each file is opened to be described. Tests use this to see a fixed
// set of fonts.
std::vector<FontFace> ListFontsInFolders(const std::vector<std::string>& folders, const StopRequested& stop = {});

} // namespace fontlist
