// Typed subscriptions to an event of a service object: the handle
// unsubscribes when it goes, keeps only a weak reference to its source, and
// the source owns the heap copy of the handler.
#include <service-common/EventSubscription.h>
#include <service-common/ServiceObjectImpl.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class SourceImpl {
public:
    int32_t Fire(int32_t value)
    {
        changed.Raise(value);
        return SO_OK;
    }
    SOEvent::SubscriberList<int32_t> changed;
};

using SourceObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SubscriptionTestSource", SOImpl::Method<"Fire", &SourceImpl::Fire>,
        SOImpl::Event<"Changed", &SourceImpl::changed>>,
    SourceImpl>;
using OnChanged = SOEvent::EventSubscription<1, int32_t>;

// A handler that counts its live copies, so the test sees who frees them.
struct Counted {
    std::shared_ptr<int> copies;
    std::vector<int32_t>* seen;
    Counted(std::shared_ptr<int> count, std::vector<int32_t>* values) : copies(std::move(count)), seen(values)
    {
        ++*copies;
    }
    Counted(const Counted& other) : copies(other.copies), seen(other.seen) { ++*copies; }
    ~Counted() { --*copies; }
    void operator()(int32_t value) const { seen->push_back(value); }
};

void Fire(ServiceObject* source, int32_t value)
{
    SourceObject::ImplOf(source).Fire(value);
}

TEST(EventSubscription, ClearingASetUnsubscribesAndTheSourceFreesTheHandler)
{
    SODetails::BasicServiceObjectPtr source = SourceObject::Create();
    auto copies = std::make_shared<int>(0);
    std::vector<int32_t> seen;
    SOEvent::SubscriptionSet set;
    SOEvent::AddTo(set, OnChanged::Subscribe(source.get(), Counted(copies, &seen)));
    SOEvent::AddTo(set, OnChanged::Subscribe(source.get(), Counted(copies, &seen)));
    ASSERT_EQ(2u, set.size());
    EXPECT_EQ(2, *copies);
    Fire(source.get(), 7);
    EXPECT_EQ((std::vector<int32_t>{7, 7}), seen);
    set.clear();
    EXPECT_EQ(0, *copies);
    Fire(source.get(), 8);
    EXPECT_EQ(2u, seen.size());
}

TEST(EventSubscription, ASubscriptionOutlivingItsSourceCallsNothing)
{
    SODetails::BasicServiceObjectPtr source = SourceObject::Create();
    auto copies = std::make_shared<int>(0);
    std::vector<int32_t> seen;
    SOEvent::SubscriptionHandle handle = OnChanged::Subscribe(source.get(), Counted(copies, &seen));
    ASSERT_TRUE(handle);
    // The subscription does not keep the source alive; the dying source
    // frees the handler's copy.
    source.Reset();
    EXPECT_EQ(0, *copies);
    handle.reset();
}

TEST(EventSubscription, AnEventBeyondTheTableGivesAnEmptyHandle)
{
    SODetails::BasicServiceObjectPtr source = SourceObject::Create();
    SOEvent::SubscriptionSet set;
    SOEvent::AddTo(set, SOEvent::EventSubscription<4, int32_t>::Subscribe(source.get(), [](int32_t) {}));
    EXPECT_TRUE(set.empty());
}

TEST(EventSubscription, AThrowingHandlerDoesNotReachTheSource)
{
    SODetails::BasicServiceObjectPtr source = SourceObject::Create();
    std::vector<int32_t> seen;
    SOEvent::SubscriptionSet set;
    SOEvent::AddTo(set, OnChanged::Subscribe(source.get(), [](int32_t) { throw std::runtime_error("handler"); }));
    SOEvent::AddTo(set, OnChanged::Subscribe(source.get(), [&](int32_t value) { seen.push_back(value); }));
    EXPECT_NO_THROW(Fire(source.get(), 3));
    EXPECT_EQ((std::vector<int32_t>{3}), seen);
}

} // namespace
