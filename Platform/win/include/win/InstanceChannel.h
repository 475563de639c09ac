// The hand-over between two instances of the desktop program over a Unix
// stream socket in the user's instance folder. The running instance's UI
// listens; a later instance sends each of its files as one frame
//   {u32 0x4F544646, u32 length in units, length UTF-16 units of the path}
// and waits for a one-byte answer (1 opened, 0 refused), then a navigate
// frame {u32 0x610, u32 length, the activation token} that asks the UI to
// come forward. The sender talks only to a peer of its own user whose
// process is the one the instance's record names.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace WinCommon {

constexpr uint32_t kHandOverTag = 0x4F544646; // "FFTO"
constexpr uint32_t kNavigateMessage = 0x610;
// The longest text a frame carries, in UTF-16 units; a peer that announces
// more is dropped.
constexpr uint32_t kMaxFrameUnits = 32768;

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
    // is not) and serves on a thread of its own until destroyed. Throws
    // Exception or WinException.
    InstanceListener(std::string socketPath, Handlers handlers);
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    const std::string& SocketPath() const { return path_; }

private:
    void Serve();
    void ServeConnection(int connection);

    std::string path_;
    Handlers handlers_;
    int listenFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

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
