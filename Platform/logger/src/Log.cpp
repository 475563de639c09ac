#include <logger/Log.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/time.h>
#include <unistd.h>

namespace platform_log {
namespace {

struct Sinks {
    std::mutex mutex;
    int fileFd = -1;
};

Sinks& TheSinks()
{
    static Sinks* sinks = new Sinks; // used until the very end of the process
    return *sinks;
}

std::atomic<int> g_threshold{static_cast<int>(Level::Warning)};
std::atomic<bool> g_stderr{true};

// Writes all of `line`, retrying short writes and interruptions.
void WriteAll(int fd, const std::string& line)
{
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string Timestamp()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(now.tv_usec / 1000));
    return text;
}

} // namespace

const char* LevelName(Level level)
{
    switch (level) {
    case Level::Error: return "error";
    case Level::Warning: return "warning";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    }
    return "?";
}

void Write(Level level, std::string_view place, std::string_view text)
{
    if (static_cast<int>(level) > g_threshold.load(std::memory_order_relaxed)) return;
    try {
        std::string line = Timestamp();
        line.append(" ").append(LevelName(level)).append(" ");
        line.append(place).append(": ").append(text);
        if (line.empty() || line.back() != '\n') line.push_back('\n');
        Sinks& sinks = TheSinks();
        std::lock_guard lock(sinks.mutex);
        if (g_stderr.load(std::memory_order_relaxed)) WriteAll(STDERR_FILENO, line);
        if (sinks.fileFd >= 0) WriteAll(sinks.fileFd, line);
    } catch (...) {
        // Logging must never take its caller down.
    }
}

void SetThreshold(Level level) { g_threshold.store(static_cast<int>(level)); }
Level Threshold() { return static_cast<Level>(g_threshold.load()); }
void SetStderr(bool enabled) { g_stderr.store(enabled); }

bool SetFile(const std::string& path)
{
    int fd = -1;
    if (!path.empty()) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
    }
    Sinks& sinks = TheSinks();
    std::lock_guard lock(sinks.mutex);
    if (sinks.fileFd >= 0) ::close(sinks.fileFd);
    sinks.fileFd = fd;
    return true;
}

} // namespace platform_log
