#include "win/InstanceFolder.h"

#include "win/WinException.h"

#include <charsetkit/Strings.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace WinCommon {
namespace {

// A file name from an instance name: no folder separator, no NUL. A lone
// surrogate reads as U+FFFD, so that a damaged name still names a folder of
// its own instead of the base folder itself.
std::string FileSafe(const std::u16string& instanceName)
{
    std::string name = charsetkit::Utf8Replacing(instanceName);
    for (char& c : name) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    return name;
}

// A folder we may trust: ours, a real folder (not a link), closed to others.
void CheckPrivateFolder(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot inspect the instance folder \"" + path + "\"");
    }
    if (!S_ISDIR(status.st_mode)) {
        WINCOMMON_THROW("The instance folder \"" + path + "\" is not a folder.");
    }
    if (status.st_uid != ::geteuid()) {
        WINCOMMON_THROW("The instance folder \"" + path + "\" belongs to another user.");
    }
    if ((status.st_mode & 077) != 0) {
        WINCOMMON_THROW("The instance folder \"" + path + "\" is open to other users.");
    }
}

void MakePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot make the instance folder \"" + path + "\"");
    }
    CheckPrivateFolder(path);
}

} // namespace

uint32_t LoginSessionId()
{
    const char* text = std::getenv("XDG_SESSION_ID");
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    uint64_t value = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return 0;
        }
        value = value * 10 + static_cast<uint64_t>(*digit - '0');
        if (value > UINT32_MAX) {
            return 0;
        }
    }
    return static_cast<uint32_t>(value);
}

std::u16string BuildInstanceName(const std::u16string& product, const std::u16string& kindWord, uint32_t session)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " - S%04u", session);
    return product + u" - " + kindWord + std::u16string(suffix, suffix + std::strlen(suffix));
}

std::string InstanceFolder(const std::u16string& product)
{
    const std::string name = FileSafe(product);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        // The runtime folder is the user's own by its definition; one that
        // is not is refused rather than trusted.
        CheckPrivateFolder(runtime);
        const std::string folder = std::string(runtime) + "/" + name;
        MakePrivateFolder(folder);
        return folder;
    }
    const char* temp = std::getenv("TMPDIR");
    const std::string base = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
    const std::string folder = base + "/" + name + "-" + std::to_string(::geteuid());
    MakePrivateFolder(folder);
    return folder;
}

void RemoveInstanceFolderIfEmpty(const std::string& folder)
{
    // rmdir removes only an empty folder; one that holds another
    // instance's files stays.
    if (!folder.empty()) {
        ::rmdir(folder.c_str());
    }
}

std::u16string CurrentUserName()
{
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_name != nullptr) {
        return charsetkit::Utf16(found->pw_name).value_or(std::u16string());
    }
    const char* variable = std::getenv("USER");
    return variable != nullptr ? charsetkit::Utf16(variable).value_or(std::u16string()) : std::u16string();
}

std::string InstanceLockPath(const std::string& folder, const std::u16string& instanceName)
{
    return folder + "/" + FileSafe(instanceName) + ".lock";
}

std::string InstanceSocketPath(const std::string& folder, const std::u16string& instanceName)
{
    return folder + "/" + FileSafe(instanceName) + ".sock";
}

std::string InstanceMemoryName(const std::string& folder, const std::u16string& instanceName)
{
    // The folder's hash keeps instances of the same name in different
    // instance folders (runtime folders) apart.
    uint32_t hash = 2166136261u;
    for (unsigned char c : folder) {
        hash = (hash ^ c) * 16777619u;
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    return "/" + FileSafe(instanceName) + " - U" + std::to_string(::geteuid()) + suffix;
}

} // namespace WinCommon
