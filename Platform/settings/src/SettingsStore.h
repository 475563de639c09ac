// The settings store behind "SLSettings". Root 1 is the user's file
// $XDG_CONFIG_HOME/<product>/settings.json (written), root 0 the first
// <product>/settings.json of $XDG_CONFIG_DIRS (only read); <product> is the
// first name of the node path, the rest names nodes inside the file. The
// variables are read on every call. Every call is serialised by one mutex.
//
// Failures raise ServiceObjectException with the codes of SLSettings.h;
// reading a value that does not exist raises code 6.
#pragma once
#include "SettingsFile.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings_store {

class SettingsStore {
public:
    static constexpr int32_t kMachineRoot = 0;
    static constexpr int32_t kUserRoot = 1;

    bool ValueExists(int32_t root, std::u16string_view path, std::u16string_view name);
    bool NodeExists(int32_t root, std::u16string_view path);
    slsettings::ValueType TypeOfValue(int32_t root, std::u16string_view path, std::u16string_view name);

    int32_t GetInteger(int32_t root, std::u16string_view path, std::u16string_view name);
    uint32_t GetWord(int32_t root, std::u16string_view path, std::u16string_view name);
    std::u16string GetText(int32_t root, std::u16string_view path, std::u16string_view name);
    std::pair<uint32_t, uint32_t> GetTwoWords(int32_t root, std::u16string_view path, std::u16string_view name);

    void SetInteger(int32_t root, std::u16string_view path, std::u16string_view name, int32_t value);
    void SetWord(int32_t root, std::u16string_view path, std::u16string_view name, uint32_t value);
    void SetText(int32_t root, std::u16string_view path, std::u16string_view name, std::u16string_view value);
    void SetTwoWords(int32_t root, std::u16string_view path, std::u16string_view name, uint32_t first, uint32_t second);

    // Names as stored; an empty list for a node that does not exist.
    std::vector<std::u16string> ChildNodes(int32_t root, std::u16string_view path);
    std::vector<std::u16string> ChildValues(int32_t root, std::u16string_view path);

    void CreateNode(int32_t root, std::u16string_view path);
    void DeleteNode(int32_t root, std::u16string_view path);
    // Raises code 6 for a node that does not exist.
    void ClearNode(int32_t root, std::u16string_view path);
    void DeleteValue(int32_t root, std::u16string_view path, std::u16string_view name);

private:
    struct Location {
        SettingsFile* file;
        std::vector<std::string> names; // below the product's name
    };

    // The caller holds mutex_.
    Location Locate(int32_t root, std::u16string_view path);
    SettingsFile& FileAt(const std::string& path, bool writable);
    // The stored value; raises 6 when missing.
    Json StoredValue(int32_t root, std::u16string_view path, std::u16string_view name);
    // The stored value of the wanted type; raises 6 when missing, 3 for
    // another type.
    Json ReadValue(int32_t root, std::u16string_view path, std::u16string_view name, slsettings::ValueType type);
    void WriteValue(int32_t root, std::u16string_view path, std::u16string_view name, Json value);
    std::vector<std::u16string> ChildNames(int32_t root, std::u16string_view path, bool nodes);

    std::mutex mutex_;
    // By path and writability: the user's and the machine's file stay apart
    // even when an odd XDG setting gives them one path.
    std::map<std::pair<std::string, bool>, std::unique_ptr<SettingsFile>> files_;
};

} // namespace settings_store
