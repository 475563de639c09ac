// What the oracle tests share: pdfprobe and Debian's python, and running
// outside tools through the shell with safely quoted arguments.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace oracletest {

inline const std::string kProbe = std::string(ZURA_BINARY_DIR) + "/bin/pdfprobe";
// Debian's interpreter, which sees the python3-* packages (pikepdf, ...).
inline const std::string kPython = "/usr/bin/python3";

// Runs a shell command; its exit status, or -1 when it did not exit.
inline int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One shell word, whatever the text holds.
inline std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; its standard output and exit status.
inline std::pair<std::string, int> Capture(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {output, -1};
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace oracletest
