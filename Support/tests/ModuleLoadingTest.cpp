// The provider's "ROOTSP_OnServiceModuleLoading" event, as the host's
// start-up progress follows it: a request loads modules only as far as it
// needs, and the preload then announces each module it loads, by file name.
#include "TestSupport.h"

#include <notification-service/DirectResponder.h>
#include <notification-service/Signaler.h>

#include <hubloader/hubloader.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool Loaded(const char* file)
{
    return sotest::Loaded(std::string(SO_SENDER_MODULES_DIR "/") + file);
}

} // namespace

TEST(ModuleLoading, PreloadAnnouncesEachModuleItLoads)
{
    ASSERT_EQ(0, ServiceProviderSetModulesRootDirectory(u"" SO_SENDER_MODULES_DIR, 0, 0, 0));
    std::vector<std::string> announced;
    {
        // Subscribing loads the modules up to the notification service.
        ns::DirectResponder progress(sotest::Atom("ROOTSP_OnServiceModuleLoading"),
            [&](SODetails::BasicServiceObjectPtr object, void* data, uint8_t*) {
                EXPECT_FALSE(object);
                announced.push_back(data != nullptr ? static_cast<const char*>(data) : "(null)");
            });
        ASSERT_TRUE(progress.IsSubscribed());
        EXPECT_TRUE(Loaded("a_sender.so"));
        EXPECT_TRUE(Loaded("notification.so"));
        EXPECT_FALSE(Loaded("z_sender.so"));

        EXPECT_EQ(0, ServiceProviderPreloadForceModules());
        EXPECT_TRUE(Loaded("z_sender.so"));
        EXPECT_EQ(std::vector<std::string>{"z_sender.so"}, announced);
        EXPECT_EQ(0, ServiceProviderPreloadForceModules());
        EXPECT_EQ(1u, announced.size()) << "modules already loaded are not announced again";
    }
    ns::GlobalSignaler().Release();
    EXPECT_EQ(0, ServiceProviderCleanup());
}
