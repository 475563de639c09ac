#include "TestLogger.h"

#include "TestSupport.h"

#include <service-common/ServiceObject.h>
#include <service-common/ServiceProvider.h>

#include <gtest/gtest.h>

#include <hubloader/hubloader.h>

namespace sotest {
namespace {

// Test-only entries of the test logger.
using TakeLinesFn = int32_t(SL_STDCALL*)(ServiceObject* logger, std::vector<std::string>* lines);
using FailWritesFn = int32_t(SL_STDCALL*)(ServiceObject* logger, int32_t code);
constexpr uint32_t kTakeLinesEntry = 5;
constexpr uint32_t kFailWritesEntry = 6;

} // namespace

SODetails::BasicServiceObjectPtr ServeTestLogger()
{
    // Registered once: registering again would make a new logger object,
    // while the modules' clients keep the one they were given.
    static const int32_t registered = [] {
        UseBuildModules();
        return ServiceProviderRegService("Logger", "SOTestLogger", SO_TEST_LOGGER, "single", 0);
    }();
    EXPECT_EQ(0, registered);
    return SP::QueryServiceObject("Logger");
}

std::vector<std::string> TakeLoggedLines(ServiceObject* logger)
{
    std::vector<std::string> lines;
    const auto take = SODetails::EntryAt<TakeLinesFn>(logger, kTakeLinesEntry);
    EXPECT_NE(nullptr, take);
    if (take != nullptr) {
        EXPECT_EQ(0, take(logger, &lines));
    }
    return lines;
}

int32_t FailLoggerWrites(ServiceObject* logger, int32_t code)
{
    const auto fail = SODetails::EntryAt<FailWritesFn>(logger, kFailWritesEntry);
    return fail != nullptr ? fail(logger, code) : -1;
}

} // namespace sotest
