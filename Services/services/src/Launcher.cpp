/*
 * Opens a file or an address by handing it to an external opener program, once ClassifyTarget has
 * judged it by its text and, for a path, by the file's mode. Open runs the whole sequence: it
 * converts the target to UTF-8, classifies it, asks the user interface's host when the verdict is
 * kAsk, starts the opener and reports the outcome to the host. Classification has to come before
 * Spawn, which checks nothing itself. No state is kept between calls, so Open looks up the host
 * anew.
 */
#include "Launcher.h"

#include <platform/IgnoreError.h>
#include <support-proxy/UIHostSlots.h>
#include <support-proxy/WinServicesSlots.h>

#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace services {
namespace {

using SODetails::BasicServiceObjectPtr;

// No address or path of a real document is longer; the system would refuse
// a longer argument anyway (one argument holds at most 128 KiB).
constexpr size_t kMostTargetBytes = 32 * 1024;

// The opener: the desktop's, unless the environment names another program
// (tests name one that opens nothing).
const char* Opener()
{
    // A variable that is set but empty counts as unset. The value is taken as one program name and
    // is not split at spaces, so it cannot carry arguments.
    const char* named = std::getenv("ZURA_OPEN_COMMAND");
    return named != nullptr && *named != '\0' ? named : "xdg-open";
}

// The scheme of an address ("http" of "http://..."), empty for a path.
std::string SchemeOf(const std::string& target)
{
    if (target.empty() || !std::isalpha(static_cast<unsigned char>(target[0]))) {
        return {};
    }
    for (size_t i = 1; i < target.size(); ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        if (c == ':') {
            std::string scheme = target.substr(0, i);
            std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
            return scheme;
        }
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return {};
        }
    }
    return {};
}

// File names the desktop would run rather than show.
bool LooksExecutable(const std::string& path)
{
    struct stat status {};
    // Only regular files are judged by their mode, since directories normally carry execute bits
    // too. When stat fails, the name alone decides.
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0) {
        return true;
    }
    static constexpr std::array<const char*, 14> kRunnable = {".exe", ".com", ".bat", ".cmd", ".sh", ".bash",
        ".desktop", ".run", ".bin", ".appimage", ".jar", ".py", ".pl", ".msi"};
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
    return std::any_of(kRunnable.begin(), kRunnable.end(), [&](const char* extension) {
        const size_t length = std::strlen(extension);
        // The size test keeps the offset above zero, so a target that is just ".sh" does not
        // match. For "setup.EXE", 9 characters long, the last 4 are compared from offset 5 and
        // equal ".exe".
        return lower.size() > length && lower.compare(lower.size() - length, length, extension) == 0;
    });
}

// Runs the opener with the target as its one argument (no shell) and waits
// for it: the opener hands the target to its program and returns.
bool Spawn(const std::string& target)
{
    const std::string program = Opener();
    std::string argument = target;
    char* argv[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An opener ended by a signal counts as a failure, just like one with a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ActionLauncherImpl {
public:
    int32_t Open(const char16_t* target)
    {
        if (target == nullptr) {
            return SO_BAD_PARAMETER;
        }
        const std::u16string wide(target);
        const std::string text = Charsetkit::Utf16ToUtf8(wide);
        const LaunchKind kind = ClassifyTarget(text);
        BasicServiceObjectPtr host = Host();
        bool allowed = kind == LaunchKind::kOpen;
        if (kind == LaunchKind::kAsk && host) {
            // Starts as a no, so an answer that is never filled in refuses the target.
            uint8_t agreed = 0;
            ui_host::AskToOpen(host.get(), wide.c_str(), &agreed);
            allowed = agreed != 0;
        }
        if (!allowed) {
            // A refusal is an ordinary outcome: the host is told 0 and the caller gets
            // SO_SUCCESS_1. A failing opener, further down, is reported the same way but throws.
            Report(host, wide, 0);
            return SO_SUCCESS_1;
        }
        if (!Spawn(text)) {
            Report(host, wide, 0);
            throw ServiceObjectException(SO_STD_EXCEPTION, u"The opener could not open the target.",
                "ActionLauncher::Open", __FILE__, __LINE__);
        }
        Report(host, wide, 1);
        return SO_OK;
    }

private:
    // The user interface's host; none when the program has no user interface.
    static BasicServiceObjectPtr Host()
    {
        try {
            return SP::QueryServiceObject(ui_host::kServiceName);
        } catch (const ServiceObjectException&) {
            platform::IgnoreError("nobody can be asked: every target that needs a yes is refused");
        }
        return {};
    }
    static void Report(const BasicServiceObjectPtr& host, const std::u16string& target, int32_t opened)
    {
        if (host) {
            ui_host::ReportOpen(host.get(), target.c_str(), opened);
        }
    }
};

using LauncherObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::launcher::Interface<ActionLauncherImpl>, ActionLauncherImpl>;
static_assert(LauncherObject::Interface::tableSize == slwin::launcher::kTableSize);

} // namespace

LaunchKind ClassifyTarget(const std::string& target)
{
    // These tests come first because they hold for addresses and paths alike. A leading '-' would
    // be read by the opener as an option, and control characters, such as a line break, have no
    // place in a target.
    if (target.empty() || target.size() > kMostTargetBytes || target[0] == '-'
        || std::any_of(target.begin(), target.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
        return LaunchKind::kRefuse;
    }
    const std::string scheme = SchemeOf(target);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        return LaunchKind::kOpen;
    }
    if (!scheme.empty() && scheme != "file") {
        return LaunchKind::kAsk;
    }
    const std::string path = scheme == "file" ? target.substr(target.find(':') + 1) : target;
    return LooksExecutable(path) ? LaunchKind::kRefuse : LaunchKind::kAsk;
}

BasicServiceObjectPtr CreateActionLauncher()
{
    return LauncherObject::Create();
}

} // namespace services
