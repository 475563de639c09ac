// The browser hand-over's registration: the desktop entry
// "<product>-browserpeek.desktop" in an applications folder, made
// the default of "application/pdf" with the replaced default kept, and
// removed again with that default put back.
#pragma once
#include <string>

namespace Browserpeek {

// Whose entry and default: the user's own, or the machine's (the first
// folders of XDG_DATA_DIRS and XDG_CONFIG_DIRS).
enum class Scope { User, Machine };

// Exit codes of the switches: 0 done, 1 failed (and undone).
int Register(const std::string& program, Scope scope);
int Unregister(Scope scope);

// The text of a desktop entry's Exec key that runs `program` with one
// address: the program quoted and escaped as the entry format asks.
std::string ExecLine(const std::string& program);

} // namespace Browserpeek
