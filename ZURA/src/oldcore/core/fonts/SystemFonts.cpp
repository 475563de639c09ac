#include "fonts/SystemFonts.h"

#include "base/CoreStrings.h"
#include "platform/IgnoreError.h"
#include "fonts/FreeTypeFace.h"

#include "fontlist/Font_List.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

namespace Core {

struct SystemFonts::SystemFontsData {
    std::mutex mutex;
    std::condition_variable condition;
    bool ready = false;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
    FontList list;
    // Empty: the installed fonts; otherwise only the files under these.
    std::vector<std::string> folders;
};

namespace {

// FreeType reads the high 16 bits of a face index as a named instance of a
// variable font, so a file cannot have more faces than this.
constexpr long kMaxFacesPerFile = 0x10000;

std::uint8_t StyleOf(int flags)
{
    return static_cast<std::uint8_t>(flags & 3);
}

// The distinct files of the listing, in its order (by path).
std::vector<std::string> DistinctFiles(const std::vector<fontlist::FontFace>& faces)
{
    std::vector<std::string> files;
    for (const auto& face : faces) {
        if (files.empty() || files.back() != face.path)
            files.push_back(face.path);
    }
    return files;
}

void AddFacesOfFile(CFree_Type& freeType, const std::string& path, const std::atomic<bool>& stop,
    SystemFonts::FontList& list)
{
    for (long index = 0; index < kMaxFacesPerFile && !stop.load(); ++index) {
        std::shared_ptr<FreeTypeFace> face = freeType.CreateFaceFromFile(path, index);
        if (!face)
            return;
        const FontNames names = face->GetNames();
        SystemFonts::FontEntry entry;
        entry.trueType = face->GetFormat() == 1;
        entry.postScriptName = names.postScriptName;
        entry.styledName = names.styledName;
        entry.family = names.family;
        entry.path = path;
        entry.style = StyleOf(face->GetStyleFlags());
        entry.faceIndex = static_cast<int>(index);
        list.push_back(std::move(entry));
    }
}

void Scan(SystemFonts::SystemFontsData& data)
{
    const auto stop = [&data] { return data.stopRequested.load(); };
    const std::vector<fontlist::FontFace> faces =
        data.folders.empty() ? fontlist::ListInstalledFonts(stop) : fontlist::ListFontsInFolders(data.folders, stop);
    // The scan's own library: it is released when the scan ends.
    CFree_Type freeType;
    for (const auto& path : DistinctFiles(faces)) {
        if (data.stopRequested.load())
            break;
        AddFacesOfFile(freeType, path, data.stopRequested, data.list);
    }
}

void RunScan(SystemFonts::SystemFontsData& data)
{
    std::lock_guard<std::mutex> lock(data.mutex);
    try {
        Scan(data);
    } catch (const std::exception&) {
        platform::IgnoreError("no FreeType (or no glyph list): the catalogue stays as far as it got, and every "
                              "lookup in the missing part finds nothing");
    }
    data.ready = true;
    data.condition.notify_all();
}

} // namespace

SystemFonts::SystemFonts() : SystemFonts(std::vector<std::string>()) {}

SystemFonts::SystemFonts(std::vector<std::string> folders) : m_data(std::make_unique<SystemFontsData>())
{
    m_data->folders = std::move(folders);
    m_data->thread = std::thread(RunScan, std::ref(*m_data));
}

SystemFonts::~SystemFonts()
{
    m_data->stopRequested.store(true);
    if (m_data->thread.joinable())
        m_data->thread.join();
}

std::unique_lock<std::mutex> SystemFonts::WaitReady()
{
    std::unique_lock<std::mutex> lock(m_data->mutex);
    m_data->condition.wait(lock, [this] { return m_data->ready; });
    return lock;
}

const SystemFonts::FontList& SystemFonts::GetFonts()
{
    WaitReady();
    return m_data->list;
}

SystemFonts::FontList::const_iterator SystemFonts::FindFont(const std::u16string& name)
{
    // The lock is held while searching, as a reader of the catalogue.
    auto lock = WaitReady();
    return FindInList(m_data->list, name);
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
