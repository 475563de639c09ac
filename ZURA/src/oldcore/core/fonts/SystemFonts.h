// SystemFonts: the catalogue of installed font faces (file, names, style),
// one per process. It is made once, by its first reader, from the names and
// styles fontconfig keeps in its caches, so that no font file is opened for
// it and a document that needs no installed font never asks; later readers
// wait for it under its lock, and the list never changes afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Core {

class SystemFonts {
public:
    struct FontEntry {
        // TrueType outlines; false for Type 1 and CFF faces.
        bool trueType = false;
        std::u16string postScriptName;
        // "Family,Style" for TrueType faces, the full name otherwise.
        std::u16string styledName;
        std::u16string family;
        // UTF-8, as the file system names it.
        std::string path;
        // 0 regular, 1 bold, 2 italic, 3 bold italic.
        std::uint8_t style = 0;
        // The face within the file: a collection holds several.
        int faceIndex = 0;
    };
    using FontList = std::vector<FontEntry>;

    // The catalogue of the installed fonts; nothing is read until it is
    // first used.
    SystemFonts();
    // The same over the font files under the given folders only (each file
    // is opened to be described), so that a test sees a fixed set of fonts.
    explicit SystemFonts(std::vector<std::string> folders);
    ~SystemFonts();
    SystemFonts(const SystemFonts&) = delete;
    SystemFonts& operator=(const SystemFonts&) = delete;

    // The catalogue's lock, taken once the list is made (by this call when
    // it is the first).
    std::unique_lock<std::mutex> WaitReady();
    // The list, once made; it is read without the lock afterwards, which is
    // safe because it never changes again.
    const FontList& GetFonts();
    // The entry a name designates, or GetFonts().end(): the first TrueType
    // face with that PostScript name, else the first with that styled name,
    // else the regular face of the family of that name (the nearest style
    // when it has none, TrueType first), else an approximate match (a name
    // contained in an entry's name, or a name a few edits away). Makes the
    // list when it is not made yet.
    FontList::const_iterator FindFont(const std::u16string& name);
    // The search of FindFont over a given list; list.end() when none.
    static FontList::const_iterator FindInList(const FontList& list, const std::u16string& name);

    struct SystemFontsData;

private:
    std::unique_ptr<SystemFontsData> data_;
};

// The process-wide catalogue: InitSystemFonts sets a new one (replacing
// and releasing any earlier one); GetSystemFonts is empty until then;
// ReleaseSystemFonts lets it go.
void InitSystemFonts();
void SetSystemFonts(std::shared_ptr<SystemFonts> fonts);
std::shared_ptr<SystemFonts> GetSystemFonts();
void ReleaseSystemFonts();

// The number of single-unit insertions, deletions and substitutions that
// turn one string into the other.
std::size_t EditDistance(const std::u16string& a, const std::u16string& b);

} // namespace Core
