#include "fonts/SystemFonts.h"

#include "base/CoreStrings.h"
#include "base/Limits.h"
#include "platform/IgnoreError.h"
#include "fonts/FreeTypeFace.h"

#include "fontlist/Font_List.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <utility>

namespace Core {

struct SystemFonts::SystemFontsData {
    std::mutex mutex;
    // Set once the list has been made: by the first reader.
    bool ready = false;
    FontList list;
    // Empty: the installed fonts; otherwise only the files under these.
    std::vector<std::string> folders;
    // What FindFont answered for each name, as an index into the list (its
    // size for none): the approximate match compares the name with every
    // entry, and callers ask for the same few names again and again (a
    // converter once for every page it writes).
    std::map<std::u16string, std::size_t> found;
};

namespace {

bool EndsWithIgnoringCase(const std::string& text, const char* suffix)
{
    const std::size_t length = std::strlen(suffix);
    if (text.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[text.size() - length + i];
        if (std::tolower(static_cast<unsigned char>(c)) != suffix[i])
            return false;
    }
    return true;
}

// Whether a CFF face sits in an OpenType file (it then has a name table and
// the style bits of an OS/2 table) rather than in a bare CFF file.
bool InOpenTypeFile(const std::string& path)
{
    return EndsWithIgnoringCase(path, ".otf") || EndsWithIgnoringCase(path, ".ttc")
        || EndsWithIgnoringCase(path, ".otc") || EndsWithIgnoringCase(path, ".ttf");
}

bool ContainsWord(const std::string& text, const char* word)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

// 0 regular, 1 bold, 2 italic, 3 bold italic: what FreeType's style flags of
// the face say. Those of an OpenType face are its OS/2 selection bits, which
// its subfamily name (the last style fontconfig lists: "Regular", "Bold",
// "Italic", "Bold Italic") spells out; those of a Type 1 face come from its
// weight ("Bold" or "Black") and its italic angle, which fontconfig's weight
// and slant carry.
std::uint8_t StyleOf(const fontlist::FontFace& face, bool openType)
{
    bool bold = false;
    bool italic = false;
    if (openType && !face.styles.empty()) {
        const std::string& subfamily = face.styles.back();
        bold = ContainsWord(subfamily, "bold");
        italic = ContainsWord(subfamily, "italic") || ContainsWord(subfamily, "oblique");
    } else {
        bold = face.weight >= 200;
        italic = face.slant > 0;
    }
    return static_cast<std::uint8_t>((bold ? 1 : 0) | (italic ? 2 : 0));
}

// The catalogue's entry for a listed face, from the names fontconfig keeps:
// the same names and style the face gives when FreeType opens it
// (Core::FreeTypeFace). The style of an OpenType face is read from the face
// itself, as the lookups that open it later see it: its OS/2 and head style
// bits may disagree with the subfamily name fontconfig lists (a script
// face named "Regular" whose bits say italic). False for a face of a format
// the core does not draw (bitmap fonts).
bool EntryOf(const fontlist::FontFace& face, SystemFonts::FontEntry& entry, CFree_Type& freeType)
{
    const bool trueType = face.format == "TrueType";
    const bool cff = face.format == "CFF";
    if (!trueType && !cff && face.format != "Type 1")
        return false;
    const bool openType = trueType || (cff && InOpenTypeFile(face.path));
    entry.trueType = trueType;
    entry.path = face.path;
    entry.faceIndex = face.index;
    entry.style = StyleOf(face, openType);
    if (openType) {
        if (const auto opened = freeType.CreateFaceFromFile(face.path, face.index))
            entry.style = static_cast<std::uint8_t>(opened->GetStyleFlags() & 3);
    }
    // The name table's own family and full name come last in fontconfig's
    // lists (after the typographic ones).
    entry.family = face.families.empty() ? std::u16string() : Utf8ToWString(face.families.back());
    const std::u16string fullName = face.fullNames.empty() ? std::u16string() : Utf8ToWString(face.fullNames.back());
    if (!openType) {
        // A Type 1 (or bare CFF) face goes by its full name for both.
        entry.postScriptName = fullName;
        entry.styledName = fullName;
        return true;
    }
    entry.styledName = trueType ? StyledNameFrom(entry.family, fullName) : fullName;
    entry.postScriptName = face.postScriptName.empty() ? entry.styledName : Utf8ToWString(face.postScriptName);
    return true;
}

void Scan(SystemFonts::SystemFontsData& data)
{
    const std::vector<fontlist::FontFace> faces =
        data.folders.empty() ? fontlist::ListInstalledFonts() : fontlist::ListFontsInFolders(data.folders);
    data.list.reserve(faces.size());
    CFree_Type freeType;
    for (const auto& face : faces) {
        SystemFonts::FontEntry entry;
        if (EntryOf(face, entry, freeType))
            data.list.push_back(std::move(entry));
    }
}

} // namespace

SystemFonts::SystemFonts() : SystemFonts(std::vector<std::string>()) {}

SystemFonts::SystemFonts(std::vector<std::string> folders) : data_(std::make_unique<SystemFontsData>())
{
    data_->folders = std::move(folders);
}

SystemFonts::~SystemFonts() = default;

std::unique_lock<std::mutex> SystemFonts::WaitReady()
{
    std::unique_lock<std::mutex> lock(data_->mutex);
    if (!data_->ready) {
        // The first reader makes the list while holding the lock; readers
        // that come meanwhile wait on the lock and then find it ready.
        try {
            Scan(*data_);
        } catch (const std::exception&) {
            platform::IgnoreError("the catalogue stays as far as it got, and every lookup in the missing part finds "
                                  "nothing");
        }
        data_->ready = true;
    }
    return lock;
}

const SystemFonts::FontList& SystemFonts::GetFonts()
{
    WaitReady();
    return data_->list;
}

SystemFonts::FontList::const_iterator SystemFonts::FindFont(const std::u16string& name)
{
    // The lock is held while searching, as a reader of the catalogue.
    auto lock = WaitReady();
    const FontList& list = data_->list;
    const auto known = data_->found.find(name);
    if (known != data_->found.end())
        return list.begin() + static_cast<std::ptrdiff_t>(known->second);
    const auto entry = FindInList(list, name);
    if (data_->found.size() < Limits::kMaxRememberedFontNames)
        data_->found.emplace(name, static_cast<std::size_t>(entry - list.begin()));
    return entry;
}

SystemFonts::FontList::const_iterator SystemFonts::FindInList(const FontList& list, const std::u16string& name)
{
    if (name.empty())
        return list.end();
    auto exact = std::find_if(list.begin(), list.end(),
        [&](const FontEntry& entry) { return entry.trueType && entry.postScriptName == name; });
    if (exact != list.end())
        return exact;
    exact = std::find_if(list.begin(), list.end(),
        [&](const FontEntry& entry) { return entry.trueType && entry.styledName == name; });
    if (exact != list.end())
        return exact;
    // A family name: the family's regular face, else its nearest style, so
    // that a family asked for by name does not resolve to whichever of its
    // faces an approximate match meets first (a bold file sorts before the
    // regular one).
    auto family = list.end();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->family != name)
            continue;
        if (family == list.end()
            || std::make_pair(it->style, !it->trueType) < std::make_pair(family->style, !family->trueType))
            family = it;
    }
    if (family != list.end())
        return family;

    auto substitute = list.end();
    auto closest = list.end();
    std::size_t smallest = std::numeric_limits<std::size_t>::max();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (substitute == list.end() && (Contains(it->postScriptName, name) || Contains(it->styledName, name)))
            substitute = it;
        for (const std::u16string* candidate : {&it->postScriptName, &it->styledName}) {
            const std::size_t distance = EditDistance(name, *candidate);
            if (distance == 0)
                return it;
            if (distance < smallest) {
                smallest = distance;
                closest = it;
            }
        }
    }
    // Close enough when the name is more than twice as long as the edits it
    // takes: 2 edits pass for a 13-letter name but not for a 5-letter one.
    if (closest != list.end() && name.size() / smallest > 2)
        return closest;
    return substitute;
}

std::size_t EditDistance(const std::u16string& a, const std::u16string& b)
{
    // One row of the table at a time.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

namespace {

std::mutex& HolderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SystemFonts>& Holder()
{
    static std::shared_ptr<SystemFonts> holder;
    return holder;
}

} // namespace

void SetSystemFonts(std::shared_ptr<SystemFonts> fonts)
{
    std::shared_ptr<SystemFonts> previous;
    {
        std::lock_guard<std::mutex> lock(HolderMutex());
        previous = std::exchange(Holder(), std::move(fonts));
    }
    // The earlier catalogue (and its scan) ends outside the holder's lock.
}

void InitSystemFonts()
{
    SetSystemFonts(std::make_shared<SystemFonts>());
}

std::shared_ptr<SystemFonts> GetSystemFonts()
{
    std::lock_guard<std::mutex> lock(HolderMutex());
    return Holder();
}

void ReleaseSystemFonts()
{
    SetSystemFonts(nullptr);
}

} // namespace Core
