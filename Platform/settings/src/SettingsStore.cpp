/*
 * Turns a root, a backslash-separated path and a name into a lookup or a change in one product's
 * JSON settings file. Each operation takes the mutex, locates the file and the node names inside
 * it, and works on the file's tree. Reads copy their result out before the lock is released;
 * changes run as a callback of SettingsFile::Modify, which returns whether the file is to be
 * written, removed or left alone. File objects are kept for later calls. The mutex is not
 * recursive, so functions that lock it must not call each other while holding it.
 */
#include "SettingsStore.h"

#include "StoreErrors.h"

#include <services/Xdg.h>

#include <service-common/ServiceObjectException.h>
#include <support-proxy/Charsetkit.h>

#include <sys/stat.h>

namespace settings_store {
namespace {

constexpr const char* kFileName = "settings.json";

// Turns a failed conversion into the store's own bad-parameter code, so callers see one kind of
// error for a bad name.
std::string NameToUtf8(std::u16string_view name)
{
    try {
        return Charsetkit::Utf16ToUtf8(name);
    } catch (const ServiceObjectException&) {
        ThrowStoreError(slsettings::kStatusBadParameter, "A name is not valid UTF-16.");
    }
}

std::u16string NameToUtf16(std::string_view name)
{
    return Charsetkit::Utf8ToUtf16(name);
}

// The names of a node path; the first names the product.
std::vector<std::string> SplitPath(std::u16string_view path)
{
    std::vector<std::string> names;
    // Cuts one name off the front in each round: "Product\A\B" gives "Product", "A" and "B". An
    // empty path, a doubled backslash and a backslash at either end each yield an empty name and
    // are refused.
    for (;;) {
        const size_t slash = path.find(u'\\');
        const std::u16string_view name = path.substr(0, slash);
        if (name.empty()) {
            ThrowStoreError(slsettings::kStatusBadParameter, "A settings path has an empty name.");
        }
        // Tested before the name is added, so a path of exactly kMaxPathNames names, the product's
        // included, still passes.
        if (names.size() == kMaxPathNames) {
            ThrowStoreError(slsettings::kStatusBadParameter, "A settings path has too many names.");
        }
        names.push_back(NameToUtf8(name));
        if (slash == std::u16string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    // The product's name becomes a folder name.
    const std::string& product = names.front();
    // These names would lead the joined file path out of the product's own folder. The later names
    // need no such test, as they are only keys inside the JSON tree.
    if (product == "." || product == ".." || product.find('/') != std::string::npos) {
        ThrowStoreError(slsettings::kStatusBadParameter, "A settings path names no product.");
    }
    return names;
}

// Holds for whatever stat can reach, and a failure of any kind counts as absent.
bool IsFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

// Messages may quote file paths, whose bytes need not be UTF-8, so a failed conversion falls back
// to another one and the original error code still reaches the caller.
void ThrowStoreError(int32_t code, const std::string& utf8Message, const char* function, const char* file, int line)
{
    std::u16string message;
    try {
        message = Charsetkit::Utf8ToUtf16(utf8Message);
    } catch (const ServiceObjectException&) {
        message = Charsetkit::AcpToWide(utf8Message); // a path that is not UTF-8
    }
    throw ServiceObjectException(code, std::move(message), function, file, line);
}

SettingsFile& SettingsStore::FileAt(const std::string& path, bool writable)
{
    // A new key gets a null pointer, which is filled below. If the constructor throws, the null
    // entry stays and the next call tries again. Entries are not erased and the map holds
    // pointers, so the address handed out stays good as long as the store.
    auto& file = files_[{path, writable}];
    if (!file) {
        file = std::make_unique<SettingsFile>(path, writable);
    }
    return *file;
}

SettingsStore::Location SettingsStore::Locate(int32_t root, std::u16string_view path)
{
    std::vector<std::string> names = SplitPath(path);
    // Copied, not referenced, because the erase on the next line removes the element.
    // "Product\A\B" leaves the names "A" and "B"; "Product" alone leaves none, which stands for
    // the file's top node.
    const std::string product = names.front();
    names.erase(names.begin());
    const std::string relative = xdg::JoinPath(product, kFileName);
    if (root == kUserRoot) {
        const std::string config = xdg::ConfigHome();
        if (config.empty()) {
            ThrowStoreError(slsettings::kStatusUnreadable, "No configuration folder is known (HOME is not set).");
        }
        return {&FileAt(xdg::JoinPath(config, relative), true), std::move(names)};
    }
    if (root == kMachineRoot) {
        const std::vector<std::string> dirs = xdg::ConfigDirs();
        // The first folder is the fallback when no folder has the file, so the list must hold at
        // least one entry.
        std::string chosen = xdg::JoinPath(dirs.front(), relative);
        for (const std::string& dir : dirs) {
            const std::string candidate = xdg::JoinPath(dir, relative);
            if (IsFile(candidate)) {
                chosen = candidate;
                break;
            }
        }
        // The chosen file can change between calls, for example when one appears in an earlier
        // folder; each path then has its own entry in files_.
        return {&FileAt(chosen, false), std::move(names)};
    }
    ThrowStoreError(slsettings::kStatusBadParameter, "Unknown settings root " + std::to_string(root) + ".");
}

bool SettingsStore::ValueExists(int32_t root, std::u16string_view path, std::u16string_view name)
{
    std::lock_guard lock(mutex_);
    const Location at = Locate(root, path);
    return FindValue(at.file->Tree(), at.names, NameToUtf8(name)) != nullptr;
}

bool SettingsStore::NodeExists(int32_t root, std::u16string_view path)
{
    std::lock_guard lock(mutex_);
    const Location at = Locate(root, path);
    // With no names below the product, FindNode returns the tree itself, so without this test a
    // missing file would pass for an existing node.
    if (!at.file->Exists()) {
        return false;
    }
    return FindNode(at.file->Tree(), at.names) != nullptr;
}

// Returns a copy, since a pointer into the tree would be open to change by other threads once the
// lock is released.
Json SettingsStore::StoredValue(int32_t root, std::u16string_view path, std::u16string_view name)
{
    std::lock_guard lock(mutex_);
    const Location at = Locate(root, path);
    const std::string key = NameToUtf8(name);
    const Json* value = FindValue(at.file->Tree(), at.names, key);
    if (value == nullptr) {
        ThrowStoreError(slsettings::kStatusNotFound, "The value \"" + key + "\" does not exist.");
    }
    return *value;
}

// Must not hold mutex_, because StoredValue takes it. The type test works on the copy and needs no
// lock.
Json SettingsStore::ReadValue(int32_t root, std::u16string_view path, std::u16string_view name,
    slsettings::ValueType type)
{
    Json value = StoredValue(root, path, name);
    if (TypeOf(value) != type) {
        ThrowStoreError(slsettings::kStatusBadParameter, "Type mismatch");
    }
    return value;
}

slsettings::ValueType SettingsStore::TypeOfValue(int32_t root, std::u16string_view path, std::u16string_view name)
{
    return TypeOf(StoredValue(root, path, name));
}

int32_t SettingsStore::GetInteger(int32_t root, std::u16string_view path, std::u16string_view name)
{
    const Json value = ReadValue(root, path, name, slsettings::kTypeInteger);
    // TypeOf counts booleans as integers, so a stored true reads as 1 and false as 0.
    return value.is_boolean() ? (value.get<bool>() ? 1 : 0) : value.get<int32_t>();
}

uint32_t SettingsStore::GetWord(int32_t root, std::u16string_view path, std::u16string_view name)
{
    return ReadValue(root, path, name, slsettings::kTypeWord)[0].get<uint32_t>();
}

std::u16string SettingsStore::GetText(int32_t root, std::u16string_view path, std::u16string_view name)
{
    return NameToUtf16(ReadValue(root, path, name, slsettings::kTypeText).get_ref<const std::string&>());
}

std::pair<uint32_t, uint32_t> SettingsStore::GetTwoWords(int32_t root, std::u16string_view path,
    std::u16string_view name)
{
    const Json value = ReadValue(root, path, name, slsettings::kTypeTwoWords);
    return {value[0].get<uint32_t>(), value[1].get<uint32_t>()};
}

void SettingsStore::WriteValue(int32_t root, std::u16string_view path, std::u16string_view name, Json value)
{
    std::lock_guard lock(mutex_);
    const Location at = Locate(root, path);
    const std::string key = NameToUtf8(name);
    at.file->Modify([&](Json& tree, bool) {
        // The flag can be ignored: a node just created is empty, so the value is missing there and
        // the first branch writes the file anyway.
        bool created = false;
        Json& node = MakeNode(tree, at.names, created);
        const auto member = FindMember(node, key);
        if (member == node.end()) {
            node[key] = std::move(value);
            return SettingsFile::Change::Write;
        }
        // Replacing a node by a value would drop everything below it. A node found here means that
        // MakeNode added nothing, so the tree is unchanged when this throws.
        if (member->is_object()) {
            ThrowStoreError(slsettings::kStatusBadParameter, "\"" + key + "\" names a node, not a value.");
        }
        // An equal value saves a write of the file. JSON numbers compare by value, so setting 5
        // over a 5 read from the file changes nothing, although one is held as signed and the
        // other as unsigned.
        if (*member == value) {
            return SettingsFile::Change::None;
        }
        *member = std::move(value);
        return SettingsFile::Change::Write;
    });
}

void SettingsStore::SetInteger(int32_t root, std::u16string_view path, std::u16string_view name, int32_t value)
{
    WriteValue(root, path, name, Json(value));
}

void SettingsStore::SetWord(int32_t root, std::u16string_view path, std::u16string_view name, uint32_t value)
{
    // A word is stored as an array of one number to tell it from an integer: the word 7 becomes
    // [7], the integer 7 stays 7, and the words 7 and 8 become [7, 8].
    WriteValue(root, path, name, Json::array({value}));
}

void SettingsStore::SetText(int32_t root, std::u16string_view path, std::u16string_view name, std::u16string_view value)
{
    std::string utf8;
    try {
        utf8 = Charsetkit::Utf16ToUtf8(value);
    } catch (const ServiceObjectException&) {
        ThrowStoreError(slsettings::kStatusBadParameter, "The text is not valid UTF-16.");
    }
    WriteValue(root, path, name, Json(std::move(utf8)));
}

void SettingsStore::SetTwoWords(int32_t root, std::u16string_view path, std::u16string_view name, uint32_t first,
    uint32_t second)
{
    WriteValue(root, path, name, Json::array({first, second}));
}

std::vector<std::u16string> SettingsStore::ChildNames(int32_t root, std::u16string_view path, bool nodes)
{
    std::lock_guard lock(mutex_);
    const Location at = Locate(root, path);
    std::vector<std::u16string> names;
    const Json* node = FindNode(at.file->Tree(), at.names);
    if (node == nullptr) {
        return names;
    }
    for (auto it = node->begin(); it != node->end(); ++it) {
        // Objects are nodes and everything else is a value, so the one flag selects either kind.
        if (it->is_object() == nodes) {
            names.push_back(NameToUtf16(it.key()));
        }
    }
    return names;
}

std::vector<std::u16string> SettingsStore::ChildNodes(int32_t root, std::u16string_view path)
{
    return ChildNames(root, path, true);
}

std::vector<std::u16string> SettingsStore::ChildValues(int32_t root, std::u16string_view path)
{
    return ChildNames(root, path, false);
}

void SettingsStore::CreateNode(int32_t root, std::u16string_view path)
{
    std::lock_guard lock(mutex_);
    const Location at = Locate(root, path);
    at.file->Modify([&](Json& tree, bool exists) {
        bool created = false;
        MakeNode(tree, at.names, created);
        // For a path of the product alone MakeNode has nothing to create, so the second test is
        // what makes the file come into being.
        return created || !exists ? SettingsFile::Change::Write : SettingsFile::Change::None;
    });
}

void SettingsStore::DeleteNode(int32_t root, std::u16string_view path)
{
    std::lock_guard lock(mutex_);
    const Location at = Locate(root, path);
    at.file->Modify([&](Json& tree, bool exists) {
        // No names means the whole product, so the file itself goes, not just its content.
        if (at.names.empty()) {
            return exists ? SettingsFile::Change::Remove : SettingsFile::Change::None;
        }
        // The node is erased from its parent: for the names "A" and "B" the parent is "A" and the
        // member "B". A missing parent or member is no error.
        const std::vector<std::string> parentNames(at.names.begin(), at.names.end() - 1);
        Json* parent = FindNode(tree, parentNames);
        if (parent == nullptr) {
            return SettingsFile::Change::None;
        }
        const auto member = FindMember(*parent, at.names.back());
        if (member == parent->end() || !member->is_object()) {
            return SettingsFile::Change::None;
        }
        // Erased by iterator, since the stored spelling may differ in case from the caller's.
        parent->erase(member);
        return SettingsFile::Change::Write;
    });
}

void SettingsStore::ClearNode(int32_t root, std::u16string_view path)
{
    std::lock_guard lock(mutex_);
    const Location at = Locate(root, path);
    at.file->Modify([&](Json& tree, bool exists) {
        // Without the test of exists, clearing a product that has no file would find the top node
        // and succeed.
        Json* node = exists ? FindNode(tree, at.names) : nullptr;
        if (node == nullptr) {
            ThrowStoreError(slsettings::kStatusNotFound, "The node does not exist.");
        }
        if (node->empty()) {
            return SettingsFile::Change::None;
        }
        *node = Json::object();
        return SettingsFile::Change::Write;
    });
}

void SettingsStore::DeleteValue(int32_t root, std::u16string_view path, std::u16string_view name)
{
    std::lock_guard lock(mutex_);
    const Location at = Locate(root, path);
    const std::string key = NameToUtf8(name);
    at.file->Modify([&](Json& tree, bool) {
        Json* node = FindNode(tree, at.names);
        if (node == nullptr) {
            return SettingsFile::Change::None;
        }
        const auto member = FindMember(*node, key);
        // A node of this name is left alone; removing it takes DeleteNode.
        if (member == node->end() || member->is_object()) {
            return SettingsFile::Change::None;
        }
        node->erase(member);
        return SettingsFile::Change::Write;
    });
}

} // namespace settings_store
