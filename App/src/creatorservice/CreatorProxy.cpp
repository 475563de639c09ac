/*
 * Runs conversion jobs against the server. CreateFromFile picks a print manager for the file's
 * kind and passes its Print as a callback to Create, which announces the job, makes its two
 * events, prints and, if asked, waits for one of them. A job keeps one connection, so a
 * cancellation goes over the same socket as the announcement. Failed calls travel as CallError and
 * end here as a false result plus the stored error text; other exceptions, such as one from the
 * print action, reach the caller. The error text is guarded by a mutex, and a later success does
 * not clear it.
 */
#include "CreatorProxy.h"

#include "OfficeDetection.h"

#include <platform/IgnoreError.h>
#include <win/InstanceFolder.h>
#include <win/SingleAppGuard.h>
#include <win/WinException.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace CreatorServiceLib {
namespace {

// A failed server call: its HRESULT and the server's description (empty
// when it gave none).
struct CallError {
    int32_t hr;
    std::wstring description;
};

// Prefers the system's text for the code and falls back in two steps: a fixed sentence for
// kHrServerExecFailure, then the bare number, so the result is never empty. A code 0x80041234
// without a text gives "Unknown error 0x80041234".
std::wstring ErrorMessage(int32_t hr)
{
    std::string text = WinCommon::GetHresultMessage(static_cast<uint32_t>(hr));
    if (text.empty() && hr == kHrServerExecFailure) {
        text = "Server execution failed\r\n";
    }
    if (text.empty()) {
        // The longest text is 16 characters of prefix, 8 digits and the terminator, 25 in all.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "Unknown error 0x%08X", static_cast<uint32_t>(hr));
        text = buffer;
    }
    return WidePath(text);
}

// Encodes for the wire, low byte first. A wchar_t above 0xFFFF needs a surrogate pair: U+1F600
// less 0x10000 is 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00, so the bytes are
// 3D D8 00 DE.
std::string Utf16Le(const std::wstring& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    auto put = [&bytes](uint32_t unit) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    };
    for (wchar_t c : text) {
        auto code = static_cast<uint32_t>(c);
        if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            put(0xD800 + (code >> 10));
            put(0xDC00 + (code & 0x3FF));
        } else {
            put(code & 0xFFFF);
        }
    }
    return bytes;
}

// One connection to the server for one operation.
class ServerConnection {
public:
    ServerConnection(const std::string& socketPath, std::chrono::milliseconds timeout)
    {
        if (socketPath.empty()) {
            throw CallError{kHrClassNotRegistered, {}};
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A path as long as the field is refused too, since the zeroed address must keep one byte
        // to end the string.
        if (socketPath.size() >= sizeof address.sun_path) {
            throw CallError{kHrClassNotRegistered, {}};
        }
        std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            // The destructor does not run for an object whose constructor throws, so the socket
            // has to be closed here.
            Close();
            throw CallError{kHrServerExecFailure, {}};
        }
        // A server that stops answering ends the call instead of holding
        // the caller forever.
        timeval limit{};
        limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        // The remainder below one second goes into microseconds: 1500 ms becomes 1 s and 500000
        // us.
        limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    ~ServerConnection() { Close(); }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Sends one request and reads its answer; a negative HRESULT, a broken
    // connection or a malformed answer is thrown as CallError.
    void Call(const std::string& method, const std::wstring& text)
    {
        const std::string payload = Utf16Le(text);
        // The length counts bytes, not characters: EnableIEPrinting with "-1 5" sends
        // "EnableIEPrinting 8", a newline and 8 bytes.
        const std::string request = method + " " + std::to_string(payload.size()) + "\n" + payload;
        if (!SendAll(request)) {
            throw CallError{kHrServerExecFailure, {}};
        }
        std::string line;
        char c = 0;
        // An answer line is short; a longer one is not an answer.
        while (line.size() < 4096) {
            // Reads one byte at a time so that nothing behind the newline is taken from the
            // socket; the connection may carry another call.
            const ssize_t got = recv(fd_, &c, 1, 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || c == '\n') {
                break;
            }
            line.push_back(c);
        }
        // Only a finished line leaves the newline in c. A closed connection, a timeout or a line
        // of 4096 bytes leaves some other character there and counts as a failed server.
        if (c != '\n') {
            throw CallError{kHrServerExecFailure, {}};
        }
        // Without a space, find gives npos and the whole line is the code. For "0x80004005 Out of
        // paper" the code is "0x80004005" and the text behind the space becomes the description.
        const std::string code = line.substr(0, line.find(' '));
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(code.c_str(), &end, 16);
        // The whole code must be a number: "0x" alone is too short, and "0xZZ" stops the
        // conversion at the x. The upper limit matters where unsigned long has 64 bits.
        if (code.size() < 3 || code.compare(0, 2, "0x") != 0 || *end != '\0' || errno != 0 || value > 0xFFFFFFFFUL) {
            throw CallError{kHrUnexpected, {}};
        }
        // Going through 32 bits turns the top bit into the sign: 0x80004005 becomes -2147467259, a
        // failure, while 0x00000001 stays positive and passes as success.
        const auto hr = static_cast<int32_t>(static_cast<uint32_t>(value));
        if (hr < 0) {
            const size_t space = line.find(' ');
            throw CallError{hr, space == std::string::npos ? std::wstring() : WidePath(line.substr(space + 1))};
        }
    }

private:
    // Repeats until all bytes are out, as send may accept only a part. MSG_NOSIGNAL turns a
    // vanished server into an error return; without it SIGPIPE could end the process.
    bool SendAll(const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    void Close()
    {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    int fd_ = -1;
};

// One event of a job: the guard the server sets, and its lock file, which
// goes with the job so that jobs leave nothing behind in the folder.
struct JobEvent {
    std::unique_ptr<WinCommon::SingleAppGuard> guard;
    std::string lockPath;
    JobEvent() = default;
    JobEvent(const JobEvent&) = delete;
    JobEvent& operator=(const JobEvent&) = delete;
    ~JobEvent()
    {
        // An event that was not made here has no guard, so the lock file of another owner of the
        // same name is left alone.
        if (guard) {
            guard.reset();
            ::unlink(lockPath.c_str());
        }
    }
};

void MakeEvent(JobEvent& event, const std::string& folder, const std::wstring& name)
{
    try {
        std::u16string wide;
        for (wchar_t c : name) {
            // The names are ASCII, a prefix and a CreatorId, so the narrowing loses nothing.
            wide.push_back(static_cast<char16_t>(c));
        }
        auto guard = std::make_unique<WinCommon::SingleAppGuard>(folder, wide);
        if (guard->AlreadyExists()) {
            return; // someone else's object of that name; not ours to wait on
        }
        guard->Reset();
        event.lockPath = WinCommon::InstanceLockPath(folder, wide);
        // Stored last: if the lock path cannot be built, the event stays empty and its destructor
        // has nothing to remove.
        event.guard = std::move(guard);
    } catch (const std::exception&) {
        platform::IgnoreError("an event that cannot be made is left empty; a waiting job then fails");
    }
}

using Clock = std::chrono::steady_clock;

// Waits for either event; true when success is signalled (success wins
// when both are), false on failure or when the limit runs out.
bool WaitForSignal(const WinCommon::SingleAppGuard& failure, const WinCommon::SingleAppGuard& success,
    std::chrono::milliseconds limit)
{
    // The steady clock keeps the deadline fixed when the system time is changed.
    const auto deadline = Clock::now() + limit;
    using WaitResult = WinCommon::SingleAppGuard::WaitResult;
    for (;;) {
        if (success.Wait(std::chrono::milliseconds(0)) == WaitResult::Signalled) {
            return true;
        }
        if (failure.Wait(std::chrono::milliseconds(0)) == WaitResult::Signalled) {
            // Success may have been set between the two polls, so it is asked once more before the
            // failure counts.
            return success.Wait(std::chrono::milliseconds(0)) == WaitResult::Signalled;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        // Blocks on success alone; a failure is noticed on the next round, after about 20 ms. The
        // same pause is how far the wait can overrun its limit.
        if (success.Wait(std::chrono::milliseconds(20)) == WaitResult::Signalled) {
            return true;
        }
    }
}

} // namespace

CreatorProxy::CreatorProxy(CreatorConfig config) : config_(std::move(config)) {}

namespace {

std::atomic<bool> g_instanceDestroyed{false};

// The process-wide instance; its destruction at exit is remembered so that
// a late request is refused instead of reaching a destroyed object.
struct InstanceHolder {
    CreatorProxy proxy{MachineCreatorConfig()};
    // This body runs before the proxy member is destroyed, so the flag is already set while the
    // proxy is being taken down.
    ~InstanceHolder() { g_instanceDestroyed = true; }
};

} // namespace

CreatorProxy& CreatorProxy::Instance()
{
    if (g_instanceDestroyed) {
        throw std::logic_error("Dead Reference Detected");
    }
    static InstanceHolder holder;
    return holder.proxy;
}

void CreatorProxy::SetErrorText(const std::wstring& text)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (&text != &errorText_) {
        errorText_ = text;
    }
}

std::wstring CreatorProxy::GetErrorText() const
{
    std::lock_guard<std::mutex> hold(lock_);
    // Returns a copy made under the lock, which stays valid when another thread sets a new text.
    return errorText_;
}

std::wstring CreatorProxy::NewCreatorId()
{
    try {
        boost::uuids::random_generator generate;
        std::string text = boost::uuids::to_string(generate());
        // Boost writes the 36 characters in lower case; the registry form wants capitals and adds
        // the two braces.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        return L"{" + WidePath(text) + L"}";
    } catch (const std::exception&) {
        platform::IgnoreError("without randomness the job is named by the fixed word");
        return L"CreatorId";
    }
}

// Without wait or without reportFailure, true only means that the print action succeeded, not that
// the server finished the job. A failure signal and an expired limit both give false and leave the
// error text as it was.
bool CreatorProxy::Create(Creator::CreatorSettings& settings, const std::function<bool()>& printAction, bool wait,
    bool reportFailure)
{
    Creator::CreatorContext context;
    context.CreatorSetts = settings;
    context.SessionIdContext.SessionId = WinCommon::LoginSessionId();
    context.CreatorId = NewCreatorId();
    context.NeedResponse = false;
    try {
        const std::wstring xml = Creator::ToXml(context);
        ServerConnection server(config_.socketPath, config_.callTimeout);
        server.Call("BeginJob", xml);
        // The events are made after the server accepted the job, so a refused one creates none,
        // and before printing, so a server that finishes quickly finds them.
        JobEvent failure;
        MakeEvent(failure, config_.eventFolder, L"fail_" + context.CreatorId);
        JobEvent success;
        MakeEvent(success, config_.eventFolder, L"success_" + context.CreatorId);
        if (!printAction) {
            throw std::bad_function_call();
        }
        if (!printAction()) {
            if (reportFailure) {
                // Sends the same record again, with the same CreatorId. If this call fails, its
                // text is stored and the result is still false.
                server.Call("CancelJob", xml);
            }
            return false;
        }
        if (!wait || !reportFailure) {
            return true;
        }
        if (!failure.guard || !success.guard) {
            return false;
        }
        return WaitForSignal(*failure.guard, *success.guard, config_.waitLimit);
    } catch (const CallError& error) {
        SetErrorText(error.description.empty() ? ErrorMessage(error.hr) : error.description);
        return false;
    }
}

bool CreatorProxy::CreateFromFile(Creator::CreatorSettings& settings, const std::wstring& path, bool wait)
{
    const FileKind kind = ClassifyPath(NarrowPath(path), LibreOfficeInstallation(config_.print.soffice));
    std::shared_ptr<OfficeManager> manager;
    switch (kind) {
    case kWordDocument:
        manager = std::make_shared<WordManager>(config_.print);
        // The caller's settings are changed, and Create copies them into the record afterwards, so
        // the flag must be set before that call. HTML printed through Word leaves it alone.
        settings.DisableSetDefaultPrinter = true;
        break;
    case kHtmlThroughWord: manager = std::make_shared<WordManager>(config_.print); break;
    case kExcelWorkbook: manager = std::make_shared<ExcelManager>(config_.print); break;
    case kPowerPointPresentation: manager = std::make_shared<PowerPointManager>(config_.print); break;
    default: manager = std::make_shared<UnknownFormatManager>(config_.print); break;
    }
    std::function<bool()> action = [manager, path] { return manager->Print(path); };
    const bool result = Create(settings, action, wait, true);
    // The action holds its own share of the manager, so the manager is destroyed only when both
    // are released, after Create is done with it.
    action = nullptr;
    manager.reset();
    return result;
}

// There is no result to return, so a failure shows only in the error text.
void CreatorProxy::EnableIEPrinting(bool enable, int32_t value)
{
    try {
        ServerConnection server(config_.socketPath, config_.callTimeout);
        server.Call("EnableIEPrinting", std::wstring(enable ? L"-1 " : L"0 ") + std::to_wstring(value));
    } catch (const CallError& error) {
        SetErrorText(error.description.empty() ? ErrorMessage(error.hr) : error.description);
    }
}

} // namespace CreatorServiceLib
