#include "Registration.h"

#include "PreviewerSwitch.h"

#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <services/Xdg.h>
#include <services/XdgAssociation.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerClient.h>
#include <support-proxy/ModulesRoot.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <vector>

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

std::filesystem::path DefaultsListPath(Scope scope)
{
    const std::string list = DefaultsList(scope);
    return std::filesystem::path(list.empty() ? xdg::JoinPath(xdg::ConfigHome(), "mimeapps.list") : list);
}

// The registration's own record, kept in its desktop entry (keys a reader
// of the entry ignores): what the registration made, to be removed again,
// and for the machine the default it replaced. The machine's record stays
// with the machine's entry; a user's replaced default is kept in that
// user's settings, where the previewer switch keeps it too.
constexpr char kEntrySection[] = "Desktop Entry";
constexpr char kMadeKey[] = "X-Browserpeek-Made";
constexpr char kReplacedKey[] = "X-Browserpeek-Replaced";

struct Record {
    std::vector<std::string> made; // files and folders, in the order they were made
    std::string replaced;
};

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

Record ReadRecord(const std::filesystem::path& entry)
{
    const std::string text = ReadText(entry);
    Record record;
    record.replaced = xdg::KeyFileValue(text, kEntrySection, kReplacedKey);
    std::istringstream made(xdg::KeyFileValue(text, kEntrySection, kMadeKey));
    for (std::string path; std::getline(made, path, ';');) {
        if (!path.empty() && path.front() == '/') {
            record.made.push_back(path);
        }
    }
    return record;
}

// Whether a path can stand in the record: a list separator, a key file's
// escape or a line break would not read back as the same path.
bool Recordable(const std::string& path)
{
    return path.find_first_of(";\\\n\r") == std::string::npos;
}

// Adds to `made` the folders from `folder` up that do not exist yet,
// outermost first, as creating `folder` will make them.
void NoteMissingFolders(std::filesystem::path folder, std::vector<std::string>& made)
{
    std::vector<std::string> missing;
    std::error_code error;
    for (; !folder.empty() && folder != folder.root_path() && !std::filesystem::exists(folder, error);
         folder = folder.parent_path()) {
        missing.push_back(folder.string());
    }
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
        if (Recordable(*path) && std::find(made.begin(), made.end(), *path) == made.end()) {
            made.push_back(*path);
        }
    }
}

// A defaults list with no entry left: only group headers, comments and
// blank lines.
bool HoldsNoEntry(const std::filesystem::path& list)
{
    std::istringstream lines(ReadText(list));
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t\r");
        if (start != std::string::npos && line[start] != '[' && line[start] != '#') {
            return false;
        }
    }
    return true;
}

// Removes, newest first, what the registration made: a folder only when it
// is empty, a defaults list only when it holds no entry any more.
void RemoveMade(const std::vector<std::string>& made)
{
    for (auto path = made.rbegin(); path != made.rend(); ++path) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(*path, error);
        if (status.type() == std::filesystem::file_type::directory) {
            if (std::filesystem::is_empty(*path, error) && !error) {
                std::filesystem::remove(*path, error);
            }
        } else if (status.type() == std::filesystem::file_type::regular && HoldsNoEntry(*path)) {
            std::filesystem::remove(*path, error);
        }
    }
}

bool WriteEntry(const std::filesystem::path& path, const std::string& program, const Record& record)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::string product = Charsetkit::Utf16ToUtf8(BrandLibraryProductName());
    std::string made;
    for (const std::string& item : record.made) {
        made += item + ";";
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=" << product << " Browser Previewer\n"
         << "Comment=Opens PDF documents handed over by a web browser\n"
         << "Exec=" << ExecLine(program) << "\n"
         << "MimeType=application/pdf;\n"
         << "NoDisplay=true\n"
         << "Terminal=false\n";
    if (!made.empty()) {
        file << kMadeKey << "=" << made << "\n";
    }
    if (!record.replaced.empty()) {
        file << kReplacedKey << "=" << record.replaced << "\n";
    }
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
    const std::filesystem::path list = DefaultsListPath(scope);
    std::error_code error;
    const bool hadEntry = std::filesystem::exists(entry, error);
    // A registration over an earlier one keeps that one's record.
    Record record = hadEntry ? ReadRecord(entry) : Record{};
    NoteMissingFolders(entry.parent_path(), record.made);
    NoteMissingFolders(list.parent_path(), record.made);
    if (!std::filesystem::exists(list, error) && Recordable(list.string())
        && std::find(record.made.begin(), record.made.end(), list.string()) == record.made.end()) {
        record.made.push_back(list.string());
    }
    const std::string own = Hostwatch::IEPreviewer::DesktopId();
    if (scope == Scope::Machine) {
        // Our own entry is never kept as the one to go back to.
        const std::string current = Hostwatch::DefaultApplicationIn(list.string(), "application/pdf");
        if (!current.empty() && current != own) {
            record.replaced = current;
        }
    }
    if (!WriteEntry(entry, program, record)) {
        std::cerr << "cannot write " << entry.string() << "\n";
        if (!hadEntry) {
            std::filesystem::remove(entry, error);
            RemoveMade(record.made);
        }
        return 1;
    }
    const bool taken = scope == Scope::Machine
        ? Hostwatch::SetDefaultApplicationIn(list.string(), "application/pdf", own)
        : Hostwatch::TakeOverPdfDefault(DefaultsList(scope));
    if (!taken) {
        // A failed registration leaves nothing of ours behind.
        std::cerr << "cannot make the entry the default of application/pdf in " << list.string() << "\n";
        Unregister(scope);
        return 1;
    }
    return 0;
}

int Unregister(Scope scope)
{
    ServiceSession session;
    const std::filesystem::path entry = EntryPath(scope);
    const std::filesystem::path list = DefaultsListPath(scope);
    const Record record = ReadRecord(entry);
    bool restored = true;
    if (scope == Scope::Machine) {
        // Only our own entry is taken back: a handler chosen since stays.
        const std::string own = Hostwatch::IEPreviewer::DesktopId();
        if (Hostwatch::DefaultApplicationIn(list.string(), "application/pdf") == own) {
            restored = Hostwatch::SetDefaultApplicationIn(list.string(), "application/pdf", record.replaced);
        }
    } else {
        restored = Hostwatch::GiveBackPdfDefault(DefaultsList(scope));
    }
    std::error_code error;
    std::filesystem::remove(entry, error);
    if (error) {
        std::cerr << "cannot remove " << entry.string() << ": " << error.message() << "\n";
        return 1;
    }
    RemoveMade(record.made);
    return restored ? 0 : 1;
}

} // namespace Browserpeek
