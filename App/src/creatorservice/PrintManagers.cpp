#include "PrintManagers.h"

#include <office/OfficeProcess.h>
#include <platform/IgnoreError.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <codecvt>
#include <locale>
#include <stdexcept>
#include <vector>

namespace CreatorServiceLib {

std::string NarrowPath(const std::wstring& path)
{
    std::wstring_convert<std::codecvt_utf8<wchar_t>> convert("", L"");
    return convert.to_bytes(path);
}

std::wstring WidePath(const std::string& path)
{
    std::wstring_convert<std::codecvt_utf8<wchar_t>> convert("", L"");
    return convert.from_bytes(path);
}

namespace {

// A relative name starting with a dash is passed as "./NAME", so that no
// program reads it as an option.
std::string ArgumentPath(const std::string& file)
{
    return file[0] == '-' ? "./" + file : file;
}

// The path as bytes; empty when it cannot be a file name (a NUL inside, or
// no UTF-8 form).
std::string CheckedPath(const std::wstring& path)
{
    try {
        std::string file = NarrowPath(path);
        return file.find('\0') == std::string::npos ? file : std::string();
    } catch (const std::range_error&) {
        platform::IgnoreError("a path without a byte form names no file");
        return {};
    }
}

std::vector<char*> Argv(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Runs the program and waits; its exit status, or -1 when it did not run.
int RunAndWait(std::vector<std::string> args)
{
    std::vector<char*> argv = Argv(args);
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the program in a session of its own and does not wait for it
// (a second fork leaves no child behind); true when exec succeeded.
bool StartDetached(std::vector<std::string> args)
{
    std::vector<char*> argv = Argv(args);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int error = errno;
                (void)!write(report[1], &error, sizeof error);
            }
            _exit(0);
        }
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
        }
        execv(argv[0], argv.data());
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return got == 0;
}

} // namespace

void OfficeManager::CloseOpenedDocuments()
{
    for (const std::wstring& name : openedDocuments_) {
        CloseDocument(name);
    }
    openedDocuments_.clear();
}

bool OfficeManager::PrintThroughOffice(const std::wstring& path) const
{
    const std::string file = CheckedPath(path);
    const std::string program = office::FindProgram(setup_.soffice);
    if (setup_.queue.empty() || file.empty() || program.empty()) {
        return false;
    }
    return RunAndWait({program, "--headless", "--norestore", "--pt", setup_.queue, ArgumentPath(file)}) == 0;
}

bool UnknownFormatManager::Print(const std::wstring& path)
{
    const std::string file = CheckedPath(path);
    const std::string program = office::FindProgram(setup_.opener);
    if (file.empty() || program.empty()) {
        return false;
    }
    return StartDetached({program, ArgumentPath(file)});
}

} // namespace CreatorServiceLib
