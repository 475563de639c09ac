#include "win/InstanceChannel.h"

#include "win/WinException.h"

#include <charsetkit/Strings.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace WinCommon {
namespace {

// How long one side waits for the other within a frame.
constexpr int kFrameTimeoutMs = 5000;

sockaddr_un SocketAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        WINCOMMON_THROW("The instance socket path \"" + path + "\" is too long.");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

void SetTimeouts(int fd, std::chrono::milliseconds timeout)
{
    const timeval value{
        static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

void PutWord(unsigned char* out, uint32_t value)
{
    for (int index = 0; index < 4; ++index) {
        out[index] = static_cast<unsigned char>(value >> (8 * index));
    }
}

uint32_t GetWord(const unsigned char* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16
        | static_cast<uint32_t>(in[3]) << 24;
}

bool PeerIsOurUser(int fd, pid_t* process)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        return false;
    }
    *process = peer.pid;
    return peer.uid == ::geteuid();
}

} // namespace

std::u16string ActivationToken()
{
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            std::u16string token;
            charsetkit::Utf8ToUtf16(value, &token);
            return token;
        }
    }
    return {};
}

InstanceListener::InstanceListener(std::string socketPath, Handlers handlers)
    : path_(std::move(socketPath)), handlers_(std::move(handlers))
{
    const sockaddr_un address = SocketAddress(path_);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot make the instance socket");
    }
    // A socket file left by a crashed run is replaced; one that still
    // answers belongs to a running instance and is left alone.
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
        if (::connect(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            ::close(listenFd_);
            WINCOMMON_THROW("Another instance listens on \"" + path_ + "\".");
        }
        ::unlink(path_.c_str());
    }
    const mode_t previous = ::umask(077);
    const int bound = ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previous);
    if (bound != 0 || ::listen(listenFd_, 16) != 0) {
        const int error = bound != 0 ? bindError : errno;
        ::close(listenFd_);
        WINCOMMON_THROW_SYSTEM(error, "Cannot listen on \"" + path_ + "\"");
    }
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        const int error = errno;
        ::close(listenFd_);
        ::unlink(path_.c_str());
        WINCOMMON_THROW_SYSTEM(error, "Cannot make the listener's stop signal");
    }
    thread_ = std::thread([this] { Serve(); });
}

InstanceListener::~InstanceListener()
{
    // An eventfd write fails only on overflow of its counter, which one
    // write cannot reach.
    const uint64_t one = 1;
    while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(listenFd_);
    ::close(stopFd_);
    ::unlink(path_.c_str());
}

void InstanceListener::Serve()
{
    for (;;) {
        pollfd watched[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            return;
        }
        if ((watched[0].revents & POLLIN) == 0) {
            continue;
        }
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        pid_t peer = 0;
        if (PeerIsOurUser(connection, &peer)) {
            SetTimeouts(connection, std::chrono::milliseconds(kFrameTimeoutMs));
            ServeConnection(connection);
        }
        ::close(connection);
    }
}

void InstanceListener::ServeConnection(int connection)
{
    for (;;) {
        unsigned char header[8];
        if (!ReadAll(connection, header, sizeof header)) {
            return;
        }
        const uint32_t tag = GetWord(header);
        const uint32_t units = GetWord(header + 4);
        if ((tag != kHandOverTag && tag != kNavigateMessage) || units > kMaxFrameUnits) {
            return;
        }
        std::vector<unsigned char> bytes(static_cast<size_t>(units) * 2);
        if (!ReadAll(connection, bytes.data(), bytes.size())) {
            return;
        }
        std::u16string text(units, u'\0');
        for (uint32_t index = 0; index < units; ++index) {
            text[index] = static_cast<char16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
        }
        unsigned char answer = 0;
        if (tag == kHandOverTag) {
            answer = handlers_.openFile && handlers_.openFile(text) ? 1 : 0;
        } else {
            if (handlers_.navigate) {
                handlers_.navigate(text);
            }
            answer = 1;
        }
        if (!WriteAll(connection, &answer, 1)) {
            return;
        }
    }
}

InstanceSender::InstanceSender(const std::string& socketPath, pid_t expectedProcess, std::chrono::milliseconds timeout)
{
    const sockaddr_un address = SocketAddress(socketPath);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot make a socket");
    }
    SetTimeouts(fd_, timeout);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        WINCOMMON_THROW_SYSTEM(error, "Cannot reach the running instance at \"" + socketPath + "\"");
    }
    pid_t peer = 0;
    const bool ourUser = PeerIsOurUser(fd_, &peer);
    if (!ourUser || peer != expectedProcess) {
        ::close(fd_);
        fd_ = -1;
        WINCOMMON_THROW(std::string("The instance socket \"") + socketPath + "\" is served by "
            + (ourUser ? "process " + std::to_string(peer) + ", not the instance's process "
                        + std::to_string(expectedProcess)
                       : std::string("another user"))
            + ".");
    }
}

InstanceSender::~InstanceSender()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool InstanceSender::SendFrame(uint32_t tag, const std::u16string& text)
{
    if (fd_ < 0 || text.size() > kMaxFrameUnits) {
        return false;
    }
    std::vector<unsigned char> frame(8 + text.size() * 2);
    PutWord(frame.data(), tag);
    PutWord(frame.data() + 4, static_cast<uint32_t>(text.size()));
    for (size_t index = 0; index < text.size(); ++index) {
        frame[8 + 2 * index] = static_cast<unsigned char>(text[index] & 0xFF);
        frame[9 + 2 * index] = static_cast<unsigned char>(text[index] >> 8);
    }
    unsigned char answer = 0;
    if (!WriteAll(fd_, frame.data(), frame.size()) || !ReadAll(fd_, &answer, 1)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return answer == 1;
}

bool InstanceSender::SendFile(const std::u16string& path)
{
    return SendFrame(kHandOverTag, path);
}

bool InstanceSender::Navigate(const std::u16string& token)
{
    return SendFrame(kNavigateMessage, token);
}

} // namespace WinCommon
