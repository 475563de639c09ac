#include "ConvertCommand.h"

#include "Registration.h"

#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <win-specific/Registry.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace Shellverb {
namespace {

std::string Lower(std::string text)
{
    for (char& character : text) {
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return text;
}

std::filesystem::path EntryPath()
{
    std::string product = Lower(Charsetkit::Utf16ToUtf8(BrandLibraryProductName()));
    for (char& character : product) {
        if (character == ' ' || character == '/') {
            character = '-';
        }
    }
    return Browserpeek::ApplicationsFolder(Browserpeek::CurrentScope()) / (product + "-convert.desktop");
}

// Starts `program` with `file` in a session of its own and does not wait for
// it: the grandchild is adopted by init, so no zombie is left. False when
// the program cannot be executed.
bool StartDetached(const std::string& program, const std::string& file)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        if (::fork() != 0) {
            ::_exit(0);
        }
        const char* arguments[] = {program.c_str(), file.c_str(), nullptr};
        ::execv(program.c_str(), const_cast<char* const*>(arguments));
        // The exec failed: its error goes back through the pipe, which a
        // successful exec would have closed without a word.
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return got == 0;
}

} // namespace

std::string LowerExtension(const std::string& file)
{
    const std::string name = std::filesystem::path(file).filename().string();
    const size_t dot = name.rfind('.');
    if (name == "." || name == ".." || dot == std::string::npos) {
        return {};
    }
    return Lower(name.substr(dot));
}

int Convert(const std::vector<std::string>& files, bool email)
{
    if (files.empty()) {
        return kConvertRefused;
    }
    // Only the first file is converted, as the file manager's own verbs do.
    const std::string& file = files.front();
    const std::string extension = LowerExtension(file);
    if (extension.empty() || extension == ".pdf") {
        return kConvertRefused;
    }
    Browserpeek::ServiceSession session;
    const std::u16string settingsPath = BrandProxy::DefaultSettingsRelativePath();
    std::u16string folder;
    try {
        if (email) {
            WinCommon::Registry::SaveInt(WinCommon::Registry::HKEY_CURRENT_USER, settingsPath.c_str(), u"SendMail", 1);
        }
        WinCommon::Registry::LoadStringW(WinCommon::Registry::HKEY_LOCAL_MACHINE, settingsPath, u"", folder);
    } catch (const WinCommon::Exception& error) {
        std::cerr << "shellverb: " << error.what() << "\n";
        return kConvertFailed;
    }
    // Joined as a path: an install folder without a trailing separator works.
    const std::filesystem::path program =
        std::filesystem::path(Charsetkit::Utf16ToUtf8(folder)) / Charsetkit::Utf16ToUtf8(BrandLibraryProductName());
    if (!StartDetached(program.string(), file)) {
        std::cerr << "shellverb: cannot start " << program.string() << "\n";
        return kConvertFailed;
    }
    return kConvertStarted;
}

int RegisterConvertEntry(const std::string& program)
{
    Browserpeek::ServiceSession session;
    const std::filesystem::path entry = EntryPath();
    std::error_code error;
    std::filesystem::create_directories(entry.parent_path(), error);
    std::ofstream file(entry, std::ios::binary | std::ios::trunc);
    // Offered for every file; the command itself refuses PDF documents and
    // files without extension.
    file << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Convert to PDF\n"
         << "Exec=" << Browserpeek::ExecLine(program, "convert %F") << "\n"
         << "MimeType=application/octet-stream;\n"
         << "NoDisplay=true\n"
         << "Terminal=false\n"
         << "Actions=email;\n"
         << "\n"
         << "[Desktop Action email]\n"
         << "Name=Convert to PDF and Email\n"
         << "Exec=" << Browserpeek::ExecLine(program, "convert --email %F") << "\n";
    if (!file.flush()) {
        file.close();
        std::filesystem::remove(entry, error);
        std::cerr << "shellverb: cannot write " << entry.string() << "\n";
        return 1;
    }
    return 0;
}

int UnregisterConvertEntry()
{
    Browserpeek::ServiceSession session;
    std::error_code error;
    std::filesystem::remove(EntryPath(), error);
    if (error) {
        std::cerr << "shellverb: " << error.message() << "\n";
        return 1;
    }
    return 0;
}

} // namespace Shellverb
