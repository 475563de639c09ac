#include "standard-fonts/StandardFontTable.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "standard-fonts/StandardFontPrograms.h"

namespace Core {

// Each builder's result is constructed directly in its slot, in index order;
// if one throws, the array's construction destroys the slots already built.
StandardFontTable::StandardFontTable(const std::string& f)
    : entries_{StandardFontData::CreateTimesRoman(f), StandardFontData::CreateTimesBold(f),
        StandardFontData::CreateTimesItalic(f), StandardFontData::CreateTimesBoldItalic(f),
        StandardFontData::CreateHelvetica(f), StandardFontData::CreateHelveticaBold(f),
        StandardFontData::CreateHelveticaOblique(f), StandardFontData::CreateHelveticaBoldOblique(f),
        StandardFontData::CreateCourier(f), StandardFontData::CreateCourierBold(f),
        StandardFontData::CreateCourierOblique(f), StandardFontData::CreateCourierBoldOblique(f),
        StandardFontData::CreateSymbol(f), StandardFontData::CreateZapfDingbats(f)}
{
}

std::size_t StandardFontTable::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < Count; ++i) {
        if (entries_[i].description.FontName == name)
            return i;
    }
    return Count;
}

namespace {

// The process's table. It is built once under the mutex; readers that find
// it published take the fast path without locking. It lives until the
// process ends and is then destroyed like any static object.
struct ProcessTable {
    std::mutex mutex;
    std::optional<StandardFontTable> table;
    std::atomic<const StandardFontTable*> published{nullptr};
};

ProcessTable& Process()
{
    static ProcessTable process;
    return process;
}

template <typename FolderFunction>
const StandardFontTable& BuildOnce(FolderFunction folder)
{
    ProcessTable& process = Process();
    if (const StandardFontTable* table = process.published.load(std::memory_order_acquire))
        return *table;
    std::lock_guard<std::mutex> lock(process.mutex);
    if (!process.table) {
        process.table.emplace(folder());
        process.published.store(&*process.table, std::memory_order_release);
    }
    return *process.table;
}

} // namespace

const StandardFontTable& StandardFontTable::Initialize(const std::string& fontFolder)
{
    return BuildOnce([&] { return fontFolder; });
}

const StandardFontTable& StandardFontTable::Instance()
{
    return BuildOnce(DefaultStandardFontFolder);
}

std::string DefaultStandardFontFolder()
{
    const char* folder = std::getenv(kStandardFontFolderVariable);
    if (folder && *folder)
        return folder;
    return kDebianStandardFontFolder;
}

} // namespace Core
