/*
 * Client side of a request and reply protocol over a Unix stream socket, with the frame encoder
 * and decoder that the service uses as well. Each request method builds a frame, hands it to
 * Exchange and then decodes the reply in the order the service wrote it. Exchange connects on
 * first use, and if nothing answers it may start the service. The connection is kept in socket_
 * between calls; a transport failure closes it and sets it back to -1, so the next call connects
 * anew. Transport failures throw, while the service's own verdict is returned as hr.
 */
#include <hostwatch/KernelBridge.h>

#include <brand/brand.h>
#include <win/InstanceFolder.h>
#include <win/WinException.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace Hostwatch {
namespace {

// Least significant byte first, whatever the byte order of the machine: 0x01020304 is stored as 04
// 03 02 01.
void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The name selects the default folder for the socket, so two processes that get different names
// here look for the service in different places.
std::u16string ProductName()
{
    const char16_t* name = nullptr;
    GetProductNameDll(&name);
    return name != nullptr ? std::u16string(name) : std::u16string(u"ZURA");
}

// Closes a descriptor when the scope ends.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// A connected socket to `path`, or -1 with errno.
int ConnectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The array must also hold the terminating null, so a path exactly as long as sun_path is
    // already refused.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, and callers report the reason connect failed, so it is kept
        // across the call.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A stream socket may take only part of the data, so the loop goes on from where the last send
// stopped. MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE could end
// the whole process.
bool SendAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Reads exactly `size` bytes; a descriptor that comes with them goes to *fd.
bool ReceiveAll(int fd, uint8_t* data, size_t size, int* passed)
{
    // A size of 0 succeeds without touching the socket, which is what an empty reply body needs.
    while (size > 0) {
        iovec part{data, size};
        // Made afresh in each round, because recvmsg overwrites the control length with what it
        // delivered.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 means that the peer closed the stream; before `size` bytes have come that is a failure
        // too.
        if (got <= 0) {
            return false;
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
                int received = -1;
                std::memcpy(&received, CMSG_DATA(header), sizeof received);
                // The first descriptor fills the empty slot; a later one, or one nobody asked for,
                // is closed so that it does not leak. The caller must therefore set *passed to -1
                // beforehand.
                if (passed != nullptr && *passed < 0) {
                    *passed = received;
                } else {
                    ::close(received);
                }
            }
        }
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

// The first four bytes are a placeholder for the length, which Finish fills in. `head` is the
// method number in a request and the result code in a reply.
FrameWriter::FrameWriter(uint32_t head)
{
    PutU32(bytes_, 0);
    PutU32(bytes_, head);
}

FrameWriter& FrameWriter::U32(uint32_t value)
{
    PutU32(bytes_, value);
    return *this;
}

FrameWriter& FrameWriter::U64(uint64_t value)
{
    // Low half first, the order in which FrameReader::U64 takes the halves.
    PutU32(bytes_, static_cast<uint32_t>(value));
    PutU32(bytes_, static_cast<uint32_t>(value >> 32));
    return *this;
}

// Writes the number of UTF-16 units, then each unit low byte first: u"AB" becomes 02 00 00 00 41
// 00 42 00. A null pointer is sent as the marker kNullString and an empty string as count 0, so
// the reader can tell them apart.
FrameWriter& FrameWriter::String(const std::u16string* text)
{
    if (text == nullptr) {
        return U32(kNullString);
    }
    PutU32(bytes_, static_cast<uint32_t>(text->size()));
    for (char16_t unit : *text) {
        bytes_.push_back(static_cast<uint8_t>(unit));
        bytes_.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return *this;
}

// No length goes in front, so the reader must know the size from elsewhere.
FrameWriter& FrameWriter::Raw(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    return *this;
}

const std::vector<uint8_t>& FrameWriter::Finish()
{
    // The length leaves out its own four bytes: a frame with only a head is 8 bytes long and says
    // 4. The returned reference points into this writer and must not outlive it.
    const uint32_t length = static_cast<uint32_t>(bytes_.size() - 4);
    for (int index = 0; index < 4; ++index) {
        bytes_[static_cast<size_t>(index)] = static_cast<uint8_t>(length >> (8 * index));
    }
    return bytes_;
}

bool FrameReader::U32(uint32_t& value)
{
    // The reads advance offset_ only after checking what is left, so this difference does not
    // wrap. A failed read moves nothing and leaves `value` as it was.
    if (size_ - offset_ < 4) {
        return false;
    }
    value = static_cast<uint32_t>(data_[offset_]) | static_cast<uint32_t>(data_[offset_ + 1]) << 8
        | static_cast<uint32_t>(data_[offset_ + 2]) << 16 | static_cast<uint32_t>(data_[offset_ + 3]) << 24;
    offset_ += 4;
    return true;
}

bool FrameReader::I32(int32_t& value)
{
    uint32_t word = 0;
    if (!U32(word)) {
        return false;
    }
    value = static_cast<int32_t>(word);
    return true;
}

bool FrameReader::U64(uint64_t& value)
{
    uint32_t low = 0;
    uint32_t high = 0;
    // Asking for all 8 bytes first keeps a short body from losing its low half to a read that then
    // fails.
    if (size_ - offset_ < 8 || !U32(low) || !U32(high)) {
        return false;
    }
    value = static_cast<uint64_t>(high) << 32 | low;
    return true;
}

bool FrameReader::String(std::optional<std::u16string>& text)
{
    uint32_t count = 0;
    if (!U32(count)) {
        return false;
    }
    if (count == kNullString) {
        text.reset();
        return true;
    }
    // Dividing the remainder avoids the overflow that doubling a huge count could cause, and the
    // test comes before the allocation. With 5 bytes left there is room for 2 units, so a count of
    // 3 fails.
    if ((size_ - offset_) / 2 < count) {
        return false;
    }
    std::u16string units(count, u'\0');
    for (uint32_t index = 0; index < count; ++index) {
        units[index] = static_cast<char16_t>(data_[offset_] | data_[offset_ + 1] << 8);
        offset_ += 2;
    }
    text = std::move(units);
    return true;
}

std::string ServiceFolder()
{
    return WinCommon::InstanceFolder(ProductName());
}

std::string ServiceSocketPath()
{
    return ServiceFolder() + "/hostwatch.sock";
}

// Gives 0 when the file cannot be read, holds no number or holds one above 32 bits. 4294967295
// still fits and is returned as it is.
uint32_t ProcessSessionId(int pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/sessionid");
    unsigned long long value = 0;
    if (!(file >> value) || value > 0xFFFFFFFFull) {
        return 0;
    }
    return static_cast<uint32_t>(value);
}

std::string DefaultServiceProgram()
{
    Dl_info info{};
    // dladdr names the module that contains this function, so when this code sits in a shared
    // library the service is looked for beside that library, not beside the host program.
    if (::dladdr(reinterpret_cast<void*>(&DefaultServiceProgram), &info) != 0 && info.dli_fname != nullptr) {
        std::string file = info.dli_fname;
        if (file.find('/') == std::string::npos) {
            // The main program: its path is the executable's.
            char path[4096] = {};
            // readlink adds no terminating null, so the string is built from the returned length.
            // On failure it stays empty and the bare name below is used.
            const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
            file = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
        }
        // A module at /opt/app/libx.so gives /opt/app/hostwatch.
        const size_t slash = file.rfind('/');
        if (slash != std::string::npos) {
            return file.substr(0, slash) + "/hostwatch";
        }
    }
    return "hostwatch";
}

KernelBridgeClient::KernelBridgeClient() : KernelBridgeClient(Options{}) {}

KernelBridgeClient::KernelBridgeClient(Options options) : options_(std::move(options)) {}

KernelBridgeClient::~KernelBridgeClient()
{
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

void KernelBridgeClient::Connect()
{
    if (socket_ >= 0) {
        return;
    }
    // Filled in on the first connection and then kept; StartService takes its folder from this
    // path and needs it set.
    if (options_.socketPath.empty()) {
        options_.socketPath = ServiceSocketPath();
    }
    socket_ = ConnectTo(options_.socketPath);
    if (socket_ >= 0) {
        return;
    }
    if (!options_.startService) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot reach the background service at \"" + options_.socketPath + "\"");
    }
    StartService();
}

// Either returns with socket_ connected or throws. The lock is held until then and released by
// Descriptor on every way out, so a waiting starter goes on only when this attempt has been
// decided.
void KernelBridgeClient::StartService()
{
    // One starter at a time: the others wait here and then find the
    // service the first one started.
    const std::string folder = options_.socketPath.substr(0, options_.socketPath.rfind('/'));
    Descriptor lock;
    lock.fd = ::open((folder + "/hostwatch.start.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock.fd < 0) {
        WINCOMMON_THROW_SYSTEM(errno, "Cannot open the background service's start lock");
    }
    // A signal may interrupt the wait; only that case is tried again.
    while (::flock(lock.fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            WINCOMMON_THROW_SYSTEM(errno, "Cannot lock the background service's start lock");
        }
    }
    // Another starter may have finished while this one waited for the lock. Without this second
    // try each waiting process would launch a service of its own.
    socket_ = ConnectTo(options_.socketPath);
    if (socket_ >= 0) {
        return;
    }
    const std::string program = options_.programPath.empty() ? DefaultServiceProgram() : options_.programPath;
    // The service outlives its starter: a child of our own starts it in a
    // session of its own and ends at once, so that no zombie stays behind.
    // Everything the child needs is made before the fork (the starter may
    // have other threads, whose locks the child must not need).
    const std::string log = folder + "/hostwatch.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its own lines go to a log in its folder, not to its starter's output,
    // which a starter's reader would otherwise wait on.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
    // The start lock stays with the starter.
    posix_spawn_file_actions_addclose(&actions, lock.fd);
    // The array points into `program`, which must stay alive and unchanged until posix_spawn has
    // run in the child.
    char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child < 0) {
        posix_spawn_file_actions_destroy(&actions);
        WINCOMMON_THROW_SYSTEM(errno, "Cannot start the background service");
    }
    if (child == 0) {
        ::setsid();
        pid_t service = 0;
        // The outcome travels back as the child's exit status, 0 or 127. The child leaves through
        // _exit, so exit handlers and buffered output copied from the starter do not run a second
        // time.
        const int result = posix_spawn(&service, program.c_str(), &actions, nullptr, arguments, environ);
        ::_exit(result == 0 ? 0 : 127);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // This reaps the child in between, not the service. If waitpid fails for a reason other than a
    // signal, status stays 0 and the polling below decides.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        WINCOMMON_THROW("Cannot start the background service \"" + program + "\".");
    }
    // A successful spawn only says that the program was launched; its socket appears later. The
    // steady clock keeps the 5 s limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        socket_ = ConnectTo(options_.socketPath);
        if (socket_ >= 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    WINCOMMON_THROW("The background service \"" + program + "\" did not answer within 5 s.");
}

// Sends one request and returns the reply body without its length. Replies carry no request number
// and are matched by order alone, so calls on one client must not overlap.
std::vector<uint8_t> KernelBridgeClient::Exchange(const std::vector<uint8_t>& frame, int* fd)
{
    Connect();
    if (fd != nullptr) {
        *fd = -1;
    }
    uint8_t head[4] = {};
    // The same slot is offered for the head and the body, since a descriptor may arrive with
    // either. A kept connection that the service has closed since the last call shows up here; the
    // request is not sent again, and the caller gets the exception.
    if (!SendAll(socket_, frame.data(), frame.size()) || !ReceiveAll(socket_, head, sizeof head, fd)) {
        ::close(socket_);
        socket_ = -1;
        WINCOMMON_THROW("The background service closed the connection.");
    }
    const uint32_t length = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8
        | static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
    // Checked before the buffer is allocated. The connection has to go, because the unread body
    // would otherwise be taken for the head of the next reply.
    if (length > kMaxFrame) {
        ::close(socket_);
        socket_ = -1;
        WINCOMMON_THROW("The background service sent a reply that is too long.");
    }
    std::vector<uint8_t> body(length);
    if (!ReceiveAll(socket_, body.data(), body.size(), fd)) {
        ::close(socket_);
        socket_ = -1;
        WINCOMMON_THROW("The background service closed the connection.");
    }
    return body;
}

namespace {

// For methods whose reply is a result code alone; bytes after the first four are ignored.
int32_t ReplyResult(const std::vector<uint8_t>& body)
{
    FrameReader reader(body.data(), body.size());
    int32_t hr = kFail;
    if (!reader.I32(hr)) {
        WINCOMMON_THROW("The background service sent a reply without a result.");
    }
    return hr;
}

} // namespace

// The service accepts only the caller's own process id here. The 64-bit value in the reply is a
// flag: 1 when a descriptor comes with it, 0 when not. The descriptor in the returned section
// belongs to the caller, who must close it.
KernelBridgeClient::Section KernelBridgeClient::MakeFileMaping(uint32_t callerProcessId, const std::u16string* name,
    uint32_t size)
{
    FrameWriter frame(kMakeFileMaping);
    frame.U32(callerProcessId).String(name).U32(size);
    Section section;
    const std::vector<uint8_t> body = Exchange(frame.Finish(), &section.fd);
    FrameReader reader(body.data(), body.size());
    uint64_t handle = 0;
    if (!reader.I32(section.hr) || !reader.U32(section.errCode) || !reader.U64(handle)) {
        if (section.fd >= 0) {
            ::close(section.fd);
        }
        WINCOMMON_THROW("The background service sent a short reply.");
    }
    // A descriptor that comes with a zero handle is dropped, so a valid fd in the result means
    // that the service granted a section.
    if (handle == 0 && section.fd >= 0) {
        ::close(section.fd);
        section.fd = -1;
    }
    return section;
}

// A null path reaches the service as a missing one, which it registers as the empty path.
int32_t KernelBridgeClient::RegSdiAppDoc(uint64_t hwnd, const std::u16string* path)
{
    FrameWriter frame(kRegSdiAppDoc);
    frame.U64(hwnd).String(path);
    return ReplyResult(Exchange(frame.Finish()));
}

int32_t KernelBridgeClient::UnregSdiAppDoc(uint64_t hwnd)
{
    FrameWriter frame(kUnregSdiAppDoc);
    frame.U64(hwnd);
    return ReplyResult(Exchange(frame.Finish()));
}

int32_t KernelBridgeClient::FindSdiWindow(const std::u16string* path, uint64_t& window)
{
    FrameWriter frame(kFindSdiWindow);
    frame.String(path);
    const std::vector<uint8_t> body = Exchange(frame.Finish());
    FrameReader reader(body.data(), body.size());
    int32_t hr = kFail;
    // Cleared first, and the service also sends 0 when it finds nothing, so `window` has a meaning
    // only together with hr.
    window = 0;
    if (!reader.I32(hr) || !reader.U64(window)) {
        WINCOMMON_THROW("The background service sent a short reply.");
    }
    return hr;
}

int32_t KernelBridgeClient::SwitchPreviewers(const std::u16string& record)
{
    FrameWriter frame(kSwitchPreviewers);
    frame.String(record);
    return ReplyResult(Exchange(frame.Finish()));
}

} // namespace Hostwatch
