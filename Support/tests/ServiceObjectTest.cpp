// Records made by a module: layout, entries by index and by name, reference
// counting, weak references and the calling thread's last error.
#include "TestServices.h"
#include "TestSupport.h"

#include <service-common/ErrorsStorage.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectWeakReference.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

using SODetails::BasicServiceObjectPtr;
using SODetails::EntryAt;
using SODetails::WeakReferenceBlock;

namespace {

// Hashes the characters without the terminating zero. EXPECT_EQ is used because ASSERT_EQ returns
// without a value and would not compile in a function that returns one.
uint32_t Hash(const char* text)
{
    uint32_t hash = 0;
    EXPECT_EQ(0, CalculateSequenceHash(text, static_cast<uint32_t>(strlen(text)), &hash));
    return hash;
}

// Runs f on a thread of its own, so that its last error starts empty.
template <class F>
void OnFreshThread(F f)
{
    // The join comes before the return, so f may refer to the caller's locals. An ASSERT that
    // fails inside f leaves only f, and the calling test goes on.
    std::thread thread(f);
    thread.join();
}

} // namespace

// Checks the record through its raw words and pointers, as a caller without the module's classes
// would see it.
TEST(ServiceObjectRecord, CommonWordsTableSizeAndMarkers)
{
    BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    ASSERT_TRUE(calculator);
    ServiceObject* object = calculator.get();
    EXPECT_EQ(Hash("SOTestCalculator"), object->interfaceId);
    // The size counts 4 for each entry whatever the pointer size. The slots themselves are
    // pointer-sized, so in a 64-bit build this number is half of the bytes they occupy.
    EXPECT_EQ(4 * sotest::kCalculatorEntries, object->tableSize);
    EXPECT_STREQ("SOTestCalculator", object->interfaceName);
    EXPECT_NE(nullptr, object->AddRef);
    EXPECT_NE(nullptr, object->GetWeakReference);
    EXPECT_NE(nullptr, object->GetLastError);
    EXPECT_NE(nullptr, object->InvokeMethod);
    // Entries are pointer-sized slots; the end marker follows the last one.
    const char* end = reinterpret_cast<const char*>(object) + sizeof(ServiceObject) +
        sizeof(void*) * sotest::kCalculatorEntries;
    // The marker is copied out with memcpy, which needs no alignment and avoids reading the memory
    // through a pointer of another type.
    uint32_t marker = 0;
    memcpy(&marker, end, sizeof marker);
    EXPECT_EQ(0x54464F45u, marker);
    EXPECT_NE(0u, SODetails::ConcreteTypeId(object));
    // The table size bounds the entries a caller may use.
    EXPECT_NE(nullptr, EntryAt<sotest::MixFn>(object, sotest::kCalculatorEntries - 1));
    // The index one past the last entry would land on the end marker, so EntryAt must answer null
    // for it.
    EXPECT_EQ(nullptr, EntryAt<sotest::MixFn>(object, sotest::kCalculatorEntries));
}

// Calls the same entries through their index and through their name, and checks that names are
// looked up within the class of the object.
TEST(ServiceObjectRecord, EntriesByIndexAndByName)
{
    BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    BasicServiceObjectPtr counter = sotest::Service("SOTestCounter");
    ASSERT_TRUE(calculator && counter);
    ServiceObject* object = calculator.get();

    int32_t sum = 0;
    EXPECT_EQ(0, EntryAt<sotest::AddFn>(object, 0)(object, 2, 3, &sum));
    EXPECT_EQ(5, sum);

    // Cleared so that the next result can only come from the call by name.
    sum = 0;
    EXPECT_EQ(0, object->InvokeMethod(object, "Add", 40, 2, &sum));
    EXPECT_EQ(42, sum);

    // Arguments narrower than int and float travel promoted through "...".
    double total = 0;
    EXPECT_EQ(0, object->InvokeMethod(object, "Mix", uint8_t{200}, 1.5f, int64_t{1} << 40, int16_t{-7}, &total));
    // With 1 << 40 = 1099511627776 the sum is 1099511627970.5. A double holds it exactly, so
    // comparing without a tolerance is valid. A wrongly read width or sign of any argument would
    // change it.
    EXPECT_EQ(200 + 1.5 + 1099511627776.0 - 7, total);

    // Another class of the same module with a method of the same name: the
    // call reaches that class's own entry.
    int32_t value = 0;
    EXPECT_EQ(0, counter->InvokeMethod(counter.get(), "Add", &value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(0, counter->InvokeMethod(counter.get(), "Add", &value));
    EXPECT_EQ(2, value);

    // Status 6 reports an unknown name. Mix exists in the calculator but not in the counter, so
    // the second call shows that a name known to another class is not found.
    EXPECT_EQ(6, object->InvokeMethod(object, "Subtract", 1, 2, &sum));
    EXPECT_EQ(6, counter->InvokeMethod(counter.get(), "Mix", &value));
}

// Follows the count 1, 2, 3, 2, 1, 0. The first step shows that the holder returned by Service()
// has the only reference.
TEST(ServiceObjectRecord, ReferenceCounting)
{
    BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    ASSERT_TRUE(calculator);
    ServiceObject* object = calculator.get();
    EXPECT_EQ(1, object->GetRefCount(object));
    EXPECT_EQ(2, object->AddRef(object));
    {
        BasicServiceObjectPtr copy = calculator;
        EXPECT_EQ(3, object->GetRefCount(object));
    }
    EXPECT_EQ(1, object->Release(object));
    // Detach() gives the holder's reference to this expression. Releasing the object while the
    // holder still owned it would lead to a second release in the holder's destructor.
    EXPECT_EQ(0, calculator.Detach()->Release(object));
}

// The block has a count of its own, apart from the object's, and so can outlive the object and
// still answer IsAlive and Lock.
TEST(ServiceObjectWeakReference, LockGivesTheObjectWhileAliveAndNullAfterTheLastRelease)
{
    BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    ASSERT_TRUE(calculator);
    ServiceObject* object = calculator.get();
    // A null out pointer gives status 3 and adds no reference, as the count of 3 further down
    // confirms.
    EXPECT_EQ(3, object->GetWeakReference(object, nullptr));

    WeakReferenceBlock* block = nullptr;
    ASSERT_EQ(0, object->GetWeakReference(object, &block));
    ASSERT_NE(nullptr, block);
    WeakReferenceBlock* same = nullptr;
    ASSERT_EQ(0, object->GetWeakReference(object, &same));
    EXPECT_EQ(block, same);
    EXPECT_EQ(3, block->GetRefCount(block)); // the object's and our two
    // Both variables point to the same block, so releasing through one gives back one of our two
    // references and leaves the other usable.
    EXPECT_EQ(2, block->Release(same));

    EXPECT_EQ(1, block->IsAlive(block));
    // Lock adds a strong reference, which raises the object's count to 2. It has to be released
    // below, or the later Release would not be the last one.
    ServiceObject* locked = block->Lock(block);
    EXPECT_EQ(object, locked);
    EXPECT_EQ(2, object->GetRefCount(object));
    EXPECT_EQ(1, locked->Release(locked));

    EXPECT_EQ(0, calculator.Detach()->Release(object));
    EXPECT_EQ(0, block->IsAlive(block));
    EXPECT_EQ(nullptr, block->Lock(block));
    // The object gave up its reference to the block when it died, so the one left is ours.
    EXPECT_EQ(1, block->GetRefCount(block));
    EXPECT_EQ(0, block->Release(block));
}

TEST(ServiceObjectWeakReference, HolderLocksWhileTheObjectLives)
{
    BasicServiceObjectPtr counter = sotest::Service("SOTestCounter");
    ASSERT_TRUE(counter);
    SODetails::ServiceObjectWeakReference weak(counter.get());
    // The holder returned by Lock() lives until the end of this statement. The count is therefore
    // back to 1 on the next line, which also shows that the weak holder keeps no strong reference.
    EXPECT_EQ(counter.get(), weak.Lock().get());
    EXPECT_EQ(1, counter->GetRefCount(counter.get()));
    counter.Reset();
    EXPECT_FALSE(weak.Lock());
    // A weak reference made from null is valid to use and locks to nothing.
    EXPECT_FALSE(SODetails::ServiceObjectWeakReference(nullptr).Lock());
}

namespace {

// Collects what the callbacks report, in the order of their arrival, so the tests can compare
// order as well as content.
struct TickLog {
    std::vector<std::pair<int32_t, int>> calls; // (argument, subscriber)
    std::vector<int> released;
};

// Its address is the user data of a subscription. The callbacks dereference it, so it and its log
// must live until the subscription has been released.
struct Subscriber {
    TickLog* log;
    int id;
};

// The calling convention is part of the callback's type and must match the one that the event
// expects.
void SL_STDCALL OnTicked(int32_t n, void* userData)
{
    auto* subscriber = static_cast<Subscriber*>(userData);
    subscriber->log->calls.emplace_back(n, subscriber->id);
}

// Records the release without freeing anything, since the subscribers are locals of the test.
void SL_STDCALL OnReleased(void* userData)
{
    auto* subscriber = static_cast<Subscriber*>(userData);
    subscriber->log->released.push_back(subscriber->id);
}

} // namespace

TEST(ServiceObjectEvents, ThreeSlotsSubscribeRaiseUnsubscribe)
{
    BasicServiceObjectPtr ticker = sotest::Service("SOTestTicker");
    ASSERT_TRUE(ticker);
    ServiceObject* object = ticker.get();
    // One method, one event, one method: 4 + 12 + 4.
    EXPECT_EQ(20u, object->tableSize);
    int32_t echoed = 0;
    // Index 4 follows from the layout: Tick is at 0 and the event takes 1 to 3.
    EXPECT_EQ(0, EntryAt<sotest::EchoFn>(object, 4)(object, 31, &echoed));
    EXPECT_EQ(31, echoed);
    EXPECT_EQ(0, object->InvokeMethod(object, "Echo", 32, &echoed));
    EXPECT_EQ(32, echoed);
    // An event's name is not callable as a method, so it gives the status of an unknown name.
    EXPECT_EQ(6, object->InvokeMethod(object, "Ticked", 1));

    TickLog log;
    Subscriber first{&log, 1};
    Subscriber second{&log, 2};
    void* firstHandle = SOEvent::SubscribeAt<int32_t>(object, sotest::kTickerTicked, &OnTicked, &OnReleased, &first);
    void* secondHandle = SOEvent::SubscribeAt<int32_t>(object, sotest::kTickerTicked, &OnTicked, nullptr, &second);
    ASSERT_NE(nullptr, firstHandle);
    ASSERT_NE(nullptr, secondHandle);
    // A node without a callback stays subscribed and is skipped when raised.
    Subscriber silent{&log, 4};
    void* silentHandle = SOEvent::SubscribeAt<int32_t>(object, sotest::kTickerTicked, nullptr, &OnReleased, &silent);
    ASSERT_NE(nullptr, silentHandle);

    // Tick raises the event with its argument, and the subscribers are called in the order in
    // which they subscribed.
    EXPECT_EQ(0, EntryAt<sotest::TickFn>(object, 0)(object, 7));
    EXPECT_EQ((std::vector<std::pair<int32_t, int>>{{7, 1}, {7, 2}}), log.calls);

    EXPECT_EQ(0, SOEvent::UnsubscribeAt<int32_t>(object, sotest::kTickerTicked, firstHandle));
    // The release callback has already run when UnsubscribeAt returns.
    EXPECT_EQ(std::vector<int>{1}, log.released);
    // An unknown handle is ignored.
    EXPECT_EQ(6, SOEvent::UnsubscribeAt<int32_t>(object, sotest::kTickerTicked, firstHandle));
    EXPECT_EQ(0, object->InvokeMethod(object, "Tick", 8));
    EXPECT_EQ((std::vector<std::pair<int32_t, int>>{{7, 1}, {7, 2}, {8, 2}}), log.calls);
    // A subscription without a call callback still gets its release callback.
    EXPECT_EQ(0, SOEvent::UnsubscribeAt<int32_t>(object, sotest::kTickerTicked, silentHandle));
    EXPECT_EQ((std::vector<int>{1, 4}), log.released);

    // Subscriptions left when the source dies are released with it.
    Subscriber third{&log, 3};
    ASSERT_NE(nullptr, SOEvent::SubscribeAt<int32_t>(object, sotest::kTickerTicked, &OnTicked, &OnReleased, &third));
    // The source has to die here, while third and log still exist. The ticker was declared first
    // and would otherwise be destroyed after them, calling OnReleased with dangling user data. The
    // second subscriber ends here too, but has no release callback and so is absent from the list.
    ticker.Reset();
    EXPECT_EQ((std::vector<int>{1, 4, 3}), log.released);
}

TEST(ServiceObjectErrors, FailingEntryLeavesItsTextAsTheThreadsLastError)
{
    BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    ASSERT_TRUE(calculator);
    ServiceObject* object = calculator.get();
    OnFreshThread([object] {
        // 0x20005 is 2 * 65536 + 5 = 131077, the decimal form that the message below carries.
        EXPECT_EQ(0x20005, EntryAt<sotest::FailFn>(object, 1)(object, 0x20005));
        sotest::LastError error = sotest::ReadLastError(object);
        EXPECT_EQ(0, error.status);
        EXPECT_EQ(0x20005, error.code);
        EXPECT_EQ(u"SOTestCalculator::Fail() failed, code: 131077", error.message);
        EXPECT_EQ("SOImpl::CppSOTestCalculatorBase::FailImpl::staticF", error.function);
        EXPECT_FALSE(error.file.empty());
        EXPECT_GT(error.line, 0);

        // A null out pointer is reported the same way.
        EXPECT_EQ(3, EntryAt<sotest::AddFn>(object, 0)(object, 1, 2, nullptr));
        EXPECT_EQ(u"SOTestCalculator::Add() failed, code: 3", sotest::ReadLastError(object).message);

        // Statuses 1 and 9 are successes and leave the last error as it was.
        EXPECT_EQ(1, object->InvokeMethod(object, "Fail", 1));
        EXPECT_EQ(9, object->InvokeMethod(object, "Fail", 9));
        // Still 3 from the failed Add above, since neither success replaced the record.
        EXPECT_EQ(3, sotest::ReadLastError(object).code);
    });
}

// An exception must not leave the entry. One that carries a code returns that code and its own
// function name, while a std exception gives status 4 and the name of the entry that caught it.
TEST(ServiceObjectErrors, ExceptionsBecomeStatusAndLastError)
{
    BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    ASSERT_TRUE(calculator);
    ServiceObject* object = calculator.get();
    OnFreshThread([object] {
        EXPECT_EQ(77, EntryAt<sotest::ThrowCodeFn>(object, 2)(object, 77));
        sotest::LastError error = sotest::ReadLastError(object);
        EXPECT_EQ(77, error.code);
        EXPECT_EQ(u"thrown on purpose", error.message);
        EXPECT_EQ("ThrowCode", error.function);

        // The space after \xE9 matters: a hex escape takes every hex digit that follows it, so a
        // letter such as b directly after it would become part of the number.
        EXPECT_EQ(4, EntryAt<sotest::ThrowStdFn>(object, 3)(object, "caf\xE9 broke"));
        error = sotest::ReadLastError(object);
        EXPECT_EQ(4, error.code);
        EXPECT_EQ("SOImpl::CppSOTestCalculatorBase::ThrowStdImpl::staticF", error.function);
        // The text is read in the ANSI code page.
        EXPECT_EQ(u"caf\u00e9 broke", error.message);

        // At most 65535 bytes of a long text are converted.
        std::string longText(70000, 'x');
        EXPECT_EQ(4, EntryAt<sotest::ThrowStdFn>(object, 3)(object, longText.c_str()));
        // The remaining 70000 - 65535 = 4465 characters are cut off without turning the call into
        // another failure.
        EXPECT_EQ(65535u, sotest::ReadLastError(object).message.size());
    });
}

// The inner thread runs while the outer one still has its error 11 stored, so a record shared
// between threads would show up in both directions.
TEST(ServiceObjectErrors, EachThreadSeesOnlyItsOwnLastError)
{
    BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    ASSERT_TRUE(calculator);
    ServiceObject* object = calculator.get();
    OnFreshThread([object] {
        EXPECT_EQ(11, object->InvokeMethod(object, "Fail", 11));
        OnFreshThread([object] {
            // Filled with values that are not the expected ones, to prove that GetLastError clears
            // each field even when it finds nothing and returns 6.
            ServiceObjectErrorInfo info{-1, u"x", "x", "x", -1};
            const ServiceObjectException* record = nullptr;
            EXPECT_EQ(6, object->GetLastError(object, &info, &record));
            EXPECT_EQ(0, info.code);
            EXPECT_EQ(nullptr, info.message);
            EXPECT_EQ(nullptr, info.function);
            EXPECT_EQ(nullptr, info.file);
            EXPECT_EQ(0, info.line);
            EXPECT_EQ(nullptr, record);

            EXPECT_EQ(12, object->InvokeMethod(object, "Fail", 12));
            EXPECT_EQ(u"SOTestCalculator::Fail() failed, code: 12", sotest::ReadLastError(object).message);
        });
        EXPECT_EQ(u"SOTestCalculator::Fail() failed, code: 11", sotest::ReadLastError(object).message);
        // A null info pointer is refused with 3 even though this thread has an error stored.
        EXPECT_EQ(3, object->GetLastError(object, nullptr, nullptr));
    });
}

// CheckCallResult turns a failed status back into an exception, taking the details from the record
// that the callee left on this thread.
TEST(ServiceObjectErrors, CheckCallResultRaisesTheCalleesStoredError)
{
    BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    ASSERT_TRUE(calculator);
    ServiceObject* object = calculator.get();
    OnFreshThread([object] {
        for (int32_t passing : {0, 1, 9}) {
            EXPECT_NO_THROW(SODetails::CheckCallResult(object, passing));
        }
        // No stored error: the failure passes unreported.
        EXPECT_NO_THROW(SODetails::CheckCallResult(object, 5));

        int32_t status = object->InvokeMethod(object, "Fail", 0x10);
        try {
            SODetails::CheckCallResult(object, status);
            // Reached only if nothing was thrown. Without it the test would pass without checking
            // anything.
            ADD_FAILURE() << "no exception";
        } catch (const ServiceObjectException& error) {
            EXPECT_TRUE(error.IsFromStore());
            EXPECT_EQ(0x10, error.Code());
            EXPECT_EQ(u"SOTestCalculator::Fail() failed, code: 16", error.Message());
            // Re-raising the copy leaves the stored record as it is.
            error.SaveAsLastErrorIfOwn();
            EXPECT_EQ(0x10, sotest::ReadLastError(object).code);
            // Storing it keeps the text too.
            error.SaveAsLastError();
            EXPECT_EQ(u"SOTestCalculator::Fail() failed, code: 16", sotest::ReadLastError(object).message);
        }
    });
}

// The copy of a raised error must own its text or share in its ownership, because the stored
// record it came from can be replaced at any time.
TEST(ServiceObjectErrors, ARaisedStoredErrorKeepsItsTextWhenTheThreadFailsAgain)
{
    BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    ASSERT_TRUE(calculator);
    ServiceObject* object = calculator.get();
    OnFreshThread([object] {
        std::vector<ServiceObjectException> raised;
        try {
            SODetails::CheckCallResult(object, object->InvokeMethod(object, "Fail", 21));
        } catch (const ServiceObjectException& error) {
            // Copied out of the handler so that it outlives both the caught exception and the
            // stored record.
            raised.push_back(error);
        }
        ASSERT_EQ(1u, raised.size());
        // The next failure on the thread replaces its stored record with a
        // longer text, freeing the old one.
        EXPECT_EQ(4, object->InvokeMethod(object, "ThrowStd", std::string(200, 'x').c_str()));
        EXPECT_EQ(4, sotest::ReadLastError(object).code);

        EXPECT_EQ(21, raised[0].Code());
        EXPECT_EQ(u"SOTestCalculator::Fail() failed, code: 21", raised[0].Message());
        EXPECT_EQ("SOImpl::CppSOTestCalculatorBase::FailImpl::staticF", raised[0].Function());
        ServiceObjectErrorInfo info{};
        raised[0].GetInfo(&info);
        // The fields of info are raw pointers, so the text is read while raised[0] is still alive.
        EXPECT_EQ(u"SOTestCalculator::Fail() failed, code: 21", std::u16string(info.message));
    });
}

TEST(ServiceObjectErrors, NothingIsStoredAfterTheSingletonStorageIsCleared)
{
    // Clearing the singleton storage cannot be undone for the tests that follow, so it is done in
    // a child process. Its exit code tells the outcome: 0 for success, 1 if the first error was
    // not stored, 2 if the state after clearing is wrong. _exit ends the child without running the
    // destructors of static objects.
    EXPECT_EXIT(
        {
            ServiceObjectException(5, u"before", "f", "file", 1).SaveAsLastError();
            if (SODetails::ErrorsStorage::FindForCurrentThread() == nullptr) {
                _exit(1);
            }
            ClearSingletonStaticDataStorage();
            ServiceObjectException(6, u"after", "f", "file", 2).SaveAsLastError();
            bool threw = false;
            try {
                // Instance() throws once the storage is gone, whereas FindForCurrentThread()
                // answers null, and saving an error has to cope with that quietly.
                SODetails::ErrorsStorage::Instance();
            } catch (const std::runtime_error& error) {
                threw = std::string(error.what()) == "Fail to get ErrorsStorage instance! Is is already destroyed!";
            }
            _exit(threw && SODetails::ErrorsStorage::FindForCurrentThread() == nullptr ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}
