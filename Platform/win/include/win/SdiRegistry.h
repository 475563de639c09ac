// The documents that single-document instances show: one entry per
// document in the user's instance folder, keyed by a hash of the document's
// canonical path, holding the showing process and the socket it listens on.
// An entry whose process is gone, or whose socket refuses, is removed when
// it is looked up.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

namespace WinCommon {

class SdiRegistry {
public:
    struct Entry {
        pid_t process = 0;
        std::string socket;
    };

    // `folder` is the product's instance folder; the entries go in its
    // "sdi" folder (made private when missing).
    explicit SdiRegistry(const std::string& folder);

    // Records that `process`, listening on `socket`, shows `document`.
    void Register(const std::u16string& document, pid_t process, const std::string& socket);
    // Forgets `document` when `process` is the one recorded for it.
    void Unregister(const std::u16string& document, pid_t process);
    // The live entry of `document`, if any.
    std::optional<Entry> Find(const std::u16string& document);

    // The canonical form of a path the entries are keyed by (UTF-8).
    static std::string CanonicalPath(const std::u16string& document);

private:
    std::string EntryPath(const std::string& canonical) const;

    std::string folder_;
};

} // namespace WinCommon
