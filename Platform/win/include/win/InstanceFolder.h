// Where the objects of an application instance live: a folder of the user's
// own (the XDG runtime folder's product folder, else one in the temporary
// folder whose name carries the user id), and the names built from an
// instance name. Everything is per user; nothing is machine-wide.
#pragma once
#include <cstdint>
#include <string>

namespace WinCommon {

// The login session of the process: the numeric XDG_SESSION_ID, else 0.
uint32_t LoginSessionId();

// "%1% - %2%" of the product and the kind word, then " - S%04d" of the
// login session.
std::u16string BuildInstanceName(const std::u16string& product, const std::u16string& kindWord, uint32_t session);

// The product's instance folder: $XDG_RUNTIME_DIR/<product> (mode 0700),
// else <temp>/<product>-<uid>. Made when missing; refused (Exception) when
// it, or the runtime folder above it, belongs to another user, is not a
// folder or is open to others.
std::string InstanceFolder(const std::u16string& product);

// Removes the instance folder when nothing is left in it: a program that
// used it leaves nothing behind in the runtime folder.
void RemoveInstanceFolderIfEmpty(const std::string& folder);

// The login name of the effective user (the user database, else $USER).
std::u16string CurrentUserName();

// The file names of an instance in its folder.
std::string InstanceLockPath(const std::string& folder, const std::u16string& instanceName);
std::string InstanceSocketPath(const std::string& folder, const std::u16string& instanceName);
// The POSIX shared-memory name of an instance's record: carries the uid and
// a hash of the instance folder.
std::string InstanceMemoryName(const std::string& folder, const std::u16string& instanceName);

} // namespace WinCommon
