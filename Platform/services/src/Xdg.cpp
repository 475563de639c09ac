/*
 * Works out the user's base folders from environment variables with fixed fallbacks, reads the
 * documents folder from the user-dirs file, and joins and creates paths. HomeDir feeds the
 * fallbacks, and ConfigHome leads DocumentsDir to the file that ParseUserDirsEntry reads. Where no
 * home folder can be found, functions that depend on it may return an empty string, which callers
 * must check for.
 */
#include <services/Xdg.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace xdg {
namespace {

// The variable's value when it is an absolute path.
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    // An empty value fails the slash test too, so unset, empty and relative values are all treated
    // alike.
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

// The variable, else the home folder joined with `fallback`.
std::string BaseDirectory(const char* variable, std::string_view fallback)
{
    std::string value = AbsoluteVariable(variable);
    if (!value.empty()) {
        return value;
    }
    const std::string home = HomeDir();
    // JoinPath with an empty left side would return the bare fallback, a relative path such as
    // ".config", so a missing home gives an empty result instead.
    return home.empty() ? std::string() : JoinPath(home, fallback);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The quoted value at the start of `rest` with backslash escapes taken, or
// false when the quotes do not close.
bool ReadQuoted(std::string_view rest, std::string& value)
{
    if (rest.empty() || rest.front() != '"') {
        return false;
    }
    value.clear();
    for (size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            return true;
        }
        if (c == '\\') {
            // The character after a backslash is taken literally, so \" gives a quote and \n gives
            // the letter n. A backslash at the very end leaves the quotes unclosed.
            if (++i == rest.size()) {
                return false;
            }
            value.push_back(rest[i]);
            continue;
        }
        value.push_back(c);
    }
    return false;
}

} // namespace

std::string HomeDir()
{
    std::string home = AbsoluteVariable("HOME");
    if (!home.empty()) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with a null found, so both are tested. pw_dir points into
    // buffer, and the return copies it before buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

std::string ConfigHome()
{
    return BaseDirectory("XDG_CONFIG_HOME", ".config");
}
std::string DataHome()
{
    return BaseDirectory("XDG_DATA_HOME", ".local/share");
}
std::string CacheHome()
{
    return BaseDirectory("XDG_CACHE_HOME", ".cache");
}
std::string StateHome()
{
    return BaseDirectory("XDG_STATE_HOME", ".local/state");
}

std::vector<std::string> ConfigDirs()
{
    std::vector<std::string> dirs;
    if (const char* value = std::getenv("XDG_CONFIG_DIRS")) {
        std::stringstream list(value);
        for (std::string entry; std::getline(list, entry, ':');) {
            // "/a::b:/c" gives "/a" and "/c", in that order.
            if (!entry.empty() && entry[0] == '/') {
                dirs.push_back(entry);
            }
        }
    }
    if (dirs.empty()) {
        dirs.push_back("/etc/xdg");
    }
    return dirs;
}

std::string TempDir()
{
    std::string dir = AbsoluteVariable("TMPDIR");
    return dir.empty() ? std::string("/tmp") : dir;
}

std::string DocumentsDir()
{
    const std::string home = HomeDir();
    const std::string config = ConfigHome();
    if (!config.empty()) {
        std::ifstream file(JoinPath(config, "user-dirs.dirs"), std::ios::binary);
        // The file is a handful of lines; a larger one is not a user-dirs file.
        constexpr std::streamsize kMaxUserDirsBytes = 64 * 1024;
        std::string text(kMaxUserDirsBytes, '\0');
        file.read(text.data(), kMaxUserDirsBytes);
        // A file that did not open counts 0 bytes, so the text becomes empty and the home folder
        // is returned below.
        text.resize(static_cast<size_t>(file.gcount()));
        std::string documents = ParseUserDirsEntry(text, "XDG_DOCUMENTS_DIR", home);
        if (!documents.empty()) {
            return documents;
        }
    }
    return home;
}

// The last usable entry wins; a later line that is malformed or relative leaves the earlier result
// in place.
std::string ParseUserDirsEntry(std::string_view text, std::string_view key, const std::string& home)
{
    std::string result;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Moved on before any continue below, or a skipped line would be read forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        while (!line.empty() && IsBlank(line.front())) {
            line.remove_prefix(1);
        }
        // The "=" must follow the key at once, so a longer name beginning with the key does not
        // match.
        if (line.substr(0, key.size()) != key || line.substr(key.size(), 1) != "=") {
            continue;
        }
        std::string value;
        if (!ReadQuoted(line.substr(key.size() + 1), value)) {
            continue;
        }
        constexpr std::string_view kHome = "$HOME";
        // With home "/home/a", "$HOME/Docs" gives "/home/a/Docs". "$HOMEX/Docs" is not expanded
        // and, having no leading slash, is dropped.
        if (value.compare(0, kHome.size(), kHome) == 0
            && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
            if (home.empty()) {
                continue;
            }
            result = home + value.substr(kHome.size());
        } else if (!value.empty() && value[0] == '/') {
            result = value;
        }
    }
    return result;
}

std::string JoinPath(std::string_view left, std::string_view right)
{
    if (left.empty()) {
        return std::string(right);
    }
    if (right.empty()) {
        return std::string(left);
    }
    std::string joined(left);
    if (joined.back() != '/') {
        joined.push_back('/');
    }
    // Leaves a single slash at the joint: "/a/" and "/b" give "/a/b".
    while (!right.empty() && right.front() == '/') {
        right.remove_prefix(1);
    }
    joined.append(right);
    return joined;
}

bool EnsurePrivateDirectory(const std::string& path)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // The search starts at 1 to pass over the root slash: "/a/b" makes "/a", then "/a/b".
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        // Must leave before the loop step, since npos + 1 wraps to 0 and the walk would start
        // over.
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    // mkdir also reports EEXIST for a plain file, so the type is checked here.
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    // Mode 0755 masked with 077 leaves 055, so the folder is narrowed to 0700; mode 0700 leaves 0
    // and needs no change.
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        ::chmod(path.c_str(), 0700);
    }
    return true;
}

} // namespace xdg
