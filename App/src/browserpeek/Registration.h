// The browser hand-over's registration: the desktop entry
// "<product>-browserpeek.desktop" in an applications folder, made
// the default of "application/pdf" with the replaced default kept, and
// removed again with that default put back.
#pragma once
#include <filesystem>
#include <string>

namespace Browserpeek {

// Whose entry and default: the user's own, or the machine's (the first
// folders of XDG_DATA_DIRS and XDG_CONFIG_DIRS).
enum class Scope { User, Machine };

// Root stands for the system's own account: the machine's places then,
// nothing for any user.
Scope CurrentScope();

// The applications folder desktop entries go to.
std::filesystem::path ApplicationsFolder(Scope scope);

// The service provider pointed at the modules folder ("modules" beside this
// program or beside its folder) for the life of the object, so that the
// settings store can be reached.
class ServiceSession {
public:
    ServiceSession();
    ~ServiceSession();
    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

private:
    static std::string ModulesFolder();
};

// Exit codes of the switches: 0 done, 1 failed (and undone).
int Register(const std::string& program, Scope scope);
int Unregister(Scope scope);

// The text of a desktop entry's Exec key that runs `program` followed by
// `arguments`: the program quoted and escaped as the entry format asks.
std::string ExecLine(const std::string& program, const std::string& arguments = "%f");

} // namespace Browserpeek
