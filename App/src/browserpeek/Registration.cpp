#include "Registration.h"

#include "PreviewerSwitch.h"

#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <services/Xdg.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerClient.h>
#include <support-proxy/ModulesRoot.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace Browserpeek {
namespace {

// The first folder of a colon-separated list, or `fallback`.
std::string FirstFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    std::string list = value != nullptr && *value != '\0' ? value : fallback;
    list = list.substr(0, list.find(':'));
    return list.empty() ? fallback : list;
}

std::filesystem::path EntryPath(Scope scope)
{
    return ApplicationsFolder(scope) / Hostwatch::IEPreviewer::DesktopId();
}

// The MIME defaults list; empty names the user's own.
std::string DefaultsList(Scope scope)
{
    if (scope == Scope::User) {
        return {};
    }
    return (std::filesystem::path(FirstFolder("XDG_CONFIG_DIRS", "/etc/xdg")) / "mimeapps.list").string();
}

bool WriteEntry(const std::filesystem::path& path, const std::string& program)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::string product = Charsetkit::Utf16ToUtf8(BrandLibraryProductName());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=" << product << " Browser Previewer\n"
         << "Comment=Opens PDF documents handed over by a web browser\n"
         << "Exec=" << ExecLine(program) << "\n"
         << "MimeType=application/pdf;\n"
         << "NoDisplay=true\n"
         << "Terminal=false\n";
    return static_cast<bool>(file.flush());
}

} // namespace

ServiceSession::ServiceSession()
{
    try {
        const std::u16string folder = Charsetkit::Utf8ToUtf16(ModulesFolder());
        SP::ServiceProviderHolder::Instance();
        const int32_t result = ServiceProviderSetModulesRootDirectory(folder.c_str(), 1, 1, 1);
        if (result != 0) {
            SP::_CheckSetModulesRootDirectoryResult(result);
        }
    } catch (const ServiceObjectException& error) {
        std::cerr << Charsetkit::Utf16ToUtf8(error.Message()) << "\n";
    }
}

ServiceSession::~ServiceSession()
{
    CleanupSingletonStaticDataStorage();
    LoggerClient::Instance().Release();
    ServiceProviderCleanup();
}

std::string ServiceSession::ModulesFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path beside = program.parent_path() / "modules";
    if (std::filesystem::is_directory(beside, error)) {
        return beside.string();
    }
    return (program.parent_path().parent_path() / "modules").string();
}

Scope CurrentScope()
{
    return ::geteuid() == 0 ? Scope::Machine : Scope::User;
}

std::filesystem::path ApplicationsFolder(Scope scope)
{
    const std::string data =
        scope == Scope::Machine ? FirstFolder("XDG_DATA_DIRS", "/usr/local/share") : xdg::DataHome();
    return std::filesystem::path(data) / "applications";
}

std::string ExecLine(const std::string& program, const std::string& arguments)
{
    // A plain path goes in as it is (some readers of the entry, xdg-mime's
    // among them, do not undo quoting). Otherwise: inside double quotes the
    // entry format reserves '"', '`', '$' and '\'
    // (each escaped by a backslash), and the key file's own escaping then
    // doubles every backslash.
    if (program.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string::npos) {
        return program + " " + arguments;
    }
    std::string quoted = "\"";
    for (const char character : program) {
        if (character == '"' || character == '`' || character == '$') {
            quoted += "\\\\";
        } else if (character == '\\') {
            quoted += "\\\\\\";
        } else if (character == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted.push_back(character);
    }
    return quoted + "\" " + arguments;
}

int Register(const std::string& program, Scope scope)
{
    ServiceSession session;
    const std::filesystem::path entry = EntryPath(scope);
    std::error_code error;
    const bool hadEntry = std::filesystem::exists(entry, error);
    if (!WriteEntry(entry, program)) {
        std::cerr << "cannot write " << entry.string() << "\n";
        if (!hadEntry) {
            std::filesystem::remove(entry, error);
        }
        return 1;
    }
    if (!Hostwatch::TakeOverPdfDefault(DefaultsList(scope))) {
        // A failed registration leaves nothing of ours behind.
        std::cerr << "cannot make the entry the default of application/pdf\n";
        Hostwatch::GiveBackPdfDefault(DefaultsList(scope));
        std::filesystem::remove(entry, error);
        return 1;
    }
    return 0;
}

int Unregister(Scope scope)
{
    ServiceSession session;
    const bool restored = Hostwatch::GiveBackPdfDefault(DefaultsList(scope));
    std::error_code error;
    std::filesystem::remove(EntryPath(scope), error);
    if (error) {
        std::cerr << "cannot remove " << EntryPath(scope).string() << ": " << error.message() << "\n";
        return 1;
    }
    return restored ? 0 : 1;
}

} // namespace Browserpeek
