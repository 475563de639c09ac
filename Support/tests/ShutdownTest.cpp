// Orderly shutdown with modules named before and after "notification": each
// keeps a reference to the process signaler in its own holder after sending
// an event, and a responder of its own. Clean-up must unload the modules
// without any of them giving its references back into an unloaded
// notification module (under ASan a call into unmapped code is a crash). The
// program, as the host does, gives back its holder's signaler first.
#include "TestSupport.h"

#include <notification-service/NSEvent.h>
#include <notification-service/Signaler.h>
#include <service-common/ServiceProvider.h>

#include <atom/atom.h>
#include <hubloader/hubloader.h>

#include <gtest/gtest.h>

#include <string>

using SODetails::BasicServiceObjectPtr;
using SODetails::EntryAt;

namespace {

using sotest::Atom;

bool Loaded(const char* file)
{
    return sotest::Loaded(std::string(SO_SENDER_MODULES_DIR "/") + file);
}

int32_t SL_STDCALL Count(const NSCallbackArgs* args)
{
    ++*static_cast<int*>(args->context);
    return 0;
}

} // namespace

TEST(Shutdown, ModulesNamedAroundNotificationUnloadCleanly)
{
    ASSERT_EQ(0, ServiceProviderSetModulesRootDirectory(u"" SO_SENDER_MODULES_DIR, 0, 0, 0));
    int made = 0;
    {
        BasicServiceObjectPtr signaler = SP::QueryServiceObject("NotificationService");
        BasicServiceObjectPtr responder;
        ASSERT_EQ(0, EntryAt<NSSignalerCreateResponderFn>(signaler.get(), 1)(signaler.get(), responder.Receive()));
        ASSERT_EQ(0, EntryAt<NSResponderSubscribeFn>(responder.get(), 0)(responder.get(), Atom("ShutdownTest_Made"),
                         &made, &Count));

        BasicServiceObjectPtr before = SP::QueryServiceObject("ShutdownSenderA");
        BasicServiceObjectPtr after = SP::QueryServiceObject("ShutdownSenderZ");
        ASSERT_TRUE(before && after);
        using SendFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t);
        EXPECT_EQ(0, EntryAt<SendFn>(before.get(), 0)(before.get(), Atom("ShutdownTest_Sent")));
        EXPECT_EQ(0, EntryAt<SendFn>(after.get(), 0)(after.get(), Atom("ShutdownTest_Sent")));
    }
    EXPECT_EQ(2, made);
    NSEvent ping{Atom("ShutdownTest_Ping"), nullptr, nullptr};
    EXPECT_TRUE(ns::GlobalSignaler().Notify(&ping)) << "the modules' responders answer";
    for (const char* file : {"a_sender.so", "notification.so", "z_sender.so"}) {
        EXPECT_TRUE(Loaded(file)) << file;
    }

    ns::GlobalSignaler().Release();
    EXPECT_EQ(0, ServiceProviderCleanup());
    for (const char* file : {"a_sender.so", "notification.so", "z_sender.so"}) {
        EXPECT_FALSE(Loaded(file)) << file;
    }
}
