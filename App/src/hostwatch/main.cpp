// hostwatch: the user's background service. It serves the kernel bridge on
// $XDG_RUNTIME_DIR/<product>/hostwatch.sock: started by a client that finds
// no service (and then ending 1 s after its last client), or by systemd's
// user socket unit, which hands it the listening socket. The switches write
// and remove those units; the exit code is the switch's result.
#include "KernelBridgeService.h"

#include <atom/atom.h>
#include <hostwatch/KernelBridge.h>
#include <hubloader/hubloader.h>
#include <platform/IgnoreError.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <services/Xdg.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerClient.h>
#include <support-proxy/ModulesRoot.h>
#include <win/WinException.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Lines of the service's own events; they go to standard error.
void EventLine(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

#define HOSTWATCH_LOG(text, level) LoggerClient::Instance().LogNarrow((text), (level), __FILE__, __LINE__, __func__)

std::string ProgramPath()
{
    char path[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string UnitBaseName()
{
    std::string product = Charsetkit::Utf16ToUtf8(BrandLibraryProductName());
    for (char& character : product) {
        character =
            std::isalnum(static_cast<unsigned char>(character)) ? static_cast<char>(std::tolower(character)) : '-';
    }
    return product + "-hostwatch";
}

std::string UnitFolder()
{
    return xdg::JoinPath(xdg::ConfigHome(), "systemd/user");
}

// Whether the user's systemd manager runs: it listens on its private socket
// in the runtime folder.
bool UserManagerRuns()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return false;
    }
    struct stat status {};
    return ::stat(xdg::JoinPath(runtime, "systemd/private").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Runs "systemctl --user ARGUMENTS..." (found on the PATH, no shell) and
// waits for it; true when it succeeded.
bool Systemctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"systemctl", "--user"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "systemctl", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A text as a unit file takes it: "%" starts a specifier there.
std::string UnitText(const std::string& text)
{
    std::string escaped;
    for (const char character : text) {
        escaped += character == '%' ? std::string("%%") : std::string(1, character);
    }
    return escaped;
}

int RemoveUnits()
{
    const std::string base = UnitBaseName();
    const bool manager = UserManagerRuns();
    if (manager) {
        // Stopped and disabled while the manager still knows the units.
        Systemctl({"disable", "--now", base + ".socket", base + ".service"});
    }
    std::error_code error;
    for (const char* suffix : {".socket", ".service"}) {
        std::filesystem::remove(xdg::JoinPath(UnitFolder(), base + suffix), error);
        if (error) {
            EventLine("Could not delete service");
            return Hostwatch::HresultFromWin32(5);
        }
    }
    if (manager) {
        Systemctl({"daemon-reload"});
    }
    return 0;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file.flush());
}

// The socket unit listens on the service's socket and starts the service
// unit on the first connection, handing it the socket. The socket's path is
// written below "%t", the manager's runtime folder, so that the unit names
// the socket of whichever session the manager serves. With a user manager
// running, the units are loaded and the socket enabled and started;
// otherwise the commands to do so are printed.
int WriteUnits()
{
    RemoveUnits();
    const std::string folder = UnitFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string base = UnitBaseName();
    const std::string product = Charsetkit::Utf16ToUtf8(BrandLibraryProductName());
    std::string socketPath;
    try {
        socketPath = Hostwatch::ServiceSocketPath();
    } catch (const WinCommon::Exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return Hostwatch::HresultFromWin32(5);
    }
    std::string listen = UnitText(socketPath);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtimeFolder = runtime != nullptr ? std::string(runtime) + "/" : std::string();
    if (!runtimeFolder.empty() && runtimeFolder != "/"
        && socketPath.compare(0, runtimeFolder.size(), runtimeFolder) == 0) {
        listen = "%t/" + UnitText(socketPath.substr(runtimeFolder.size()));
    }
    const std::string socketUnit = "[Unit]\nDescription=" + UnitText(product)
        + " background service socket\n\n"
          "[Socket]\nListenStream="
        + listen
        + "\nSocketMode=0600\nDirectoryMode=0700\n\n"
          "[Install]\nWantedBy=sockets.target\n";
    const std::string serviceUnit = "[Unit]\nDescription=" + UnitText(product) + " background service\nRequires=" + base
        + ".socket\n\n[Service]\nType=simple\nExecStart=\"" + UnitText(ProgramPath()) + "\"\n";
    if (!WriteFile(xdg::JoinPath(folder, base + ".socket"), socketUnit)
        || !WriteFile(xdg::JoinPath(folder, base + ".service"), serviceUnit)) {
        EventLine("Could not start service");
        return Hostwatch::HresultFromWin32(5);
    }
    const std::string commands = "systemctl --user daemon-reload && systemctl --user enable --now " + base + ".socket";
    if (!UserManagerRuns()) {
        std::printf("The units are in %s; no systemd user manager runs here. To start the service on demand, run:\n"
                    "  %s\n",
            folder.c_str(), commands.c_str());
        return 0;
    }
    if (!Systemctl({"daemon-reload"}) || !Systemctl({"enable", "--now", base + ".socket"})) {
        std::fprintf(stderr, "The units are in %s, but the user manager did not take them; run:\n  %s\n",
            folder.c_str(), commands.c_str());
        return Hostwatch::HresultFromWin32(1058); // ERROR_SERVICE_DISABLED
    }
    return 0;
}

// The switch words: "-" or "/" and a name, compared without regard to case.
bool HasSwitch(int argc, char** argv, const char* name)
{
    for (int index = 1; index < argc; ++index) {
        const char* word = argv[index];
        if (*word != '-' && *word != '/') {
            continue;
        }
        while (*word == '-' || *word == '/') {
            ++word;
        }
        if (::strcasecmp(word, name) == 0) {
            return true;
        }
    }
    return false;
}

void SetUpServiceProvider()
{
    const std::string program = ProgramPath();
    if (program.empty()) {
        return;
    }
    try {
        const std::u16string folder = Charsetkit::Utf8ToUtf16(program.substr(0, program.rfind('/')));
        SP::ServiceProviderHolder::Instance();
        const int32_t result = ServiceProviderSetModulesRootDirectory(folder.c_str(), 1, 1, 1);
        if (result != 0) {
            SP::_CheckSetModulesRootDirectoryResult(result);
        }
        ServiceProviderRegService("Logger", "ConsoleLogger", "logger.dll", "single", 0);
    } catch (const ServiceObjectException& error) {
        // The service runs on without a logger.
        std::fprintf(stderr, "%s\n", Charsetkit::Utf16ToUtf8(error.Message()).c_str());
    }
}

void CleanUp()
{
    CleanupSingletonStaticDataStorage();
    LoggerClient::Instance().Release();
    ServiceProviderCleanup();
}

// The socket systemd handed over, or -1.
int PassedSocket()
{
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    if (pid == nullptr || fds == nullptr || std::strtol(pid, nullptr, 10) != ::getpid()
        || std::strtol(fds, nullptr, 10) < 1) {
        return -1;
    }
    return 3; // SD_LISTEN_FDS_START
}

int Run()
{
    // The service holds no folder of its starter's.
    if (::chdir("/") != 0) {
        EventLine("Cannot change to the root folder");
    }
    SetUpServiceProvider();
    HOSTWATCH_LOG("Service started", LoggerClient::kVerbose);
    int result = 0;
    try {
        Hostwatch::KernelBridgeServer::Options options;
        options.listenFd = PassedSocket();
        options.exitWhenIdle = options.listenFd < 0;
        if (options.listenFd < 0) {
            options.socketPath = Hostwatch::ServiceSocketPath();
        }
        Hostwatch::KernelBridgeServer server(options);
        if (server.Open()) {
            EventLine("Service started/resumed");
            result = server.Run();
        }
    } catch (const WinCommon::Exception& error) {
        HOSTWATCH_LOG(error.Message(), LoggerClient::kFailure);
        std::fprintf(stderr, "%s\n", error.what());
        result = 1;
    }
    HOSTWATCH_LOG("Service stopped", LoggerClient::kVerbose);
    EventLine("Service stopped");
    try {
        CleanUp();
    } catch (...) {
        platform::IgnoreError("errors of the clean-up at the end are swallowed");
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const bool unregister = HasSwitch(argc, argv, "UnregServer") || HasSwitch(argc, argv, "UnregServerPerUser");
    const bool reg = HasSwitch(argc, argv, "RegServer") || HasSwitch(argc, argv, "RegServerPerUser");
    if (unregister || reg) {
        // Both registration forms leave a plain local server: no units.
        return RemoveUnits();
    }
    if (HasSwitch(argc, argv, "Service")) {
        return WriteUnits();
    }
    return Run();
}
