#include <faultcatch/faultcatch.h>

#include <charsetkit/Strings.h>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kBacktraceDepth = 64;

// The report's first words, made before any signal: the handler only reads
// them. A replaced title is published by swapping the pointer; the old text
// is kept (a handler may be reading it) and is small.
std::atomic<const std::string*> gTitle{nullptr};
std::atomic<int> gLogFile{-1};

void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Only async-signal-safe calls from here on: write, backtrace_symbols_fd
// (backtrace itself was warmed up when the handler was installed, so it does
// not load libgcc inside the handler), sigaction and raise.
void Report(int fd, int signal, void* const* frames, int count)
{
    if (fd < 0) {
        return;
    }
    const std::string* title = gTitle.load();
    if (title != nullptr) {
        WriteAll(fd, title->data(), title->size());
    }
    char line[48];
    char digits[12];
    int length = 0;
    for (unsigned value = static_cast<unsigned>(signal); value != 0 || length == 0; value /= 10) {
        digits[length++] = static_cast<char>('0' + value % 10);
    }
    size_t used = 0;
    const char* prefix = ": fatal signal ";
    std::memcpy(line, prefix, std::strlen(prefix));
    used = std::strlen(prefix);
    while (length > 0) {
        line[used++] = digits[--length];
    }
    line[used++] = '\n';
    WriteAll(fd, line, used);
    backtrace_symbols_fd(frames, count, fd);
}

void OnFatalSignal(int signal)
{
    void* frames[kBacktraceDepth];
    const int count = backtrace(frames, kBacktraceDepth);
    Report(STDERR_FILENO, signal, frames, count);
    Report(gLogFile.load(), signal, frames, count);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

} // namespace

int32_t SetHandler(const char16_t* title)
{
    if (title == nullptr) {
        return 3;
    }
    std::string utf8;
    if (charsetkit::Utf16ToUtf8(title, &utf8) != 0) {
        utf8 = "(unnamed program)";
    }
    gTitle.store(new std::string(std::move(utf8)));
    void* warm[1];
    backtrace(warm, 1);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // The handler runs on the faulting thread; a second fault inside it
    // takes the default action at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : kFatalSignals) {
        sigaction(signal, &action, nullptr);
    }
    return 0;
}

int32_t SetLogFile(const char* path)
{
    int fd = -1;
    if (path != nullptr && path[0] != '\0') {
        fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            return errno;
        }
    }
    const int previous = gLogFile.exchange(fd);
    if (previous >= 0) {
        ::close(previous);
    }
    return 0;
}
