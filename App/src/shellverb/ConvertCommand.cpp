#include "ConvertCommand.h"

#include "CreatorProxy.h"
#include "Registration.h"

#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <win-specific/Registry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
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

// The product's name as a file-name stem: lower case, no spaces or slashes.
std::string ProductStem()
{
    std::string product = Lower(Charsetkit::Utf16ToUtf8(BrandLibraryProductName()));
    for (char& character : product) {
        if (character == ' ' || character == '/') {
            character = '-';
        }
    }
    return product;
}

// One file the registration writes, with the folders below the data folder
// that it may have to make (removed again when empty).
struct ConvertFile {
    std::filesystem::path path;
    std::vector<std::filesystem::path> folders; // innermost first
    std::filesystem::perms mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
        | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
};

// Every file of the registration, in the order RegisterConvertEntry writes
// them: the desktop entry, Nemo's two actions, the FileManager-Actions file,
// Dolphin's service menu (which Dolphin runs only when it is executable).
std::vector<ConvertFile> ConvertFiles()
{
    const Browserpeek::Scope scope = Browserpeek::CurrentScope();
    const std::filesystem::path applications = Browserpeek::ApplicationsFolder(scope);
    const std::filesystem::path data = applications.parent_path();
    const std::string stem = ProductStem();
    const auto executable = std::filesystem::perms::owner_all | std::filesystem::perms::group_read
        | std::filesystem::perms::group_exec | std::filesystem::perms::others_read
        | std::filesystem::perms::others_exec;
    ConvertFile entry{applications / (stem + "-convert.desktop"), {}};
    ConvertFile nemo{
        data / "nemo" / "actions" / (stem + "-convert.nemo_action"), {data / "nemo" / "actions", data / "nemo"}};
    ConvertFile nemoEmail{data / "nemo" / "actions" / (stem + "-convert-email.nemo_action"), nemo.folders};
    ConvertFile actions{data / "file-manager" / "actions" / (stem + "-convert.desktop"),
        {data / "file-manager" / "actions", data / "file-manager"}};
    ConvertFile dolphin{data / "kio" / "servicemenus" / (stem + "-convert.desktop"),
        {data / "kio" / "servicemenus", data / "kio"}, executable};
    return {entry, nemo, nemoEmail, actions, dolphin};
}

bool WriteConvertFile(const ConvertFile& target, const std::string& text)
{
    std::error_code error;
    std::filesystem::create_directories(target.path.parent_path(), error);
    std::ofstream file(target.path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) {
        return false;
    }
    file.close();
    std::filesystem::permissions(target.path, target.mode, error);
    return !error;
}

// Removes the files and then the folders they sit in that are left empty.
bool RemoveConvertFiles(const std::vector<ConvertFile>& files)
{
    bool removed = true;
    for (const ConvertFile& target : files) {
        std::error_code error;
        std::filesystem::remove(target.path, error);
        if (error) {
            std::cerr << "shellverb: cannot remove " << target.path.string() << ": " << error.message() << "\n";
            removed = false;
        }
    }
    for (const ConvertFile& target : files) {
        for (const std::filesystem::path& folder : target.folders) {
            std::error_code error;
            if (!std::filesystem::is_empty(folder, error) || error) {
                break;
            }
            std::filesystem::remove(folder, error);
        }
    }
    return removed;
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
        // The document follows "--": a name is never read as an option.
        const char* arguments[] = {program.c_str(), "--", file.c_str(), nullptr};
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
    // Only the first file is converted, as the file manager's own verbs do;
    // it goes on as the absolute path of an existing regular file.
    std::error_code error;
    const std::string file = std::filesystem::absolute(files.front(), error).lexically_normal().string();
    struct stat status {};
    std::string problem;
    if (error) {
        problem = error.message();
    } else if (::stat(file.c_str(), &status) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        problem = "not a regular file";
    }
    if (!problem.empty()) {
        std::cerr << "shellverb: " << files.front() << ": " << problem << "\n";
        return kConvertRefused;
    }
    const std::string extension = LowerExtension(file);
    if (extension.empty() || extension == ".pdf") {
        return kConvertRefused;
    }
    Browserpeek::ServiceSession session;
    // The verb holds the process's conversion client as the file manager's
    // extension object does; both of its commands start the desktop program
    // and call none of the client's operations.
    const Creator::ICreator& conversionClient = CreatorServiceLib::CreatorProxy::Instance();
    static_cast<void>(conversionClient);
    const std::u16string settingsPath = BrandProxy::DefaultSettingsRelativePath();
    std::u16string folder;
    try {
        if (email) {
            WinCommon::Registry::SaveInt(WinCommon::Registry::HKEY_CURRENT_USER, settingsPath.c_str(), u"SendMail", 1);
        }
        WinCommon::Registry::LoadStringW(WinCommon::Registry::HKEY_LOCAL_MACHINE, settingsPath, u"", folder);
    } catch (const WinCommon::WinException& error) {
        if (error.Code() == 2) {
            // What is missing is the machine setting, not the document.
            std::cerr << "shellverb: the machine setting that names the install folder (the default value of "
                      << Charsetkit::Utf16ToUtf8(settingsPath) << " in the machine's settings) is missing\n";
        } else {
            std::cerr << "shellverb: cannot read the install folder from the machine's settings: " << error.what()
                      << "\n";
        }
        return kConvertFailed;
    } catch (const WinCommon::Exception& error) {
        std::cerr << "shellverb: " << error.what() << "\n";
        return kConvertFailed;
    }
    if (folder.empty()) {
        std::cerr << "shellverb: the machine setting that names the install folder is empty\n";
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
    const std::string convert = Browserpeek::ExecLine(program, "convert -- %F");
    const std::string email = Browserpeek::ExecLine(program, "convert --email -- %F");
    // The entry offers the verb under "Open With"; the action files put it
    // where each file manager shows its context-menu commands. Offered for
    // every file; the command itself refuses PDF documents and files
    // without extension.
    const std::vector<ConvertFile> files = ConvertFiles();
    const std::string texts[] = {
        // The desktop entry ("Open With").
        "[Desktop Entry]\nType=Application\nName=Convert to PDF\nExec=" + convert
            + "\nMimeType=application/octet-stream;\nNoDisplay=true\nTerminal=false\nActions=email;\n\n"
              "[Desktop Action email]\nName=Convert to PDF and Email\nExec="
            + email + "\n",
        // Nemo's actions, one a file.
        "[Nemo Action]\nName=Convert to PDF\nComment=Converts the file to a PDF document\nExec=" + convert
            + "\nSelection=notnone\nExtensions=nodirs;\n",
        "[Nemo Action]\nName=Convert to PDF and Email\nComment=Converts the file to a PDF document and e-mails "
        "it\nExec="
            + email + "\nSelection=notnone\nExtensions=nodirs;\n",
        // The file-manager actions Nautilus and Caja read (FileManager-Actions).
        "[Desktop Entry]\nType=Action\nName=Convert to PDF\nProfiles=file;\n\n[X-Action-Profile file]\nName=Convert to "
        "PDF\nExec="
            + convert + "\nMimeTypes=all/allfiles;\nSelectionCount=>0\n",
        // Dolphin's service menu.
        "[Desktop Entry]\nType=Service\nMimeType=all/allfiles;\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
        "Actions=convert;email;\n\n[Desktop Action convert]\nName=Convert to PDF\nExec="
            + convert + "\n\n[Desktop Action email]\nName=Convert to PDF and Email\nExec=" + email + "\n",
    };
    for (size_t index = 0; index < files.size(); ++index) {
        if (!WriteConvertFile(files[index], texts[index])) {
            std::cerr << "shellverb: cannot write " << files[index].path.string() << "\n";
            RemoveConvertFiles(files);
            return 1;
        }
    }
    return 0;
}

int UnregisterConvertEntry()
{
    Browserpeek::ServiceSession session;
    return RemoveConvertFiles(ConvertFiles()) ? 0 : 1;
}

} // namespace Shellverb
