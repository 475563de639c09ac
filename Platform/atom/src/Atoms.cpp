// The process's atom table. Atoms are handed out in order of first request,
// starting at kFirstAtom, so they are never 0 or -1; texts are stored once
// and never freed, which keeps the pointers SLGetStringFromAtom hands out
// valid for the life of the process.
#include <atom/atom.h>
#include <charsetkit/charsetkit.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Away from small values so that an atom is not mistaken for a count or a
// status code while debugging.
constexpr int32_t kFirstAtom = 0xC000;

class AtomTable {
public:
    int32_t Find(std::string_view text)
    {
        std::shared_lock lock(mutex_);
        const auto it = atoms_.find(text);
        return it == atoms_.end() ? 0 : it->second;
    }

    int32_t Add(std::string_view text)
    {
        std::unique_lock lock(mutex_);
        const auto it = atoms_.find(text);
        if (it != atoms_.end()) return it->second;
        if (texts_.size() >= static_cast<std::size_t>(INT32_MAX - kFirstAtom)) return 0; // table full
        const std::string& stored = texts_.emplace_back(text);
        const int32_t atom = kFirstAtom + static_cast<int32_t>(texts_.size() - 1);
        atoms_.emplace(std::string_view(stored), atom);
        return atom;
    }

    const char* Text(int32_t atom)
    {
        std::shared_lock lock(mutex_);
        if (atom < kFirstAtom) return nullptr;
        const std::size_t index = static_cast<std::size_t>(atom - kFirstAtom);
        return index < texts_.size() ? texts_[index].c_str() : nullptr;
    }

private:
    std::shared_mutex mutex_;
    std::deque<std::string> texts_; // a deque never moves its elements
    std::unordered_map<std::string_view, int32_t> atoms_;
};

// Never destroyed: modules may still ask for atoms while the process exits.
AtomTable& Table()
{
    static AtomTable* table = new AtomTable;
    return *table;
}

int32_t AtomOf(std::string_view text, int32_t* atom)
{
    try {
        int32_t value = Table().Find(text);
        if (value == 0) value = Table().Add(text);
        if (value == 0) return SL_ATOM_OUT_OF_MEMORY;
        *atom = value;
        return SL_ATOM_OK;
    } catch (const std::bad_alloc&) {
        return SL_ATOM_OUT_OF_MEMORY;
    }
}

} // namespace

extern "C" {

SL_EXPORT int32_t SL_STDCALL SLGetAtomFromString(const char* name, int32_t* atom)
{
    if (!name || !atom) return SL_ATOM_BAD_ARGUMENT;
    return AtomOf(std::string_view(name), atom);
}

SL_EXPORT int32_t SL_STDCALL SLGetAtomFromStringW(const char16_t* name, int32_t* atom)
{
    if (!name || !atom) return SL_ATOM_BAD_ARGUMENT;
    std::size_t units = 0;
    while (name[units] != 0) ++units;
    if (units > UINT32_MAX / 3) return SL_ATOM_BAD_ARGUMENT;
    uint32_t length = 0;
    if (SLConvertUTF16ToUTF8(name, static_cast<uint32_t>(units), nullptr, &length) != 0)
        return SL_ATOM_BAD_ARGUMENT; // lone surrogate: no UTF-8 form
    try {
        std::string text(length, '\0');
        if (SLConvertUTF16ToUTF8(name, static_cast<uint32_t>(units), text.data(), &length) != 0)
            return SL_ATOM_BAD_ARGUMENT;
        return AtomOf(text, atom);
    } catch (const std::bad_alloc&) {
        return SL_ATOM_OUT_OF_MEMORY;
    }
}

SL_EXPORT int32_t SL_STDCALL SLGetStringFromAtom(int32_t atom, const char** text)
{
    if (!text) return SL_ATOM_BAD_ARGUMENT;
    const char* found = Table().Text(atom);
    if (!found) return SL_ATOM_NOT_FOUND;
    *text = found;
    return SL_ATOM_OK;
}

} // extern "C"
