// bridgeprobe: drives the background service's kernel bridge from the
// command line, for tests and by hand (not installed). Its verbs are a
// group parsed by zura's command line; it stays a program of its own in
// the modules folder because the bridge's client starts the service program
// found beside the binary that holds the client, as the modules do.
//   map NAME SIZE [--write TEXT] [--read N [--hex]] [--hold S] [--pid P]
//   reg HWND PATH [--hold S] | unreg HWND | find PATH
//   switch-raw FILE | previewer on|off | bench N
#include <hostwatch/KernelBridge.h>
#include <hostwatch/PreviewerSwitchSlots.h>

#include <cli/DebugGroup.h>

#include <hubloader/hubloader.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>
#include <win/WinException.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Hostwatch::KernelBridgeClient;

using zura::Invocation;

// Blocks the calling verb while its locals are still alive, so the bridge client, and for map the
// mapping and descriptor too, last through the wait. Fractions work: --hold 0.25 sleeps 250 ms.
// Without the option, or with text that atof reads as 0, there is no wait.
void Hold(const Invocation& invocation)
{
    const std::string seconds = invocation.ValueOr("hold", "");
    if (!seconds.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(std::atof(seconds.c_str()) * 1000)));
    }
}

// Leaves the line open so that each verb can append its own fields or just a newline. The cast
// prints a negative result as its eight hex digits, so -1 shows as 0xFFFFFFFF.
void PrintResult(int32_t hr)
{
    std::printf("hr 0x%08X", static_cast<unsigned>(hr));
}

// A failing hr still ends with 0: the outcome is in the printed line, which a test has to read.
// Only an exception from the bridge ends the verb differently, through Guarded.
int Map(const Invocation& invocation)
{
    const std::u16string name = Charsetkit::Utf8ToUtf16(invocation.arguments[0]);
    // Base 0 takes decimal, 0x and leading-zero octal alike, so 4096 and 0x1000 ask for the same
    // size.
    const auto size = static_cast<uint32_t>(std::strtoul(invocation.arguments[1].c_str(), nullptr, 0));
    const std::string pid = invocation.ValueOr("pid", "");
    const uint32_t process =
        pid.empty() ? static_cast<uint32_t>(::getpid()) : static_cast<uint32_t>(std::strtoul(pid.c_str(), nullptr, 0));
    KernelBridgeClient bridge;
    const KernelBridgeClient::Section section = bridge.MakeFileMaping(process, &name, size);
    struct stat status {};
    long long actual = 0;
    // The size printed is the one the descriptor really has, not the one asked for; it stays 0
    // when no descriptor came back, which also skips the mapping below.
    if (section.fd >= 0 && ::fstat(section.fd, &status) == 0) {
        actual = static_cast<long long>(status.st_size);
    }
    PrintResult(section.hr);
    std::printf(" err %u size %lld\n", section.errCode, actual);
    if (section.fd >= 0 && actual > 0) {
        // MAP_SHARED makes the written text visible to every other process that maps the same
        // section; a private mapping would keep it here.
        void* base = ::mmap(nullptr, static_cast<size_t>(actual), PROT_READ | PROT_WRITE, MAP_SHARED, section.fd, 0);
        if (base != MAP_FAILED) {
            const std::string text = invocation.ValueOr("write", "");
            if (!text.empty()) {
                // Copies the terminating zero as well, cut to the section: "abc" writes 4 bytes
                // into a large section, but only 3, with no terminator, into a section of 3.
                std::memcpy(base, text.c_str(), std::min<size_t>(text.size() + 1, static_cast<size_t>(actual)));
            }
            const std::string count = invocation.ValueOr("read", "");
            if (!count.empty()) {
                // Clamped to the section's real size, since reading past the mapping would be out
                // of bounds.
                const size_t wanted =
                    std::min<size_t>(std::strtoul(count.c_str(), nullptr, 0), static_cast<size_t>(actual));
                const auto* bytes = static_cast<const unsigned char*>(base);
                std::printf("read ");
                if (invocation.Has("hex")) {
                    for (size_t index = 0; index < wanted; ++index) {
                        std::printf("%02x", bytes[index]);
                    }
                } else {
                    // Text output stops at the first zero byte, while --hex prints every byte
                    // wanted: after writing "abc" to a new section, --read 10 prints 3 characters
                    // and --read 10 --hex prints 20 digits. The bytes may lack a terminator, hence
                    // the bounded loop and fwrite.
                    size_t length = 0;
                    while (length < wanted && bytes[length] != 0) {
                        ++length;
                    }
                    std::fwrite(bytes, 1, length, stdout);
                }
                std::printf("\n");
            }
            // Output to a pipe is buffered in full, so without this flush a waiting test would see
            // nothing until the hold is over.
            std::fflush(stdout);
            Hold(invocation);
            ::munmap(base, static_cast<size_t>(actual));
        }
    }
    if (section.fd >= 0) {
        ::close(section.fd);
    }
    return 0;
}

// The client is a local that outlives Hold, so its connection is not torn down until the wait
// ends. The window handle is parsed as 64 bits, in decimal or 0x form.
int Register(const Invocation& invocation)
{
    const std::u16string path = Charsetkit::Utf8ToUtf16(invocation.arguments[1]);
    KernelBridgeClient bridge;
    PrintResult(bridge.RegSdiAppDoc(std::strtoull(invocation.arguments[0].c_str(), nullptr, 0), &path));
    std::printf("\n");
    std::fflush(stdout);
    Hold(invocation);
    return 0;
}

int Find(const Invocation& invocation)
{
    const std::u16string path = Charsetkit::Utf8ToUtf16(invocation.arguments[0]);
    KernelBridgeClient bridge;
    // Starts at 0 so that a lookup that leaves it untouched prints hwnd 0.
    uint64_t window = 0;
    PrintResult(bridge.FindSdiWindow(&path, window));
    std::printf(" hwnd %llu\n", static_cast<unsigned long long>(window));
    return 0;
}

// The content is not checked here, only converted from UTF-8 to UTF-16, so a test can hand over
// malformed switch text as well as valid text.
int SwitchRaw(const Invocation& invocation)
{
    std::ifstream input(invocation.arguments[0], std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    KernelBridgeClient bridge;
    PrintResult(bridge.SwitchPreviewers(Charsetkit::Utf8ToUtf16(text.str())));
    std::printf("\n");
    return 0;
}

int Previewer(const Invocation& invocation)
{
    const std::string& state = invocation.arguments[0];
    if (state != "on" && state != "off") {
        throw zura::UsageError("previewer takes on or off, not " + state);
    }
    const bool enable = state == "on";
    // The probe's folder is the modules folder: lensgate is found there.
    char path[4096] = {};
    // readlink writes no terminator, so the returned length bounds the string; a failure gives an
    // empty folder. Cutting at the last slash turns /opt/x/bridgeprobe into /opt/x.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string folder(path, length > 0 ? static_cast<size_t>(length) : 0);
    folder = folder.substr(0, folder.rfind('/'));
    SP::ServiceProviderHolder::Instance();
    ServiceProviderSetModulesRootDirectory(Charsetkit::Utf8ToUtf16(folder).c_str(), 1, 1, 1);
    int32_t status = 0;
    {
        // The enclosing block releases this pointer before ServiceProviderCleanup runs, so no
        // service object is held across the cleanup.
        SODetails::BasicServiceObjectPtr previewer;
        try {
            previewer = SP::QueryServiceObject("PreviewerSwitch");
        } catch (const ServiceObjectException& error) {
            std::fprintf(stderr, "%s\n", Charsetkit::Utf16ToUtf8(error.Message()).c_str());
            return 1;
        }
        // Kept apart from the lookup above: a service that cannot be had ends the verb with 1,
        // while a switch that fails is reported as a status and ends with 0.
        try {
            status = PreviewerSwitchApi::SwitchPreviewers(previewer.get(), enable);
        } catch (const ServiceObjectException& error) {
            // A failing status comes back raised, with the callee's message.
            status = error.Code();
            std::fprintf(stderr, "%s\n", Charsetkit::Utf16ToUtf8(error.Message()).c_str());
        }
    }
    std::printf("status 0x%08X\n", static_cast<unsigned>(status));
    ServiceProviderCleanup();
    return 0;
}

// Reads one whole frame (length and body) from a blocking socket.
bool ReadFrame(int fd, std::vector<uint8_t>& frame)
{
    frame.resize(4);
    // Counts bytes across both calls of fill, whose argument is the total wanted and not an
    // increment; the second call therefore carries on right after the length prefix.
    size_t have = 0;
    auto fill = [&](size_t size) {
        while (have < size) {
            // A stream may deliver a frame in pieces, so this loops until enough has come. A
            // closed peer (0) or an error (-1) makes the whole read fail.
            const ssize_t got = ::recv(fd, frame.data() + have, size - have, 0);
            if (got <= 0) {
                return false;
            }
            have += static_cast<size_t>(got);
        }
        return true;
    };
    if (!fill(4)) {
        return false;
    }
    // The prefix is little-endian and counts the body only: bytes 0C 00 00 00 mean 12 more bytes.
    // The top byte is widened first because shifting it as an int could reach the sign bit.
    const uint32_t length = frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<uint32_t>(frame[3]) << 24;
    frame.resize(4 + length);
    return fill(4 + length);
}

// Compares round trips through the service with the same frames over a socket pair inside this
// process, so the ratio shows what the service adds to plain socket traffic.
int Bench(const Invocation& invocation)
{
    const long count = std::strtol(invocation.arguments[0].c_str(), nullptr, 10);
    const std::u16string path = u"/bench/never-registered.pdf";
    Hostwatch::FrameWriter request(Hostwatch::kFindSdiWindow);
    request.String(path);
    // Built once, ahead of the clocks, so that encoding the request is not part of either time.
    const std::vector<uint8_t> frame = request.Finish();
    KernelBridgeClient bridge;
    uint64_t window = 0;
    bridge.FindSdiWindow(&path, window); // connects (and starts the service)
    // The same frames through a bare Unix-socket echo of a reply's size.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        return 1;
    }
    std::thread echo([fd = pair[1]]() {
        std::vector<uint8_t> in;
        Hostwatch::FrameWriter reply(static_cast<uint32_t>(Hostwatch::kNotFound));
        reply.U64(0);
        const std::vector<uint8_t> out = reply.Finish();
        // Ends when the main thread shuts its end down and ReadFrame fails.
        while (ReadFrame(fd, in)) {
            if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) {
                break;
            }
        }
    });
    // Rounds of each in turn, so that a busy machine weighs on both alike.
    using Clock = std::chrono::steady_clock;
    double service = 0;
    double bare = 0;
    std::vector<uint8_t> answer;
    const long rounds = count >= 10 ? 10 : 1;
    for (long round = 0; round < rounds; ++round) {
        // Spreads the remainder over the first rounds: 23 requests in 10 rounds give three rounds
        // of 3 and seven of 2. Fewer than 10 requests run as a single round.
        const long share = count / rounds + (round < count % rounds ? 1 : 0);
        const auto serviceStart = Clock::now();
        for (long index = 0; index < share; ++index) {
            bridge.Exchange(frame);
        }
        service += std::chrono::duration<double>(Clock::now() - serviceStart).count();
        const auto echoStart = Clock::now();
        for (long index = 0; index < share; ++index) {
            ::send(pair[0], frame.data(), frame.size(), MSG_NOSIGNAL);
            // Waits for the reply before the next send, so only one request is ever under way on
            // the bare socket.
            ReadFrame(pair[0], answer);
        }
        bare += std::chrono::duration<double>(Clock::now() - echoStart).count();
    }
    ::shutdown(pair[0], SHUT_RDWR);
    // The shutdown before this wakes the echo thread from recv; without it the join would never
    // return. The descriptors are closed only afterwards, when the thread no longer uses them.
    echo.join();
    ::close(pair[0]);
    ::close(pair[1]);
    std::printf("service %.3f s echo %.3f s\nratio %.2f\n", service, bare, bare > 0 ? service / bare : 0.0);
    return 0;
}

int Unregister(const Invocation& invocation)
{
    KernelBridgeClient bridge;
    PrintResult(bridge.UnregSdiAppDoc(std::strtoull(invocation.arguments[0].c_str(), nullptr, 0)));
    std::printf("\n");
    return 0;
}

// The bridge's failures end the verb with exit 1 and their message.
template <int (*verb)(const Invocation&)>
int Guarded(const Invocation& invocation)
{
    // Only the bridge's exception type is translated; others pass through unchanged. Having the
    // verb as a template argument yields a plain function for each one, which the table below can
    // store.
    try {
        return verb(invocation);
    } catch (const WinCommon::Exception& error) {
        throw std::runtime_error(error.what());
    }
}

// Must stay above kBridgeGroup: both are built at start-up in order of definition, and the group
// copies from this list, whole for reg and its one entry for map.
const std::vector<zura::OptionSpec> kHold = {{"hold", 0, "S", "keep the result S seconds before ending"}};

// The verbs index their arguments without checking how many there are, so the two counts before
// each handler must cover what it reads: 2 for map and reg, 1 for the others.
const zura::DebugGroup kBridgeGroup{"bridge", "The background service's kernel bridge, driven as its clients do.",
    {
        {"map", "NAME SIZE [--write TEXT] [--read N [--hex]] [--hold S] [--pid P]",
            "make a named shared section; write into it, read it back",
            {{"write", 0, "TEXT", "write TEXT at its start"}, {"read", 0, "N", "print its first N bytes"},
                {"hex", 0, nullptr, "print them in hexadecimal"}, kHold[0], {"pid", 0, "P", "on behalf of process P"}},
            2, 2, Guarded<Map>},
        {"reg", "HWND PATH [--hold S]", "register the document PATH of window HWND", kHold, 2, 2, Guarded<Register>},
        {"unreg", "HWND", "unregister window HWND's document", {}, 1, 1, Guarded<Unregister>},
        {"find", "PATH", "the window registered for PATH", {}, 1, 1, Guarded<Find>},
        {"switch-raw", "FILE", "hand the previewer switch the file's bytes as they stand", {}, 1, 1,
            Guarded<SwitchRaw>},
        {"previewer", "on|off", "switch the previewers through the PreviewerSwitch service", {}, 1, 1,
            Guarded<Previewer>},
        {"bench", "N", "time N requests through the service against a bare socket", {}, 1, 1, Guarded<Bench>},
    }};

} // namespace

int main(int argc, char** argv)
{
    return zura::RunDebugGroup(kBridgeGroup, std::vector<std::string>(argv + 1, argv + argc), "bridgeprobe");
}
