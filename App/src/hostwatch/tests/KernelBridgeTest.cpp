// The background service as its callers meet it: real hostwatch processes
// started by bridgeprobe (and by the test's own client) in a scratch runtime,
// configuration and data folder of each test.
#include "KernelBridgeService.h"
#include "PreviewerSwitch.h"

#include <hostwatch/KernelBridge.h>
#include <hostwatch/PreviewerSwitcherContext.h>
#include <win/InstanceFolder.h>
#include <win/InstanceMemory.h>

#include <hubloader/hubloader.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The module folder is fixed when the test is built, and the probe and the service lie side by
// side in it. ServicesOfThisTest compares kService with the resolved /proc link of a process, so
// the folder has to be named without symbolic links or that count stays 0.
const std::string kModules = ZURA_MODULES_DIR;
const std::string kProbe = kModules + "/bridgeprobe";
const std::string kService = kModules + "/hostwatch";

// Returns what the command writes to standard output. The exit status is dropped, so callers that
// need it append "echo rc=$?" to the command, and callers that want error text add "2>&1". Reading
// ends when the last holder of the pipe's write end closes it, so a background process that
// inherits the pipe keeps the caller waiting.
std::string Shell(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    size_t got = 0;
    // Appended by count and not as a C string, so NUL bytes in the output are kept.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    ::pclose(pipe);
    return output;
}

// Makes one shell word of the text. Inside single quotes nothing but the quote itself is special,
// so an embedded one closes the word, adds an escaped quote and opens it again: a'b becomes
// 'a'\''b'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char character : text) {
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return quoted + "'";
}

// A file that is missing or cannot be read gives an empty text. It is read to its end and not by
// its size, because files under /proc report a size of 0.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Makes missing parent folders first. The stream is a temporary, so the file is flushed and closed
// before the function returns and a process started next sees the whole text.
void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Alive and not a zombie.
bool Alive(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The second field is the program name in parentheses and may itself hold a ")", so the last
    // one is searched for. In "12 (a) b) S 1" the state letter S stands two characters after it.
    // An ended process has no stat file, which gives an empty text and so false.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Gives a test its own runtime, configuration and data folders through the XDG variables. The
// service's socket lies below the runtime folder, so a test meets just the service started for it.
// The variables are set in the test process itself, so that in-process clients, probes and the
// services they start share them.
class HostwatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart and the test's name keeps the tests of one run
        // apart. What an earlier run with the same id left behind is removed before the folders
        // are made.
        root_ = fs::temp_directory_path()
            / ("hostwatch-test-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "run");
        // Sets the mode to exactly 0700 whatever the umask is, as the XDG rules ask of a runtime
        // folder.
        fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt and not as an empty text, so that TearDown can
            // unset it again.
            saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1);
        // This path is copied into sockaddr_un, whose sun_path takes 107 characters and a NUL on
        // Linux. The temporary folder, the process id and the test's name count towards that, so a
        // new test needs a name that leaves room.
        socket_ = (root_ / "run" / "ZURA" / "hostwatch.sock").string();
    }

    void TearDown() override
    {
        // The service is found through its socket, so it is stopped while the scratch folder still
        // exists.
        StopService();
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code error;
        // The overload with an error code keeps a failed removal from throwing out of the
        // tear-down.
        fs::remove_all(root_, error);
    }

    // The arguments pass through the shell, so names with spaces or backslashes need quotes. Error
    // output is merged in, so an unexpected message breaks the exact comparisons of the tests.
    std::string Probe(const std::string& arguments) { return Shell(kProbe + " " + arguments + " 2>&1"); }

    // The service's process id, from the peer credentials of a connection.
    pid_t ServicePid()
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the copy stops one byte short of the array, so the path
        // stays terminated.
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        pid_t pid = 0;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            ucred peer{};
            socklen_t size = sizeof peer;
            // For the connecting side the kernel reports the process that put the socket into
            // listening state. With nobody listening the connect fails and 0 is returned; a plain
            // connect does not start a service.
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
                pid = peer.pid;
            }
        }
        ::close(fd);
        return pid;
    }

    // Polls in steps of 10 ms. A zombie counts as gone, so this also works for a child that has
    // not been reaped yet.
    bool WaitGone(pid_t pid, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!Alive(pid)) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        // Looks once more, since the process may have ended during the last sleep before the
        // deadline.
        return !Alive(pid);
    }

    void StopService()
    {
        const pid_t pid = ServicePid();
        // A pid of 0 means that no service answered; handed to kill it would signal the test's own
        // process group.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            WaitGone(pid, 3s);
        }
    }

    // The live service processes started with this test's runtime folder.
    int ServicesOfThisTest()
    {
        const std::string marker = "XDG_RUNTIME_DIR=" + (root_ / "run").string();
        int count = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code error;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
            // Entries of /proc that are not processes, and processes whose link may not be read,
            // give an error and are passed over.
            if (error || exe != kService) {
                continue;
            }
            std::string environment = ReadFile((entry.path() / "environ").string());
            // The entries of environ end in NUL. With newlines in their place, and one put in
            // front of the first, the marker matches whole entries only: a runtime folder
            // ".../run2" is not taken for ".../run".
            std::replace(environment.begin(), environment.end(), '\0', '\n');
            const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
            if (("\n" + environment).find("\n" + marker + "\n") != std::string::npos && Alive(pid)) {
                ++count;
            }
        }
        return count;
    }

    fs::path root_;
    std::string socket_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The section keeps the size of its first request for as long as it has a holder. The 0.8 s hold
// must therefore cover the two probes and the Python client: after the last holder ends, the
// section is unlinked and a request for 4096 bytes would get a fresh one.
TEST_F(HostwatchTest, SectionsAreSharedBetweenCallersWithTheFirstSize)
{
    // A makes the section, writes and holds it; B asks with another size.
    FILE* holder = ::popen((kProbe + " map 'Global\\App - DATA' 164 --write hello --hold 0.8").c_str(), "r");
    ASSERT_NE(holder, nullptr);
    char line[256] = {};
    // Waits for the holder's answer, so the section exists before the next caller asks for it.
    ASSERT_NE(std::fgets(line, sizeof line, holder), nullptr);
    EXPECT_STREQ(line, "hr 0x00000000 err 0 size 164\n");

    EXPECT_EQ(Probe("map 'Global\\App - DATA' 4096 --read 16"), "hr 0x00000000 err 0 size 164\nread hello\n");
    // The hex form shows the five letters 68 65 6c 6c 6f and the zero byte behind them, which the
    // text form above leaves out.
    EXPECT_EQ(Probe("map 'Global\\App - DATA' 164 --read 6 --hex"),
        "hr 0x00000000 err 0 size 164\nread 68656c6c6f00\n");

    // An independent client of the wire format receives the same section.
    const std::string python = R"(
import os, socket, struct, sys, mmap
name = 'Global\\App - DATA'.encode('utf-16-le')
body = struct.pack('<III', 1, os.getpid(), len(name) // 2) + name + struct.pack('<I', 4096)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.sendall(struct.pack('<I', len(body)) + body)
data, fds, flags, addr = socket.recv_fds(s, 64, 1)
length, hr, err, handle = struct.unpack('<IiIQ', data[:20])
size = os.fstat(fds[0]).st_size
m = mmap.mmap(fds[0], size)
print(hr, err, handle, size, m[:5].decode())
)";
    // The request is a little-endian body length, then method 1, the caller's pid, the name's
    // length in UTF-16 units, the name and the wanted size. The name here has 17 units, so the
    // body is 12 + 34 + 4 = 50 bytes. The answer's 20 bytes are length, result, error and handle,
    // and the section's descriptor travels beside them as ancillary data.
    WriteFile((root_ / "client.py").string(), python);
    EXPECT_EQ(Shell("/usr/bin/python3 " + Quote((root_ / "client.py").string()) + " " + Quote(socket_)),
        "0 0 1 164 hello\n");

    // The caller must name itself, and a section has a size.
    EXPECT_EQ(Probe("map other 164 --pid 1"), "hr 0x80070005 err 0 size 0\n");
    EXPECT_EQ(Probe("map other 0"), "hr 0x80070057 err 0 size 0\n");
    // The largest 32-bit size passes the argument check but cannot be had: the result carries
    // Win32 error 8 in its low half and the error field repeats it, while the two refusals above
    // leave that field 0.
    EXPECT_EQ(Probe("map other 4294967295"), "hr 0x80070008 err 8 size 0\n");
    ::pclose(holder);

    struct stat status {};
    ASSERT_EQ(::stat(socket_.c_str(), &status), 0);
    // The mask drops the file type bits, leaving the permissions: the owner alone may connect, and
    // below the owner alone may enter the folder.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    ASSERT_EQ(::stat((root_ / "run" / "ZURA").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(HostwatchTest, SectionOfTheInstanceLayerIsTheSameObject)
{
    // The section of a name is the object the instance layer opens for it.
    Hostwatch::KernelBridgeClient bridge(Hostwatch::KernelBridgeClient::Options{{}, kService, true});
    const std::u16string name = u"ZURA - Desktop - S0001 - DATA";
    const auto section = bridge.MakeFileMaping(static_cast<uint32_t>(::getpid()), &name, 168);
    // Fatal checks, because the write below needs a valid descriptor.
    ASSERT_EQ(section.hr, 0);
    ASSERT_GE(section.fd, 0);
    ASSERT_EQ(::pwrite(section.fd, "ABCD", 4, 0), 4);
    ::close(section.fd);
    // The test has closed its descriptor by now, so the bytes can be found only through the name
    // that the instance layer derives from the service's folder and the section's name.
    const std::string object = WinCommon::InstanceMemoryName(Hostwatch::ServiceFolder(), name);
    WinCommon::InstanceMemory memory(object, false);
    EXPECT_EQ(std::memcmp(memory.Record(), "ABCD", 4), 0);
    ::shm_unlink(object.c_str());
}

TEST_F(HostwatchTest, WindowRegistryFollowsTheRules)
{
    // The registry works on this table, so the table is declared first and is destroyed last. The
    // test calls the registry in its own process; no service takes part.
    Hostwatch::ProcessTable processes;
    Hostwatch::SdiDocumentRegistry registry(processes);
    const pid_t self = ::getpid();
    uint64_t window = 0;
    // Zero is no window handle and is refused.
    EXPECT_EQ(registry.Register(0, u"C:\\a.pdf", self), Hostwatch::kInvalidArg);
    EXPECT_EQ(registry.Register(1, u"C:\\a.pdf", self), Hostwatch::kOk);
    // Repeating a registration succeeds without making a second entry, as the size below shows.
    EXPECT_EQ(registry.Register(1, u"C:\\a.pdf", self), Hostwatch::kOk);
    EXPECT_EQ(registry.size(), 1u);
    // Paths are compared unit by unit.
    EXPECT_EQ(registry.Find(u"c:\\A.pdf", window), Hostwatch::kNotFound);
    // The path that differs only in case counts as another document, so window 3 gets an entry
    // beside that of window 1.
    EXPECT_EQ(registry.Register(3, u"c:\\A.pdf", self), Hostwatch::kOk);
    EXPECT_EQ(registry.Find(u"c:\\A.pdf", window), Hostwatch::kOk);
    EXPECT_EQ(window, 3u);
    // B takes a path A holds: B's entry goes, A keeps its own.
    EXPECT_EQ(registry.Register(2, u"C:\\b.pdf", self), Hostwatch::kOk);
    EXPECT_EQ(registry.Register(2, u"C:\\a.pdf", self), Hostwatch::kOk);
    EXPECT_EQ(registry.Find(u"C:\\b.pdf", window), Hostwatch::kNotFound);
    EXPECT_EQ(registry.Find(u"C:\\a.pdf", window), Hostwatch::kOk);
    EXPECT_EQ(window, 1u);
    // A new window asking for a held path gets nothing, and S_OK.
    EXPECT_EQ(registry.Register(4, u"C:\\a.pdf", self), Hostwatch::kOk);
    // Window 4 was answered with success but holds nothing, so there is nothing to remove.
    EXPECT_EQ(registry.Unregister(4), Hostwatch::kNotFound);
    EXPECT_EQ(registry.Unregister(99), Hostwatch::kNotFound);
    // A null path and an empty one are both refused as arguments and not reported as not found.
    EXPECT_EQ(registry.Find(std::nullopt, window), Hostwatch::kInvalidArg);
    EXPECT_EQ(registry.Find(u"", window), Hostwatch::kInvalidArg);
    // The path ends at its first NUL; a window handle comes back sign-extended.
    EXPECT_EQ(registry.Register(0xFFFFFFF0u, std::u16string(u"C:\\n.pdf\0tail", 13), self), Hostwatch::kOk);
    EXPECT_EQ(registry.Find(u"C:\\n.pdf", window), Hostwatch::kOk);
    // Read as a signed 32-bit number, 0xFFFFFFF0 is -16, and widening it to 64 bits fills the
    // upper half with ones.
    EXPECT_EQ(window, 0xFFFFFFFFFFFFFFF0ull);

    // A window whose process ended is purged when looked up.
    const pid_t child = ::fork();
    // The child just waits for its end; it stands for a window's owner whose lifetime the test
    // controls.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_EQ(registry.Register(7, u"/tmp/gone.pdf", child), Hostwatch::kOk);
    EXPECT_EQ(registry.Find(u"/tmp/gone.pdf", window), Hostwatch::kOk);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // This lookup is what purges the entry, so the Unregister that follows finds nothing. The
    // child has been reaped before it, so not even a zombie is left of it.
    EXPECT_EQ(registry.Find(u"/tmp/gone.pdf", window), Hostwatch::kNotFound);
    EXPECT_EQ(registry.Unregister(7), Hostwatch::kNotFound);
    // The path is free again and a window of a live process can take it.
    EXPECT_EQ(registry.Register(8, u"/tmp/gone.pdf", self), Hostwatch::kOk);
}

TEST_F(HostwatchTest, WindowOfAnEndedHolderIsPurgedByTheService)
{
    FILE* holder = ::popen((kProbe + " reg 5 /docs/a.pdf --hold 0.5").c_str(), "r");
    char line[128] = {};
    // Waits until the registration has been answered; without it the lookup could run first.
    ASSERT_NE(std::fgets(line, sizeof line, holder), nullptr);
    EXPECT_STREQ(line, "hr 0x00000000\n");
    EXPECT_EQ(Probe("find /docs/a.pdf"), "hr 0x00000000 hwnd 5\n");
    EXPECT_EQ(Probe("find /docs/A.pdf"), "hr 0x80070490 hwnd 0\n");
    ::pclose(holder);
    // pclose has waited for the holder's exit, so its window must not be found any more.
    EXPECT_EQ(Probe("find /docs/a.pdf"), "hr 0x80070490 hwnd 0\n");
    EXPECT_EQ(Probe("unreg 5"), "hr 0x80070490\n");
}

TEST_F(HostwatchTest, WindowsAreBoundedPerProcessAndGoWithTheirProcess)
{
    Hostwatch::ProcessTable processes;
    Hostwatch::SdiDocumentRegistry registry(processes);
    const pid_t self = ::getpid();
    // The paths differ in their last character, whose code is the window number. Counting from 1
    // keeps NUL out, which would end the path early. The limit has to stay below 5000, or the
    // extra window tried below would be one already held.
    for (uint32_t window = 1; window <= Hostwatch::kMaxWindowsPerProcess; ++window) {
        ASSERT_EQ(registry.Register(window, u"/w/" + std::u16string(1, char16_t(window)), self), Hostwatch::kOk);
    }
    // One pidfd for the process, however many windows it holds.
    EXPECT_EQ(processes.size(), 1u);
    // Error 1816 is ERROR_NOT_ENOUGH_QUOTA. The refused window leaves the held ones as they are.
    EXPECT_EQ(registry.Register(5000, u"/w/more.pdf", self), Hostwatch::HresultFromWin32(1816));
    // A window already held may change its document.
    EXPECT_EQ(registry.Register(1, u"/w/renamed.pdf", self), Hostwatch::kOk);

    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    // The limit counts per process, so the child may register while the test itself is at its
    // limit. Its two windows add a single entry to the process table.
    EXPECT_EQ(registry.Register(6000, u"/w/child.pdf", child), Hostwatch::kOk);
    EXPECT_EQ(registry.Register(6001, u"/w/child2.pdf", child), Hostwatch::kOk);
    EXPECT_EQ(processes.size(), 2u);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // No event loop runs here, so the test reports the end itself. Both windows of the child go in
    // this one call, and with them its place in the process table.
    registry.ProcessEnded(child);
    EXPECT_EQ(processes.size(), 1u);
    EXPECT_EQ(registry.size(), Hostwatch::kMaxWindowsPerProcess);
    uint64_t window = 0;
    EXPECT_EQ(registry.Find(u"/w/child.pdf", window), Hostwatch::kNotFound);
    for (uint32_t gone = 1; gone <= Hostwatch::kMaxWindowsPerProcess; ++gone) {
        registry.Unregister(gone);
    }
    // The process entry lives as long as the process holds a window and goes with the last of
    // them. Window 1 is removed by its handle, although its path was changed.
    EXPECT_EQ(processes.size(), 0u);

    // Sections handed to one process are bounded too, and share its pidfd.
    Hostwatch::SectionHolders sections(processes);
    const std::string prefix = "/zura-hostwatch-test-" + std::to_string(self) + "-";
    for (size_t index = 0; index < Hostwatch::kMaxSectionsPerProcess; ++index) {
        ASSERT_TRUE(sections.Add(prefix + std::to_string(index), self));
    }
    // A section the process already holds may be added again at the limit, while a new name is
    // refused.
    EXPECT_TRUE(sections.Add(prefix + "0", self));
    EXPECT_FALSE(sections.CanAdd(prefix + "more", self));
    EXPECT_FALSE(sections.Add(prefix + "more", self));
    // The sections use the table that the windows used, so the process still has a single entry,
    // which ends with its last section.
    EXPECT_EQ(processes.size(), 1u);
    sections.ProcessEnded(self);
    EXPECT_EQ(processes.size(), 0u);
}

// Ends a child of the test on every way out of it.
struct ChildGuard {
    pid_t pid = -1;
    ~ChildGuard()
    {
        // A failed fork leaves -1 here, which kill would take as every process the user may
        // signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The descriptors a process holds open.
size_t DescriptorsOf(pid_t pid)
{
    // With the error code a process that has ended gives a count of 0 and no exception. The folder
    // handle used for counting belongs to the test, so it does not show in another process's
    // count.
    std::error_code error;
    size_t count = 0;
    for (auto entry = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        ++count;
    }
    return count;
}

// User and system time of a process, in clock ticks.
long CpuTicks(pid_t pid)
{
    // The process must still exist: an empty stat text makes substr throw.
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // The text behind the program name starts with field 3, the state; fields 14 and 15 are the
    // user and the system time.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::atol(field.c_str());
        }
    }
    return ticks;
}

TEST_F(HostwatchTest, AFloodOfRegistrationsLeavesTheServiceAnsweringOthers)
{
    // In these tests the third option is true where no service runs yet and this client has to
    // bring one up, and false where one is expected to be there already.
    Hostwatch::KernelBridgeClient bridge(Hostwatch::KernelBridgeClient::Options{{}, kService, true});
    uint64_t window = 0;
    const std::u16string probe = u"/flood/none.pdf";
    // The first call brings the service up, so that its pid can be asked for and its descriptors
    // counted before the flood. The count thus includes this client's own connection.
    ASSERT_EQ(bridge.FindSdiWindow(&probe, window), Hostwatch::kNotFound);
    const pid_t service = ServicePid();
    const size_t before = DescriptorsOf(service);

    // One process registers 20,000 windows and stays.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t flooder = ::fork();
    if (flooder == 0) {
        // The child needs a connection of its own: the inherited one carries the parent's
        // credentials, and two processes would mix their frames on it.
        Hostwatch::KernelBridgeClient own(Hostwatch::KernelBridgeClient::Options{{}, kService, false});
        int accepted = 0;
        for (uint64_t index = 1; index <= 20000; ++index) {
            const std::u16string path = u"/flood/" + Charsetkit::Utf8ToUtf16(std::to_string(index)) + u".pdf";
            accepted += own.RegSdiAppDoc(index, &path) == Hostwatch::kOk ? 1 : 0;
        }
        // Reports the count once the flood is over, then the child stays alive so that its windows
        // stay registered.
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &accepted, sizeof accepted);
        ::pause();
        ::_exit(0);
    }
    ChildGuard guard{flooder};
    ::close(ready[1]);
    int accepted = 0;
    // The parent has closed its write end, so a child that dies early gives an end of file here
    // and not an endless wait. The guard already holds the child should this check return from the
    // test.
    ASSERT_EQ(::read(ready[0], &accepted, sizeof accepted), static_cast<ssize_t>(sizeof accepted));
    ::close(ready[0]);
    EXPECT_EQ(accepted, static_cast<int>(Hostwatch::kMaxWindowsPerProcess));

    // A second client is answered at once; the flooder costs the service a
    // connection and one pidfd; the service sleeps while it waits.
    const auto start = std::chrono::steady_clock::now();
    Hostwatch::KernelBridgeClient second(Hostwatch::KernelBridgeClient::Options{{}, kService, false});
    const std::u16string held = u"/flood/7.pdf";
    // Window 7 was among the first registrations and so below the limit; it must be found although
    // thousands of later ones were refused.
    EXPECT_EQ(second.FindSdiWindow(&held, window), Hostwatch::kOk);
    EXPECT_EQ(window, 7u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    // The three are the flooder's connection, its pidfd and the second client's connection.
    EXPECT_LE(DescriptorsOf(service), before + 3);
    const long busy = CpuTicks(service);
    std::this_thread::sleep_for(300ms);
    // At the usual 100 ticks a second a service that spins would use about 30 ticks in 300 ms; two
    // leave room for a stray wake-up.
    EXPECT_LE(CpuTicks(service) - busy, 2);

    // The flooder ends: its windows and its pidfd go without being looked up.
    ::kill(flooder, SIGKILL);
    ::waitpid(flooder, nullptr, 0);
    // The child is reaped, so its number may be given to another process, which the guard must not
    // kill.
    guard.pid = -1;
    // Gives the service up to 1 s to notice the end. No request is sent meanwhile, so the
    // descriptors can fall only by the service's own watching.
    for (int wait = 0; wait < 100 && DescriptorsOf(service) > before + 1; ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LE(DescriptorsOf(service), before + 1); // the second client's connection
    const std::u16string mine = u"/flood/8.pdf";
    EXPECT_EQ(second.RegSdiAppDoc(8, &mine), Hostwatch::kOk);
    EXPECT_EQ(second.FindSdiWindow(&mine, window), Hostwatch::kOk);
}

TEST_F(HostwatchTest, WithoutDescriptorsClientsAreTurnedAwayAndTheServiceSleeps)
{
    // The service with room for only a few clients.
    const pid_t service = ::fork();
    if (service == 0) {
        // Set in the child, so the test keeps its own limit; the limit outlives the exec. Soft and
        // hard limit are equal, so an unprivileged service cannot raise it again.
        const rlimit limit{24, 24};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::execl(kService.c_str(), kService.c_str(), nullptr);
        ::_exit(127);
    }
    ChildGuard guard{service};
    // A bare connection that sends nothing. Failures give -1, since attempts made before the
    // service listens are refused.
    auto connect = [this]() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    for (int wait = 0; wait < 300 && !fs::exists(socket_); ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    std::vector<int> held;
    // More attempts than the 24 descriptors the service may have in all, some of which it needs
    // for itself.
    for (int index = 0; index < 60; ++index) {
        const int fd = connect();
        if (fd >= 0) {
            held.push_back(fd);
        }
    }
    std::this_thread::sleep_for(200ms);
    // The clients past the service's limit were closed, not left queued.
    int turnedAway = 0;
    for (const int fd : held) {
        pollfd entry{fd, POLLIN, 0};
        char byte = 0;
        // A readable socket that yields 0 bytes was closed by the service; a client still
        // connected or waiting in the queue has nothing to read.
        if (::poll(&entry, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0) {
            ++turnedAway;
        }
    }
    // If all 60 attempts connect, the service can hold fewer than 24 of them, so more than 36 must
    // have been closed; 30 leaves some margin.
    EXPECT_GT(turnedAway, 30);
    const long busy = CpuTicks(service);
    std::this_thread::sleep_for(300ms);
    // A listening socket stays readable while accept fails for want of descriptors. A loop that
    // merely tried again would spin, and that would show in these ticks.
    EXPECT_LE(CpuTicks(service) - busy, 2);
    for (const int fd : held) {
        ::close(fd);
    }
    // With descriptors back, clients are served again.
    Hostwatch::KernelBridgeClient bridge(Hostwatch::KernelBridgeClient::Options{{}, kService, false});
    uint64_t window = 0;
    const std::u16string path = u"/x.pdf";
    EXPECT_EQ(bridge.FindSdiWindow(&path, window), Hostwatch::kNotFound);
}

TEST_F(HostwatchTest, ASectionIsUnlinkedWhenItsLastHolderEnds)
{
    const std::u16string name = u"ZURA - Desktop - S0001 - HELD";
    const std::string object = WinCommon::InstanceMemoryName(Hostwatch::ServiceFolder(), name);
    // A POSIX shared memory object "/x" appears on Linux as /dev/shm/x, so leading slashes are
    // taken off the name.
    const std::string shm = "/dev/shm/" + object.substr(object.find_first_not_of('/'));
    // Two holders: the object stays until both have ended.
    FILE* first = ::popen((kProbe + " map 'ZURA - Desktop - S0001 - HELD' 64 --hold 0.3").c_str(), "r");
    FILE* second = ::popen((kProbe + " map 'ZURA - Desktop - S0001 - HELD' 64 --hold 1.0").c_str(), "r");
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, first), nullptr);
    // Both answers are awaited, so both processes are holders before the first one's 0.3 s run
    // out.
    ASSERT_NE(std::fgets(line, sizeof line, second), nullptr);
    EXPECT_TRUE(fs::exists(shm));
    ::pclose(first);
    // Time for the service to act on the first holder's end; an object unlinked too early would be
    // missing afterwards.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(fs::exists(shm));
    ::pclose(second);
    for (int wait = 0; wait < 100 && fs::exists(shm); ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(fs::exists(shm));
}

TEST_F(HostwatchTest, LifecycleOfTheLocalServer)
{
    EXPECT_EQ(Probe("find /x.pdf"), "hr 0x80070490 hwnd 0\n");
    // The probe has already ended, but the service outlives its last client for a short while, so
    // it can still be asked for its pid.
    const pid_t first = ServicePid();
    ASSERT_GT(first, 0);

    // Killed: the next call starts a new service with an empty registry.
    FILE* holder = ::popen((kProbe + " reg 5 /docs/a.pdf --hold 3").c_str(), "r");
    char line[128] = {};
    // The window is registered with the first service before that one is killed. Its owner lives
    // on, so a missing entry later is due to the lost registry and not to a purge.
    ASSERT_NE(std::fgets(line, sizeof line, holder), nullptr);
    ::kill(first, SIGKILL);
    ASSERT_TRUE(WaitGone(first, 2s));
    EXPECT_EQ(Probe("find /docs/a.pdf"), "hr 0x80070490 hwnd 0\n");
    const pid_t second = ServicePid();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    ::pclose(holder);

    // SIGTERM: exit 0 and the socket removed.
    ::kill(second, SIGTERM);
    EXPECT_TRUE(WaitGone(second, 2s));
    EXPECT_FALSE(fs::exists(socket_));

    // Idle: gone within 3 s of its last client.
    EXPECT_EQ(Probe("find /x.pdf"), "hr 0x80070490 hwnd 0\n");
    const pid_t idle = ServicePid();
    ASSERT_GT(idle, 0);
    // The pid query above was itself a short connection, so the idle time is counted from there at
    // the latest.
    EXPECT_TRUE(WaitGone(idle, 3s));

    // Ten starters at once: one service, ten answers.
    std::vector<FILE*> starters;
    // They run side by side and find no service, so several may try to start one at the same
    // moment.
    for (int index = 0; index < 10; ++index) {
        starters.push_back(::popen((kProbe + " map ten 64 --hold 0.3").c_str(), "r"));
    }
    int successes = 0;
    for (FILE* starter : starters) {
        char answer[128] = {};
        if (std::fgets(answer, sizeof answer, starter) != nullptr
            && std::string(answer) == "hr 0x00000000 err 0 size 64\n") {
            ++successes;
        }
    }
    EXPECT_EQ(successes, 10);
    // Counted after ten answers and before the starters are reaped. Extra services from the race
    // must have ended by now; the count goes by program and runtime folder, so those of another
    // test run do not disturb it.
    EXPECT_EQ(ServicesOfThisTest(), 1);
    for (FILE* starter : starters) {
        ::pclose(starter);
    }
}

TEST_F(HostwatchTest, ServiceSurvivesBadInput)
{
    Hostwatch::KernelBridgeClient bridge(Hostwatch::KernelBridgeClient::Options{{}, kService, true});
    uint64_t window = 0;
    const std::u16string path = u"/x.pdf";
    ASSERT_EQ(bridge.FindSdiWindow(&path, window), Hostwatch::kNotFound);
    // Kept for the last check: a service that crashed and was started again would answer too, but
    // under another pid.
    const pid_t service = ServicePid();

    auto connect = [this]() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    // 1,000 silent clients, a truncated frame and a 1 GiB length prefix.
    std::vector<int> idle;
    // The test holds these connections as well, so its own descriptor limit must be above 1,000.
    for (int index = 0; index < 1000; ++index) {
        idle.push_back(connect());
    }
    // The prefix announces 40 bytes, but only 5 follow: method 4 and one byte more. The service
    // has to keep the unfinished frame without making other clients wait for it.
    const uint8_t truncated[] = {40, 0, 0, 0, 4, 0, 0, 0, 9};
    ::send(idle[0], truncated, sizeof truncated, MSG_NOSIGNAL);
    const int huge = connect();
    // Little-endian 0x40000000, which is 1 GiB. The service closes such a connection and does not
    // wait for the body.
    const uint8_t gib[] = {0, 0, 0, 0x40, 1, 0, 0, 0};
    ::send(huge, gib, sizeof gib, MSG_NOSIGNAL);
    char byte = 0;
    EXPECT_EQ(::recv(huge, &byte, 1, 0), 0); // dropped
    ::close(huge);

    // Garbage: an unknown method, short arguments, a string longer than its frame.
    Hostwatch::KernelBridgeClient other(Hostwatch::KernelBridgeClient::Options{{}, kService, false});
    // Sends a frame as it stands and takes the result from the start of the answer. An answer too
    // short to read leaves 0, which differs from the errors expected below and so fails the check.
    auto result = [&other](const std::vector<uint8_t>& frame) {
        const std::vector<uint8_t> body = other.Exchange(frame);
        Hostwatch::FrameReader reader(body.data(), body.size());
        int32_t hr = 0;
        reader.I32(hr);
        return hr;
    };
    // Method 77 does not exist; 0x80004001 is E_NOTIMPL.
    EXPECT_EQ(result(Hostwatch::FrameWriter(77).Finish()), static_cast<int32_t>(0x80004001));
    EXPECT_EQ(result(Hostwatch::FrameWriter(Hostwatch::kMakeFileMaping).U32(1).Finish()), Hostwatch::kInvalidArg);
    // The string claims 5000 units and the frame ends right behind that number, so the reader must
    // check the length against what is left.
    EXPECT_EQ(result(Hostwatch::FrameWriter(Hostwatch::kFindSdiWindow).U32(5000).Finish()), Hostwatch::kInvalidArg);
    EXPECT_EQ(result(Hostwatch::FrameWriter(Hostwatch::kSwitchPreviewers).U32(Hostwatch::kNullString).Finish()),
        Hostwatch::kInvalidArg);
    // A name with a NUL, and a 1 MB name that no frame may carry.
    const std::u16string withNul(u"a\0b", 3);
    EXPECT_EQ(other.MakeFileMaping(static_cast<uint32_t>(::getpid()), &withNul, 64).hr, Hostwatch::kInvalidArg);
    // 512 * 1024 units of two bytes are 1 MiB. Here the call throws and gives no result code.
    const std::u16string megabyte(512 * 1024, u'x');
    EXPECT_ANY_THROW(other.MakeFileMaping(static_cast<uint32_t>(::getpid()), &megabyte, 64));
    const std::u16string longName(300, u'n');
    // Error 206 is ERROR_FILENAME_EXCED_RANGE: the frame is sound, but a name of 300 units is too
    // long for a section.
    EXPECT_EQ(bridge.MakeFileMaping(static_cast<uint32_t>(::getpid()), &longName, 64).errCode, 206u);

    // Random bytes, frame after frame of them.
    const int noise = connect();
    std::vector<uint8_t> bytes(256 * 1024);
    // A fixed seed gives the same bytes in each run, so a failure can be repeated. The upper bits
    // are used because the low bits of such a generator repeat after short periods.
    uint32_t state = 12345;
    for (uint8_t& value : bytes) {
        state = state * 1103515245u + 12345u;
        value = static_cast<uint8_t>(state >> 16);
    }
    // Plants a small little-endian length at each 16th byte, such as 200 % 12 = 8. Purely random
    // prefixes would mostly be huge, and the connection would be dropped before a frame was looked
    // at.
    for (size_t offset = 0; offset + 16 <= bytes.size(); offset += 16) {
        bytes[offset] = static_cast<uint8_t>(bytes[offset] % 12);
        bytes[offset + 1] = bytes[offset + 2] = bytes[offset + 3] = 0;
    }
    ::send(noise, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(noise);

    // Everyone else is still served, by the same service.
    EXPECT_EQ(bridge.FindSdiWindow(&path, window), Hostwatch::kNotFound);
    for (int fd : idle) {
        ::close(fd);
    }
    EXPECT_EQ(ServicePid(), service);
}

TEST(PreviewerRecord, RoundTripsAndRefusesMisnamedElements)
{
    Hostwatch::PreviewerSwitcherContext record;
    record.IE = true;
    record.Outlook = true;
    record.SessionIdContext.SessionId = 2;
    const std::u16string text = Hostwatch::WritePreviewerRecord(record);
    // Copying unit by unit is enough, since the record is plain ASCII.
    std::string narrow(text.begin(), text.end());
    EXPECT_NE(narrow.find("<val class_id=\"0\" tracking_level=\"0\" version=\"0\">"), std::string::npos) << narrow;
    EXPECT_NE(narrow.find("<IE>1</IE>"), std::string::npos);
    EXPECT_NE(narrow.find("<Outlook>1</Outlook>"), std::string::npos);
    EXPECT_NE(narrow.find("<SessionIdContext class_id=\"1\" tracking_level=\"0\" version=\"0\">"), std::string::npos);
    EXPECT_NE(narrow.find("<SessionId>2</SessionId>"), std::string::npos);
    const auto back = Hostwatch::ReadPreviewerRecord(text);
    EXPECT_TRUE(back.IE);
    EXPECT_TRUE(back.Outlook);
    EXPECT_EQ(back.SessionIdContext.SessionId, 2u);

    // The text to replace must occur in the record. If it did not, replace itself would throw, and
    // EXPECT_ANY_THROW would take that for a refusal by the reader.
    auto replaced = [&narrow](const std::string& from, const std::string& to) {
        std::string changed = narrow;
        changed.replace(changed.find(from), from.size(), to);
        return std::u16string(changed.begin(), changed.end());
    };
    EXPECT_ANY_THROW(Hostwatch::ReadPreviewerRecord(replaced("<IE>1</IE>", "<Ie>1</Ie>")));
    // The elements are read in a fixed order, so swapping two correct ones is an error as well.
    EXPECT_ANY_THROW(Hostwatch::ReadPreviewerRecord(replaced("<IE>1</IE><Outlook>1</Outlook>",
        "<Outlook>1</Outlook><IE>1</IE>")));
    EXPECT_ANY_THROW(Hostwatch::ReadPreviewerRecord(replaced("serialization::archive", "serialization::other")));
    EXPECT_ANY_THROW(Hostwatch::ReadPreviewerRecord(u"<not a record"));
    // The explicit length of 6 keeps the NUL behind the five characters of "<?xml".
    EXPECT_ANY_THROW(Hostwatch::ReadPreviewerRecord(std::u16string(u"<?xml\0", 6)));
}

// Starts from a user whose PDF default is another viewer and who has our desktop entry installed.
// The text/plain line is there to show that a switch leaves the other defaults alone.
class PreviewerSwitchTest : public HostwatchTest {
protected:
    void SetUp() override
    {
        HostwatchTest::SetUp();
        WriteFile((root_ / "config" / "mimeapps.list").string(),
            "[Default Applications]\napplication/pdf=org.gnome.Evince.desktop;\ntext/plain=gedit.desktop;\n");
        for (const char* entry : {"org.gnome.Evince.desktop", "zura-browserpeek.desktop"}) {
            WriteFile((root_ / "data" / "applications" / entry).string(),
                "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=application/pdf;\n");
        }
    }

    // Asks xdg-mime and not our own reader, so the file is judged as other programs see it.
    // Without that tool the answer is empty.
    std::string Default() { return Shell("xdg-mime query default application/pdf 2>/dev/null"); }

    // Writes a record that sets both previewers to the same value and returns its path. With
    // "from" given, its first occurrence is replaced, which makes the damaged records; "from" has
    // to occur in the text.
    std::string RecordFile(const std::string& name, bool enable, uint32_t session, const std::string& from = {},
        const std::string& to = {})
    {
        Hostwatch::PreviewerSwitcherContext record;
        record.IE = enable;
        record.Outlook = enable;
        record.SessionIdContext.SessionId = session;
        const std::u16string wide = Hostwatch::WritePreviewerRecord(record);
        std::string text(wide.begin(), wide.end());
        if (!from.empty()) {
            text.replace(text.find(from), from.size(), to);
        }
        const std::string path = (root_ / name).string();
        WriteFile(path, text);
        return path;
    }
};

TEST_F(PreviewerSwitchTest, OnNamesOurEntryAndOffRestoresTheKeptOne)
{
    // The previewer counts as on until the user's settings say otherwise.
    EXPECT_EQ(Probe("previewer off"), "status 0x00000000\n");
    // Our entry is not the default at this point, so switching off has nothing to put back.
    EXPECT_EQ(Default(), "org.gnome.Evince.desktop\n");
    EXPECT_EQ(Probe("previewer on"), "status 0x00000000\n");
    EXPECT_EQ(Default(), "zura-browserpeek.desktop\n");
    // A second independent reader of the list. The expected words and the curly quotes are those
    // of an English UTF-8 locale.
    EXPECT_NE(Shell("gio mime application/pdf 2>/dev/null")
                  .find("Default application for “application/pdf”: zura-browserpeek.desktop"),
        std::string::npos);
    const std::string settings = ReadFile((root_ / "config" / "ZURA" / "settings.json").string());
    EXPECT_NE(settings.find("org.gnome.Evince.desktop"), std::string::npos) << settings;
    // On again keeps the first kept value; off puts it back.
    EXPECT_EQ(Probe("previewer on"), "status 0x00000000\n");
    EXPECT_EQ(Probe("previewer off"), "status 0x00000000\n");
    EXPECT_EQ(Default(), "org.gnome.Evince.desktop\n");
    EXPECT_NE(ReadFile((root_ / "config" / "mimeapps.list").string()).find("text/plain=gedit.desktop;"),
        std::string::npos);
}

TEST_F(PreviewerSwitchTest, RefusedRecordsAndMissingEntryChangeNothing)
{
    // The probe runs in the test's login session, so this number is accepted and the next higher
    // one belongs to a different session.
    const uint32_t session = Hostwatch::ProcessSessionId(::getpid());
    EXPECT_EQ(Probe("previewer off"), "status 0x00000000\n");
    EXPECT_EQ(Probe("switch-raw " + RecordFile("other.xml", true, session + 1)), "hr 0x80070005\n");
    // Only the opening tag is changed, which is enough to make the record unreadable.
    EXPECT_EQ(Probe("switch-raw " + RecordFile("ie.xml", true, session, "<IE>", "<Ie>")), "hr 0x80070057\n");
    // Nested entities: a has 10 characters, b repeats it 10 times and c repeats b 8 times, so the
    // value would grow to 800 characters if expanded. The record is refused as an invalid
    // argument.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE boost_serialization [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<boost_serialization signature=\"serialization::archive\" version=\"17\">"
        "<val>&c;</val></boost_serialization>";
    WriteFile((root_ / "laughs.xml").string(), laughs);
    EXPECT_EQ(Probe("switch-raw " + (root_ / "laughs.xml").string()), "hr 0x80070057\n");
    EXPECT_EQ(Default(), "org.gnome.Evince.desktop\n");

    // Without our desktop entry the previewer is not installed: no change.
    fs::remove(root_ / "data" / "applications" / "zura-browserpeek.desktop");
    // The request is sound, so the result is success although nothing could be switched.
    EXPECT_EQ(Probe("switch-raw " + RecordFile("on.xml", true, session)), "hr 0x00000000\n");
    EXPECT_EQ(Default(), "org.gnome.Evince.desktop\n");
}

TEST_F(PreviewerSwitchTest, ServiceObjectSwitchesByEntryAndByName)
{
    // Through the provider in this process: lensgate starts the service
    // beside it.
    SP::ServiceProviderHolder::Instance();
    const std::u16string modules(kModules.begin(), kModules.end());
    ASSERT_EQ(ServiceProviderSetModulesRootDirectory(modules.c_str(), 1, 1, 1), 0);
    {
        // The inner block lets go of the object before the provider is cleaned up below.
        SODetails::BasicServiceObjectPtr previewer = SP::QueryServiceObject("PreviewerSwitch");
        ASSERT_TRUE(previewer);
        EXPECT_EQ(previewer->tableSize, 4u);
        using SwitchFn = int32_t(SL_STDCALL*)(ServiceObject*, bool);
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments. Off comes first, so that the call with true has something to change.
        EXPECT_EQ((SODetails::EntryProxy<SwitchFn, 0>::Call(previewer.get(), false)), 0);
        EXPECT_EQ((SODetails::EntryProxy<SwitchFn, 0>::Call(previewer.get(), true)), 0);
        EXPECT_EQ(Default(), "zura-browserpeek.desktop\n");
        // By name, the flag in the first byte of the arguments: off.
        EXPECT_EQ(previewer->InvokeMethod(previewer.get(), "SwitchPreviewers", 0), 0);
        EXPECT_EQ(Default(), "org.gnome.Evince.desktop\n");
    }
    ServiceProviderCleanup();
}

TEST_F(PreviewerSwitchTest, NoServiceProgramGivesBridgeFailure)
{
    // The client and the module alone, without the service program beside them.
    const fs::path lonely = root_ / "lonely";
    fs::create_directories(lonely);
    // Copied and not linked: a program started through a symbolic link has the link's target as
    // its path in /proc, and the service lies beside that target.
    fs::copy_file(kProbe, lonely / "bridgeprobe");
    fs::copy_file(kModules + "/lensgate.so", lonely / "lensgate.so");
    // The shared libraries stay where they were built, so the loader is pointed to them. The
    // service program is then the one thing missing.
    EXPECT_EQ(Shell("LD_LIBRARY_PATH=" + Quote(kModules + "/../lib") + " " + (lonely / "bridgeprobe").string()
                  + " previewer on 2>/dev/null"),
        "status 0x00090001\n");
}

TEST_F(HostwatchTest, ServiceUnitsAndSocketActivation)
{
    // No user manager here: the units are written and the commands named.
    const std::string written = Shell(kService + " --Service; echo rc=$?");
    EXPECT_NE(written.find("systemctl --user daemon-reload && systemctl --user enable --now zura-hostwatch.socket"),
        std::string::npos)
        << written;
    EXPECT_NE(written.find("rc=0"), std::string::npos) << written;
    const fs::path units = root_ / "config" / "systemd" / "user";
    // The service's socket is <runtime folder>/ZURA/hostwatch.sock; its part up to the runtime
    // folder is replaced by "%t", which leaves "%t/ZURA/hostwatch.sock".
    const std::string socketUnit = ReadFile((units / "zura-hostwatch.socket").string());
    // The socket is named below the manager's runtime folder, not this one.
    EXPECT_NE(socketUnit.find("ListenStream=%t/ZURA/hostwatch.sock\n"), std::string::npos) << socketUnit;
    EXPECT_EQ(socketUnit.find((root_ / "run").string()), std::string::npos) << socketUnit;
    EXPECT_NE(socketUnit.find("SocketMode=0600"), std::string::npos);
    // The path stands in quotes, so a folder with spaces stays one word.
    EXPECT_NE(ReadFile((units / "zura-hostwatch.service").string()).find("ExecStart=\"" + kService + "\""),
        std::string::npos);
    if (::access("/usr/bin/systemd-analyze", X_OK) == 0) {
        // Both units are handed over together, because the service unit requires the socket unit.
        const std::string verify =
            Shell("cd / && systemd-analyze verify --man=no " + Quote((units / "zura-hostwatch.socket").string()) + " "
                + Quote((units / "zura-hostwatch.service").string()) + " 2>&1; echo rc=$?");
        EXPECT_NE(verify.find("rc=0"), std::string::npos) << verify;
    }

    // Under socket activation the service answers on the socket it is handed.
    if (::access("/usr/bin/systemd-socket-activate", X_OK) == 0) {
        // The service does not bind the socket itself in this case, so the test makes its folder,
        // with the same private mode.
        fs::create_directories(root_ / "run" / "ZURA");
        fs::permissions(root_ / "run" / "ZURA", fs::perms::owner_all, fs::perm_options::replace);
        const pid_t activator = ::fork();
        if (activator == 0) {
            ::execl("/usr/bin/systemd-socket-activate", "systemd-socket-activate", "-l", socket_.c_str(),
                kService.c_str(), nullptr);
            ::_exit(127);
        }
        for (int wait = 0; wait < 200 && !fs::exists(socket_); ++wait) {
            std::this_thread::sleep_for(10ms);
        }
        // With false the client does not start a service of its own, so an answer proves that the
        // activated one works.
        Hostwatch::KernelBridgeClient bridge(Hostwatch::KernelBridgeClient::Options{{}, kService, false});
        uint64_t window = 0;
        const std::u16string path = u"/x.pdf";
        EXPECT_EQ(bridge.FindSdiWindow(&path, window), Hostwatch::kNotFound);
        ::kill(activator, SIGTERM);
        // A service that was handed its socket does not end when idle, so it is stopped explicitly
        // if it still answers.
        const pid_t service = ServicePid();
        if (service > 0) {
            ::kill(service, SIGTERM);
        }
        ::waitpid(activator, nullptr, 0);
        fs::remove(socket_);
    }

    // The registration switch removes the units as the unregistration does, because a registered
    // service here is one that clients start themselves.
    EXPECT_EQ(std::system((kService + " --RegServer").c_str()), 0);
    EXPECT_FALSE(fs::exists(units / "zura-hostwatch.socket"));
    EXPECT_FALSE(fs::exists(units / "zura-hostwatch.service"));
}

TEST_F(HostwatchTest, WithAUserManagerTheUnitsAreLoadedEnabledAndLaterDisabled)
{
    // A stand-in manager socket and a systemctl that records its calls.
    fs::create_directories(root_ / "run" / "systemd");
    // Binding is enough and nothing listens on it: the service merely checks that the path exists
    // and is a socket.
    const int manager = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string managerPath = (root_ / "run" / "systemd" / "private").string();
    std::strncpy(address.sun_path, managerPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(manager, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const fs::path calls = root_ / "systemctl-calls";
    // The script appends its arguments as one line per call, so the log shows both the calls and
    // their order.
    WriteFile((root_ / "stub" / "systemctl").string(), "#!/bin/sh\necho \"$*\" >> " + Quote(calls.string()) + "\n");
    fs::permissions(root_ / "stub" / "systemctl", fs::perms::owner_all);
    // The stub's folder comes first on the PATH, where the service looks for systemctl; the rest
    // of the PATH stays usable.
    const std::string path = "PATH=" + Quote((root_ / "stub").string()) + ":\"$PATH\" ";
    EXPECT_EQ(std::system((path + kService + " --Service").c_str()), 0);
    // Writing the units begins by removing old ones, which accounts for the first two calls; the
    // other two load the new units and enable the socket.
    EXPECT_EQ(ReadFile(calls.string()),
        "--user disable --now zura-hostwatch.socket zura-hostwatch.service\n--user daemon-reload\n"
        "--user daemon-reload\n--user enable --now zura-hostwatch.socket\n");
    // The stub appends, so the log is cleared to leave just the calls of the next run.
    fs::remove(calls);
    EXPECT_EQ(std::system((path + kService + " --UnregServer").c_str()), 0);
    EXPECT_EQ(ReadFile(calls.string()),
        "--user disable --now zura-hostwatch.socket zura-hostwatch.service\n--user daemon-reload\n");
    // A manager that refuses: the commands are named and the switch fails.
    WriteFile((root_ / "stub" / "systemctl").string(), "#!/bin/sh\nexit 1\n");
    const std::string refused = Shell(path + kService + " --Service 2>&1; echo rc=$?");
    EXPECT_NE(refused.find("run:\n  systemctl --user daemon-reload"), std::string::npos) << refused;
    // The failure is Win32 error 1058, or 0x80070422 as a result. A process passes on the low
    // eight bits of its exit code, 0x22, so the shell sees 34.
    EXPECT_EQ(refused.find("rc=0"), std::string::npos) << refused;
    ::close(manager);
}

} // namespace
