// The user's folders after the XDG base-directory and user-dirs
// conventions. Paths are UTF-8; a variable counts only when it holds an
// absolute path, as the conventions say.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace xdg {

// $HOME, or the home folder of the user database; "" when neither is known.
std::string HomeDir();
// $XDG_CONFIG_HOME, else ~/.config ("" without a home folder).
std::string ConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();
// $XDG_CACHE_HOME, else ~/.cache.
std::string CacheHome();
// $XDG_STATE_HOME, else ~/.local/state.
std::string StateHome();
// The absolute entries of $XDG_CONFIG_DIRS in order, else /etc/xdg.
std::vector<std::string> ConfigDirs();
// $TMPDIR, else /tmp.
std::string TempDir();
// XDG_DOCUMENTS_DIR of user-dirs.dirs in ConfigHome(), else the home folder.
std::string DocumentsDir();

// The value of `key` in the text of a user-dirs.dirs file: the last line
// `key="value"` whose value is "$HOME", starts with "$HOME/" (the home folder
// replaces it) or is absolute; a backslash takes the next character as it
// stands. "" when there is none.
std::string ParseUserDirsEntry(std::string_view text, std::string_view key, const std::string& home);

// `left` and `right` joined with one '/' (nothing added when either is empty).
std::string JoinPath(std::string_view left, std::string_view right);

// Creates `path` with its missing parents, each with mode 0700. An existing
// `path` owned by this user is narrowed to 0700 when others could reach it.
// False (errno set) when a folder cannot be made or `path` is not a folder.
bool EnsurePrivateDirectory(const std::string& path);

} // namespace xdg
