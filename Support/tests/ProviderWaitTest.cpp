// Factories that wait on other threads using the provider: one waiting for a
// thread that requests another object of its own module, two modules whose
// factories request each other's objects on two threads, and a single
// registered service whose factory waits for such a thread. Each must finish;
// a hang ends the program with a failure after a generous timeout.
#include <service-common/BasicServiceObjectPtr.h>

#include <atom/atom.h>
#include <hubloader/hubloader.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

// The provider's result for the name, the object released at once.
int32_t Request(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    ServiceObject* object = nullptr;
    uint32_t systemError = 0;
    const int32_t result = ServiceProviderGetServiceObject(atom, &object, &systemError);
    SODetails::BasicServiceObjectPtr owned(object);
    return result;
}

// Runs the requests on threads of their own and gives their results, or ends
// the program when they do not all finish in time.
std::vector<int32_t> RequestInParallel(const std::string& shape, const std::vector<const char*>& names)
{
    std::vector<std::future<int32_t>> pending;
    for (const char* name : names) {
        pending.push_back(std::async(std::launch::async, [name] { return Request(name); }));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<int32_t> results;
    for (auto& request : pending) {
        if (request.wait_until(deadline) != std::future_status::ready) {
            std::fprintf(stderr, "%s: the provider hangs\n", shape.c_str());
            std::_Exit(1);
        }
        results.push_back(request.get());
    }
    return results;
}

} // namespace

TEST(ProviderFactoriesThatWait, FinishInEveryShape)
{
    ASSERT_EQ(0, ServiceProviderSetModulesRootDirectory(u"" SO_WAITING_MODULES_DIR, 0, 0, 0));
    ASSERT_EQ(0, ServiceProviderRegService("WaitingSingle", "WaitingAWaitsOnThread", "waiting_a.so", "single", 0));

    EXPECT_EQ(std::vector<int32_t>{0}, RequestInParallel("a factory waiting for a thread of its module",
                                           {"WaitingAWaitsOnThread"}));
    EXPECT_EQ((std::vector<int32_t>{0, 0}), RequestInParallel("two modules requesting each other's objects",
                                                {"WaitingANeedsOther", "WaitingBNeedsOther"}));
    EXPECT_EQ((std::vector<int32_t>{0, 0}),
        RequestInParallel("a single service whose factory waits", {"WaitingSingle", "WaitingSingle"}));
    EXPECT_EQ(0, ServiceProviderCleanup());
}
