// The installer client: asks the outside installer program, started with
// administrator rights, for the state of an optional module, to queue
// modules for installation, or to update the product.
//
// The program is the value "InstallerProgram" of the settings path in the
// machine settings (none ships with the suite); it is started through the
// value "ElevationCommand" beside it ("pkexec" when absent) unless the
// caller is root. It reads one request a line ("status NAME",
// "install NAME", "update") and answers each with one number on a line:
// a status 6, 7 or 8, or an install result 0 (queued) or 1 (it cannot show
// its user interface).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace setupbridge {

constexpr int32_t kHrClassNotRegistered = static_cast<int32_t>(0x80040154);
constexpr int32_t kHrCancelled = static_cast<int32_t>(0x800704C7);
constexpr int32_t kHrFail = static_cast<int32_t>(0x80004005);

class IInstaller {
public:
    virtual int32_t GetModuleStatus(const std::u16string& module, int32_t& status) = 0;
    virtual int32_t InstallModule(const std::u16string& module) = 0;
    virtual int32_t InstallModules(const std::vector<std::u16string>& modules) = 0;
    virtual int32_t Update() = 0;

protected:
    ~IInstaller() = default;
};

class InstallerImpl final : public IInstaller {
public:
    // Status: outside 6 gives 1, 7 gives 2, 8 gives 3; any other answer
    // leaves `status` as it was.
    int32_t GetModuleStatus(const std::u16string& module, int32_t& status) override;
    int32_t InstallModule(const std::u16string& module) override;
    int32_t InstallModules(const std::vector<std::u16string>& modules) override;
    int32_t Update() override;
};

} // namespace setupbridge
