// What the support library's tests share: a scratch home with its XDG
// folders, services named through the provider, and the captured stderr.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <hubloader/hubloader.h>
#include <service-common/ServiceObjectException.h>
#include <services-test/TestEnvironment.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace proxytest {

namespace fs = std::filesystem;

using servicetest::CodeOf;
using servicetest::EnvironmentGuard;


// A fresh home folder with XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME,
// XDG_STATE_HOME and TMPDIR below it; removed (and the variables restored)
// on destruction.
class ScratchHome {
public:
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const fs::path& Root() const { return root_; }
    fs::path UserSettingsFile() const { return root_ / "config" / "ZURA" / "settings.json"; }
    fs::path MachineSettingsFile() const { return root_ / "etc" / "ZURA" / "settings.json"; }

private:
    EnvironmentGuard environment_;
    fs::path root_;
};

// Points the provider at the build's modules (once per process).
void UseBuildModules();
// The test module's file (not in the modules folder).
std::string TestModulePath();
// Serves `service` with the test module's `implementation`.
void ServeFromTestModule(const char* service, const char* implementation);
// Serves `service` with a module of the modules folder.
void ServeFromModule(const char* service, const char* implementation, const char* module);


// Everything written to stderr (fd 2) while it lives.
class CapturedStderr {
public:
    CapturedStderr();
    ~CapturedStderr();
    // Stops capturing (once) and returns what was written.
    std::string Text();

private:
    int saved_ = -1;
    fs::path file_;
    std::string text_;
};

std::string ReadFile(const fs::path& file);
void WriteFile(const fs::path& file, const std::string& bytes);

} // namespace proxytest
