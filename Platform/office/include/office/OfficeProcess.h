// office::OfficeProcess: one private headless LibreOffice for one piece of
// work. It starts `soffice` with a user profile of its own (so that it never
// meets the user's running office or another conversion's) listening on a
// named pipe, and the office bridge (a python3-uno program) connected to
// it, then exchanges one request line and one answer line with the bridge
// per call. Every call has a time-out; after a time-out, at Quit and when
// the object goes, the office is ended by its process id (its whole process
// group) and its profile folder is removed.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace office {

struct OfficeOptions {
    // The office program; a name without a slash is looked up on PATH.
    std::string program = "soffice";
    // The interpreter that sees Debian's python3-uno.
    std::string python = "/usr/bin/python3";
    // How long the office may take to start and accept the bridge.
    std::chrono::milliseconds startTimeout{60000};
    // How long one call may take.
    std::chrono::milliseconds callTimeout{120000};
    // Where the private profile folder is made; empty: the system's
    // temporary folder.
    std::string scratchFolder;
};

// The program's path when it can be run: a path with a slash as it is,
// otherwise the first executable of that name on PATH; empty when none.
std::string FindProgram(const std::string& program);

class OfficeProcess {
public:
    // Starts the office and the bridge and waits until the bridge is
    // connected; null (with the reason in *error) when that fails, and
    // nothing is left running.
    static std::unique_ptr<OfficeProcess> Start(const OfficeOptions& options, std::string* error);

    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;
    ~OfficeProcess();

    // Sends one request (the operation and its arguments) and answers the
    // fields of the bridge's reply. Raises AutomationError when the bridge
    // reports an error, when the answer does not come in time (the office
    // is then ended) or when the office is no longer running.
    std::vector<std::string> Call(const std::vector<std::string>& request);

    // Asks the office to close its documents and end, and ends it by its
    // process id if it has not gone within a few seconds.
    void Quit();

    bool IsRunning() const { return officePid_ > 0; }
    // The process id of the started office program (the leader of the
    // office's process group); 0 once it has been ended.
    pid_t OfficePid() const { return officePid_; }

private:
    OfficeProcess() = default;
    void End();

    OfficeOptions options_;
    std::string profileFolder_;
    std::string pipeName_;
    pid_t officePid_ = 0;
    pid_t bridgePid_ = 0;
    int toBridge_ = -1;
    int fromBridge_ = -1;
    std::string pending_;
};

// The escaping of the line protocol: backslash, tab and line feed become
// "\\\\", "\\t" and "\\n".
// The longest answer line the bridge may send.
inline constexpr size_t kMaxAnswerLine = 64u << 20;

// The fields of one answer line (without its newline): "ready" and its
// fields, or the fields after "ok"; any other answer raises AutomationError
// with the bridge's message (its second field).
std::vector<std::string> AnswerFields(const std::string& line);

std::string EscapeField(const std::string& text);
std::string UnescapeField(const std::string& text);

} // namespace office

namespace office {

// Starts a program with an argument vector (argv[0] looked up on PATH when
// it has no slash) in a process group of its own and leaves it running;
// its status is collected when it ends. False when it cannot be started.
bool LaunchDetached(const std::vector<std::string>& argv);

// Starts a program as LaunchDetached does and watches it for a moment:
// false when it cannot be started or ends with a non-zero status within
// `watch`; true when it ended with 0 or is still running (then left so).
bool LaunchAndWatch(const std::vector<std::string>& argv, std::chrono::milliseconds watch);

// Runs a program to its end: its exit status, or -1 when it cannot be
// started, is ended by a signal or runs past the time-out (it is then
// ended by its process group).
int RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

} // namespace office
