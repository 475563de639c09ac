/*
 * Records what notifications report and tracks task bodies that block, so that tests can compare
 * plain lines and numbers. A subscribed EventLog hands its own address to the notification as user
 * data; the callbacks turn that pointer back into the log and append a line for the event, on
 * whichever thread raised it. RunMonitor is driven from inside task bodies while the test thread
 * waits on its counters. Both guard their records with a mutex, because pool threads and the test
 * thread meet there. SetUpServices has to run before TakeLogLines, since it fills the logger
 * pointer that TakeLogLines reads.
 */
#include "JobrunnerTestSupport.h"
#include "TestLogger.h"

#include <task/details/ExecuteNotificationController.h>
#include <task/details/ProgressNotificationController.h>
#include <task/details/Task.h>

#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>

#include <atom/atom.h>
#include <hubloader/hubloader.h>

#include <gtest/gtest.h>

#include <sstream>

namespace jrtest {
namespace {

std::string TaskLabel(ServiceObject* task)
{
    // Shows up as the label "-1" if the call leaves the output unwritten.
    int32_t userData = -1;
    TaskApi::GetTaskUserData(task, &userData);
    return std::to_string(userData);
}

std::string Text(const char16_t* text)
{
    return text != nullptr ? Utf8(text) : "null";
}

EventLog& LogOf(void* userData)
{
    // The cast holds only because the Subscribe methods pass `this`, an EventLog, as the user
    // pointer.
    return *static_cast<EventLog*>(userData);
}

void SL_STDCALL OnBegin(ServiceObject* task, ServiceObject* future, int32_t async, void* user)
{
    // The future is reduced to 1 or 0, since its address would differ from run to run and could
    // not be compared.
    LogOf(user).Add("begin " + TaskLabel(task) + " async=" + std::to_string(async) +
        " future=" + (future != nullptr ? "1" : "0"));
}

void SL_STDCALL OnEnd(ServiceObject* task, int32_t async, void* user)
{
    LogOf(user).Add("end " + TaskLabel(task) + " async=" + std::to_string(async));
}

void SL_STDCALL OnFail(ServiceObject* task, int32_t async, int32_t code, const char16_t* text, void* user)
{
    LogOf(user).Add("fail " + TaskLabel(task) + " async=" + std::to_string(async) + " code=" + std::to_string(code) +
        " text=" + Text(text));
}

void SL_STDCALL OnProgress(ServiceObject* task, float value, void* user)
{
    // A stream prints 50.0f as "50", where std::to_string would give "50.000000".
    std::ostringstream line;
    line << "progress " << TaskLabel(task) << " " << value;
    LogOf(user).Add(line.str());
}

void SL_STDCALL OnText(ServiceObject* task, const char16_t* text, void* user)
{
    LogOf(user).Add("text " + TaskLabel(task) + " " + Text(text));
}

void SL_STDCALL OnAction(ServiceObject* task, const char16_t* text, void* user)
{
    LogOf(user).Add("action " + TaskLabel(task) + " " + Text(text));
}

void SL_STDCALL OnState(ServiceObject* task, uint32_t mask, int32_t on, void* user)
{
    LogOf(user).Add("state " + TaskLabel(task) + " mask=" + std::to_string(mask) + " on=" + std::to_string(on));
}

SODetails::BasicServiceObjectPtr& TestLogger()
{
    static SODetails::BasicServiceObjectPtr logger;
    return logger;
}

} // namespace

int32_t SL_STDCALL HandMadeCount(ServiceObject*)
{
    // Serves as AddRef, Release and GetRefCount alike, so a hand-made record is never freed
    // through its count and must outlive whoever holds it.
    return 1;
}

void SetUpServices()
{
    // The static's initialiser runs once per process, so each fixture may call this freely. A
    // failed step is reported in the first test only and not tried again.
    static const bool ready = [] {
        EXPECT_EQ(0, ServiceProviderSetModulesRootDirectory(u"" ZURA_MODULES_DIR, 0, 0, 0));
        EXPECT_EQ(0, ServiceProviderRegService("Logger", "JobrunnerTestLogger", JOBRUNNER_TEST_LOGGER, "single", 0));
        TestLogger() = SP::QueryServiceObject("Logger");
        return true;
    }();
    (void)ready;
}

std::vector<std::string> TakeLogLines()
{
    return sotest::TakeLoggedLines(TestLogger().get());
}

int32_t Atom(const char* name)
{
    int32_t atom = -1;
    EXPECT_EQ(0, SLGetAtomFromString(name, &atom));
    return atom;
}

std::string Utf8(const char16_t* text)
{
    return Charsetkit::Utf16ToUtf8(text);
}

EventLog::~EventLog()
{
    // Subscriptions carry a bare pointer to this log, so they must be gone before its members are;
    // otherwise a later event would write into a destroyed object.
    for (const Subscription& s : subscriptions_) {
        // The unsubscribe entry sits two slots after the event's first word.
        using UnsubscribeFn = int32_t(SL_STDCALL*)(ServiceObject*, void*);
        if (auto unsubscribe = SODetails::EntryAt<UnsubscribeFn>(s.source.get(), s.event + 2)) {
            unsubscribe(s.source.get(), s.handle);
        }
    }
}

void EventLog::SubscribeExecute(ServiceObject* notification)
{
    namespace api = ExecuteNotificationApi;
    auto keep = [&](uint32_t event, void* handle) {
        // ASSERT_NE returns from the lambda only: a failed subscription is not stored, and the
        // ones after it are still tried.
        ASSERT_NE(nullptr, handle);
        // The shared reference keeps the notification alive until the destructor has unsubscribed
        // from it.
        subscriptions_.push_back({SODetails::BasicServiceObjectPtr::Share(notification), event, handle});
    };
    keep(api::kOnTaskBegin, SOEvent::SubscribeAt<ServiceObject*, ServiceObject*, int32_t>(notification,
                                api::kOnTaskBegin, &OnBegin, nullptr, this));
    keep(api::kOnTaskEnd,
        SOEvent::SubscribeAt<ServiceObject*, int32_t>(notification, api::kOnTaskEnd, &OnEnd, nullptr, this));
    keep(api::kOnTaskFail, SOEvent::SubscribeAt<ServiceObject*, int32_t, int32_t, const char16_t*>(notification,
                               api::kOnTaskFail, &OnFail, nullptr, this));
}

void EventLog::SubscribeProgress(ServiceObject* notification)
{
    namespace api = ProgressNotificationApi;
    auto keep = [&](uint32_t event, void* handle) {
        ASSERT_NE(nullptr, handle);
        subscriptions_.push_back({SODetails::BasicServiceObjectPtr::Share(notification), event, handle});
    };
    keep(api::kOnProgressChanged, SOEvent::SubscribeAt<ServiceObject*, float>(notification, api::kOnProgressChanged,
                                      &OnProgress, nullptr, this));
    keep(api::kOnProgressTextChanged, SOEvent::SubscribeAt<ServiceObject*, const char16_t*>(notification,
                                          api::kOnProgressTextChanged, &OnText, nullptr, this));
    keep(api::kOnProgressActionChanged, SOEvent::SubscribeAt<ServiceObject*, const char16_t*>(notification,
                                            api::kOnProgressActionChanged, &OnAction, nullptr, this));
    keep(api::kOnProgressStateChanged, SOEvent::SubscribeAt<ServiceObject*, uint32_t, int32_t>(notification,
                                           api::kOnProgressStateChanged, &OnState, nullptr, this));
}

void EventLog::Add(std::string line)
{
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> EventLog::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

void RunMonitor::Started(int id)
{
    {
        // Order and counts change under one lock, so a waiter never sees a start without its place
        // in the order.
        std::lock_guard lock(mutex_);
        order_.push_back(id);
        ++running_;
        // Two starts before the first finish make this 2, and it stays 2 after both have finished.
        maxRunning_ = std::max(maxRunning_, running_);
    }
    changed_.notify_all();
}

void RunMonitor::Finished()
{
    {
        std::lock_guard lock(mutex_);
        --running_;
        ++finished_;
    }
    changed_.notify_all();
}

bool RunMonitor::WaitForStarted(size_t count, std::chrono::seconds timeout)
{
    std::unique_lock lock(mutex_);
    // The number of starts only grows, so a run that began before this call counts too and no
    // wake-up is missed.
    return changed_.wait_for(lock, timeout, [&] { return order_.size() >= count; });
}

bool RunMonitor::WaitForFinished(size_t count, std::chrono::seconds timeout)
{
    std::unique_lock lock(mutex_);
    // With a timeout of zero this becomes a plain check of the present count.
    return changed_.wait_for(lock, timeout, [&] { return finished_ >= count; });
}

std::vector<int> RunMonitor::StartOrder() const
{
    std::lock_guard lock(mutex_);
    return order_;
}

int RunMonitor::MaxConcurrent() const
{
    std::lock_guard lock(mutex_);
    return maxRunning_;
}

} // namespace jrtest
