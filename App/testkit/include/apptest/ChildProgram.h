#pragma once

// Helpers of the tests that run the application's command-line programs as
// child processes and look at the files they leave.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace AppTest {

struct RunResult {
    int exitCode = -1;
    std::string output;
};

enum class ErrorStream { Inherited, Collected };

// Runs a program with its arguments (no shell) and the given extra
// environment entries ("NAME=value"), and collects its standard output, and
// its standard error as well when asked.
inline RunResult RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
    ErrorStream errors = ErrorStream::Inherited)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        if (errors == ErrorStream::Collected) {
            ::dup2(pipeEnds[1], 2);
        }
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        for (const std::string& entry : environment) {
            ::putenv(const_cast<char*>(entry.c_str()));
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    RunResult result;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Writes a file anew, making its folder first.
inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

} // namespace AppTest
