// browserpeek ADDRESS: the program a browser starts for "application/pdf".
// It copies the local document to a free name in the user's own folder
// of the temporary folder and starts the desktop program with the copy, so that the browser
// may remove its own download while the document stays open.
//
// browserpeek --register [user] and --unregister install and remove the
// desktop entry that makes the browser start this program.
//
// Exit codes: 1 when the desktop program cannot be started, 2 for an
// address that names no local document (a browser downloads a document
// before it hands it over, so a remote address is never expected here).
#include "Registration.h"
#include "TempCopyNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace {

constexpr char kFallbackName[] = "Temporary File[1].pdf";

constexpr char kUsage[] = "usage: browserpeek ADDRESS | --register [user] | --unregister | --help\n"
                          "  ADDRESS        an absolute path or a file: URL of a PDF document on this machine;\n"
                          "                 a private copy of it is opened in the desktop program\n"
                          "  --register     make browserpeek the handler of application/pdf; run as root, it\n"
                          "                 registers for the whole machine, otherwise for the calling user\n"
                          "  --unregister   remove that registration and give the previous handler back\n";

// The desktop program: "app" beside this program.
std::filesystem::path DesktopProgram()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return self.parent_path() / "app";
}

// A name that is one plain element of a path; anything else is replaced, so
// that a copy never lands outside the temporary folder.
std::string SafeName(std::string name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos) {
        return kFallbackName;
    }
    return name;
}

// Copies older than this are removed when the next copy is made: a browser
// hands each download over once, and the viewer has long read it by then.
constexpr auto kCopyLifetime = std::chrono::hours(24);

// The user's own folder for copies, "browserpeek-UID" in the temporary
// folder: made 0700, and refused unless it is a real folder of this user
// that nobody else may enter (the shared temporary folder is anyone's).
std::filesystem::path CopyFolder()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("browserpeek-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::filesystem::filesystem_error("cannot make the folder for copies", folder,
            std::error_code(errno, std::generic_category()));
    }
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & 077) != 0) {
        throw std::filesystem::filesystem_error("the folder for copies is not the user's own", folder,
            std::make_error_code(std::errc::permission_denied));
    }
    return folder;
}

// Earlier copies past their lifetime go; one in use elsewhere stays readable
// to whoever has it open.
void RemoveOldCopies(const std::filesystem::path& folder)
{
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError)) {
            continue;
        }
        const auto written = entry.last_write_time(entryError);
        if (!entryError && now - written > kCopyLifetime) {
            std::filesystem::remove(entry.path(), entryError);
        }
    }
}

// The bytes of `source` in a new file at `target`, readable by the user
// only; false with errno set when the target exists or a write fails (a
// half-written target is removed).
bool CopyPrivately(int source, const std::filesystem::path& target)
{
    const int output = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (output < 0) {
        return false;
    }
    char buffer[65536];
    bool written = ::lseek(source, 0, SEEK_SET) == 0;
    while (written) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            written = got == 0;
            break;
        }
        for (ssize_t done = 0; done < got && written;) {
            const ssize_t put = ::write(output, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            written = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    const int error = errno;
    if (::close(output) != 0) {
        written = false;
    }
    if (!written) {
        ::unlink(target.c_str());
        errno = error;
    }
    return written;
}

// The copy of the document `source` (open as `input`) in the user's folder
// for copies, or `source` itself when no copy can be made there.
std::string CopyForViewer(const std::string& source, int input)
{
    try {
        const std::filesystem::path folder = CopyFolder();
        RemoveOldCopies(folder);
        std::string name = SafeName(Browserpeek::NameFromUrl(source));
        for (;;) {
            const std::filesystem::path target = Browserpeek::UniqueTempPath(folder, name);
            if (CopyPrivately(input, target)) {
                return target.string();
            }
            // Taken between the probe and the creation: the next free name.
            if (errno != EEXIST) {
                throw std::filesystem::filesystem_error("cannot copy the document", target,
                    std::error_code(errno, std::generic_category()));
            }
            name = target.filename().string();
        }
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "browserpeek: no temporary copy of " << source << " (" << error.code().message()
                  << "); opening the document itself\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "browserpeek: no temporary copy of " << source
                  << " (out of memory); opening the document itself\n";
    }
    return source;
}

int Registration(int argc, char** argv)
{
    const Browserpeek::Scope scope = Browserpeek::CurrentScope();
    if (std::strcmp(argv[1], "--unregister") == 0 && argc == 2) {
        return Browserpeek::Unregister(scope);
    }
    if (argc == 2 || (argc == 3 && ::strcasecmp(argv[2], "user") == 0)) {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            std::cerr << "browserpeek: " << error.message() << "\n";
            return 1;
        }
        return Browserpeek::Register(self.string(), scope);
    }
    std::cerr << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--register") == 0 || std::strcmp(argv[1], "--unregister") == 0)) {
        return Registration(argc, argv);
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 2) {
        std::cerr << kUsage;
        return 2;
    }
    // Only the address of an existing local file goes on, and only after
    // "--": an address never reaches the desktop program as an option.
    const std::string path = Browserpeek::LocalPathFromAddress(argv[1]);
    if (path.empty()) {
        std::fprintf(stderr, "browserpeek: \"%s\" is not the address of a local document\n", argv[1]);
        return 2;
    }
    const int input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (input < 0 || ::fstat(input, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "browserpeek: %s: %s\n", path.c_str(),
            input < 0 ? std::strerror(errno) : "not a regular file");
        return 2;
    }
    const std::string document = CopyForViewer(path, input);
    ::close(input);
    const std::filesystem::path program = DesktopProgram();
    if (!program.empty()) {
        std::string programText = program.string();
        char endOfOptions[] = "--";
        char* arguments[] = {programText.data(), endOfOptions, const_cast<char*>(document.c_str()), nullptr};
        ::execv(programText.c_str(), arguments);
    }
    std::perror("browserpeek: cannot start the desktop program");
    return 1;
}
