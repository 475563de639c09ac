// The font families a document's new text can use, by family name, format
// and style: the installed families (from the installed-font catalogue) and
// the document's own fonts. Core::Repository keeps one and runs every lookup
// under its lock; fonts made from installed files come from a maker the
// repository passes in, so that each file is opened at most once per
// document.
#pragma once

#include "fonts/FontResource.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace Core {

class SystemFonts;

class FontFamilyIndex {
public:
    struct FontSlot {
        // The installed face; empty for a slot made for a document font.
        std::string path;
        int faceIndex = 0;
        std::shared_ptr<FontResource> systemFont;
        // Held weakly, like every loaded resource of the document: a font
        // nothing uses any more goes, and is read again when named again.
        std::weak_ptr<FontResource> documentFont;
    };
    // One slot per style: 0 regular, 1 bold, 2 italic, 3 bold italic.
    // Copies share their slots.
    struct FontIndexEntry {
        std::array<std::shared_ptr<FontSlot>, 4> slots;
    };
    using Index = std::map<FontKey, FontIndexEntry>;
    // A font of the document made from an installed face; empty when it
    // cannot be made.
    using SystemFontMaker = std::function<std::shared_ptr<FontResource>(const std::string& path, int faceIndex)>;

    // Fills the system index from the catalogue (making its list when it is
    // not made yet) and makes the combined index a copy of it, with the
    // document fonts registered so far; nothing without a catalogue. For
    // each family and format the last installed face of a style wins.
    void BuildSystemIndex(SystemFonts* fonts);
    // Leaves the system index to be built from the catalogue the first time
    // a lookup needs it (the process-wide one then, when this one is gone),
    // so that a document that never looks a family up never reads the
    // installed fonts.
    void DeferSystemIndex(const std::shared_ptr<SystemFonts>& fonts);
    // Adds a document font to the document and combined indexes.
    void RegisterFont(const std::shared_ptr<FontResource>& font);

    // The installed family's font in the nearest style; empty when the
    // family is not installed or its font cannot be made.
    std::shared_ptr<FontResource> CreateFont(const FontKey& key, int style, bool modified, const SystemFontMaker& make);
    // The same over the combined index: a document font of the family and
    // style is preferred to opening the installed file.
    std::shared_ptr<FontResource> FindFont(const FontKey& key, int style, const SystemFontMaker& make);
    // The installed font of the first name of the set with that format.
    std::shared_ptr<FontResource> FindFontByNames(const std::set<std::u16string>& names, int format, int style,
        const SystemFontMaker& make);
    // A font that shows the character: the current font (kind 1), the same
    // font installed or the installed font its descriptor matches (kind 2),
    // or the font for the character's script (kind 3); empty, kind
    // unchanged, when none does.
    std::shared_ptr<FontResource> FindFontForCharacter(char16_t character, int& kind,
        const std::shared_ptr<FontResource>& current, SystemFonts* fonts, const SystemFontMaker& make);

    // Fonts made from installed faces, one per face and document.
    std::shared_ptr<FontResource> FindSystemFontByPath(const std::string& path, int faceIndex) const;
    // Records a font made from an installed face, unless the path is empty,
    // the font is empty or the face has one already.
    void RememberSystemFont(const std::string& path, int faceIndex, const std::shared_ptr<FontResource>& font);

    const Index& GetSystemIndex()
    {
        EnsureSystemIndex();
        return system_;
    }
    const Index& GetCombinedIndex()
    {
        EnsureSystemIndex();
        return combined_;
    }
    // The families of the document's own fonts, in family-name order.
    const Index& GetDocumentIndex() const { return document_; }

private:
    // Builds a deferred system index.
    void EnsureSystemIndex();
    std::shared_ptr<FontResource> MakeSystemFont(FontSlot& slot, bool modified, const SystemFontMaker& make);

    bool systemDeferred_ = false;
    std::weak_ptr<SystemFonts> deferredFonts_;
    Index system_;
    Index document_;
    Index combined_;
    // By path and face index: the faces of a collection are different fonts.
    std::map<std::pair<std::string, int>, std::shared_ptr<FontResource>> byPath_;
};

// The slot a style falls back to in an entry: the first non-empty one in the
// order StyleFallbackOrder gives; null when the entry has none.
std::shared_ptr<FontFamilyIndex::FontSlot> PickSlot(const FontFamilyIndex::FontIndexEntry& entry, int style);

} // namespace Core
