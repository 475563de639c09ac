// The notification service module through the real provider: synchronous
// delivery, signalers kept apart, nested sends, responders whose release
// ends their callbacks, failing subscribers, and the direct responder.
#include "TestSupport.h"

#include <notification-service/DirectResponder.h>
#include <notification-service/NSEvent.h>
#include <notification-service/Signaler.h>
#include <service-common/ServiceProvider.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using SODetails::BasicServiceObjectPtr;
using SODetails::EntryAt;

namespace {

using sotest::Atom;

// The tests call the service through the entries of its tables: a signaler comes from the
// provider, its entry 1 makes a responder, the responder's entry 0 ties an atom to a callback, and
// the signaler's entry 0 sends an event to those callbacks before it returns. Test bodies are
// lambdas whose address travels as the callback context. The last tests go through the process
// signaler's holder and the direct responder instead. Each query for "NSSignaler" gives a separate
// signaler, so tests that start here share no subscriptions.
BasicServiceObjectPtr NewSignaler()
{
    sotest::UseBuildModules();
    return SP::QueryServiceObject("NSSignaler");
}

// The returned pointer owns the responder, so resetting it ends the subscriptions made on it. A
// failing call is recorded without stopping the test, which is why some callers check the pointer.
BasicServiceObjectPtr CreateResponder(ServiceObject* signaler)
{
    BasicServiceObjectPtr responder;
    EXPECT_EQ(0, EntryAt<NSSignalerCreateResponderFn>(signaler, 1)(signaler, responder.Receive()));
    return responder;
}

// A callback that forwards to a std::function kept as the context.
using Handler = std::function<void(const NSCallbackArgs&)>;

// Returns 0 whatever the handler did; a handler answers through args.handled or by throwing, and
// the exception passes through here to the service.
int32_t SL_STDCALL CallHandler(const NSCallbackArgs* args)
{
    (*static_cast<Handler*>(args->context))(*args);
    return 0;
}

// Hands over the address of the handler, not a copy, so the handler must stay alive as long as an
// event can still reach it.
void Subscribe(ServiceObject* responder, int32_t atom, Handler* handler)
{
    EXPECT_EQ(0, EntryAt<NSResponderSubscribeFn>(responder, 0)(responder, atom, handler, &CallHandler));
}

// Gives whether a subscriber marked the event as handled. The flag starts at 0, so false means
// either that nobody was called or that no callback set it; a callback that only counts leaves it
// false too.
bool Notify(ServiceObject* signaler, int32_t atom, void* data = nullptr, ServiceObject* object = nullptr)
{
    NSEvent event{atom, object, data};
    uint8_t handled = 0;
    EXPECT_EQ(0, EntryAt<NSSignalerNotifyFn>(signaler, 0)(signaler, &event, &handled));
    return handled != 0;
}

} // namespace

TEST(NotificationService, ServiceNamesAndInterfaces)
{
    sotest::UseBuildModules();
    BasicServiceObjectPtr process = SP::QueryServiceObject("NotificationService");
    BasicServiceObjectPtr processAgain = SP::QueryServiceObject("NotificationService");
    BasicServiceObjectPtr own = NewSignaler();
    BasicServiceObjectPtr ownAgain = NewSignaler();
    ASSERT_TRUE(process && own);
    // One process signaler; a new signaler per "NSSignaler" request.
    EXPECT_EQ(process.get(), processAgain.get());
    EXPECT_NE(own.get(), ownAgain.get());
    EXPECT_NE(process.get(), own.get());
    // The process signaler was asked for under another service name, yet both must answer with the
    // same interface.
    for (ServiceObject* signaler : {process.get(), own.get()}) {
        EXPECT_STREQ("NSSignaler", signaler->interfaceName);
        EXPECT_EQ(8u, signaler->tableSize);
        EXPECT_EQ(ns::detail::NSSignalerInterfaceId(), signaler->interfaceId);
    }
    BasicServiceObjectPtr responder = CreateResponder(own.get());
    ASSERT_TRUE(responder);
    EXPECT_STREQ("NSResponder", responder->interfaceName);
    EXPECT_EQ(4u, responder->tableSize);

    // Bad arguments.
    EXPECT_EQ(3, EntryAt<NSSignalerNotifyFn>(own.get(), 0)(own.get(), nullptr, nullptr));
    EXPECT_EQ(3, EntryAt<NSSignalerCreateResponderFn>(own.get(), 1)(own.get(), nullptr));
    // Context and callback are both null here, so this case does not tell which of the two is
    // refused.
    EXPECT_EQ(3, EntryAt<NSResponderSubscribeFn>(responder.get(), 0)(responder.get(), 1, nullptr, nullptr));
}

TEST(NotificationService, DeliveryIsSynchronousAndByAtom)
{
    BasicServiceObjectPtr signaler = NewSignaler();
    BasicServiceObjectPtr responder = CreateResponder(signaler.get());
    // Held by this test alone, with one reference, so the count read after the send shows whether
    // the service kept one.
    BasicServiceObjectPtr lent = sotest::Service("SOTestCounter");
    const int32_t open = Atom("NSTest_Open");
    const std::thread::id sender = std::this_thread::get_id();

    std::vector<std::string> seen;
    int data = 5;
    Handler onOpen = [&](const NSCallbackArgs& args) {
        EXPECT_EQ(sender, std::this_thread::get_id());
        EXPECT_EQ(open, args.atom);
        EXPECT_EQ(&data, args.data);
        EXPECT_EQ(lent.get(), args.object);
        EXPECT_EQ(&onOpen, args.context);
        // Guards the write below; a failure leaves only this handler, not the test.
        ASSERT_NE(nullptr, args.handled);
        *args.handled = 1;
        seen.push_back("open");
    };
    // Subscribed on the same responder under another atom. Were atoms ignored, "close" would show
    // up in seen next to "open".
    Handler onClose = [&](const NSCallbackArgs&) { seen.push_back("close"); };
    Subscribe(responder.get(), open, &onOpen);
    Subscribe(responder.get(), Atom("NSTest_Close"), &onClose);

    EXPECT_TRUE(Notify(signaler.get(), open, &data, lent.get()));
    EXPECT_EQ(std::vector<std::string>{"open"}, seen);
    // The object was lent, not kept.
    EXPECT_EQ(1, lent->GetRefCount(lent.get()));
    EXPECT_FALSE(Notify(signaler.get(), Atom("NSTest_Nobody")));
    EXPECT_EQ(1u, seen.size());
}

TEST(NotificationService, EventsReachOnlyRespondersOfTheirSignaler)
{
    BasicServiceObjectPtr first = NewSignaler();
    BasicServiceObjectPtr second = NewSignaler();
    BasicServiceObjectPtr firstResponder = CreateResponder(first.get());
    BasicServiceObjectPtr secondResponder = CreateResponder(second.get());
    // Both signalers get a subscriber for the same atom, so only the choice of signaler can keep
    // the two counts apart.
    const int32_t atom = Atom("NSTest_Shared");
    int firstCalls = 0;
    int secondCalls = 0;
    Handler onFirst = [&](const NSCallbackArgs&) { ++firstCalls; };
    Handler onSecond = [&](const NSCallbackArgs&) { ++secondCalls; };
    Subscribe(firstResponder.get(), atom, &onFirst);
    Subscribe(secondResponder.get(), atom, &onSecond);

    Notify(first.get(), atom);
    EXPECT_EQ(1, firstCalls);
    EXPECT_EQ(0, secondCalls);
    Notify(second.get(), atom);
    EXPECT_EQ(1, firstCalls);
    EXPECT_EQ(1, secondCalls);
}

TEST(NotificationService, NestedSendsAndSubscriptionsDuringDelivery)
{
    BasicServiceObjectPtr signaler = NewSignaler();
    BasicServiceObjectPtr responder = CreateResponder(signaler.get());
    const int32_t outer = Atom("NSTest_Outer");
    const int32_t inner = Atom("NSTest_Inner");
    std::vector<std::string> order;
    Handler onInner = [&](const NSCallbackArgs&) { order.push_back("inner"); };
    Handler onOuter = [&](const NSCallbackArgs&) {
        order.push_back("outer begins");
        // The nested send runs to its end inside the outer callback, which is why "inner" lands
        // between the two outer entries.
        Notify(signaler.get(), inner);
        // Subscribing during delivery works and counts from the next event.
        Subscribe(responder.get(), inner, &onInner);
        order.push_back("outer ends");
    };
    Subscribe(responder.get(), outer, &onOuter);
    Subscribe(responder.get(), inner, &onInner);

    Notify(signaler.get(), outer);
    EXPECT_EQ((std::vector<std::string>{"outer begins", "inner", "outer ends"}), order);
    order.clear();
    // The same handler is now subscribed twice to this atom, once before the outer event and once
    // during it. The two are not merged, so one event gives two calls.
    Notify(signaler.get(), inner);
    EXPECT_EQ((std::vector<std::string>{"inner", "inner"}), order);
}

TEST(NotificationService, ReleasingTheResponderEndsItsSubscriptions)
{
    BasicServiceObjectPtr signaler = NewSignaler();
    const int32_t atom = Atom("NSTest_Release");
    int calls = 0;
    Handler count = [&](const NSCallbackArgs&) { ++calls; };

    BasicServiceObjectPtr responder = CreateResponder(signaler.get());
    Subscribe(responder.get(), atom, &count);
    Notify(signaler.get(), atom);
    EXPECT_EQ(1, calls);
    // Drops the only reference, which releases the responder; the next send must leave calls at 1.
    responder.Reset();
    Notify(signaler.get(), atom);
    EXPECT_EQ(1, calls);

    // A callback may release its own responder: the release does not wait for
    // the callback it is made from, and later events find nothing.
    BasicServiceObjectPtr selfReleasing = CreateResponder(signaler.get());
    // Captures the pointer by reference, so the reset empties the test's own variable while the
    // callback is still running.
    Handler releaseSelf = [&](const NSCallbackArgs&) {
        ++calls;
        selfReleasing.Reset();
    };
    Subscribe(selfReleasing.get(), atom, &releaseSelf);
    Notify(signaler.get(), atom);
    // The counting handler went with its responder, so only this one adds to calls: 1 becomes 2.
    EXPECT_EQ(2, calls);
    EXPECT_FALSE(selfReleasing);
    Notify(signaler.get(), atom);
    EXPECT_EQ(2, calls);
}

TEST(NotificationService, ProcessSignalerThroughTheGlobalHolder)
{
    sotest::UseBuildModules();
    ns::GlobalNSSignalerHolder& holder = ns::GlobalSignaler();
    BasicServiceObjectPtr signaler = holder.GetSignaler();
    ASSERT_TRUE(signaler);
    // Made from the signaler the holder itself sends on, so holder.Notify reaches it.
    BasicServiceObjectPtr responder = CreateResponder(signaler.get());
    const int32_t atom = Atom("NSTest_Global");
    int calls = 0;
    Handler markHandled = [&](const NSCallbackArgs& args) {
        ++calls;
        *args.handled = 1;
    };
    Subscribe(responder.get(), atom, &markHandled);

    NSEvent event{atom, nullptr, nullptr};
    EXPECT_TRUE(holder.Notify(&event));
    EXPECT_EQ(1, calls);
    NSEvent unhandled{Atom("NSTest_GlobalOther"), nullptr, nullptr};
    EXPECT_FALSE(holder.Notify(&unhandled));
    // A failing send raises the signaler's stored error.
    try {
        // The null event makes the entry fail with code 3, and the holder turns that into an
        // exception. The line after it runs only if nothing was thrown.
        holder.Notify(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const ServiceObjectException& error) {
        EXPECT_EQ(3, error.Code());
        EXPECT_EQ(u"NSSignaler::Notify() failed, code: 3", error.Message());
    }
}

TEST(NotificationService, AThrowingSubscriberDoesNotStopDeliveryOrRelease)
{
    BasicServiceObjectPtr signaler = NewSignaler();
    // The throwing responder is created and subscribed first, so that its exception comes before
    // the call of the other one.
    BasicServiceObjectPtr throwing = CreateResponder(signaler.get());
    BasicServiceObjectPtr later = CreateResponder(signaler.get());
    const int32_t atom = Atom("NSTest_Throwing");
    int throws = 0;
    int laterCalls = 0;
    Handler fail = [&](const NSCallbackArgs&) {
        ++throws;
        throw std::runtime_error("subscriber failed on purpose");
    };
    Handler count = [&](const NSCallbackArgs& args) {
        ++laterCalls;
        *args.handled = 1;
    };
    Subscribe(throwing.get(), atom, &fail);
    Subscribe(later.get(), atom, &count);

    // The event is sent from another thread, as a worker would.
    testing::internal::CaptureStderr();
    // Joined at once, so the plain counters and the captured output are read only after the send
    // has finished.
    std::thread([&] { EXPECT_TRUE(Notify(signaler.get(), atom)); }).join();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, throws);
    EXPECT_EQ(1, laterCalls) << "the subscriber after the failing one is still called";
    EXPECT_NE(log.find("subscriber failed on purpose"), std::string::npos) << log;

    // Releasing the failing subscriber's responder from this thread finishes.
    std::future<void> released = std::async(std::launch::async, [&] { throwing.Reset(); });
    // The future of std::async waits in its destructor, so a failed assertion would hang as well;
    // ending the process is the way out.
    if (released.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "releasing the responder hangs\n");
        std::_Exit(1);
    }
    // Only the second subscriber is left: throws stays at 1, laterCalls goes from 1 to 2, and the
    // event still counts as handled.
    EXPECT_TRUE(Notify(signaler.get(), atom));
    EXPECT_EQ(1, throws);
    EXPECT_EQ(2, laterCalls);
}

TEST(DirectResponder, HandlesProcessEventsUntilDestroyed)
{
    sotest::UseBuildModules();
    const int32_t atom = Atom("NSTest_Direct");
    BasicServiceObjectPtr lent = sotest::Service("SOTestCounter");
    int data = 7;
    int calls = 0;
    std::thread::id handlerThread;
    NSEvent event{atom, lent.get(), &data};
    {
        ns::DirectResponder responder(atom, [&](BasicServiceObjectPtr object, void* eventData, uint8_t* handled) {
            ++calls;
            handlerThread = std::this_thread::get_id();
            EXPECT_EQ(lent.get(), object.get());
            // One reference is the test's and one belongs to the pointer passed to the handler;
            // the count is back to 1 after the send.
            EXPECT_EQ(2, object->GetRefCount(object.get())) << "the handler holds a reference of its own";
            EXPECT_EQ(&data, eventData);
            *handled = 1;
        });
        EXPECT_TRUE(responder.IsSubscribed());
        std::thread sender([&] { EXPECT_TRUE(ns::GlobalSignaler().Notify(&event)); });
        // Taken before the join, because a joined thread no longer reports its id.
        const std::thread::id senderId = sender.get_id();
        sender.join();
        EXPECT_EQ(1, calls);
        EXPECT_EQ(senderId, handlerThread);
        EXPECT_EQ(1, lent->GetRefCount(lent.get()));
    }
    // The responder's scope has ended and its subscription with it, so the same event now finds no
    // handler.
    EXPECT_FALSE(ns::GlobalSignaler().Notify(&event));
    EXPECT_EQ(1, calls);
}

TEST(DirectResponder, AFailingHandlerLeavesItsErrorOnTheSendingThread)
{
    sotest::UseBuildModules();
    const int32_t atom = Atom("NSTest_DirectFails");
    int laterCalls = 0;
    ns::DirectResponder failing(atom, [](BasicServiceObjectPtr, void*, uint8_t*) {
        SO_THROW(0x2A, u"handler failed on purpose");
    });
    ns::DirectResponder later(atom, [&](BasicServiceObjectPtr, void*, uint8_t*) { ++laterCalls; });
    NSEvent event{atom, nullptr, nullptr};
    // Unlike a null event, a failing handler does not make the send throw; its error can only be
    // read back afterwards.
    EXPECT_NO_THROW(ns::GlobalSignaler().Notify(&event));
    EXPECT_EQ(1, laterCalls);
    BasicServiceObjectPtr signaler = ns::GlobalSignaler().GetSignaler();
    // Read on the thread that sent the event. The second handler ran after the failing one and
    // succeeded, and the stored error must have survived that.
    const sotest::LastError error = sotest::ReadLastError(signaler.get());
    EXPECT_EQ(0, error.status);
    EXPECT_EQ(0x2A, error.code);
    EXPECT_EQ(u"handler failed on purpose", error.message);
}
