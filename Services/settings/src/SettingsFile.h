// One settings file: the tree it holds, read again whenever the file
// changed, and changes written so that readers and other processes only
// ever see a whole file. Not thread-safe: the store serialises its calls.
#pragma once
#include "SettingsTree.h"

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>

namespace settings_store {

// What identifies one version of a file.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileStamp& other) const;
};

class SettingsFile {
public:
    enum class Change { None, Write, Remove };
    // (tree, whether the file exists) -> what to do with the file.
    using Modification = std::function<Change(Json& tree, bool exists)>;

    SettingsFile(std::string path, bool writable);
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Whether the file exists; raises code 14 when it cannot be read.
    bool Exists();
    // The tree the file holds (empty when there is no file); raises code 14
    // when the file cannot be read.
    const Json& Tree();
    // Under the folder's lock: reads the file again if it changed, runs the
    // modification on a copy of the tree and writes (or removes) the file as
    // it says. A file that cannot be read is never replaced (code 14); a
    // read-only file raises code 13. When anything fails the file and the
    // tree stay as they were.
    void Modify(const Modification& modification);

    const std::string& Path() const { return path_; }

private:
    enum class State { Unread, Missing, Loaded, Unreadable };

    void Refresh();
    void Load();
    void SetUnreadable(const std::string& reason);
    [[noreturn]] void ThrowUnreadable() const;

    std::string path_;
    std::string folder_;
    bool writable_;
    State state_ = State::Unread;
    bool stamped_ = false;
    FileStamp stamp_;
    Json tree_ = Json::object();
    std::string reason_;
};

} // namespace settings_store
