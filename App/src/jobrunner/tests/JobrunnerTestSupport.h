// Helpers of the executer tests: the test "Logger", process events, a
// recorder of execute and progress events, and gates and a monitor for
// tasks that block.
#pragma once
#include "TestSupport.h"

#include <service-common/BasicServiceObjectPtr.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace jrtest {

// Points the provider at the build's modules and serves "Logger" with the
// test logger. Call before anything in the process logs.
void SetUpServices();
// The lines the test logger kept since the last call, "<level>|<function>|<text>".
std::vector<std::string> TakeLogLines();

int32_t Atom(const char* name);
using sotest::SendProcessEvent;
std::string Utf8(const char16_t* text);

// Records the events of notification objects as lines of text; a task is
// named by its user data. Execute events: "begin <task> async=<0|1>
// future=<0|1>", "end <task> async=<0|1>", "fail <task> async=<0|1>
// code=<code> text=<text>". Progress events: "progress <task> <value>",
// "text <task> <text|null>", "action <task> <text|null>", "state <task>
// mask=<mask> on=<0|1>".
class EventLog {
public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void SubscribeExecute(ServiceObject* notification);
    void SubscribeProgress(ServiceObject* notification);
    void Add(std::string line);
    std::vector<std::string> Lines() const;

private:
    struct Subscription {
        SODetails::BasicServiceObjectPtr source;
        uint32_t event;
        void* handle;
    };
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<Subscription> subscriptions_;
};

using sotest::Gate;

// Watches task bodies: their start order and the most that ran at once.
class RunMonitor {
public:
    void Started(int id);
    void Finished();
    // False when fewer than `count` runs have started within the time.
    bool WaitForStarted(size_t count, std::chrono::seconds timeout = std::chrono::seconds(60));
    bool WaitForFinished(size_t count, std::chrono::seconds timeout = std::chrono::seconds(60));
    std::vector<int> StartOrder() const;
    int MaxConcurrent() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> order_;
    size_t finished_ = 0;
    int running_ = 0;
    int maxRunning_ = 0;
};

} // namespace jrtest

#include <task/Task.h>
#include <task/details/TaskController.h>

#include <atomic>

namespace jrtest {

// A TaskImpl that counts the calls of its Cancel entry and, when given a
// code, refuses them by raising that code.
class ProbeTask : public TaskImpl {
public:
    ProbeTask(Body body, int32_t userData, int32_t cancelFailure = 0)
        : TaskImpl(std::move(body), -1, userData), cancelFailure_(cancelFailure)
    {
    }
    int32_t Cancel()
    {
        cancels.fetch_add(1);
        if (cancelFailure_ != 0) {
            SO_THROW(cancelFailure_, u"cancel refused");
        }
        return TaskImpl::Cancel();
    }

    std::atomic<int> cancels{0};

private:
    const int32_t cancelFailure_;
};

using ProbeTaskObject = SODetails::ServiceObjectCppTheConcrete<TaskApi::Interface<ProbeTask>, ProbeTask>;

inline ProbeTask& Probe(const SODetails::BasicServiceObjectPtr& task)
{
    return ProbeTaskObject::ImplOf(task.get());
}

// A result holder whose GetResult writes its number into an int and answers
// the given status.
class NumberHolder {
public:
    explicit NumberHolder(int value, int32_t status = SO_OK) : value_(value), status_(status) {}
    int32_t GetResult(void* result)
    {
        if (result == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *static_cast<int*>(result) = value_;
        return status_;
    }

private:
    int value_;
    int32_t status_;
};
using NumberHolderObject =
    SODetails::ServiceObjectCppTheConcrete<ResultHolderApi::Interface<NumberHolder>, NumberHolder>;

// A caller's TaskController offering only IsCancel (table size 4), which
// answers that a cancel was requested.
class CancelOnlyController {
public:
    int32_t IsCancel(uint8_t* requested)
    {
        *requested = 1;
        return SO_OK;
    }
};
using CancelOnlyControllerObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"TaskController", SOImpl::Method<"IsCancel", &CancelOnlyController::IsCancel>>,
    CancelOnlyController>;

// A record made by hand, without reference counting and without an error
// store of its own, for entries that behave as no framework object can
// (throwing through the table, failing silently). Entries are set by index.
int32_t SL_STDCALL HandMadeCount(ServiceObject*);

template <size_t N>
struct HandMadeRecord {
    explicit HandMadeRecord(const char* interfaceName)
    {
        common.interfaceId = SODetails::HashName(interfaceName);
        common.tableSize = static_cast<uint32_t>(4 * N);
        common.interfaceName = interfaceName;
        common.AddRef = &HandMadeCount;
        common.Release = &HandMadeCount;
        common.GetRefCount = &HandMadeCount;
    }
    template <class Fn>
    void Set(uint32_t k, Fn entry)
    {
        entries[k] = reinterpret_cast<SOEntry>(entry);
    }
    ServiceObject* get() { return &common; }

    ServiceObject common{};
    SOEntry entries[N]{};
    uint32_t endMarker = kServiceObjectEndMarker;
    uint32_t typeId = 0;
};

} // namespace jrtest
