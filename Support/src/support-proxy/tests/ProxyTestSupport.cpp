/*
 * Gives the tests a private environment and keeps its traces out of the real one. ScratchHome
 * redirects the home and XDG variables to a temporary folder, and has to exist before code that
 * reads them runs. The Serve functions first set the modules folder and then register a service
 * under a chosen implementation. CapturedStderr swaps descriptor 2 for a file until its text is
 * asked for.
 */
#include "ProxyTestSupport.h"

#include <hubloader/hubloader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace proxytest {

ScratchHome::ScratchHome()
{
    // Read before TMPDIR is changed below, so the folder lands in the outer temporary folder.
    // mkdtemp replaces the X's in place.
    std::string pattern = (fs::temp_directory_path() / "zura-support-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    environment_.Set("HOME", (root_ / "home").string());
    environment_.Set("XDG_CONFIG_HOME", (root_ / "config").string());
    environment_.Set("XDG_CONFIG_DIRS", (root_ / "etc").string());
    environment_.Set("XDG_DATA_HOME", (root_ / "data").string());
    environment_.Set("XDG_STATE_HOME", (root_ / "state").string());
    environment_.Set("TMPDIR", (root_ / "tmp").string());
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "tmp");
}

ScratchHome::~ScratchHome()
{
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ignored);
}

void UseBuildModules()
{
    // The static makes the call once; later callers check the stored result.
    static const int32_t result = ServiceProviderSetModulesRootDirectory(u"" ZURA_MODULES_DIR, 0, 0, 0);
    ASSERT_EQ(result, 0);
}

std::string TestModulePath()
{
    return SUPPORT_PROXY_TEST_MODULE;
}

void ServeFromTestModule(const char* service, const char* implementation)
{
    UseBuildModules();
    ASSERT_EQ(ServiceProviderRegService(service, implementation, TestModulePath().c_str(), nullptr, 0), 0);
}

void ServeFromModule(const char* service, const char* implementation, const char* module)
{
    UseBuildModules();
    ASSERT_EQ(ServiceProviderRegService(service, implementation, module, nullptr, 0), 0);
}

CapturedStderr::CapturedStderr()
{
    std::string pattern = (fs::temp_directory_path() / "zura-stderr-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    file_ = pattern;
    // Keeps the real stderr open so that Text() can put it back.
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

CapturedStderr::~CapturedStderr()
{
    Text();
}

std::string CapturedStderr::Text()
{
    // Only the first call restores and reads; later ones, the destructor's included, return the
    // kept text.
    if (saved_ >= 0) {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        text_ = ReadFile(file_);
        fs::remove(file_);
    }
    return text_;
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace proxytest
