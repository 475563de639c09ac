#include "cos/NameTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace Core {

namespace {

struct NameTableHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

struct NameTableTexts {
    std::mutex mutex;
    std::unordered_set<std::string, NameTableHash, std::equal_to<>> names;
};

NameTableTexts& SharedNameTexts()
{
    // Never destroyed: names may be destroyed by static destructors.
    static NameTableTexts* texts = new NameTableTexts;
    return *texts;
}

// The texts this thread found last, by a hash of the name: a name met
// again (most are) is answered without the table's lock. Texts of the table
// live as long as the process, so a slot never goes stale.
class NameTableThreadCache {
public:
    static constexpr size_t kSlots = 1024;

    const std::string*& Slot(std::string_view name)
    {
        uint32_t hash = 2166136261u;
        for (char c : name)
            hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
        return slots_[hash & (kSlots - 1)];
    }

private:
    std::array<const std::string*, kSlots> slots_{};
};

} // namespace

const std::string* NameTable::Find(std::string_view name)
{
    if (name.size() > kMaxLength)
        return nullptr;
    thread_local NameTableThreadCache cache;
    const std::string*& cached = cache.Slot(name);
    if (cached && *cached == name)
        return cached;
    const std::string* text = FindShared(name);
    if (text)
        cached = text;
    return text;
}

const std::string* NameTable::FindShared(std::string_view name)
{
    NameTableTexts& texts = SharedNameTexts();
    std::lock_guard<std::mutex> lock(texts.mutex);
    if (auto it = texts.names.find(name); it != texts.names.end())
        return &*it;
    if (texts.names.size() >= kMaxNames)
        return nullptr;
    return &*texts.names.emplace(name).first;
}

} // namespace Core
