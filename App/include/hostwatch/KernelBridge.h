// The kernel bridge of the background service: what its callers ask for over
// the service's Unix socket, and the client that asks.
//
// A request is the length of the rest (u32), the method (u32) and then its
// arguments; a reply is the length of the rest (u32), the HRESULT (i32) and
// then the method's out values. Integers are little-endian; a string is the
// count of its UTF-16 units (u32, kNullString for a null string) and the
// units. A section handed out travels as a descriptor beside the reply.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Hostwatch {

enum Method : uint32_t {
    kMakeFileMaping = 1,
    kRegSdiAppDoc = 2,
    kUnregSdiAppDoc = 3,
    kFindSdiWindow = 4,
    kSwitchPreviewers = 5,
};

// The HRESULTs the bridge answers with.
constexpr int32_t kOk = 0;
constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005);
constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057);
constexpr int32_t kNotFound = static_cast<int32_t>(0x80070490);
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);
// A Win32 error as an HRESULT: facility Win32, the error in the low 16 bits.
constexpr int32_t HresultFromWin32(uint32_t error)
{
    return error == 0 ? 0 : static_cast<int32_t>((error & 0xFFFFu) | 0x80070000u);
}

constexpr uint32_t kNullString = 0xFFFFFFFFu;
// The longest frame either side accepts; a longer one ends the connection.
constexpr uint32_t kMaxFrame = 64 * 1024;
// The largest section the service makes.
constexpr uint32_t kMaxSectionSize = 256u * 1024 * 1024;

// Builds a frame: the length is filled in by Finish().
class FrameWriter {
public:
    explicit FrameWriter(uint32_t head);
    FrameWriter& U32(uint32_t value);
    FrameWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    FrameWriter& U64(uint64_t value);
    FrameWriter& String(const std::u16string* text);
    FrameWriter& String(const std::u16string& text) { return String(&text); }
    FrameWriter& Raw(const void* data, size_t size);
    const std::vector<uint8_t>& Finish();

private:
    std::vector<uint8_t> bytes_;
};

// Reads the fields of a frame's body (after its length); every read fails
// (false) past the end.
class FrameReader {
public:
    FrameReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool U32(uint32_t& value);
    bool I32(int32_t& value);
    bool U64(uint64_t& value);
    // A null string reads as nullopt.
    bool String(std::optional<std::u16string>& text);
    bool AtEnd() const { return offset_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

// The service's socket and lock files in the user's instance folder.
std::string ServiceFolder();
std::string ServiceSocketPath();

// The login session of a process (/proc/<pid>/sessionid); 0 when unknown.
uint32_t ProcessSessionId(int pid);

// The client of the bridge. Connects on first use; when nothing answers on
// the socket it starts the service program (once, guarded by a lock file
// that concurrent starters share) and waits up to 5 s for it. Failures to
// reach the service raise WinCommon::Exception.
class KernelBridgeClient {
public:
    struct Options {
        std::string socketPath;  // empty: ServiceSocketPath()
        std::string programPath; // empty: "hostwatch" beside this code's file
        bool startService = true;
    };
    KernelBridgeClient();
    explicit KernelBridgeClient(Options options);
    ~KernelBridgeClient();
    KernelBridgeClient(const KernelBridgeClient&) = delete;
    KernelBridgeClient& operator=(const KernelBridgeClient&) = delete;

    struct Section {
        int32_t hr = 0;
        uint32_t errCode = 0;
        int fd = -1; // owned by the caller
    };
    Section MakeFileMaping(uint32_t callerProcessId, const std::u16string* name, uint32_t size);
    int32_t RegSdiAppDoc(uint64_t hwnd, const std::u16string* path);
    int32_t UnregSdiAppDoc(uint64_t hwnd);
    int32_t FindSdiWindow(const std::u16string* path, uint64_t& window);
    int32_t SwitchPreviewers(const std::u16string& record);

    // Sends a frame as it is and reads one reply (its body after the
    // length); the descriptor beside it, if any, goes to `fd`.
    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& frame, int* fd = nullptr);

private:
    void Connect();
    void StartService();

    Options options_;
    int socket_ = -1;
};

// The default program the client starts: "hostwatch" in the folder of the
// file this code is linked into.
std::string DefaultServiceProgram();

} // namespace Hostwatch
