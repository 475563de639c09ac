// The process's atom table. Atoms are handed out in order of first request,
// starting at kFirstAtom, so they are never 0 or -1. A name is one atom
// however it is spelt: narrow names are text in the ANSI code page
// (Windows-1252), wide names UTF-16, and the table keys both by their UTF-8
// form. Each atom also keeps its text in the ANSI code page, which
// SLGetStringFromAtom hands out; texts are never freed, so those pointers
// stay valid for the life of the process.
#include <atom/atom.h>
#include <charsetkit/charsetkit.h>

#include <algorithm>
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
    int32_t Find(std::string_view key)
    {
        std::shared_lock lock(mutex_);
        const auto it = atoms_.find(key);
        return it == atoms_.end() ? 0 : it->second;
    }

    // `key` is the name's UTF-8 form, `ansi` its text in the ANSI code page.
    int32_t Add(std::string_view key, std::string_view ansi)
    {
        std::unique_lock lock(mutex_);
        const auto it = atoms_.find(key);
        if (it != atoms_.end()) return it->second;
        if (entries_.size() >= static_cast<std::size_t>(INT32_MAX - kFirstAtom)) return 0; // table full
        const Entry& stored = entries_.emplace_back(Entry{std::string(key), std::string(ansi)});
        const int32_t atom = kFirstAtom + static_cast<int32_t>(entries_.size() - 1);
        atoms_.emplace(std::string_view(stored.key), atom);
        return atom;
    }

    const char* Text(int32_t atom)
    {
        std::shared_lock lock(mutex_);
        if (atom < kFirstAtom) return nullptr;
        const std::size_t index = static_cast<std::size_t>(atom - kFirstAtom);
        return index < entries_.size() ? entries_[index].ansi.c_str() : nullptr;
    }

private:
    struct Entry {
        std::string key;
        std::string ansi;
    };
    std::shared_mutex mutex_;
    std::deque<Entry> entries_; // a deque never moves its elements
    std::unordered_map<std::string_view, int32_t> atoms_;
};

// Never destroyed: modules may still ask for atoms while the process exits.
AtomTable& Table()
{
    static AtomTable* table = new AtomTable;
    return *table;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Two-pass charsetkit conversions; false for text the converter refuses.
bool Utf16ToUtf8(std::u16string_view text, std::string* out)
{
    uint32_t length = 0;
    if (SLConvertUTF16ToUTF8(text.data(), static_cast<uint32_t>(text.size()), nullptr, &length) != 0) return false;
    out->assign(length, '\0');
    return SLConvertUTF16ToUTF8(text.data(), static_cast<uint32_t>(text.size()), out->data(), &length) == 0;
}

bool AnsiToUtf16(std::string_view text, std::u16string* out)
{
    uint32_t length = 0;
    if (SLConvertACPToUnicode(text.data(), static_cast<uint32_t>(text.size()), nullptr, &length) != 0) return false;
    out->assign(length, u'\0');
    return SLConvertACPToUnicode(text.data(), static_cast<uint32_t>(text.size()), out->data(), &length) == 0;
}

bool Utf16ToAnsi(std::u16string_view text, std::string* out)
{
    uint32_t length = 0;
    if (SLConvertUnicodeToACP(text.data(), static_cast<uint32_t>(text.size()), nullptr, &length) != 0) return false;
    out->assign(length, '\0');
    return SLConvertUnicodeToACP(text.data(), static_cast<uint32_t>(text.size()), out->data(), &length) == 0;
}

// The atom of a name given by its UTF-8 form and its ANSI text, made on
// first request.
int32_t AtomOf(std::string_view key, std::string_view ansi, int32_t* atom)
{
    int32_t value = Table().Find(key);
    if (value == 0) value = Table().Add(key, ansi);
    if (value == 0) return SL_ATOM_OUT_OF_MEMORY;
    *atom = value;
    return SL_ATOM_OK;
}

// Names longer than this are refused: the converters count in 32 bits.
constexpr std::size_t kMaxNameUnits = UINT32_MAX / 3;

} // namespace

extern "C" {

SL_EXPORT int32_t SL_STDCALL SLGetAtomFromString(const char* name, int32_t* atom)
{
    if (!name || !atom) return SL_ATOM_BAD_ARGUMENT;
    const std::string_view ansi(name);
    if (ansi.size() > kMaxNameUnits) return SL_ATOM_BAD_ARGUMENT;
    try {
        if (IsAscii(ansi)) return AtomOf(ansi, ansi, atom); // all three forms agree
        std::u16string wide;
        std::string key;
        if (!AnsiToUtf16(ansi, &wide) || !Utf16ToUtf8(wide, &key)) return SL_ATOM_BAD_ARGUMENT;
        return AtomOf(key, ansi, atom);
    } catch (const std::bad_alloc&) {
        return SL_ATOM_OUT_OF_MEMORY;
    }
}

SL_EXPORT int32_t SL_STDCALL SLGetAtomFromStringW(const char16_t* name, int32_t* atom)
{
    if (!name || !atom) return SL_ATOM_BAD_ARGUMENT;
    const std::u16string_view wide(name);
    if (wide.size() > kMaxNameUnits) return SL_ATOM_BAD_ARGUMENT;
    try {
        std::string key;
        if (!Utf16ToUtf8(wide, &key)) return SL_ATOM_BAD_ARGUMENT; // lone surrogate: no UTF-8 form
        if (const int32_t known = Table().Find(key)) {
            *atom = known;
            return SL_ATOM_OK;
        }
        std::string ansi;
        if (!Utf16ToAnsi(wide, &ansi)) return SL_ATOM_BAD_ARGUMENT;
        return AtomOf(key, ansi, atom);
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
