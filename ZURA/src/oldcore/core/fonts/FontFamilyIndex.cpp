/*
 * Keeps three maps from family and format to four style slots: installed faces, document fonts,
 * and both combined. Family look-ups first build a deferred system index, then pick the nearest
 * filled style and open the installed file through the caller's maker only if the slot holds no
 * font yet. The system and combined maps share the slots of installed faces, so a font made
 * through one is found through the other. FindFontForCharacter chains these look-ups, going from
 * the current font to its installed counterpart and then to a font for the script. A separate map
 * remembers installed fonts by path and face index.
 */
#include "fonts/FontFamilyIndex.h"

#include "standard-fonts/FontDescription.h"
#include "fonts/FontSubstitution.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/SystemFonts.h"

namespace Core {

namespace {

// The names a font is known by: those of its face when it has one,
// otherwise its family name.
std::set<std::u16string> NameSetOf(FontResource& font)
{
    const FontKey family = font.GetFamilyName();
    if (auto* symbolFont = dynamic_cast<SymbolFontResource*>(&font); symbolFont && symbolFont->GetFace())
        return GetFaceNameSet(*symbolFont->GetFace(), family.name);
    return GetNameSet(family.name);
}

// A font that already shows an installed font's program.
bool ShowsAnInstalledFont(const FontResource& font)
{
    // Program origin 1 marks a font whose program came from an installed face;
    // FindFontForCharacter then skips the search for its installed twin.
    const auto* symbolFont = dynamic_cast<const SymbolFontResource*>(&font);
    return symbolFont && symbolFont->GetProgramOrigin() == 1;
}

bool Shows(const std::shared_ptr<FontResource>& font, char16_t character)
{
    return font && font->HasGlyphForUnicode(character);
}

// The number is the format half of a FontKey, so a TrueType family and another format of the same
// name are separate entries.
int FormatOf(const SystemFonts::FontEntry& entry)
{
    return entry.trueType ? 1 : 0;
}

} // namespace

std::shared_ptr<FontFamilyIndex::FontSlot> PickSlot(const FontFamilyIndex::FontIndexEntry& entry, int style)
{
    for (int candidate : StyleFallbackOrder(style)) {
        if (entry.slots[candidate])
            return entry.slots[candidate];
    }
    return nullptr;
}

void FontFamilyIndex::BuildSystemIndex(SystemFonts* fonts)
{
    // Cleared first, so that later look-ups and registrations treat the combined index as built.
    systemDeferred_ = false;
    deferredFonts_.reset();
    system_.clear();
    if (fonts) {
        for (const auto& entry : fonts->GetFonts()) {
            // Only the two low style bits choose the slot, so a style of 6 lands in slot 2; this
            // also keeps the index inside the array of four.
            auto& slot = system_[FontKey{entry.family, FormatOf(entry)}].slots[entry.style & 3];
            if (!slot)
                slot = std::make_shared<FontSlot>();
            slot->path = entry.path;
            slot->faceIndex = entry.faceIndex;
        }
    }
    // Copies the map but not the slots: both indexes point to the same FontSlot objects for
    // installed faces.
    combined_ = system_;
    // The document fonts registered before, as RegisterFont would have put
    // them into the combined index: each of them holds the latest font of
    // its family and style.
    for (const auto& [key, entry] : document_) {
        for (std::size_t style = 0; style < entry.slots.size(); ++style) {
            if (!entry.slots[style])
                continue;
            auto& slot = combined_[key].slots[style];
            if (!slot)
                slot = std::make_shared<FontSlot>();
            // Only the weak font pointer is copied over. Replacing the whole slot would lose the
            // installed path that FindFont falls back to when the document font is gone.
            slot->documentFont = entry.slots[style]->documentFont;
        }
    }
}

void FontFamilyIndex::DeferSystemIndex(const std::shared_ptr<SystemFonts>& fonts)
{
    systemDeferred_ = true;
    deferredFonts_ = fonts;
}

void FontFamilyIndex::EnsureSystemIndex()
{
    if (!systemDeferred_)
        return;
    // The local pointer keeps the catalogue alive during the build, which itself resets the weak
    // one.
    std::shared_ptr<SystemFonts> fonts = deferredFonts_.lock();
    if (!fonts)
        fonts = GetSystemFonts();
    BuildSystemIndex(fonts.get());
}

void FontFamilyIndex::RegisterFont(const std::shared_ptr<FontResource>& font)
{
    if (!font)
        return;
    const FontKey key = font->GetFamilyName();
    const int style = font->GetStyle();
    // A style outside 0 to 3 has no slot, and using it would index past the array.
    if (style < 0 || style > 3)
        return;
    for (Index* index : {&document_, &combined_}) {
        // A deferred combined index takes the document's fonts when it is
        // built.
        if (index == &combined_ && systemDeferred_)
            continue;
        auto& slot = (*index)[key].slots[style];
        if (!slot)
            slot = std::make_shared<FontSlot>();
        // A later font of the same family and style replaces the earlier one, while any installed
        // path in the slot is left alone.
        slot->documentFont = font;
    }
}

std::shared_ptr<FontResource> FontFamilyIndex::MakeSystemFont(FontSlot& slot, bool modified,
    const SystemFontMaker& make)
{
    // The maker runs only while the slot has no font, so a failed attempt is tried again at the
    // next call. The modified flag is applied once, at creation; a later call with another value
    // gets the same font unchanged.
    if (!slot.systemFont && !slot.path.empty() && make) {
        slot.systemFont = make(slot.path, slot.faceIndex);
        if (slot.systemFont)
            slot.systemFont->SetModified(modified);
    }
    return slot.systemFont;
}

std::shared_ptr<FontResource> FontFamilyIndex::CreateFont(const FontKey& key, int style, bool modified,
    const SystemFontMaker& make)
{
    EnsureSystemIndex();
    auto it = system_.find(key);
    if (it == system_.end())
        return nullptr;
    // Any document font in the slot is ignored here, even though the slot may be shared with the
    // combined index.
    auto slot = PickSlot(it->second, style);
    return slot ? MakeSystemFont(*slot, modified, make) : nullptr;
}

std::shared_ptr<FontResource> FontFamilyIndex::FindFont(const FontKey& key, int style, const SystemFontMaker& make)
{
    EnsureSystemIndex();
    auto it = combined_.find(key);
    if (it == combined_.end())
        return nullptr;
    auto slot = PickSlot(it->second, style);
    if (!slot)
        return nullptr;
    // The weak pointer may have expired; the slot then yields its installed face, or nothing if it
    // was made for a document font alone and has no path.
    if (auto documentFont = slot->documentFont.lock())
        return documentFont;
    return MakeSystemFont(*slot, true, make);
}

std::shared_ptr<FontResource> FontFamilyIndex::FindFontByNames(const std::set<std::u16string>& names, int format,
    int style, const SystemFontMaker& make)
{
    EnsureSystemIndex();
    // The set is walked in sorted order, not in an order of preference. The first name with a
    // filled slot decides the result, even if its font cannot be made.
    for (const auto& name : names) {
        auto it = system_.find(FontKey{name, format});
        if (it == system_.end())
            continue;
        if (auto slot = PickSlot(it->second, style))
            return MakeSystemFont(*slot, true, make);
    }
    return nullptr;
}

std::shared_ptr<FontResource> FontFamilyIndex::FindFontForCharacter(char16_t character, int& kind,
    const std::shared_ptr<FontResource>& current, SystemFonts* fonts, const SystemFontMaker& make)
{
    // Line ends and the null character take the width of a space.
    if (character == 0 || character == u'\n' || character == u'\r')
        character = u' ';
    if (current && current->HasGlyphForUnicode(character)) {
        kind = 1;
        return current;
    }
    // A Type 3 font without the glyph gets no substitute at all, neither an installed twin nor a
    // script font.
    if (current && current->IsType3())
        return nullptr;
    if (!fonts)
        return nullptr;
    const int style = current ? current->GetStyle() : 0;

    if (current && !ShowsAnInstalledFont(*current)) {
        // The same font installed: a face known by one of the font's names.
        const std::set<std::u16string> names = NameSetOf(*current);
        const int format = current->GetFamilyName().number;
        for (const auto& entry : fonts->GetFonts()) {
            // A set drops repeats, as when the PostScript name equals the family name. One shared
            // name is enough to try the face, but FindFontByNames then searches by family key and
            // in the current font's format.
            const std::set<std::u16string> entryNames = {entry.postScriptName, entry.styledName, entry.family};
            for (const auto& name : entryNames) {
                if (names.count(name) == 0)
                    continue;
                auto font = FindFontByNames(entryNames, format, style, make);
                // Sharing a name does not prove that the glyph is there, so each candidate is
                // tested and the search goes on if it fails.
                if (Shows(font, character)) {
                    kind = 2;
                    return font;
                }
            }
        }
        // The installed face its descriptor matches.
        if (auto descriptor = current->GetFontDescriptor()) {
            SystemFonts::FontEntry entry;
            if (MatchSystemFont(*fonts, descriptor->FontName, *descriptor, nullptr, entry)) {
                // Uses the format and style of the matched face, not those of the current font,
                // and goes through the index so that the slot's font is reused.
                auto font = CreateFont(FontKey{entry.family, FormatOf(entry)}, entry.style, true, make);
                if (Shows(font, character)) {
                    kind = 2;
                    return font;
                }
            }
        }
    }

    SystemFonts::FontEntry entry;
    // With no current font, a non-serif face is asked for, and the style used below is 0, regular.
    if (FindScriptFallbackFont(*fonts, character, current && current->IsSerif(), entry)) {
        auto font = CreateFont(FontKey{entry.family, FormatOf(entry)}, style, true, make);
        if (Shows(font, character)) {
            kind = 3;
            return font;
        }
    }
    return nullptr;
}

std::shared_ptr<FontResource> FontFamilyIndex::FindSystemFontByPath(const std::string& path, int faceIndex) const
{
    auto it = byPath_.find({path, faceIndex});
    return it == byPath_.end() ? nullptr : it->second;
}

void FontFamilyIndex::RememberSystemFont(const std::string& path, int faceIndex,
    const std::shared_ptr<FontResource>& font)
{
    if (path.empty() || !font)
        return;
    // Emplace leaves an existing entry in place, so the first font recorded for a face stays. The
    // map holds strong pointers, which keep these fonts alive as long as the index.
    byPath_.emplace(std::make_pair(path, faceIndex), font);
}

} // namespace Core
