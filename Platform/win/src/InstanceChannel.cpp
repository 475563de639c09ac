/*
 * Carries tagged text messages between processes of one user over a Unix stream socket. A frame is
 * an 8-byte header, the tag and then the length in UTF-16 units, followed by the units, low byte
 * first; the receiver answers an accepted header and its text with one byte. The listener binds in
 * its constructor and runs an accept thread, which gives a connection a thread of its own, while
 * one mutex serialises the handler calls. A single eventfd ends these threads when the listener is
 * destroyed. The sender checks which process serves the socket before it sends anything.
 */
#include "win/InstanceChannel.h"

#include "win/WinException.h"

#include <platform/IgnoreError.h>

#include <charsetkit/Strings.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <cstring>
#include <vector>

namespace WinCommon {
namespace {

sockaddr_un SocketAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the closing zero, so a path exactly as long as the array is refused
    // too. A shortened path would name a different socket.
    if (path.size() >= sizeof address.sun_path) {
        WINCOMMON_THROW("The instance socket path \"" + path + "\" is too long.");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

void SetTimeouts(int fd, std::chrono::milliseconds timeout)
{
    // The microseconds must stay below one million: 1500 ms becomes 1 s and 500000 µs. A zero
    // timeout means no limit to the kernel.
    const timeval value{
        static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a peer that hung up into an error return; without it SIGPIPE could
        // end the process. The call may take part of the bytes, hence the loop.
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

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(std::chrono::milliseconds span)
{
    return Clock::now() + span;
}

// Reads `size` bytes before `deadline`; false when the peer hung up, the
// deadline passed or `stopFd` became readable.
bool ReadBefore(int fd, int stopFd, void* data, size_t size, Clock::time_point deadline)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A remainder under one millisecond is cut to 0 and counts as expired. The test also keeps
        // a negative value away from poll, which would then wait without limit.
        if (left <= 0) {
            return false;
        }
        pollfd watched[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(watched, 2, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // The stop signal wins even when data is ready, so a busy peer cannot delay the shutdown.
        if (ready <= 0 || (watched[1].revents & POLLIN) != 0) {
            return false;
        }
        // Should poll report data that is not there, a blocking recv could outlast the deadline;
        // MSG_DONTWAIT sends us back to poll instead.
        const ssize_t got = ::recv(fd, bytes, size, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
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

// The sender's counterpart of ReadBefore, without a stop signal. Its limit is the SO_RCVTIMEO set
// by SetTimeouts, which applies to a single recv; when it runs out, recv fails with EAGAIN and the
// result is false.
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

// Low byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
void PutWord(unsigned char* out, uint32_t value)
{
    for (int index = 0; index < 4; ++index) {
        out[index] = static_cast<unsigned char>(value >> (8 * index));
    }
}

uint32_t GetWord(const unsigned char* in)
{
    // The casts come before the shifts because a byte promotes to int, where a top byte of 0x80 or
    // more would not fit after the shift by 24.
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16
        | static_cast<uint32_t>(in[3]) << 24;
}

// The kernel supplies these credentials, so the peer cannot choose them by what it sends. The
// process id is filled in even when the user differs; it stays untouched when the query fails.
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

// Accepts well-formed UTF-16 without zero units. D83D DE00 passes as a pair and is skipped
// together; DE00 alone, or D83D at the end, fails. Empty text passes.
bool IsFrameText(const std::u16string& text)
{
    for (size_t index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index];
        if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (index + 1 >= text.size() || text[index + 1] < 0xDC00 || text[index + 1] > 0xDFFF) {
                return false;
            }
            ++index;
        }
    }
    return true;
}

// The path must be absolute because the receiving process may have another working directory.
// Control characters are refused; whether the file exists is not looked at.
bool IsHandOverPath(const std::u16string& path)
{
    if (path.empty() || path.front() != u'/') {
        return false;
    }
    for (char16_t unit : path) {
        if (unit < 0x20 || unit == 0x7F) {
            return false;
        }
    }
    return true;
}

std::u16string ActivationToken()
{
    // The first variable with a non-empty value wins; one that is set but empty is passed over.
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

// A constructor that throws does not run the destructor, so the failure branches below close the
// descriptors by hand before they throw.
InstanceListener::InstanceListener(std::string socketPath, Handlers handlers, std::chrono::milliseconds frameDeadline)
    : path_(std::move(socketPath)), handlers_(std::move(handlers)), frameDeadline_(frameDeadline)
{
    const sockaddr_un address = SocketAddress(path_);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot make the instance socket");
    }
    // A socket file left by a crashed run is replaced; one that still
    // answers belongs to a running instance and is left alone.
    struct stat status {};
    // lstat does not follow a symbolic link, and anything but a socket is left in place, in which
    // case bind fails.
    if (::lstat(path_.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
        if (::connect(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            ::close(listenFd_);
            WINCOMMON_THROW("Another instance listens on \"" + path_ + "\".");
        }
        ::unlink(path_.c_str());
    }
    // bind creates the socket file under this umask, so group and others get no access to it. The
    // umask belongs to the whole process and is put back at once.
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
    // Started last, because Serve uses both descriptors from its first step.
    thread_ = std::thread([this] { Serve(); });
}

InstanceListener::~InstanceListener()
{
    // An eventfd write fails only on overflow of its counter, which one
    // write cannot reach.
    const uint64_t one = 1;
    while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // Serve joins the connection threads before it returns, so after this join nothing polls the
    // descriptors and they can be closed. A running handler therefore delays destruction, and
    // destroying the listener from inside a handler would deadlock.
    thread_.join();
    ::close(listenFd_);
    ::close(stopFd_);
    ::unlink(path_.c_str());
}

// One served connection: its thread, and whether the thread has ended.
struct InstanceListener::Connection {
    std::thread thread;
    // Set as the thread's last act, after its socket is closed, so the join in ReapConnections
    // hardly waits.
    std::atomic<bool> ended{false};
};

void InstanceListener::Serve()
{
    for (;;) {
        pollfd watched[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            break;
        }
        if ((watched[0].revents & POLLIN) == 0) {
            continue;
        }
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // Out of descriptors, the queued connection stays and the socket
            // stays readable: pause rather than spin.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pollfd stop{stopFd_, POLLIN, 0};
                ::poll(&stop, 1, 100);
            }
            continue;
        }
        // Ended connections are removed first so that they do not count towards kMaxConnections. A
        // connection over the limit is closed without an answer, which SendFrame reports as false.
        ReapConnections();
        pid_t peer = 0;
        if (!PeerIsOurUser(connection, &peer) || connections_.size() >= kMaxConnections) {
            ::close(connection);
            continue;
        }
        // These limits matter for writing the answer; reads go by the deadlines in ReadBefore.
        SetTimeouts(connection, frameDeadline_);
        auto served = std::make_unique<Connection>();
        // The thread keeps this raw pointer. It stays valid when the unique_ptr moves into the
        // list, and the object is destroyed after its thread has been joined.
        Connection* record = served.get();
        try {
            served->thread = std::thread([this, connection, record] {
                ServeConnection(connection);
                ::close(connection);
                record->ended.store(true, std::memory_order_release);
            });
        } catch (const std::system_error&) {
            platform::IgnoreError("no thread to be had: the sender opens its own window");
            ::close(connection);
            continue;
        }
        connections_.push_back(std::move(served));
    }
    // The stop signal stays readable: every connection's thread sees it too.
    for (const std::unique_ptr<Connection>& served : connections_) {
        served->thread.join();
    }
    connections_.clear();
}

// Runs on the accept thread, like the other code that touches connections_, so the list needs no
// lock.
void InstanceListener::ReapConnections()
{
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->ended.load(std::memory_order_acquire)) {
            (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

// Answers 1 for taken and 0 for not taken. Empty text is a valid navigate message but fails as a
// hand-over path. A missing openFile handler gives 0, whereas a missing navigate handler still
// gives 1.
unsigned char AnswerFrame(uint32_t tag, const std::u16string& text, const InstanceListener::Handlers& handlers) noexcept
{
    if (!IsFrameText(text) || (tag == kHandOverTag && !IsHandOverPath(text))) {
        return 0;
    }
    try {
        if (tag == kHandOverTag) {
            return handlers.openFile && handlers.openFile(text) ? 1 : 0;
        }
        if (handlers.navigate) {
            handlers.navigate(text);
        }
        return 1;
    } catch (...) {
        // Whatever the UI's handler raised stays on this connection.
        platform::IgnoreError("the sender learns the file was not taken, the instance goes on");
        return 0;
    }
}

// Knows nothing of sockets: `read` supplies the bytes and `answer` replies. It returns as soon as
// either fails, and the caller closes the connection.
void ServeFrames(const FrameReader& read, const std::function<bool(uint32_t, const std::u16string&)>& answer)
{
    for (;;) {
        unsigned char header[8];
        // The first byte is read apart from the rest so that the reader can tell waiting for a
        // frame from receiving one.
        if (!read(header, 1, true) || !read(header + 1, sizeof header - 1, false)) {
            return;
        }
        const uint32_t tag = GetWord(header);
        const uint32_t units = GetWord(header + 4);
        // The length is checked before the buffer is made, so a peer cannot ask for more than
        // kMaxFrameUnits units. A bad header ends the connection unanswered.
        if ((tag != kHandOverTag && tag != kNavigateMessage) || units > kMaxFrameUnits) {
            return;
        }
        std::vector<unsigned char> bytes(static_cast<size_t>(units) * 2);
        if (!read(bytes.data(), bytes.size(), false)) {
            return;
        }
        std::u16string text(units, u'\0');
        for (uint32_t index = 0; index < units; ++index) {
            text[index] = static_cast<char16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
        }
        if (!answer(tag, text)) {
            return;
        }
    }
}

void InstanceListener::ServeConnection(int connection)
{
    // The wait for a frame's first byte and the frame itself each have one
    // deadline, however the bytes trickle in.
    Clock::time_point deadline;
    const FrameReader read = [&](void* data, size_t size, bool frameStart) {
        if (frameStart) {
            if (!ReadBefore(connection, stopFd_, data, size, Deadline(frameDeadline_))) {
                return false;
            }
            // With a frameDeadline_ of 2000 ms, a first byte at 1900 ms gives the rest of the
            // frame until 3900 ms.
            deadline = Deadline(frameDeadline_);
            return true;
        }
        return ReadBefore(connection, stopFd_, data, size, deadline);
    };
    ServeFrames(read, [&](uint32_t tag, const std::u16string& text) {
        unsigned char answer = 0;
        {
            // The lock covers the handler call but not the write, so a sender slow to take its
            // answer does not hold up other connections. An answer of 0 keeps the connection open;
            // a failed write ends it.
            std::lock_guard<std::mutex> lock(handlersMutex_);
            answer = AnswerFrame(tag, text, handlers_);
        }
        return WriteAll(connection, &answer, 1);
    });
}

InstanceSender::InstanceSender(const std::string& socketPath, pid_t expectedProcess, std::chrono::milliseconds timeout)
{
    const sockaddr_un address = SocketAddress(socketPath);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot make a socket");
    }
    // Set before connect, because the send timeout also limits the wait when the listener's queue
    // is full.
    SetTimeouts(fd_, timeout);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        WINCOMMON_THROW_SYSTEM(error, "Cannot reach the running instance at \"" + socketPath + "\"");
    }
    pid_t peer = 0;
    const bool ourUser = PeerIsOurUser(fd_, &peer);
    // A matching user is not enough: the socket must be served by the very process the caller
    // expects, or no frame is sent.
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

// "/a" becomes 12 bytes: the tag, the length 2, then 2F 00 61 00. False means either a refusal or
// a broken connection. Calls on one sender must not overlap, since no lock pairs a frame with its
// answer.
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
    // After a failure the connection is given up, since a late answer could be taken for that of
    // the next frame. Later calls then return false at once.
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
