/*
 * Resolves a CSS family list, size and style to an opened font, measures text with it, and finds
 * installed font files through fontconfig. AddFile and AddMemory register faces; Get chooses one,
 * Impl::Make opens it at the size, and the resulting Instance is what Width, Describe and Metrics
 * work on. Register faces and aliases before calling Get, because it remembers the instance found
 * for a family list. Caches refer to faces by index, so the face list may only grow at its end.
 * Instances belong to the FontSet and their pointers end with it. InstalledFonts works separately
 * and yields just a path.
 */
#include "Fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <tuple>
#include <unordered_map>

namespace ebook {

namespace {

// The unsigned char parameter matters: tolower is undefined for the negative values a plain char
// can hold.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

// Takes off quotes as well as blanks, so a list entry like " 'My Font' " becomes My Font. Text
// with nothing else in it gives an empty string.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n\"'");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\"'");
    return text.substr(first, last - first + 1);
}

// Sizes past this are laid out at it: a page is 732 units tall.
constexpr int kMaxFontSize = 600;

// A registered face, not held open. Its data comes from memory when that is set, otherwise from
// path. FreeType reads a memory font in place, so the buffer must outlive every FT_Face made from
// it; sharing it lets Face be copied without moving the bytes.
struct Face {
    std::string family; // as the font names itself
    std::string key;    // lower-case lookup name
    bool bold = false;
    bool italic = false;
    std::string path;
    std::shared_ptr<std::string> memory;
};

} // namespace

// One face opened at one pixel size. The shaper holds the only lasting reference to face, so
// destroying the shaper releases both. Metrics are whole pixels, with descent counted as positive.
struct FontSet::Instance {
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    int size = 0;
    std::shared_ptr<const Font> description;
    int ascent = 0, descent = 0, height = 0, xHeight = 0;
    std::unordered_map<std::string, int> widths;
    size_t widthBytes = 0; // the text the width cache holds
};

struct FontSet::Impl {
    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::map<std::string, std::string> aliases; // lower-case family -> lower-case installed family
    // Keyed by face index, size and the requested bold and italic. The style is part of the key
    // because the description reports it, even when two requests share a face.
    std::map<std::tuple<size_t, int, bool, bool>, std::unique_ptr<Instance>> instances;
    // Keyed by the family list as written, to skip parsing it again. The pointers are borrowed
    // from instances.
    std::map<std::tuple<std::string, int, bool, bool>, Instance*> lookups;

    // The face of a family closest to the style: exact, then the same
    // weight, then any.
    const Face* Find(const std::string& key, bool bold, bool italic, size_t& index) const
    {
        const Face* best = nullptr;
        int bestScore = -1;
        for (size_t i = 0; i < faces.size(); ++i) {
            if (faces[i].key != key)
                continue;
            // Weight outranks slant: for bold italic, a bold upright face scores 2 and a regular
            // italic one 1.
            const int score = (faces[i].bold == bold ? 2 : 0) + (faces[i].italic == italic ? 1 : 0);
            // The first registered face wins a tie. Starting from -1 lets a face that matches
            // neither weight nor slant, scoring 0, still be taken.
            if (score > bestScore) {
                best = &faces[i];
                bestScore = score;
                index = i;
            }
        }
        return best;
    }

    Instance* Make(size_t index, int size, bool bold, bool italic)
    {
        // This creates the slot if it is new. When opening fails it stays empty, so a later call
        // tries again.
        auto& slot = instances[{index, size, bold, italic}];
        if (slot)
            return slot.get();
        const Face& face = faces[index];
        FT_Face ft = nullptr;
        const FT_Error error = face.memory
            ? FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(face.memory->data()),
                static_cast<FT_Long>(face.memory->size()), 0, &ft)
            : FT_New_Face(library, face.path.c_str(), 0, &ft);
        if (error || !ft)
            return nullptr;
        // The size must be set before the HarfBuzz font is created, which takes its scale from the
        // face's current size.
        FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(size));
        auto instance = std::make_unique<Instance>();
        instance->face = ft;
        instance->shaper = hb_ft_font_create_referenced(ft);
        FT_Done_Face(ft); // the shaper holds its reference
        instance->size = size;
        // FreeType gives these in 1/64 pixel, with the descender negative below the baseline. An
        // ascender of 1184 is 18.5 and rounds to 19; a descender of -280 becomes 4.
        const FT_Size_Metrics& metrics = ft->size->metrics;
        instance->ascent = static_cast<int>(std::lround(metrics.ascender / 64.0));
        instance->descent = static_cast<int>(std::lround(-metrics.descender / 64.0));
        // Rounding could leave the height below ascent plus descent, so their sum is the minimum.
        instance->height =
            std::max(instance->ascent + instance->descent, static_cast<int>(std::lround(metrics.height / 64.0)));
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        // sxHeight is in font units: 1000 of 2048 at size 20 gives 9.77, so 10. Without a usable
        // value, half the ascent stands in.
        instance->xHeight = os2 && os2->sxHeight > 0 && ft->units_per_EM
            ? static_cast<int>(std::lround(os2->sxHeight * size / static_cast<double>(ft->units_per_EM)))
            : instance->ascent / 2;
        auto description = std::make_shared<Font>();
        description->family = face.family;
        const char* format = FT_Get_Font_Format(ft);
        description->format = format ? format : "";
        // A face used for a style it lacks is synthesised, and reports it.
        description->style = (italic || face.italic ? 1 : 0) | (bold || face.bold ? 2 : 0);
        description->size = size;
        description->baseline = instance->ascent;
        instance->description = description;
        slot = std::move(instance);
        return slot.get();
    }
};

FontSet::FontSet() : impl_(std::make_unique<Impl>())
{
    FT_Init_FreeType(&impl_->library);
}

FontSet::~FontSet()
{
    // Slots can be empty after a failed open. The shapers must go before the library, since they
    // release the FreeType faces that belong to it.
    for (auto& [key, instance] : impl_->instances)
        if (instance)
            hb_font_destroy(instance->shaper);
    impl_->instances.clear();
    if (impl_->library)
        FT_Done_FreeType(impl_->library);
}

namespace {

// Opens the font just to prove it readable and to fill in the names, then closes it. Data is used
// when given, otherwise path. A font that ends up without a family name is refused, as it could
// not be looked up.
bool ReadFace(FT_Library library, const FT_Byte* data, size_t size, const std::string& path, Face& face)
{
    FT_Face ft = nullptr;
    const FT_Error error = data ? FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &ft)
                                : FT_New_Face(library, path.c_str(), 0, &ft);
    if (error || !ft)
        return false;
    // A family set by the caller keeps the caller's bold and italic too, whatever the font's own
    // flags say.
    if (face.family.empty()) {
        face.family = ft->family_name ? ft->family_name : "";
        face.bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        face.italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    }
    FT_Done_Face(ft);
    face.key = Lower(face.family);
    return !face.family.empty();
}

} // namespace

bool FontSet::AddFile(const std::string& path)
{
    Face face;
    face.path = path;
    if (!ReadFace(impl_->library, nullptr, 0, path, face))
        return false;
    impl_->faces.push_back(face);
    return true;
}

// With an empty family, the font's own name and style replace the arguments.
bool FontSet::AddMemory(std::string data, const std::string& family, bool bold, bool italic)
{
    Face face;
    face.memory = std::make_shared<std::string>(std::move(data));
    face.family = family;
    face.bold = bold;
    face.italic = italic;
    if (!ReadFace(impl_->library, reinterpret_cast<const FT_Byte*>(face.memory->data()), face.memory->size(), {}, face))
        return false;
    impl_->faces.push_back(face);
    return true;
}

// Both names are stored in lower case to match Face::key. A later alias for the same family
// replaces the earlier one.
void FontSet::AddAlias(const std::string& family, const std::string& installedFamily)
{
    impl_->aliases[Lower(family)] = Lower(installedFamily);
}

bool FontSet::Empty() const
{
    return impl_->faces.empty();
}

FontSet::Instance* FontSet::Get(const std::string& families, int size, bool bold, bool italic)
{
    if (impl_->faces.empty())
        return nullptr;
    // Clamped before the lookup, so sizes 600 and 700 share one entry.
    size = std::clamp(size, 1, kMaxFontSize);
    auto& cached = impl_->lookups[{families, size, bold, italic}];
    if (cached)
        return cached;
    std::vector<std::string> keys;
    size_t start = 0;
    // The last entry sets start to size + 1, which ends the loop. An empty list passes once and
    // adds no key.
    while (start <= families.size()) {
        size_t end = families.find(',', start);
        if (end == std::string::npos)
            end = families.size();
        std::string key = Lower(Trim(families.substr(start, end - start)));
        if (key == "serif")
            key = "times new roman";
        else if (key == "sans-serif")
            key = "arial";
        else if (key == "monospace")
            key = "courier new";
        if (!key.empty())
            keys.push_back(key);
        start = end + 1;
    }
    // Tried after everything the list names.
    keys.push_back("times new roman");
    for (const std::string& key : keys) {
        // The name itself goes before its alias, and an alias is followed only one step. If a face
        // cannot be opened, the search moves on to the next name.
        for (const std::string& name : {key, impl_->aliases.count(key) ? impl_->aliases[key] : std::string()}) {
            size_t index = 0;
            if (!name.empty() && impl_->Find(name, bold, italic, index))
                if (Instance* instance = impl_->Make(index, size, bold, italic))
                    return cached = instance;
        }
    }
    size_t index = 0;
    // The front face's own key is sure to match, so index is always set here.
    impl_->Find(impl_->faces.front().key, bold, italic, index);
    return cached = impl_->Make(index, size, bold, italic);
}

int FontSet::Width(Instance* font, const char* utf8, size_t length)
{
    if (!font || length == 0)
        return 0;
    // Words repeat: measuring each once keeps a long book's layout fast.
    // The layout hands over words of at most a few hundred bytes (longer
    // ones in pieces); the cache holds at most kMaxCachedBytes of them, so
    // that a book of distinct words does not grow it without end.
    constexpr size_t kMaxCachedWord = 512;
    constexpr size_t kMaxCachedBytes = size_t{16} << 20;
    const bool cacheable = length <= kMaxCachedWord;
    std::string key;
    if (cacheable) {
        key.assign(utf8, length);
        if (const auto found = font->widths.find(key); found != font->widths.end())
            return found->second;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    // HarfBuzz takes the length as an int, hence the cap; -1 shapes everything from the offset to
    // the end.
    hb_buffer_add_utf8(buffer, utf8, static_cast<int>(std::min<size_t>(length, INT32_MAX)), 0, -1);
    // Sets direction, script and language from the text; shaping needs a direction.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font->shaper, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // Rounded once, after summing: three advances of 474 make 1422/64, or 22 pixels, where
    // rounding each first would give 21.
    int64_t total = 0;
    for (unsigned i = 0; i < count; ++i)
        total += positions[i].x_advance;
    hb_buffer_destroy(buffer);
    const int width = static_cast<int>(std::lround(static_cast<double>(total) / 64.0));
    // Once full, the cache takes no new words but still serves those it has. The size is added
    // before key is moved away.
    if (cacheable && font->widthBytes < kMaxCachedBytes) {
        font->widthBytes += key.size() + sizeof(int);
        font->widths.emplace(std::move(key), width);
    }
    return width;
}

// Needs a non-null font, unlike Width and Metrics. The reference points into the instance.
const std::shared_ptr<const Font>& FontSet::Describe(Instance* font) const
{
    return font->description;
}

void FontSet::Metrics(Instance* font, int& ascent, int& descent, int& height, int& xHeight) const
{
    ascent = font ? font->ascent : 0;
    descent = font ? font->descent : 0;
    height = font ? font->height : 0;
    xHeight = font ? font->xHeight : 0;
}

// Loads a configuration of its own, which the destructor releases. If it is null, Find returns an
// empty path.
InstalledFonts::InstalledFonts() : config_(FcInitLoadConfigAndFonts()) {}

InstalledFonts::~InstalledFonts()
{
    if (config_)
        FcConfigDestroy(static_cast<FcConfig*>(config_));
}

std::string InstalledFonts::Find(const std::string& family, bool bold, bool italic) const
{
    auto* config = static_cast<FcConfig*>(config_);
    if (!config)
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string path;
    FcChar8* matchedFamily = nullptr;
    FcChar8* file = nullptr;
    // fontconfig offers its nearest font even when the family is not installed, so the name is
    // compared, ignoring case, to turn substitutes away. The strings belong to match, so path is
    // copied before it is destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch
        && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
        && Lower(reinterpret_cast<const char*>(matchedFamily)) == Lower(family))
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

} // namespace ebook
