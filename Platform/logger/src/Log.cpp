/*
 * Turns a level, a place and a text into one timestamped line and hands it to a sink shared by the
 * whole process. Write checks the threshold first, then formats without a lock, and the sink holds
 * its mutex only while the bytes go out. The threshold is an atomic apart from that mutex, so
 * changing it does not wait for a slow write.
 */
#include <logger/Log.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <platform/IgnoreError.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>

namespace platform_log {
namespace {

LineSink& TheSink()
{
    // Allocated and not deleted, so destructors of other static objects can still log during exit.
    static LineSink* sink = new LineSink(true); // used until the very end of the process
    return *sink;
}

std::atomic<int> g_threshold{static_cast<int>(Level::Warning)};

// Writes all of `line`, retrying short writes and interruptions.
void WriteAll(int fd, std::string_view line)
{
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero also ends the loop, since retrying a write that makes no progress could spin
        // forever with the sink's lock held.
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
    // Microseconds are cut, not rounded: 999999 gives 999, so the fraction stays within three
    // digits.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(now.tv_usec / 1000));
    return text;
}

} // namespace

std::string LevelName(int level)
{
    switch (level) {
    case 1: return "error";
    case 2: return "warning";
    case 3: return "info";
    case 4: return "debug";
    }
    return "level " + std::to_string(level);
}

std::string FormatLine(int level, std::string_view place, std::string_view text)
{
    std::string line = Timestamp();
    line.append(" ").append(LevelName(level)).append(" ");
    line.append(place).append(": ").append(text);
    // A text that already ends in a line feed gets no second one; line feeds inside the text stay.
    if (line.back() != '\n') line.push_back('\n');
    return line;
}

LineSink::~LineSink()
{
    if (fileFd_ >= 0) ::close(fileFd_);
}

void LineSink::SetStderr(bool enabled)
{
    std::lock_guard lock(mutex_);
    toStderr_ = enabled;
}

bool LineSink::SetFile(const std::string& path)
{
    int fd = -1;
    if (!path.empty()) {
        // Opening comes before the lock and the close, so a failure leaves the current file in
        // use.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
    }
    std::lock_guard lock(mutex_);
    if (fileFd_ >= 0) ::close(fileFd_);
    fileFd_ = fd;
    return true;
}

bool LineSink::HasFile() const
{
    std::lock_guard lock(mutex_);
    return fileFd_ >= 0;
}

void LineSink::WriteLine(std::string_view line) noexcept
{
    std::lock_guard lock(mutex_);
    if (toStderr_) WriteAll(STDERR_FILENO, line);
    if (fileFd_ >= 0) WriteAll(fileFd_, line);
}

void Write(Level level, std::string_view place, std::string_view text)
{
    // With the threshold at Warning (2), Info (3) stops here before any formatting, while Error
    // (1) passes.
    if (static_cast<int>(level) > g_threshold.load(std::memory_order_relaxed)) return;
    try {
        TheSink().WriteLine(FormatLine(static_cast<int>(level), place, text));
    } catch (...) {
        platform::IgnoreError("logging must never take its caller down");
    }
}

void SetThreshold(Level level) { g_threshold.store(static_cast<int>(level)); }
Level Threshold() { return static_cast<Level>(g_threshold.load()); }
void SetStderr(bool enabled) { TheSink().SetStderr(enabled); }
bool SetFile(const std::string& path) { return TheSink().SetFile(path); }

} // namespace platform_log
