/*
 * Keeps one small text file per registered document in the "sdi" folder below the given folder,
 * named by a hash of the document's canonical path. Register writes process, socket and path as
 * three lines. Find reads them in the same order and returns an entry only when the path matches,
 * the process exists and the socket accepts a connection; an entry that fails one of the last two
 * is deleted. All lookups go through CanonicalPath and EntryPath, so different spellings of a path
 * meet at one file.
 */
#include "win/SdiRegistry.h"

#include "win/WinException.h"

#include <charsetkit/Strings.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace WinCommon {
namespace {

// The multiplication wraps at 64 bits. The result must be the same in every process, because
// processes find each other's entries by the file name made from it.
uint64_t Fnv1a(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash = (hash ^ c) * 0x100000001b3ull;
    }
    return hash;
}

// Signal 0 delivers nothing and only tests for existence; a failure such as EPERM means the
// process is there. Zero and negative ids would address process groups, so they count as gone
// before kill sees them.
bool ProcessIsGone(pid_t process)
{
    return process <= 0 || (::kill(process, 0) != 0 && errno == ESRCH);
}

bool SocketAnswers(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing NUL must fit in sun_path; a longer one counts as no answer instead
    // of being cut to another name.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

SdiRegistry::SdiRegistry(const std::string& folder) : folder_(folder + "/sdi")
{
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot make the document registry \"" + folder_ + "\"");
    }
    struct stat status {};
    if (::lstat(folder_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & 077) != 0) {
        WINCOMMON_THROW("The document registry \"" + folder_ + "\" is not the user's own private folder.");
    }
}

std::string SdiRegistry::CanonicalPath(const std::u16string& document)
{
    std::string path;
    charsetkit::Utf16ToUtf8(document, &path);
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists and normalises the rest, so a
    // document that is not on disk gets a key too.
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? path : canonical.string();
}

std::string SdiRegistry::EntryPath(const std::string& canonical) const
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Fnv1a(canonical)));
    return folder_ + "/" + name;
}

void SdiRegistry::Register(const std::u16string& document, pid_t process, const std::string& socket)
{
    const std::string canonical = CanonicalPath(document);
    const std::string entry = EntryPath(canonical);
    // Written beside the entry and renamed over it: a reader sees the old
    // entry or the new one, never a part.
    const std::string temporary = entry + "." + std::to_string(::getpid()) + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << process << '\n' << socket << '\n' << canonical << '\n';
        if (!out.flush()) {
            ::unlink(temporary.c_str());
            WINCOMMON_THROW("Cannot write the document registry entry \"" + temporary + "\".");
        }
    }
    if (::rename(temporary.c_str(), entry.c_str()) != 0) {
        // Kept first, because unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        WINCOMMON_THROW_SYSTEM(error, "Cannot record the document in \"" + entry + "\"");
    }
}

void SdiRegistry::Unregister(const std::u16string& document, pid_t process)
{
    const std::string entry = EntryPath(CanonicalPath(document));
    std::ifstream in(entry);
    pid_t recorded = 0;
    // Another process may have registered the same document since; its entry stays.
    if (in >> recorded && recorded == process) {
        ::unlink(entry.c_str());
    }
}

std::optional<SdiRegistry::Entry> SdiRegistry::Find(const std::u16string& document)
{
    const std::string canonical = CanonicalPath(document);
    const std::string entryPath = EntryPath(canonical);
    std::ifstream in(entryPath);
    if (!in) {
        return std::nullopt;
    }
    Entry entry;
    std::string processText;
    std::string recordedPath;
    std::getline(in, processText);
    std::getline(in, entry.socket);
    std::getline(in, recordedPath);
    // Another document of the same hash is not this one's entry.
    if (recordedPath != canonical) {
        return std::nullopt;
    }
    char* end = nullptr;
    entry.process = static_cast<pid_t>(std::strtol(processText.c_str(), &end, 10));
    if (end == processText.c_str() || ProcessIsGone(entry.process) || !SocketAnswers(entry.socket)) {
        ::unlink(entryPath.c_str());
        return std::nullopt;
    }
    return entry;
}

} // namespace WinCommon
