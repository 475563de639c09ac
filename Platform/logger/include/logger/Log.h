// A line logger for the platform layers. Each line carries a UTC time, a
// level and a place; it goes to stderr and, once a log file is set, to that
// file as well. Whole lines are written under one lock, so lines from
// different threads never interleave.
//
// Every library that links this keeps its own settings (a static library).
#pragma once
#include <mutex>
#include <string>
#include <string_view>

namespace platform_log {

enum class Level : int { Error = 1, Warning = 2, Info = 3, Debug = 4 };

// Writes one line "<time> <level> <place>: <text>" when the level passes the
// threshold. Never throws; a failing write is dropped.
void Write(Level level, std::string_view place, std::string_view text);

inline void Error(std::string_view place, std::string_view text) { Write(Level::Error, place, text); }
inline void Warning(std::string_view place, std::string_view text) { Write(Level::Warning, place, text); }
inline void Info(std::string_view place, std::string_view text) { Write(Level::Info, place, text); }

// Lines above this level are dropped (default: Warning).
void SetThreshold(Level level);
Level Threshold();

// Whether lines go to stderr (default: yes).
void SetStderr(bool enabled);

// Appends to the file at `path` (UTF-8), created with mode 0600 if new; an
// empty path closes the file. False when the file cannot be opened.
bool SetFile(const std::string& path);

// The text of a level: "error", "warning", "info", "debug"; levels outside
// 1..4 read "level <n>".
std::string LevelName(int level);
inline std::string LevelName(Level level) { return LevelName(static_cast<int>(level)); }

// "<time> <level> <place>: <text>" with a final end of line.
std::string FormatLine(int level, std::string_view place, std::string_view text);

// One destination of whole lines: stderr, a file, or both. Each line is
// written with one lock held, so lines of different threads never mix.
class LineSink {
public:
    explicit LineSink(bool toStderr) : toStderr_(toStderr) {}
    ~LineSink();
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    void SetStderr(bool enabled);
    // Appends to the file at `path`, created with mode 0600 if new, in place
    // of the file used so far; an empty path closes the file. False (and the
    // old file kept) when the file cannot be opened.
    bool SetFile(const std::string& path);
    bool HasFile() const;
    // Never throws; a failing write is dropped.
    void WriteLine(std::string_view line) noexcept;

private:
    mutable std::mutex mutex_;
    bool toStderr_;
    int fileFd_ = -1;
};

} // namespace platform_log
