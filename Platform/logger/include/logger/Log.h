// A line logger for the platform layers. Each line carries a UTC time, a
// level and a place; it goes to stderr and, once a log file is set, to that
// file as well. Whole lines are written under one lock, so lines from
// different threads never interleave.
//
// Every library that links this keeps its own settings (a static library).
#pragma once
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

// The text of a level: "error", "warning", "info", "debug".
const char* LevelName(Level level);

} // namespace platform_log
