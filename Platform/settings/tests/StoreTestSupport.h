// A scratch XDG configuration for tests of the settings store: a fresh
// $XDG_CONFIG_HOME and $XDG_CONFIG_DIRS under a temporary folder, removed
// afterwards, and helpers to read and write the files there.
#pragma once
#include <services-test/TestEnvironment.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace settings_test {

namespace fs = std::filesystem;

class ScratchConfig {
public:
    explicit ScratchConfig(const std::string& product = "Product") : product_(product)
    {
        std::string pattern = (fs::temp_directory_path() / "zura-settings-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        environment_.Set("XDG_CONFIG_HOME", (root_ / "config").string());
        environment_.Set("XDG_CONFIG_DIRS", (root_ / "etc1").string() + ":" + (root_ / "etc2").string());
    }
    ~ScratchConfig()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ScratchConfig(const ScratchConfig&) = delete;
    ScratchConfig& operator=(const ScratchConfig&) = delete;

    const fs::path& Root() const { return root_; }
    fs::path UserFolder() const { return root_ / "config" / product_; }
    fs::path UserFile() const { return UserFolder() / "settings.json"; }
    // The machine-wide file in the first (1) or second (2) XDG_CONFIG_DIRS entry.
    fs::path MachineFile(int which) const
    {
        return root_ / ("etc" + std::to_string(which)) / product_ / "settings.json";
    }

    static void Write(const fs::path& file, const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string Read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    servicetest::EnvironmentGuard environment_;
    std::string product_;
    fs::path root_;
};

} // namespace settings_test
