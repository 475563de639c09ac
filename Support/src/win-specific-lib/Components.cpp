/*
 * Tells whether a desktop entry is installed by looking for a file of that name in the
 * "applications" folder under each XDG data folder. The user's folder is tried before the system
 * ones, and the search ends at the first hit. The environment is read again on each call.
 */
#include <win-specific/Components.h>

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace WinCommon {
namespace {

std::vector<std::string> ApplicationFolders()
{
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        folders.push_back(dataHome);
    } else if (home != nullptr && home[0] == '/') {
        folders.push_back(std::string(home) + "/.local/share");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An empty variable counts as unset and gives the two default folders.
    std::stringstream list(dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share");
    for (std::string folder; std::getline(list, folder, ':');) {
        // Relative entries are not valid in the list and are skipped.
        if (!folder.empty() && folder[0] == '/') {
            folders.push_back(folder);
        }
    }
    return folders;
}

} // namespace

bool IsComponentInstalled(const std::string& desktopEntry)
{
    // Refusing a slash keeps the lookup directly inside each applications folder.
    if (desktopEntry.empty() || desktopEntry.find('/') != std::string::npos || desktopEntry[0] == '.') {
        return false;
    }
    for (const std::string& folder : ApplicationFolders()) {
        struct stat status {};
        // stat follows links, so a link to a regular file counts, while a directory does not.
        if (::stat((folder + "/applications/" + desktopEntry).c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            return true;
        }
    }
    return false;
}

} // namespace WinCommon
