// The hand-over between two instances of the desktop program over a Unix
// stream socket in the user's instance folder. The running instance's UI
// listens; a later instance sends each of its files as one frame
//   {u32 0x4F544646, u32 length in units, length UTF-16 units of the path}
// and waits for a one-byte answer (1 opened, 0 refused), then a navigate
// frame {u32 0x610, u32 length, the activation token} that asks the UI to
// come forward. The sender talks only to a peer of its own user whose
// process is the one the instance's record names.
//
// The listener takes any process of the user as a peer, so it trusts no
// frame: a text that is not well-formed UTF-16 or holds a NUL, and a path
// that is not absolute or holds a control character, is answered 0 without
// reaching a handler, a handler that throws is answered 0, each
// frame must arrive whole within one deadline, and every connection is
// served on a thread of its own, so that a peer that stalls holds only its
// own connection.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace WinCommon {

constexpr uint32_t kHandOverTag = 0x4F544646; // "FFTO"
constexpr uint32_t kNavigateMessage = 0x610;
// The longest text a frame carries, in UTF-16 units; a peer that announces
// more is dropped.
constexpr uint32_t kMaxFrameUnits = 32768;
// How long a whole frame may take to arrive, from its first byte, and how
// long a connection may stay idle between frames.
constexpr std::chrono::milliseconds kFrameDeadline{5000};
// Connections served at once; one more is closed at once (its sender opens
// its own window).
constexpr size_t kMaxConnections = 16;

// True when `text` is well-formed UTF-16 (every surrogate in a pair) and
// holds no NUL: the only texts a frame may carry.
bool IsFrameText(const std::u16string& text);
// True when `path` may be handed over: absolute (the sender resolves a
// relative one against its own folder) and without control characters (a
// line break would start a second line wherever the path is shown).
bool IsHandOverPath(const std::u16string& path);

// The desktop's activation token for the UI to raise itself with:
// XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID, else empty.
std::u16string ActivationToken();

class InstanceListener {
public:
    struct Handlers {
        std::function<bool(const std::u16string& path)> openFile; // true: the file will be opened
        std::function<void(const std::u16string& token)> navigate;
    };

    // Binds `socketPath` (a stale socket file is replaced; one that answers
    // is not) and serves on a thread of its own until destroyed. The
    // handlers are called one at a time, on the connections' threads.
    // Throws Exception or WinException.
    InstanceListener(std::string socketPath, Handlers handlers,
        std::chrono::milliseconds frameDeadline = kFrameDeadline);
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    const std::string& SocketPath() const { return path_; }

private:
    struct Connection;

    void Serve();
    void ServeConnection(int connection);
    // Joins the threads of connections that have ended.
    void ReapConnections();

    std::string path_;
    Handlers handlers_;
    std::mutex handlersMutex_;
    const std::chrono::milliseconds frameDeadline_;
    int listenFd_ = -1;
    int stopFd_ = -1;
    std::list<std::unique_ptr<Connection>> connections_; // the serving thread's own
    std::thread thread_;
};

// The answer to one whole frame: 0 for a text or path the rules refuse,
// without calling a handler, and 0 when the handler throws.
unsigned char AnswerFrame(uint32_t tag, const std::u16string& text,
    const InstanceListener::Handlers& handlers) noexcept;

// Fills `size` bytes whole, or fails; `frameStart` is true for a frame's
// first byte (where a new deadline begins).
using FrameReader = std::function<bool(void* data, size_t size, bool frameStart)>;
// Reads frames through `read` and hands each whole one to `answer`, until
// a read or an answer fails or a frame is malformed (an unknown tag, more
// than kMaxFrameUnits units). The listener serves every connection so.
void ServeFrames(const FrameReader& read, const std::function<bool(uint32_t tag, const std::u16string& text)>& answer);

class InstanceSender {
public:
    // Connects to `socketPath` and checks the peer: our user, and process
    // `expectedProcess`. Throws Exception or WinException when it cannot.
    InstanceSender(const std::string& socketPath, pid_t expectedProcess,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    ~InstanceSender();
    InstanceSender(const InstanceSender&) = delete;
    InstanceSender& operator=(const InstanceSender&) = delete;

    // True only when the peer acknowledged the file; false when it refused
    // it or the connection broke (then every later call is false too).
    bool SendFile(const std::u16string& path);
    bool Navigate(const std::u16string& token);

private:
    bool SendFrame(uint32_t tag, const std::u16string& text);

    int fd_ = -1;
};

} // namespace WinCommon
