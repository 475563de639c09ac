/*
 * Runs an external installer process and talks to it over a socket pair, one text line for a
 * request and one for its answer. An operation whose names pass the check builds its own session
 * on a worker thread and waits for it, so no connection is kept between calls. The session starts
 * the process in its constructor and records a failed start in failure_; Ask then returns nothing,
 * and SessionFailure logs the recorded code and turns it into the result.
 */
#include "InstallerImpl.h"

#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerClient.h>
#include <win-specific/Registry.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <future>
#include <optional>

namespace setupbridge {
namespace {

constexpr char kSourceFile[] = "installer";
// An answer longer than this is no number: the rest of the line is dropped.
constexpr size_t kLongestAnswer = 64;
// The exit code pkexec gives when the user dismisses its prompt.
constexpr int kPromptDismissed = 126;

void LogFailure(const std::string& text, int32_t line, const char* function)
{
    LoggerClient::Instance().LogNarrow(text, LoggerClient::kFailure, kSourceFile, line, function);
}

// One run of the outside installer: started at construction, ended (and
// reaped) when the object goes.
class InstallerSession {
public:
    InstallerSession()
    {
        const std::u16string settings = BrandProxy::DefaultSettingsRelativePath();
        std::u16string program;
        std::u16string elevation = u"pkexec";
        // The two settings differ in weight: without a program the session is unusable and stops
        // here, while a missing elevation command is only logged and the start goes on.
        try {
            WinCommon::Registry::LoadStringW(WinCommon::Registry::HKEY_LOCAL_MACHINE, settings, u"InstallerProgram",
                program);
        } catch (const WinCommon::Exception& error) {
            LogFailure(std::string("No installer program is configured: ") + error.what(), __LINE__, __func__);
            failure_ = kHrClassNotRegistered;
            return;
        }
        try {
            WinCommon::Registry::LoadStringW(WinCommon::Registry::HKEY_LOCAL_MACHINE, settings, u"ElevationCommand",
                elevation);
        } catch (const WinCommon::Exception& error) {
            // Absent: the default command.
            LoggerClient::Instance().LogNarrow(std::string("ElevationCommand: ") + error.what(), LoggerClient::kVerbose,
                kSourceFile, __LINE__, __func__);
        }
        if (program.empty()) {
            failure_ = kHrClassNotRegistered;
            return;
        }
        std::vector<std::string> arguments;
        // Each setting becomes a single argument as it stands, with no shell and no splitting at
        // spaces. For root, or with an empty elevation command, the program itself is argv[0].
        if (::geteuid() != 0 && !elevation.empty()) {
            arguments.push_back(Charsetkit::Utf16ToUtf8(elevation));
        }
        arguments.push_back(Charsetkit::Utf16ToUtf8(program));
        Start(arguments);
    }

    ~InstallerSession()
    {
        // Closing comes before reaping: the installer sees the end of its input and can finish. In
        // the other order, waitpid would wait for a process that is itself still waiting for a
        // request.
        if (socket_ >= 0) {
            ::close(socket_);
        }
        Reap();
    }

    // A copy would close the same descriptor and wait for the same child a second time.
    InstallerSession(const InstallerSession&) = delete;
    InstallerSession& operator=(const InstallerSession&) = delete;

    // The failure that keeps the session from answering, 0 while it can.
    int32_t Failure() const { return failure_; }

    // Sends one request and reads its answer; nothing when the installer
    // ended or wrote no line (Failure() then says why).
    std::optional<std::string> Ask(const std::string& request)
    {
        // The first failure sticks: later requests send nothing and leave the recorded code as it
        // is.
        if (failure_ != 0) {
            return std::nullopt;
        }
        const std::string line = request + "\n";
        size_t sent = 0;
        while (sent < line.size()) {
            // MSG_NOSIGNAL: an installer that has ended must not end us.
            const ssize_t wrote = ::send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                return Ended();
            }
            // A stream socket may take only part of the line, so the next round goes on from the
            // first unsent byte.
            sent += static_cast<size_t>(wrote);
        }
        std::string answer;
        for (;;) {
            char character = 0;
            // Reading one byte at a time takes nothing beyond the line break, so no buffer has to
            // be carried over to the next request.
            const ssize_t got = ::recv(socket_, &character, 1, 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                // A last line that lacks its line break still counts as an answer; the end of the
                // stream with nothing read is a failure.
                return answer.empty() ? Ended() : std::optional<std::string>(answer);
            }
            if (character == '\n') {
                return answer;
            }
            if (answer.size() < kLongestAnswer) {
                answer.push_back(character);
            }
        }
    }

private:
    // Success here only means that the fork worked. A program that cannot be executed shows up
    // later, when Ask meets the end of the stream.
    void Start(const std::vector<std::string>& arguments)
    {
        int ends[2];
        // ends[0] stays with this process and ends[1] becomes the child's standard input and
        // output. Both close on exec, but the copies made by dup2 do not carry that flag and stay
        // open in the installer.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            failure_ = kHrFail;
            return;
        }
        child_ = ::fork();
        if (child_ < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            failure_ = kHrFail;
            return;
        }
        if (child_ == 0) {
            ::dup2(ends[1], 0);
            ::dup2(ends[1], 1);
            std::vector<char*> argv;
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        // The child's end is closed on this side first: recv reports the end of the stream only
        // once no copy of that end is open, and would otherwise block after the installer has
        // gone.
        socket_ = ends[0];
    }

    // The installer has gone: its exit says what happened.
    std::optional<std::string> Ended()
    {
        ::close(socket_);
        // Keeps the destructor from closing this number again, when it could already belong to
        // another open file.
        socket_ = -1;
        const int code = Reap();
        if (code == kPromptDismissed) {
            failure_ = kHrCancelled;
        } else if (code == 127) {
            // The child exits with 127 when execvp fails, so a program that cannot be run gives
            // the same code as one that is not configured.
            failure_ = kHrClassNotRegistered;
        } else {
            failure_ = kHrFail;
        }
        return std::nullopt;
    }

    int Reap()
    {
        // Makes a second call harmless: after Ended() has reaped the child, the destructor comes
        // through here and gets the stored code without another wait.
        if (child_ <= 0) {
            return exitCode_;
        }
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
        // A child ended by a signal has no exit code; the -1 leads Ended() to the general failure.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }

    pid_t child_ = -1;
    int socket_ = -1;
    int exitCode_ = -1;
    int32_t failure_ = 0;
};

// The whole text must be one int32_t: "6" gives 6, while an empty line, "6 ok", "+6" or a number
// out of range gives nothing.
std::optional<int32_t> Number(const std::optional<std::string>& answer)
{
    if (!answer) {
        return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(answer->data(), answer->data() + answer->size(), value);
    if (error != std::errc() || end != answer->data() + answer->size()) {
        return std::nullopt;
    }
    return value;
}

// A failure of the session: the dismissed prompt counts as done where the
// operation allows it.
int32_t SessionFailure(const InstallerSession& session, bool cancelIsSuccess)
{
    const int32_t failure = session.Failure();
    // The code is logged in unsigned decimal, so 0x80004005 appears as 2147500037.
    LogFailure("The installer failed with " + std::to_string(static_cast<uint32_t>(failure)), __LINE__, __func__);
    return cancelIsSuccess && failure == kHrCancelled ? 0 : failure;
}

// Queues the modules in order; the first answer other than 0 stops.
int32_t InstallInSession(InstallerSession& session, const std::vector<std::u16string>& modules)
{
    // All modules share one session, and so one start of the elevation command. Nothing here takes
    // back modules already queued when a later one stops the loop.
    for (const std::u16string& module : modules) {
        const std::string name = Charsetkit::Utf16ToUtf8(module);
        const std::optional<std::string> answer = session.Ask("install " + name);
        if (!answer) {
            return SessionFailure(session, true);
        }
        const std::optional<int32_t> result = Number(answer);
        // An empty optional equals no number, so an unreadable answer passes both comparisons and
        // ends as an undefined value.
        if (result == 0) {
            LoggerClient::Instance().Log(u"Module '" + module + u"' was successfully queued for installation",
                LoggerClient::kInformation, kSourceFile, __LINE__, __func__);
            continue;
        }
        if (result == 1) {
            LogFailure("KelpInstallerCom::InstallModule has returned 'ErrorNoGUI'", __LINE__, __func__);
        } else {
            LogFailure("KelpInstallerCom::InstallModule has returned undefined value", __LINE__, __func__);
        }
        return kHrFail;
    }
    return session.Failure() == 0 ? 0 : SessionFailure(session, true);
}

// Runs a job on a worker of its own and waits for it; what the job throws
// reaches the caller.
template <class Job>
int32_t RunJob(Job job)
{
    // The async policy forces a new thread, and get() blocks until it is done. That wait is what
    // lets the jobs capture their caller's locals by reference.
    return std::async(std::launch::async, std::move(job)).get();
}

// Requests are separated by line breaks: a name such as "a\nupdate" would go out as two requests
// and put the answers out of step.
bool HasLineBreak(const std::u16string& module)
{
    return module.find_first_of(u"\r\n") != std::u16string::npos;
}

} // namespace

int32_t InstallerImpl::GetModuleStatus(const std::u16string& module, int32_t& status)
{
    if (HasLineBreak(module)) {
        return static_cast<int32_t>(0x80070057);
    }
    // Starting from the caller's value is what leaves status unchanged after a failure or an
    // answer other than 6, 7 and 8.
    int32_t answered = status;
    const int32_t hr = RunJob([&module, &answered]() -> int32_t {
        InstallerSession session;
        const std::optional<std::string> answer = session.Ask("status " + Charsetkit::Utf16ToUtf8(module));
        if (!answer) {
            // A dismissed prompt stays a failure here, since no status was learned; installing and
            // updating report it as 0.
            return SessionFailure(session, false);
        }
        const std::optional<int32_t> value = Number(answer);
        if (value == 6) {
            answered = 1;
        } else if (value == 7) {
            answered = 2;
        } else if (value == 8) {
            answered = 3;
        }
        return 0;
    });
    status = answered;
    return hr;
}

int32_t InstallerImpl::InstallModule(const std::u16string& module)
{
    return InstallModules({module});
}

int32_t InstallerImpl::InstallModules(const std::vector<std::u16string>& modules)
{
    // Every name is checked before the installer starts, so a bad last name does not leave the
    // earlier ones queued.
    for (const std::u16string& module : modules) {
        if (HasLineBreak(module)) {
            return static_cast<int32_t>(0x80070057);
        }
    }
    return RunJob([&modules]() -> int32_t {
        InstallerSession session;
        if (session.Failure() != 0) {
            return SessionFailure(session, true);
        }
        return InstallInSession(session, modules);
    });
}

int32_t InstallerImpl::Update()
{
    return RunJob([]() -> int32_t {
        InstallerSession session;
        // Any line that arrives counts as done, whatever it says; the operation fails only when no
        // answer comes.
        if (!session.Ask("update")) {
            return SessionFailure(session, true);
        }
        return 0;
    });
}

} // namespace setupbridge
