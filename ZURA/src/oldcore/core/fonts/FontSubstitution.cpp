#include "fonts/FontSubstitution.h"

#include "base/CoreStrings.h"
#include "platform/IgnoreError.h"
#include "fonts/FontCMap.h"
#include "standard-fonts/FontDescription.h"
#include "fonts/FreeTypeFace.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>

namespace Core {

namespace {

// One row of the script fallback table: the family for serif fonts and the
// family for the others.
struct ScriptFamilies {
    const char16_t* serif;
    const char16_t* other;
};

// The families a Windows system installs for each script, as the lookup
// has always named them.
constexpr ScriptFamilies kWindowsCjk{u"MS Mincho", u"MS Gothic"};
constexpr ScriptFamilies kWindowsArmenianGeorgian{u"Sylfaen", u"Sylfaen"};
constexpr ScriptFamilies kWindowsDevanagari{u"Mangal", u"Mangal"};
constexpr ScriptFamilies kWindowsTamil{u"Latha", u"Latha"};
constexpr ScriptFamilies kWindowsThai{u"Tahoma", u"Tahoma"};
constexpr ScriptFamilies kWindowsHangul{u"Batang", u"Mangul Gothic"};
constexpr ScriptFamilies kWindowsOther{u"Times New Roman", u"Arial"};

// The families Linux systems install for the same scripts (Debian's
// fonts-ipafont, fonts-nanum, fonts-lohit-*, fonts-tlwg-norasi,
// fonts-dejavu and fonts-liberation), tried after the Windows ones.
constexpr ScriptFamilies kLinuxCjk{u"IPAMincho", u"IPAGothic"};
constexpr ScriptFamilies kLinuxArmenianGeorgian{u"DejaVu Serif", u"DejaVu Sans"};
constexpr ScriptFamilies kLinuxDevanagari{u"Lohit Devanagari", u"Lohit Devanagari"};
constexpr ScriptFamilies kLinuxTamil{u"Lohit Tamil", u"Lohit Tamil"};
constexpr ScriptFamilies kLinuxThai{u"Norasi", u"Norasi"};
constexpr ScriptFamilies kLinuxHangul{u"NanumMyeongjo", u"NanumGothic"};
constexpr ScriptFamilies kLinuxOther{u"Liberation Serif", u"Liberation Sans"};

// The Chinese and Korean character collections: the Windows families, then
// the face of Debian's fonts-noto-cjk collections for the same script.
constexpr ScriptFamilies kWindowsSimplifiedChinese{u"SimSun", u"SimHei"};
constexpr ScriptFamilies kWindowsTraditionalChinese{u"MingLiU", u"MingLiU"};
constexpr ScriptFamilies kWindowsKorean{u"Batang", u"Gulim"};
constexpr ScriptFamilies kLinuxSimplifiedChinese{u"Noto Serif CJK SC", u"Noto Sans CJK SC"};
constexpr ScriptFamilies kLinuxTraditionalChinese{u"Noto Serif CJK TC", u"Noto Sans CJK TC"};
constexpr ScriptFamilies kLinuxKorean{u"Noto Serif CJK KR", u"Noto Sans CJK KR"};
constexpr ScriptFamilies kLinuxJapaneseNoto{u"Noto Serif CJK JP", u"Noto Sans CJK JP"};

struct ScriptRow {
    ScriptFamilies windowsFamilies;
    ScriptFamilies linuxFamilies;
};

// The Unicode blocks whose characters have families of their own, by their
// ranges (a block's range never changes once assigned); every other
// character takes the general families.
struct BlockRow {
    char16_t first, last;
    ScriptRow row;
};
constexpr ScriptRow kCjkRow{kWindowsCjk, kLinuxCjk};
constexpr ScriptRow kArmenianGeorgianRow{kWindowsArmenianGeorgian, kLinuxArmenianGeorgian};
constexpr ScriptRow kDevanagariRow{kWindowsDevanagari, kLinuxDevanagari};
constexpr BlockRow kBlockRows[] = {
    {0x0250, 0x02AF, kCjkRow},                        // IPA Extensions
    {0x0530, 0x058F, kArmenianGeorgianRow},           // Armenian
    {0x0900, 0x097F, kDevanagariRow},                 // Devanagari
    {0x0B80, 0x0BFF, {kWindowsTamil, kLinuxTamil}},   // Tamil
    {0x0E00, 0x0E7F, {kWindowsThai, kLinuxThai}},     // Thai
    {0x10A0, 0x10FF, kArmenianGeorgianRow},           // Georgian
    {0x2F00, 0x2FDF, kCjkRow},                        // Kangxi Radicals
    {0x3040, 0x309F, kCjkRow},                        // Hiragana
    {0x30A0, 0x30FF, kCjkRow},                        // Katakana
    {0x4E00, 0x9FFF, kCjkRow},                        // CJK Unified Ideographs
    {0xA8E0, 0xA8FF, kDevanagariRow},                 // Devanagari Extended
    {0xAC00, 0xD7AF, {kWindowsHangul, kLinuxHangul}}, // Hangul Syllables
};

ScriptRow RowOfCharacter(char16_t character)
{
    for (const BlockRow& block : kBlockRows) {
        if (block.first <= character && character <= block.last)
            return block.row;
    }
    return {kWindowsOther, kLinuxOther};
}

const char16_t* Pick(const ScriptFamilies& families, bool serif)
{
    return serif ? families.serif : families.other;
}

// The run of letters and digits a name starts with, white space passed
// over: "Arial Bold,Italic" gives "ArialBold".
std::u16string LeadingLettersAndDigits(const std::u16string& name)
{
    std::u16string run;
    for (char16_t c : name) {
        if (c < 0x80 && std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (c >= 0x80 || !std::isalnum(static_cast<unsigned char>(c)))
            break;
        run += c;
    }
    return run;
}

// Equal and not empty: a face without readable names has empty ones, which
// must not match an empty family.
bool SameName(const std::u16string& a, const std::u16string& b)
{
    return !a.empty() && a == b;
}

// 0, 1000 or 2000: a thousand for each of boldness and slant that differ.
int StylePenalty(const FontDescription& descriptor, std::uint8_t style)
{
    const bool bold = descriptor.FontWeight > 400;
    const bool italic = (descriptor.Flags & 64) != 0;
    int penalty = 0;
    if (bold != ((style & 1) != 0))
        penalty += 1000;
    if (italic != ((style & 2) != 0))
        penalty += 1000;
    return penalty;
}

// Whether the face of an entry has a glyph for the character. A face that
// cannot be opened (a damaged file, or no FreeType) shows none: a font picked
// to show a character must be known to show it.
bool FaceShows(const SystemFonts::FontEntry& entry, char16_t character)
{
    try {
        CFree_Type freeType;
        auto face = freeType.CreateFaceFromFile(entry.path, entry.faceIndex);
        if (!face)
            return false;
        face->SelectWindowsUnicodeCharmap();
        return face->GetCharIndex(character) != 0;
    } catch (const std::exception&) {
        platform::IgnoreError("a face that cannot be opened shows no character");
        return false;
    }
}

bool LookUpScriptFamily(SystemFonts& fonts, const ScriptRow& row, bool serif, char16_t character, bool needGlyph,
    SystemFonts::FontEntry& entry)
{
    const SystemFonts::FontList& list = fonts.GetFonts();
    auto windowsFace = fonts.FindFont(Pick(row.windowsFamilies, serif));
    if (windowsFace != list.end() && (!needGlyph || FaceShows(*windowsFace, character))) {
        entry = *windowsFace;
        return true;
    }
    auto linuxFace = FindFamilyFace(list, Pick(row.linuxFamilies, serif));
    if (linuxFace != list.end() && (!needGlyph || FaceShows(*linuxFace, character))) {
        entry = *linuxFace;
        return true;
    }
    return false;
}

} // namespace

std::set<std::u16string> StripSubsetPrefixes(const std::vector<std::u16string>& names)
{
    std::set<std::u16string> result;
    for (const auto& name : names) {
        const bool tagged = name.size() > 7 && name[6] == u'+'
            && std::all_of(name.begin(), name.begin() + 6, [](char16_t c) { return c >= u'A' && c <= u'Z'; });
        result.insert(tagged ? name.substr(7) : name);
    }
    return result;
}

std::set<std::u16string> GetNameSet(const std::u16string& name)
{
    if (name.empty())
        return {};
    return StripSubsetPrefixes({name});
}

std::set<std::u16string> GetFaceNameSet(const FreeTypeFace& face, const std::u16string& fontName)
{
    const FontNames names = face.GetNames();
    std::vector<std::u16string> list;
    if (!names.family.empty())
        list.push_back(names.family);
    else if (!fontName.empty())
        list.push_back(fontName);
    if (!names.styledName.empty())
        list.push_back(names.styledName);
    return StripSubsetPrefixes(list);
}

const std::array<int, 4>& StyleFallbackOrder(int style)
{
    static const std::array<int, 4> kOrders[4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 3, 0, 1}, {3, 1, 2, 0}};
    return kOrders[style >= 0 && style <= 3 ? style : 0];
}

SystemFonts::FontList::const_iterator FindFamilyFace(const SystemFonts::FontList& list, const std::u16string& family)
{
    auto best = list.end();
    int bestRank = std::numeric_limits<int>::max();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!SameName(it->family, family))
            continue;
        // TrueType before Type 1 and CFF, then regular before other styles.
        const int rank = (it->trueType ? 0 : 2) + (it->style == 0 ? 0 : 1);
        if (rank < bestRank) {
            bestRank = rank;
            best = it;
        }
    }
    return best;
}

bool MatchSystemFont(SystemFonts& fonts, const std::string& name, const FontDescription& descriptor,
    const CIDSystemInfo* ordering, SystemFonts::FontEntry& entry)
{
    const std::u16string query = Utf8ToWString(name);
    std::u16string family = descriptor.FontFamily.empty() ? LeadingLettersAndDigits(query) : descriptor.FontFamily;
    family.erase(std::remove(family.begin(), family.end(), u' '), family.end());

    const SystemFonts::FontList& list = fonts.GetFonts();
    auto best = list.end();
    int bestScore = std::numeric_limits<int>::max();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (SameName(it->styledName, query) || SameName(it->postScriptName, query) || SameName(it->styledName, family)
            || SameName(it->postScriptName, family)) {
            entry = *it;
            return true;
        }
        int score = 0;
        if (SameName(it->family, family))
            score = StylePenalty(descriptor, it->style);
        else if (!family.empty() && !it->family.empty()
            && (Contains(it->family, family) || Contains(family, it->family)))
            score = 3 * StylePenalty(descriptor, it->style);
        else
            continue;
        if (score < bestScore) {
            bestScore = score;
            best = it;
        }
    }
    // Only a face that agrees in weight and slant qualifies.
    if (best != list.end() && bestScore < 100) {
        entry = *best;
        return true;
    }
    if (!ordering)
        return false;
    const bool serif = (descriptor.Flags & 2) != 0;
    // The collection names the script: a face made for it draws every CID
    // of it, by the character the collection gives the CID.
    const std::string& collection = ordering->Ordering;
    if (collection == "Japan1") {
        return LookUpScriptFamily(fonts, {kWindowsCjk, kLinuxCjk}, serif, 0, false, entry)
            || LookUpScriptFamily(fonts, {kWindowsCjk, kLinuxJapaneseNoto}, serif, 0, false, entry);
    }
    bool found = false;
    if (collection == "GB1")
        found = LookUpScriptFamily(fonts, {kWindowsSimplifiedChinese, kLinuxSimplifiedChinese}, serif, 0, false, entry);
    else if (collection == "CNS1")
        found =
            LookUpScriptFamily(fonts, {kWindowsTraditionalChinese, kLinuxTraditionalChinese}, serif, 0, false, entry);
    else if (collection == "Korea1")
        found = LookUpScriptFamily(fonts, {kWindowsKorean, kLinuxKorean}, serif, 0, false, entry);
    // Without a face for the script, the Latin one still shows what it can.
    return found || LookUpScriptFamily(fonts, {kWindowsOther, kLinuxOther}, serif, 0, false, entry);
}

bool MatchSystemFont(const std::string& name, const FontDescription& descriptor, const CIDSystemInfo* ordering,
    SystemFonts::FontEntry& entry)
{
    auto fonts = GetSystemFonts();
    return fonts && MatchSystemFont(*fonts, name, descriptor, ordering, entry);
}

bool FindScriptFallbackFont(SystemFonts& fonts, char16_t character, bool serif, SystemFonts::FontEntry& entry)
{
    const ScriptRow row = RowOfCharacter(character);
    // A face that shows the character first; failing that, whatever the
    // table names, as the caller checks the glyph again anyway.
    return LookUpScriptFamily(fonts, row, serif, character, true, entry)
        || LookUpScriptFamily(fonts, row, serif, character, false, entry);
}

bool FindScriptFallbackFont(char16_t character, bool serif, SystemFonts::FontEntry& entry)
{
    auto fonts = GetSystemFonts();
    return fonts && FindScriptFallbackFont(*fonts, character, serif, entry);
}

} // namespace Core
