/*
 * Runs a headless LibreOffice with a private profile and talks to it through a Python bridge
 * process, one request line and one answer line at a time. Start writes the bridge script,
 * launches both processes and waits for the greeting; Call then sends escaped, tab-separated
 * fields over a socket pair and blocks for the answer. A lost connection, a time-out or an
 * overlong answer leads to End, which kills what is left and removes the pipe's socket and the
 * folder, after which Call raises. The launch functions at the end share Spawn and FindProgram but
 * need neither office nor bridge.
 */
#include "office/OfficeProcess.h"

#include "office/AutomationError.h"

#include "BridgeScript.h"
#include "platform/IgnoreError.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; Spawn passes it on so that children inherit the
// environment.
extern char** environ;

namespace office {

namespace {

using Clock = std::chrono::steady_clock;

// How long a quitting office may take to end before it is ended by force.
constexpr std::chrono::milliseconds kQuitGrace{5000};

// The directory test is needed because access with X_OK also succeeds for a folder that may be
// searched.
bool IsExecutable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path);
}

// A file URL for a local path: the characters a path segment may hold and
// "/" stay, every other byte is percent-escaped.
std::string FileUrl(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
            url += static_cast<char>(c);
            continue;
        }
        url += '%';
        url += kHex[c >> 4];
        url += kHex[c & 15];
    }
    return url;
}

// The result points into the strings of `arguments`, which must outlive it and stay unchanged
// until the spawn is done. The closing null is how posix_spawn finds the end of the list.
std::vector<char*> ArgumentVector(std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts the program at `executable` with an argument vector (never through
// a shell). Its
// standard input is `input` (or /dev/null when -1), its standard output
// `output` (or /dev/null), its standard error the file `errorFile` (or
// /dev/null). With newGroup it leads a process group of its own, so that
// it can be ended together with the processes it starts.
pid_t Spawn(const std::string& executable, std::vector<std::string> arguments, int input, int output,
    const std::string& errorFile, bool newGroup)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // dup2 leaves the copy without close-on-exec, so a socket made with SOCK_CLOEXEC still reaches
    // the child, but just under the standard numbers.
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string errorPath = errorFile.empty() ? "/dev/null" : errorFile;
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    short flags = 0;
    if (newGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means "the child's own pid", which is why kill(-pid) later reaches the child and
        // its descendants in that group.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    // The child starts with the default signal dispositions and no blocked
    // signals, whatever the caller's are.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // The mask and the default set above take effect only when their flags are set here.
    flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    posix_spawnattr_setflags(&attributes, flags);
    std::vector<char*> argv = ArgumentVector(arguments);
    pid_t pid = 0;
    const int status = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error instead of setting errno. Failure becomes 0, which callers
    // must check for, since kill with pid 0 would signal the caller's own group.
    return status == 0 ? pid : 0;
}

// A name for the office's pipe that no other conversion of this machine
// uses at the same time.
std::string UniquePipeName()
{
    // The pid tells processes apart, the counter tells calls within one process apart, and the
    // clock covers a pid that is used again later.
    static std::atomic<unsigned> counter{0};
    const auto now = Clock::now().time_since_epoch().count();
    return "zura-office-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-"
        + std::to_string(static_cast<unsigned long long>(now) % 1000000007ULL);
}

// send may take just part of the data, so the loop goes on from `written`. MSG_NOSIGNAL turns a
// closed peer into a false result, where SIGPIPE would end the whole program.
bool WriteAll(int socket, const std::string& data)
{
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = send(socket, data.data() + written, data.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Splitting comes before unescaping, so an escaped tab inside a field cannot be taken for a
// separator. The result has at least one field, even for an empty line, and empty fields between
// tabs are kept.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(UnescapeField(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace

// Tab and newline frame the protocol, so neither may appear raw in a field. The backslash is
// doubled to keep the coding reversible: a real tab goes out as backslash and "t", a real
// backslash followed by "t" as two backslashes and "t".
std::string EscapeField(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string UnescapeField(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        // Any character other than "t" or "n" stands for itself, which is also how a doubled
        // backslash becomes one.
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

// A name with a slash is taken as a path and not searched for; other names are tried in each PATH
// folder in order, and the first executable wins. An empty result means not found.
std::string FindProgram(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return IsExecutable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    // The comparison includes the end, so that a trailing empty entry counts: for "/bin:" the
    // second round starts at 5, the length, and looks in the current folder.
    while (start <= folders.size()) {
        size_t colon = folders.find(':', start);
        if (colon == std::string::npos)
            colon = folders.size();
        std::string folder = folders.substr(start, colon - start);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + program;
        if (IsExecutable(candidate))
            return candidate;
        start = colon + 1;
    }
    return {};
}

std::unique_ptr<OfficeProcess> OfficeProcess::Start(const OfficeOptions& options, std::string* error)
{
    std::string ignored;
    std::string& reason = error != nullptr ? *error : ignored;
    const std::string office = FindProgram(options.program);
    if (office.empty()) {
        reason = "the office program \"" + options.program + "\" cannot be found";
        return nullptr;
    }
    if (!IsExecutable(options.python)) {
        reason = "the interpreter \"" + options.python + "\" cannot be found";
        return nullptr;
    }
    std::error_code code;
    const std::filesystem::path scratch = options.scratchFolder.empty() ? std::filesystem::temp_directory_path(code)
                                                                        : std::filesystem::path(options.scratchFolder);
    // mkdtemp replaces the X's in place and creates the folder for this user alone, so the string
    // holds the real path afterwards.
    std::string folderTemplate = (scratch / "zura-office-XXXXXX").string();
    if (mkdtemp(folderTemplate.data()) == nullptr) {
        reason = "no private folder for the office: " + std::string(std::strerror(errno));
        return nullptr;
    }
    // From here on the object owns the folder, so each later return of nullptr runs the
    // destructor, and End clears away whatever had been started by then.
    std::unique_ptr<OfficeProcess> process(new OfficeProcess());
    process->options_ = options;
    process->profileFolder_ = folderTemplate;
    const std::string script = folderTemplate + "/office_bridge.py";
    {
        std::ofstream out(script, std::ios::binary);
        out << kOfficeBridgeScript;
        if (!out) {
            reason = "the office bridge cannot be written";
            return nullptr;
        }
    }
    const std::string pipe = UniquePipeName();
    process->pipeName_ = pipe;
    // LibreOffice passes a second start on the same profile to the instance already running, so a
    // profile of its own keeps this office separate. It leads a process group because End signals
    // the whole group.
    process->officePid_ = Spawn(office,
        {office, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
            "-env:UserInstallation=" + FileUrl(folderTemplate + "/profile"),
            "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"},
        -1, -1, {}, true);
    if (process->officePid_ == 0) {
        reason = "the office program cannot be started";
        return nullptr;
    }
    int ends[2];
    // One socket pair carries both directions. Close-on-exec keeps its ends out of other programs
    // started meanwhile.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        reason = "no connection to the office bridge";
        return nullptr;
    }
    const double seconds = std::chrono::duration<double>(options.startTimeout).count();
    process->bridgePid_ = Spawn(options.python, {options.python, script, pipe, std::to_string(seconds)}, ends[1],
        ends[1], folderTemplate + "/bridge.log", false);
    // The parent must drop its copy of the bridge's end; while it stayed open, recv would not
    // report end of file when the bridge dies.
    close(ends[1]);
    process->toBridge_ = ends[0];
    process->fromBridge_ = ends[0];
    if (process->bridgePid_ == 0) {
        reason = "the office bridge cannot be started";
        return nullptr;
    }
    // The bridge retries its connection until the start time-out; a little
    // more is allowed here for the interpreter's own start.
    try {
        // The longer limit holds for the greeting alone: a start time-out of 60 s waits up to 65
        // s. The caller's own limit is put back before the first real request.
        process->options_.callTimeout = options.startTimeout + std::chrono::milliseconds(5000);
        const std::vector<std::string> answer = process->Call({});
        process->options_.callTimeout = options.callTimeout;
        if (answer.empty() || answer[0] != "ready") {
            reason = "the office bridge did not connect";
            return nullptr;
        }
    } catch (const AutomationError& failure) {
        reason = std::string("the office did not start: ") + failure.what();
        return nullptr;
    }
    return process;
}

OfficeProcess::~OfficeProcess()
{
    End();
}

// Request and answer strictly alternate and nothing here locks, so calls on one object must not
// overlap.
std::vector<std::string> OfficeProcess::Call(const std::vector<std::string>& request)
{
    if (toBridge_ < 0)
        throw AutomationError("the office is not running");
    // An empty request reads the bridge's greeting.
    if (!request.empty()) {
        std::string line;
        for (const std::string& field : request) {
            if (!line.empty())
                line += '\t';
            line += EscapeField(field);
        }
        line += '\n';
        if (!WriteAll(toBridge_, line)) {
            End();
            throw AutomationError("the office bridge has gone");
        }
    }
    // The limit covers the whole answer, not each piece of it, so a bridge that sends a few bytes
    // now and then cannot extend it.
    const Clock::time_point deadline = Clock::now() + options_.callTimeout;
    size_t newline;
    while ((newline = pending_.find('\n')) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            // The connection cannot be used after a time-out: a late answer would be read as the
            // answer to the next request.
            End();
            throw AutomationError("the office did not answer in time");
        }
        pollfd wait{fromBridge_, POLLIN, 0};
        // Waiting in steps of at most a second keeps the value within int; the loop then works out
        // the time left anew.
        const int ready = poll(&wait, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = recv(fromBridge_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            End();
            throw AutomationError("the office bridge has gone");
        }
        pending_.append(buffer, static_cast<size_t>(n));
        // An answer is a line of a few fields; a bridge that sends on and
        // on without ending its line is not waited for.
        if (pending_.size() > kMaxAnswerLine) {
            End();
            throw AutomationError("the office bridge sent an answer longer than " + std::to_string(kMaxAnswerLine >> 20)
                + " MiB");
        }
    }
    const std::string line = pending_.substr(0, newline);
    // Bytes after the newline stay in pending_ for the next call.
    pending_.erase(0, newline + 1);
    // An error answer raises from here with both processes still running, so the caller can send
    // another request, unlike the failures above, which end the office.
    return AnswerFields(line);
}

// "ok" is removed and "ready" is kept, so Start can tell the greeting from an answer: "ok", tab,
// "5" gives {"5"}, and a bare "ok" gives an empty list. Any other first word raises, with the
// second field as the message when there is one.
std::vector<std::string> AnswerFields(const std::string& line)
{
    std::vector<std::string> fields = SplitFields(line);
    if (fields[0] == "ready" || fields[0] == "ok") {
        if (fields[0] == "ok")
            fields.erase(fields.begin());
        return fields;
    }
    throw AutomationError(fields.size() > 1 ? fields[1] : "the office bridge answered nothing it knows");
}

// Asks the office to quit, gives it time to save its state and go, then lets End remove the rest.
// If the request times out or the bridge is gone, Call has already run End, and the loop below
// finds no pid to wait for.
void OfficeProcess::Quit()
{
    if (toBridge_ >= 0) {
        try {
            options_.callTimeout = std::min(options_.callTimeout, kQuitGrace);
            Call({"quit"});
        } catch (const AutomationError&) {
            platform::IgnoreError("an office that cannot quit by itself is ended below");
        }
    }
    const Clock::time_point deadline = Clock::now() + kQuitGrace;
    while (officePid_ > 0 && Clock::now() < deadline) {
        if (waitpid(officePid_, nullptr, WNOHANG) == officePid_) {
            // Whatever the program left in its group goes with it.
            kill(-officePid_, SIGKILL);
            // Once collected, the pid may be given to another process, so it is cleared before End
            // could signal it.
            officePid_ = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    End();
}

// Can run repeatedly and after a partial start: each resource is reset once released, and unset
// ones are skipped. The folder goes last, when the processes that use it are dead. The destructor
// calls this, so the file operations take an error code instead of throwing.
void OfficeProcess::End()
{
    if (toBridge_ >= 0)
        close(toBridge_);
    // Both members hold the same descriptor, so one close serves both. The value -1 is what makes
    // later calls raise.
    toBridge_ = fromBridge_ = -1;
    if (bridgePid_ > 0) {
        // The bridge was started without a group of its own, so it is signalled by pid; a negative
        // pid would name no group of its making.
        kill(bridgePid_, SIGKILL);
        waitpid(bridgePid_, nullptr, 0);
        bridgePid_ = 0;
    }
    if (officePid_ > 0) {
        kill(-officePid_, SIGKILL);
        waitpid(officePid_, nullptr, 0);
        officePid_ = 0;
    }
    if (!pipeName_.empty()) {
        // An office ended by force leaves the socket of its pipe behind.
        std::error_code code;
        const std::filesystem::path socket = "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + pipeName_;
        if (std::filesystem::is_socket(socket, code))
            std::filesystem::remove(socket, code);
        pipeName_.clear();
    }
    if (!profileFolder_.empty()) {
        std::error_code code;
        std::filesystem::remove_all(profileFolder_, code);
        profileFolder_.clear();
    }
}

} // namespace office

namespace office {

// True means just that the program was started; how it ends is not reported. The search uses
// argv[0], and the program receives argv unchanged.
bool LaunchDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    const std::string program = FindProgram(argv[0]);
    if (program.empty())
        return false;
    const pid_t started = Spawn(program, argv, -1, -1, {}, true);
    if (started <= 0)
        return false;
    // The program runs on; a thread of its own collects its status when it
    // ends, so that it leaves no zombie behind.
    std::thread([started] { waitpid(started, nullptr, 0); }).detach();
    return true;
}

namespace {

// Polls the child's status until the deadline: true with the status when
// it ended in time.
bool WaitUntil(pid_t child, std::chrono::steady_clock::time_point deadline, int& status)
{
    // The status is read before the clock, so even a deadline already past gives the child one
    // look.
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return true;
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

// A program that fails early is told from one that stays up. With a watch of 2 s, an exit with
// code 3 after 0.1 s gives false, an exit with 0 gives true, and a program still running at 2 s
// gives true and is left to run.
bool LaunchAndWatch(const std::vector<std::string>& argv, std::chrono::milliseconds watch)
{
    if (argv.empty())
        return false;
    const std::string program = FindProgram(argv[0]);
    if (program.empty())
        return false;
    const pid_t started = Spawn(program, argv, -1, -1, {}, true);
    if (started <= 0)
        return false;
    int status = 0;
    if (WaitUntil(started, std::chrono::steady_clock::now() + watch, status))
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Still running: as in LaunchDetached, a thread collects the status later.
    std::thread([started] { waitpid(started, nullptr, 0); }).detach();
    return true;
}

// Returns the exit code, 0 to 255, or -1 when the program was not found, did not start, was ended
// by a signal or ran past the time-out.
int RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds timeout)
{
    if (argv.empty())
        return -1;
    const std::string program = FindProgram(argv[0]);
    if (program.empty())
        return -1;
    const pid_t started = Spawn(program, argv, -1, -1, {}, true);
    if (started <= 0)
        return -1;
    int status = 0;
    if (!WaitUntil(started, std::chrono::steady_clock::now() + timeout, status)) {
        // The group is killed, so helpers the program started go too; the wait then collects the
        // program itself.
        kill(-started, SIGKILL);
        waitpid(started, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace office
