// bridgeprobe: drives the background service's kernel bridge from the
// command line, for tests and by hand (not installed).
//   map NAME SIZE [--write TEXT] [--read N [--hex]] [--hold S] [--pid P]
//   reg HWND PATH [--hold S] | unreg HWND | find PATH
//   switch-raw FILE | previewer on|off | bench N
#include <hostwatch/KernelBridge.h>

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

std::string Option(int argc, char** argv, const char* name, const std::string& fallback = {})
{
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::strcmp(argv[index], name) == 0) {
            return argv[index + 1];
        }
    }
    return fallback;
}

bool Flag(int argc, char** argv, const char* name)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], name) == 0) {
            return true;
        }
    }
    return false;
}

void Hold(int argc, char** argv)
{
    const std::string seconds = Option(argc, argv, "--hold");
    if (!seconds.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(std::atof(seconds.c_str()) * 1000)));
    }
}

void PrintResult(int32_t hr)
{
    std::printf("hr 0x%08X", static_cast<unsigned>(hr));
}

int Map(int argc, char** argv)
{
    const std::u16string name = Charsetkit::Utf8ToUtf16(argv[2]);
    const auto size = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    const std::string pid = Option(argc, argv, "--pid");
    const uint32_t process =
        pid.empty() ? static_cast<uint32_t>(::getpid()) : static_cast<uint32_t>(std::strtoul(pid.c_str(), nullptr, 0));
    KernelBridgeClient bridge;
    const KernelBridgeClient::Section section = bridge.MakeFileMaping(process, &name, size);
    struct stat status {};
    long long actual = 0;
    if (section.fd >= 0 && ::fstat(section.fd, &status) == 0) {
        actual = static_cast<long long>(status.st_size);
    }
    PrintResult(section.hr);
    std::printf(" err %u size %lld\n", section.errCode, actual);
    if (section.fd >= 0 && actual > 0) {
        void* base = ::mmap(nullptr, static_cast<size_t>(actual), PROT_READ | PROT_WRITE, MAP_SHARED, section.fd, 0);
        if (base != MAP_FAILED) {
            const std::string text = Option(argc, argv, "--write");
            if (!text.empty()) {
                std::memcpy(base, text.c_str(), std::min<size_t>(text.size() + 1, static_cast<size_t>(actual)));
            }
            const std::string count = Option(argc, argv, "--read");
            if (!count.empty()) {
                const size_t wanted =
                    std::min<size_t>(std::strtoul(count.c_str(), nullptr, 0), static_cast<size_t>(actual));
                const auto* bytes = static_cast<const unsigned char*>(base);
                std::printf("read ");
                if (Flag(argc, argv, "--hex")) {
                    for (size_t index = 0; index < wanted; ++index) {
                        std::printf("%02x", bytes[index]);
                    }
                } else {
                    size_t length = 0;
                    while (length < wanted && bytes[length] != 0) {
                        ++length;
                    }
                    std::fwrite(bytes, 1, length, stdout);
                }
                std::printf("\n");
            }
            std::fflush(stdout);
            Hold(argc, argv);
            ::munmap(base, static_cast<size_t>(actual));
        }
    }
    if (section.fd >= 0) {
        ::close(section.fd);
    }
    return 0;
}

int Register(int argc, char** argv)
{
    const std::u16string path = Charsetkit::Utf8ToUtf16(argv[3]);
    KernelBridgeClient bridge;
    PrintResult(bridge.RegSdiAppDoc(std::strtoull(argv[2], nullptr, 0), &path));
    std::printf("\n");
    std::fflush(stdout);
    Hold(argc, argv);
    return 0;
}

int Find(const char* text)
{
    const std::u16string path = Charsetkit::Utf8ToUtf16(text);
    KernelBridgeClient bridge;
    uint64_t window = 0;
    PrintResult(bridge.FindSdiWindow(&path, window));
    std::printf(" hwnd %llu\n", static_cast<unsigned long long>(window));
    return 0;
}

int SwitchRaw(const char* file)
{
    std::ifstream input(file, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    KernelBridgeClient bridge;
    PrintResult(bridge.SwitchPreviewers(Charsetkit::Utf8ToUtf16(text.str())));
    std::printf("\n");
    return 0;
}

int Previewer(bool enable)
{
    // The probe's folder is the modules folder: lensgate is found there.
    char path[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string folder(path, length > 0 ? static_cast<size_t>(length) : 0);
    folder = folder.substr(0, folder.rfind('/'));
    SP::ServiceProviderHolder::Instance();
    ServiceProviderSetModulesRootDirectory(Charsetkit::Utf8ToUtf16(folder).c_str(), 1, 1, 1);
    int32_t status = 0;
    {
        SODetails::BasicServiceObjectPtr previewer;
        try {
            previewer = SP::QueryServiceObject("PreviewerSwitch");
        } catch (const ServiceObjectException& error) {
            std::fprintf(stderr, "%s\n", Charsetkit::Utf16ToUtf8(error.Message()).c_str());
            return 1;
        }
        // "PreviewerSwitch" has one entry, SwitchPreviewers.
        using SwitchFn = int32_t(SL_STDCALL*)(ServiceObject*, bool);
        constexpr uint32_t kSwitchPreviewers = 0;
        try {
            status = SODetails::EntryProxy<SwitchFn, kSwitchPreviewers>::Call(previewer.get(), enable);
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
    size_t have = 0;
    auto fill = [&](size_t size) {
        while (have < size) {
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
    const uint32_t length = frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<uint32_t>(frame[3]) << 24;
    frame.resize(4 + length);
    return fill(4 + length);
}

int Bench(long count)
{
    const std::u16string path = u"/bench/never-registered.pdf";
    Hostwatch::FrameWriter request(Hostwatch::kFindSdiWindow);
    request.String(path);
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
        const long share = count / rounds + (round < count % rounds ? 1 : 0);
        const auto serviceStart = Clock::now();
        for (long index = 0; index < share; ++index) {
            bridge.Exchange(frame);
        }
        service += std::chrono::duration<double>(Clock::now() - serviceStart).count();
        const auto echoStart = Clock::now();
        for (long index = 0; index < share; ++index) {
            ::send(pair[0], frame.data(), frame.size(), MSG_NOSIGNAL);
            ReadFrame(pair[0], answer);
        }
        bare += std::chrono::duration<double>(Clock::now() - echoStart).count();
    }
    ::shutdown(pair[0], SHUT_RDWR);
    echo.join();
    ::close(pair[0]);
    ::close(pair[1]);
    std::printf("service %.3f s echo %.3f s\nratio %.2f\n", service, bare, bare > 0 ? service / bare : 0.0);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
        "usage: bridgeprobe map NAME SIZE [--write TEXT] [--read N [--hex]] [--hold S] [--pid P]\n"
        "       bridgeprobe reg HWND PATH [--hold S] | unreg HWND | find PATH\n"
        "       bridgeprobe switch-raw FILE | previewer on|off | bench N\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    try {
        if (command == "map" && argc >= 4) {
            return Map(argc, argv);
        }
        if (command == "reg" && argc >= 4) {
            return Register(argc, argv);
        }
        if (command == "unreg" && argc >= 3) {
            KernelBridgeClient bridge;
            PrintResult(bridge.UnregSdiAppDoc(std::strtoull(argv[2], nullptr, 0)));
            std::printf("\n");
            return 0;
        }
        if (command == "find" && argc >= 3) {
            return Find(argv[2]);
        }
        if (command == "switch-raw" && argc >= 3) {
            return SwitchRaw(argv[2]);
        }
        if (command == "previewer" && argc >= 3) {
            return Previewer(std::strcmp(argv[2], "on") == 0);
        }
        if (command == "bench" && argc >= 3) {
            return Bench(std::strtol(argv[2], nullptr, 10));
        }
    } catch (const WinCommon::Exception& error) {
        std::fprintf(stderr, "bridgeprobe: %s\n", error.what());
        return 1;
    }
    return Usage();
}
