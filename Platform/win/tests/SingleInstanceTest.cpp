// The single-instance layer: the guard over a lock file and the started
// word, the shared record, the instance folder's checks, the hand-over
// channel with its peer checks, and the single-document registry. Several
// cases fork, so that a second process holds the other end.
#include "win/InstanceChannel.h"
#include "win/InstanceFolder.h"
#include "win/SdiRegistry.h"
#include "win/SingleAppGuard.h"
#include "win/SingleAppSharedData.h"
#include "win/WinException.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace WinCommon;
using namespace std::chrono_literals;

namespace {

// Gives each case a runtime folder of its own and an instance name made from the process id and a
// counter, so that cases do not meet in each other's lock files, sockets or shared memory. The
// order in SetUp matters: InstanceFolder reads XDG_RUNTIME_DIR, so the variable must name root_
// before folder_ is made.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so this must be a writable array. It makes the folder
        // with mode 0700, which InstanceFolder demands of a runtime folder.
        char pattern[] = "/tmp/single-instance-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // An unset variable and an empty one are both kept as empty, and TearDown unsets the
        // variable for either.
        oldRuntime_ = old != nullptr ? old : "";
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        static int counter = 0;
        // In process 4321 the first case gets session 432100 and the next 432101; the name then
        // ends in S432100, as four digits are only the minimum width.
        name_ = BuildInstanceName(u"TEST", u"MDI-APP", static_cast<uint32_t>(::getpid() * 100 + counter++));
        folder_ = InstanceFolder(u"TEST");
    }
    void TearDown() override
    {
        ::shm_unlink(InstanceMemoryName(folder_, name_).c_str());
        // This takes lock files, sockets and registry entries along. The shared memory object
        // lives outside root_, hence its own unlink above.
        std::filesystem::remove_all(root_);
        if (oldRuntime_.empty()) {
            ::unsetenv("XDG_RUNTIME_DIR");
        } else {
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        }
    }
    // Runs `body` in a child process; its result is the child's exit code.
    template <class Body>
    static int InChild(Body body)
    {
        const pid_t child = ::fork();
        // _exit ends the child without going back into the test body, so its copies of the
        // parent's guards are not destroyed and remove nothing. A failed expectation in the child
        // would not reach the parent; the body reports through its result instead.
        if (child == 0) {
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal gives 128 plus the signal's number, as in a shell: SIGKILL is
        // 9 and gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Linux shows shared memory objects as files in /dev/shm. The memory name begins with its own
    // slash, so none is added.
    std::string MemoryFile() const { return "/dev/shm" + InstanceMemoryName(folder_, name_); }

    std::string root_;
    std::string oldRuntime_;
    std::string folder_;
    std::u16string name_;
};

TEST_F(SingleInstanceTest, NamesAndMessages)
{
    // The session is padded to at least four digits and never cut: 7 gives S0007, 12345 gives
    // S12345.
    EXPECT_EQ(BuildInstanceName(u"ZURA", u"MDI-APP", 7), u"ZURA - MDI-APP - S0007");
    EXPECT_EQ(BuildInstanceName(u"ZURA", u"SDI-APP", 12345), u"ZURA - SDI-APP - S12345");
    EXPECT_NE(InstanceMemoryName(folder_, u"X").find(std::to_string(::geteuid())), std::string::npos);
    // The folders differ in their last byte only. The final hash step, an xor and a multiplication
    // by an odd number, maps different bytes to different values, so the suffixes must differ.
    EXPECT_NE(InstanceMemoryName("/run/a", u"X"), InstanceMemoryName("/run/b", u"X"))
        << "instances of one name in two instance folders stay apart";
    EXPECT_EQ(GetSystemErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(GetSystemErrorMessage(99999), "99999");
    const WinException error(EACCES, "f", "file.cpp", 3);
    EXPECT_EQ(error.Code(), EACCES);
    EXPECT_EQ(error.Line(), 3);
}

TEST_F(SingleInstanceTest, GuardOwnsTheNameAndCarriesTheStartedFlag)
{
    SingleAppGuard first(folder_, name_);
    EXPECT_FALSE(first.AlreadyExists());
    // A second guard in the same process conflicts just as another process would: flock belongs to
    // the open file description, and each guard opens the lock file itself.
    SingleAppGuard second(folder_, name_);
    EXPECT_TRUE(second.AlreadyExists());
    EXPECT_EQ(second.Wait(30ms), SingleAppGuard::WaitResult::TimedOut);
    first.Started();
    // Wait looks at the word before the deadline, so a zero timeout still reports a flag that is
    // already set.
    EXPECT_EQ(second.Wait(0ms), SingleAppGuard::WaitResult::Signalled);
    first.Reset();
    EXPECT_EQ(second.Wait(10ms), SingleAppGuard::WaitResult::TimedOut);
    // Another process sees the name taken and is woken by Started.
    const auto started = std::chrono::steady_clock::now();
    std::thread signal([&] {
        std::this_thread::sleep_for(150ms);
        first.Started();
    });
    // fork copies only the calling thread, so the child has no signalling thread of its own and
    // can see the flag only through the shared word. If it starts late, it finds the flag already
    // set.
    const int code = InChild([&] {
        SingleAppGuard other(folder_, name_);
        if (!other.AlreadyExists()) {
            return 2;
        }
        // The exit code tells the failures apart: 2 when the name was free, 1 when the wait did
        // not end in a signal.
        return other.Wait(10s) == SingleAppGuard::WaitResult::Signalled ? 0 : 1;
    });
    signal.join();
    EXPECT_EQ(code, 0);
    // The bound lies between the signal at 150 ms and the child's wait of 10 s, so a child that
    // slept until its wait ran out would miss it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(SingleInstanceTest, ACrashReleasesTheName)
{
    const int code = InChild([&] {
        SingleAppGuard owner(folder_, name_);
        ::kill(::getpid(), SIGKILL);
        // Not reached; it gives the lambda the int result that InChild hands to _exit.
        return 0;
    });
    EXPECT_EQ(code, 128 + SIGKILL);
    // SIGKILL ran no destructor, so the lock file is still there. The kernel dropped the lock with
    // the dead process's descriptor, and the new guard takes it on the old file.
    SingleAppGuard next(folder_, name_);
    EXPECT_FALSE(next.AlreadyExists());
}

TEST_F(SingleInstanceTest, OwnerTakesItsMemoryAlong)
{
    {
        SingleAppGuard owner(folder_, name_);
        // Destroyed before owner. It holds no lock file and cannot get the exclusive lock on the
        // memory while owner maps it, so the removal checked below is the owner's work.
        SingleAppGuard other(folder_, name_);
        ASSERT_TRUE(std::filesystem::exists(MemoryFile()));
    }
    EXPECT_FALSE(std::filesystem::exists(MemoryFile()));
}

TEST_F(SingleInstanceTest, NothingStaysBehindAndWhatACrashLeftIsRemoved)
{
    const std::string lock = InstanceLockPath(folder_, name_);
    {
        SingleAppGuard owner(folder_, name_);
        ASSERT_TRUE(std::filesystem::exists(lock));
    }
    EXPECT_FALSE(std::filesystem::exists(lock)) << "the owner takes its lock file along";
    // The last user of the memory removes it, whoever was the owner.
    const std::string name = InstanceMemoryName(folder_, name_);
    {
        // No guard is involved: this makes the object itself and holds a shared lock on it until
        // the reset.
        auto reader = std::make_unique<InstanceMemory>(name, false);
        {
            SingleAppSharedData<AppMdiData> data(folder_, name_);
        }
        // The reader's shared lock keeps a leaving user from getting the exclusive lock that
        // removal needs.
        EXPECT_TRUE(std::filesystem::exists(MemoryFile())) << "removed while in use";
        reader.reset();
        EXPECT_FALSE(std::filesystem::exists(MemoryFile())) << "left by its last user";
    }
    // A killed owner leaves its record, started flag and socket; the next
    // owner finds that nobody uses them and starts afresh.
    const std::string socket = InstanceSocketPath(folder_, name_);
    // The child leaves behind all that an abrupt end can: the lock file, a filled record, a set
    // flag and a bound socket file.
    const int code = InChild([&] {
        SingleAppGuard owner(folder_, name_);
        SingleAppSharedData<AppMdiData> data(folder_, name_);
        AppMdiData record;
        record.ProcessId = 42;
        data.Write(record);
        owner.Started();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path must fit in sun_path, 108 bytes on Linux; the one built here has about 60.
        std::strcpy(address.sun_path, socket.c_str());
        (void)::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::kill(::getpid(), SIGKILL);
        return 0;
    });
    ASSERT_EQ(code, 128 + SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(MemoryFile()));
    // bind makes a file that outlives the process, although nobody listens on it any more.
    ASSERT_TRUE(std::filesystem::exists(socket));
    {
        // Becoming the owner unlinks the dead socket and swaps the old memory object for a
        // zero-filled one, before anything below reads it.
        SingleAppGuard next(folder_, name_);
        EXPECT_FALSE(next.AlreadyExists());
        EXPECT_EQ(next.Wait(0ms), SingleAppGuard::WaitResult::TimedOut) << "the old started flag";
        // The killed run wrote 42 here, so 0 can only come from the new object.
        EXPECT_EQ(SingleAppSharedData<AppMdiData>(folder_, name_).Read().ProcessId, 0u) << "the old record";
        EXPECT_FALSE(std::filesystem::exists(socket));
    }
    EXPECT_FALSE(std::filesystem::exists(MemoryFile()));
    EXPECT_FALSE(std::filesystem::exists(lock));
}

TEST_F(SingleInstanceTest, RecordIsPrivateAndRoundTrips)
{
    SingleAppGuard guard(folder_, name_);
    SingleAppSharedData<AppMdiData> data(folder_, name_);
    struct stat status {};
    ASSERT_EQ(::stat(MemoryFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_size, 168);
    EXPECT_EQ(data.Read().Tag, 0u) << "a fresh object holds zeros";

    AppMdiData record;
    EXPECT_EQ(record.Tag, 0x49444D41u);
    record.ProcessId = 42;
    record.SetStartTimeNow();
    // Six units more than the field's 64, so that the cut shows.
    const std::u16string longName(70, u'n');
    record.SetUser(longName);
    data.Write(record);
    // Read through a second object, so that the values must come from the shared memory and not
    // from anything data may keep.
    const AppMdiData back = SingleAppSharedData<AppMdiData>(folder_, name_).Read();
    EXPECT_EQ(back.ProcessId, 42u);
    EXPECT_EQ(back.User(), std::u16string(64, u'n')) << "cut at 64 units, never read past the field";
    EXPECT_GE(back.StartTime[0], 2024);
    // The bytes of the object: the record from the first byte ("AMDI"),
    // the started word after its 164 bytes.
    const int fd = ::open(MemoryFile().c_str(), O_RDONLY);
    char bytes[168] = {};
    ASSERT_EQ(::pread(fd, bytes, 168, 0), 168);
    ::close(fd);
    // On a little-endian machine the tag's low byte is stored first: 0x49444D41 lies in memory as
    // 41 4D 44 49, which reads "AMDI".
    EXPECT_EQ(std::string(bytes, 4), "AMDI");
}

TEST_F(SingleInstanceTest, BadRecordsAreRefusedOrReplacedByTheOwner)
{
    const std::string name = InstanceMemoryName(folder_, name_);
    struct Case {
        const char* what;
        off_t size;
        mode_t mode;
        // Whether a new owner may replace the bad object and go on, or must refuse it as well.
        bool ownerMayUse;
    };
    for (const Case& test : {Case{"wrong size", 100, 0600, true}, Case{"open to others", 168, 0644, false}}) {
        SCOPED_TRACE(test.what);
        ::shm_unlink(name.c_str());
        const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, test.size), 0);
        // The mode given to shm_open is cut by the umask; fchmod sets exactly what the case asks
        // for.
        ASSERT_EQ(::fchmod(fd, test.mode), 0);
        ::close(fd);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_THROW((SingleAppSharedData<AppMdiData>{folder_, name_}), Exception);
        if (test.ownerMayUse) {
            // The guard finds the object in use by nobody, unlinks it and makes one of the right
            // size, which the shared data then accepts.
            SingleAppGuard owner(folder_, name_);
            SingleAppSharedData<AppMdiData> data(folder_, name_);
            EXPECT_EQ(data.Read().Tag, 0u);
        } else {
            // The mode is checked before replacement is considered: 0644 & 077 leaves 044, so the
            // owner is refused too and the object stays.
            EXPECT_THROW(SingleAppGuard(folder_, name_), Exception);
        }
    }
}

TEST_F(SingleInstanceTest, InstanceFolderMustBeTheUsersOwn)
{
    struct stat status {};
    ASSERT_EQ(::stat(folder_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    // An existing folder is checked, not repaired: 0755 & 077 leaves 055.
    EXPECT_THROW(InstanceFolder(u"TEST"), Exception);
    ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);
    EXPECT_NO_THROW(InstanceFolder(u"TEST"));
    ASSERT_EQ(::chmod(root_.c_str(), 0777), 0);
    // The instance folder is private again by now, so only the check on the runtime folder above
    // it can refuse.
    EXPECT_THROW(InstanceFolder(u"TEST"), Exception) << "the runtime folder itself is open";
    ASSERT_EQ(::chmod(root_.c_str(), 0700), 0);
    // Only root can give a folder to another user, so this part needs root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
        EXPECT_THROW(InstanceFolder(u"TEST"), Exception) << "owned by another user";
    }
}

// A product name with a damaged character (a lone surrogate) still names a
// folder of its own below the runtime folder, never the runtime folder
// itself, which removing the instance folder would then take away.
TEST_F(SingleInstanceTest, DamagedProductNameStillNamesItsOwnFolder)
{
    // Built from its number, because a string literal cannot name a lone surrogate.
    const std::u16string damaged = u"TE" + std::u16string(1, char16_t(0xD800)) + u"ST";
    const std::string folder = InstanceFolder(damaged);
    // U+FFFD is EF BF BD in UTF-8. The S after the last escape is no hex digit, so the escape ends
    // before it.
    EXPECT_EQ(folder, root_ + "/TE\xEF\xBF\xBDST");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    RemoveInstanceFolderIfEmpty(folder);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::is_directory(root_));
}

// A listener that records what it receives and refuses paths containing
// `refuse`.
struct Recorder {
    // Held by both handlers, and by the tests that read lines while their listener still runs.
    std::mutex mutex;
    std::vector<std::u16string> lines;
    // U+FFFF is a noncharacter that no path here contains, so nothing is refused until a test sets
    // another text.
    std::u16string refuse = u"\uFFFF";
    // The handlers keep a pointer to this recorder, so it must outlive the listener; the tests
    // declare it first for that reason.
    InstanceListener::Handlers Handlers()
    {
        return {[this](const std::u16string& path) {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Recorded before the verdict, so a refused path appears in lines as well.
                    lines.push_back(u"file " + path);
                    return path.find(refuse) == std::u16string::npos;
                },
            [this](const std::u16string& token) {
                std::lock_guard<std::mutex> lock(mutex);
                lines.push_back(u"navigate " + token);
            }};
    }
};

TEST_F(SingleInstanceTest, HandOverSendsWholePathsAndReportsRefusals)
{
    Recorder recorder;
    recorder.refuse = u"b.pdf";
    const std::string socket = InstanceSocketPath(folder_, name_);
    InstanceListener listener(socket, recorder.Handlers());
    struct stat status {};
    ASSERT_EQ(::stat(socket.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u);
    std::u16string longPath = u"/";
    // The length grows from 1 in steps of 2 and ends at 1501, and resize cuts it to 1500. The
    // accented letter is one unit in UTF-16 but two bytes in UTF-8, so a mix-up of the two lengths
    // would damage the path.
    while (longPath.size() < 1500) {
        longPath += u"\u00e9x";
    }
    longPath.resize(1500);
    {
        // The listener runs in this same process, so its id is the one the sender must expect.
        InstanceSender sender(socket, ::getpid());
        EXPECT_TRUE(sender.SendFile(u"/a.pdf"));
        EXPECT_FALSE(sender.SendFile(u"/b.pdf"));
        EXPECT_TRUE(sender.SendFile(longPath));
        EXPECT_TRUE(sender.Navigate(u"token-1"));
    }
    std::lock_guard<std::mutex> lock(recorder.mutex);
    ASSERT_EQ(recorder.lines.size(), 4u);
    EXPECT_EQ(recorder.lines[0], u"file /a.pdf");
    EXPECT_EQ(recorder.lines[2], u"file " + longPath);
    EXPECT_EQ(recorder.lines[3], u"navigate token-1");
}

TEST_F(SingleInstanceTest, SenderTalksOnlyToTheRecordsProcess)
{
    Recorder recorder;
    const std::string socket = InstanceSocketPath(folder_, name_);
    {
        InstanceListener listener(socket, recorder.Handlers());
        // Somebody does listen here, so the refusal must come from the process id and not from a
        // failed connection.
        EXPECT_THROW(InstanceSender(socket, ::getpid() + 1), Exception) << "a forged or stale record's process";
    }
    // Now the connection itself fails, so the type that carries a system error code is expected.
    EXPECT_THROW(InstanceSender(socket, ::getpid()), WinException) << "nobody listens";
    EXPECT_TRUE(recorder.lines.empty());
}

TEST_F(SingleInstanceTest, PeerThatClosesMidFrameLeavesTheFileUnacknowledged)
{
    const std::string socket = InstanceSocketPath(folder_, name_);
    // A fake receiver: reads a few bytes of the first frame and hangs up.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the thread and the sender do, so the connection cannot come too
    // early; the kernel queues it until accept.
    ASSERT_EQ(::listen(fd, 1), 0);
    std::thread peer([fd] {
        const int connection = ::accept(fd, nullptr, nullptr);
        // A frame begins with eight bytes of tag and length, so six bytes end inside that head.
        char head[6];
        ssize_t got = ::recv(connection, head, sizeof head, MSG_WAITALL);
        (void)got;
        ::close(connection);
    });
    InstanceSender sender(socket, ::getpid());
    EXPECT_FALSE(sender.SendFile(u"a.pdf"));
    EXPECT_FALSE(sender.SendFile(u"b.pdf")) << "the broken connection stays broken";
    peer.join();
    ::close(fd);
}

// A client that writes raw bytes on the hand-over socket.
class RawClient {
public:
    explicit RawClient(const std::string& socket)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        // Kept for the test to check, because gtest's ASSERT macros return from their function and
        // cannot be used in a constructor.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Bounds each recv to three seconds, so a listener that never answers fails the test
        // instead of hanging it.
        const timeval wait{3, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawClient() { ::close(fd_); }
    bool Connected() const { return connected_; }
    // MSG_NOSIGNAL matters when the listener has already hung up: SIGPIPE would otherwise end the
    // whole test run.
    void Send(const std::string& bytes) { (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // The answer byte, -1 when the listener hung up, -2 on time-out.
    int Answer()
    {
        unsigned char answer = 0;
        const ssize_t got = ::recv(fd_, &answer, 1, 0);
        return got == 1 ? answer : (got == 0 ? -1 : -2);
    }
    // Lays out the tag and the count of UTF-16 units as four bytes each, then two bytes per unit,
    // all low byte first whatever the machine's order. The text "/a" gives 8 + 4 = 12 bytes.
    static std::string Frame(uint32_t tag, const std::u16string& text)
    {
        std::string bytes;
        for (uint32_t word : {tag, static_cast<uint32_t>(text.size())}) {
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<char>(word >> shift));
            }
        }
        for (char16_t unit : text) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        return bytes;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST_F(SingleInstanceTest, MalformedTextsAndThrowingHandlersAreAnsweredZero)
{
    Recorder recorder;
    recorder.refuse = u"throw";
    const std::string socket = InstanceSocketPath(folder_, name_);
    InstanceListener::Handlers handlers = recorder.Handlers();
    // Copied before openFile is replaced. The new handler throws ahead of calling it, so the
    // throwing path is never recorded.
    auto record = handlers.openFile;
    handlers.openFile = [record](const std::u16string& path) {
        if (path.find(u"throw") != std::u16string::npos) {
            throw std::runtime_error("the UI could not take the path");
        }
        return record(path);
    };
    InstanceListener listener(socket, handlers);
    struct Case {
        const char* what;
        std::u16string text;
        int answer;
    };
    // The text with a NUL inside needs its count, 6 + 1 + 11 = 18 units, or it would end at the
    // NUL. The last case is two units, D83D DE00, that form one valid character, so surrogates as
    // such must not be refused.
    const Case cases[] = {
        {"lone surrogates", std::u16string{char16_t(0xD800), char16_t(0xDFFF), char16_t(0xD800)}, 0},
        {"a high surrogate at the end", u"/a.pdf" + std::u16string(1, char16_t(0xD83D)), 0},
        {"a low surrogate alone", u"/a" + std::u16string(1, char16_t(0xDE00)) + u".pdf", 0},
        {"a NUL inside", std::u16string(u"/a.pdf\0/etc/passwd", 18), 0},
        {"only NULs", std::u16string(32768, u'\0'), 0},
        {"no path", u"", 0},
        {"a relative path", u"a.pdf", 0},
        {"an option for a path", u"--sp-base-dir=/tmp", 0},
        {"a line break", u"/-x\n.pdf", 0},
        {"an escape", u"/a\x1b[2J.pdf", 0},
        {"a throwing handler", u"/throw.pdf", 0},
        {"a surrogate pair", u"/\U0001F600.pdf", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new connection for each case, so that one text cannot affect the next.
        RawClient client(socket);
        ASSERT_TRUE(client.Connected());
        client.Send(RawClient::Frame(kHandOverTag, test.text));
        EXPECT_EQ(client.Answer(), test.answer);
        // The connection goes on after a refusal.
        client.Send(RawClient::Frame(kNavigateMessage, u""));
        // An answer of 1 also shows that the listener is still in step, having consumed the
        // refused text to its end.
        EXPECT_EQ(client.Answer(), 1);
    }
    std::lock_guard<std::mutex> lock(recorder.mutex);
    std::vector<std::u16string> files;
    // The navigate frame of each case is recorded too, so the file lines are picked out first.
    for (const std::u16string& line : recorder.lines) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (line.rfind(u"file ", 0) == 0) {
            files.push_back(line);
        }
    }
    EXPECT_EQ(files, std::vector<std::u16string>{u"file /\U0001F600.pdf"}) << "no malformed text reached the handler";
}

TEST_F(SingleInstanceTest, AStalledPeerHoldsOnlyItsOwnConnection)
{
    Recorder recorder;
    const std::string socket = InstanceSocketPath(folder_, name_);
    InstanceListener listener(socket, recorder.Handlers(), 600ms);
    // Each byte comes well within the deadline, the frame never does.
    RawClient slow(socket);
    const std::string frame = RawClient::Frame(kHandOverTag, u"/slow.pdf");
    const auto started = std::chrono::steady_clock::now();
    slow.Send(frame.substr(0, 1));
    {
        InstanceSender sender(socket, ::getpid());
        EXPECT_TRUE(sender.SendFile(u"/next.pdf")) << "served while the slow peer stalls";
    }
    // Half of the 600 ms deadline: a listener that served one connection at a time would still be
    // waiting for the slow peer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms);
    // The bytes go out at about 150, 300, 450, 600 and 750 ms. With the first one that makes six,
    // still short of the frame's eight-byte head.
    for (size_t index = 1; index < 6; ++index) {
        std::this_thread::sleep_for(150ms);
        slow.Send(frame.substr(index, 1));
    }
    EXPECT_EQ(slow.Answer(), -1) << "the frame's one deadline ends the connection";
    // Idle peers beyond the cap are turned away; the listener recovers once
    // they go.
    {
        std::vector<std::unique_ptr<RawClient>> idle;
        for (size_t index = 0; index < kMaxConnections + 1; ++index) {
            idle.push_back(std::make_unique<RawClient>(socket));
        }
        // The slow connection has ended and the sender is gone, so these clients alone fill the
        // cap and the last is one too many.
        EXPECT_EQ(idle.back()->Answer(), -1);
    }
    // Gives the listener time to notice that the idle peers have closed and to free their places.
    std::this_thread::sleep_for(100ms);
    InstanceSender sender(socket, ::getpid());
    EXPECT_TRUE(sender.SendFile(u"/after.pdf"));
    std::lock_guard<std::mutex> lock(recorder.mutex);
    // The slow path is absent, because its frame never became complete.
    EXPECT_EQ(recorder.lines, (std::vector<std::u16string>{u"file /next.pdf", u"file /after.pdf"}));
}

TEST_F(SingleInstanceTest, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a listener as another user";
    }
    // A folder the other user can bind in.
    const std::string shared = root_ + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, so the full mode is set again. The folder above must also
    // let others pass through, hence 0755 on root_ next.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    const std::string socket = shared + "/peer.sock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        Recorder recorder;
        InstanceListener listener(socket, recorder.Handlers());
        ::chmod(socket.c_str(), 0777);
        char one = 1;
        // Tells the parent that the socket is bound and opened up; its read blocks until this byte
        // arrives, so the sender does not connect too early.
        ssize_t written = ::write(ready[1], &one, 1);
        (void)written;
        ::pause();
        ::_exit(0);
    }
    char one = 0;
    ASSERT_EQ(::read(ready[0], &one, 1), 1);
    // The process id is the right one, which leaves the peer's user as the reason to refuse.
    EXPECT_THROW(InstanceSender(socket, child), Exception);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(SingleInstanceTest, SdiRegistryFindsLiveEntriesAndDropsStaleOnes)
{
    SdiRegistry registry(folder_);
    Recorder recorder;
    const std::string socket = folder_ + "/sdi-test.sock";
    InstanceListener listener(socket, recorder.Handlers());
    const std::string document = root_ + "/doc.pdf";
    // The path is plain ASCII, so widening it char by char gives correct UTF-16.
    registry.Register(u"" + std::u16string(document.begin(), document.end()), ::getpid(), socket);
    // Another spelling of the same path finds the entry.
    const std::string other = root_ + "/./doc.pdf";
    // The document does not exist on disk, yet "/./" is normalised away, so both spellings hash to
    // the same entry file.
    const auto found = registry.Find(std::u16string(other.begin(), other.end()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->process, ::getpid());
    EXPECT_EQ(found->socket, socket);
    EXPECT_FALSE(registry.Find(u"/elsewhere.pdf").has_value());

    // A process that is gone, a socket that refuses: removed on lookup.
    const pid_t gone = InChild([] { return 0; }) == 0 ? 999999 : 0;
    const std::u16string first = u"/tmp/first.pdf";
    const std::u16string second = u"/tmp/second.pdf";
    // Each bad entry has one fault only: this one names the live socket, the next one the live
    // process, so each check in Find is exercised alone.
    registry.Register(first, gone, socket);
    registry.Register(second, ::getpid(), folder_ + "/nobody.sock");
    // Three entries: the document, first and second. Find unlinks the two dead ones, so one is
    // left.
    const size_t before = std::distance(std::filesystem::directory_iterator(folder_ + "/sdi"), {});
    EXPECT_FALSE(registry.Find(first).has_value());
    EXPECT_FALSE(registry.Find(second).has_value());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ + "/sdi"), {}), before - 2);
    registry.Unregister(std::u16string(document.begin(), document.end()), ::getpid());
    EXPECT_FALSE(registry.Find(std::u16string(document.begin(), document.end())).has_value());
}

} // namespace
