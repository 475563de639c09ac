#include "TaskExecuterImpl.h"

#include <platform/IgnoreError.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/LoggerClient.h>
#include <task/Task.h>
#include <task/details/ExecuteNotificationController.h>

#include <notification-service/Signaler.h>
#include <service-common/ProcessSingleton.h>

#include <atom/atom.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace jobrunner {
namespace {

constexpr const char* kExecuterSource = "App\\src\\jobrunner\\TaskExecuterImpl";
constexpr const char* kStorageDestroyed = "Fail to get atom singleton instance! Is is already destroyed!";

// How long the clean-up keeps accepting new asynchronous requests while it
// waits for the pool to run dry. The wait for the runs themselves is not
// bounded: the pool is destroyed only after its last job.
constexpr std::chrono::seconds kCleanupAcceptPeriod{1000};

// This module's copy of the core's address, read and written atomically.
std::atomic<TaskExecuterImpl*> g_core{nullptr};

void SL_STDCALL ConstructCore(void* data)
{
    if (data != nullptr) {
        new (data) TaskExecuterImpl(TaskExecuterImpl::DefaultWorkerCount());
    }
}

void SL_STDCALL ReleaseCore(void* data)
{
    g_core.exchange(nullptr, std::memory_order_acq_rel);
    if (data != nullptr) {
        static_cast<TaskExecuterImpl*>(data)->~TaskExecuterImpl();
    }
}

[[noreturn]] void ThrowBadParam(const char* function, int32_t line)
{
    throw ServiceObjectException(SO_BAD_PARAMETER, u"Bad param", function, kExecuterSource, line);
}

// Logging never changes how a failure is handled: what the logger raises
// itself is dropped.
template <class Write>
void LogQuietly(Write&& write) noexcept
{
    try {
        write();
    } catch (...) {
        platform::IgnoreError("logging never changes how a failure is handled");
    }
}

// What a caught failure becomes: the code and message reported through
// TaskFail, and the exception passed on to the caller.
struct Failure {
    int32_t code;
    std::u16string message;
    std::exception_ptr rethrow;
};

// Logs the failure being handled and describes it. Called only inside a
// catch block; line and function name the place that caught it.
Failure DescribeCaughtFailure(int32_t line, const char* function)
{
    try {
        throw;
    } catch (const ServiceObjectException& error) {
        // The owned copy keeps code and message even when a later failing call
        // on this thread overwrites the stored error the original refers to.
        ServiceObjectException owned = SODetails::OwnedCopy(error);
        LogQuietly([&] { LoggerClient::Instance().LogServiceObjectException(owned, LoggerClient::kFailure); });
        return Failure{owned.Code(), owned.Message(), std::make_exception_ptr(owned)};
    } catch (const std::exception& error) {
        LogQuietly([&] {
            LoggerClient::Instance().Log(error.what(), LoggerClient::kFailure, kExecuterSource, line, function);
        });
        // Code 4 with the text converted from the ANSI code page.
        const ServiceObjectException converted(error, function, kExecuterSource, line);
        return Failure{converted.Code(), converted.Message(), std::current_exception()};
    } catch (...) {
        LogQuietly([&] {
            LoggerClient::Instance().Log("Unknown error! Something strange has happened here.", LoggerClient::kFailure,
                kExecuterSource, line, function);
        });
        std::u16string message = u"Unknown error!";
        LogQuietly([&] { message = SP::LocaleManagerHolder::Instance().Translate(message); });
        return Failure{SO_STD_EXCEPTION, std::move(message), std::current_exception()};
    }
}

} // namespace

TaskExecuterImpl::TaskExecuterImpl(size_t workers) noexcept
{
    try {
        pool_ = std::make_unique<WorkerPool>(workers);
    } catch (...) {
        platform::IgnoreError("without a pool, asynchronous requests are dropped as after clean-up");
    }
}

TaskExecuterImpl::~TaskExecuterImpl()
{
    cleanupResponder_.reset();
    StopPool();
}

size_t TaskExecuterImpl::DefaultWorkerCount() noexcept
{
    return std::max<size_t>(4, std::thread::hardware_concurrency());
}

TaskExecuterImpl& TaskExecuterImpl::Instance()
{
    if (IsSingletonStaticDataStorageAvailable() != 0) {
        throw std::runtime_error(kStorageDestroyed);
    }
    if (TaskExecuterImpl* core = g_core.load(std::memory_order_acquire)) {
        return *core;
    }
    auto* core = static_cast<TaskExecuterImpl*>(SODetails::AcquireSingletonStaticData(kStaticDataId,
        static_cast<int32_t>(sizeof(TaskExecuterImpl)), &ConstructCore, &ReleaseCore));
    // Subscribed here rather than while atom builds the core, so that no
    // service is requested under atom's storage lock.
    core->SubscribeToCleanup();
    g_core.exchange(core, std::memory_order_acq_rel);
    return *core;
}

void TaskExecuterImpl::SubscribeToCleanup()
{
    std::call_once(subscribeOnce_, [this] {
        int32_t atom = -1;
        if (SLGetAtomFromString("UIAppIsCleaningUp", &atom) != 0) {
            return;
        }
        try {
            // Without a process signaler no clean-up event can come.
            if (!ns::GlobalSignaler().EnsureSignaler()) {
                return;
            }
            cleanupResponder_ = std::make_unique<ns::DirectResponder>(atom,
                [this](SODetails::BasicServiceObjectPtr, void*, uint8_t*) { OnUIAppIsCleaningUp(); });
        } catch (const ServiceObjectException& error) {
            const ServiceObjectException owned = SODetails::OwnedCopy(error);
            LogQuietly([&] { LoggerClient::Instance().LogServiceObjectException(owned, LoggerClient::kError); });
        } catch (const std::exception& error) {
            LogQuietly([&] {
                LoggerClient::Instance().Log(error.what(), LoggerClient::kError, kExecuterSource, __LINE__, __func__);
            });
        }
    });
}

void TaskExecuterImpl::ExecuteTask(ServiceObject* task, SODetails::BasicServiceObjectPtr controller)
{
    if (task == nullptr) {
        ThrowBadParam("TaskExecuterImpl::ExecuteTask", __LINE__);
    }
    try {
        TaskApi::Execute(task, controller.get());
    } catch (...) {
        std::rethrow_exception(DescribeCaughtFailure(__LINE__, __PRETTY_FUNCTION__).rethrow);
    }
}

void TaskExecuterImpl::ExecuteTask(ServiceObject* task, SODetails::BasicServiceObjectPtr controller,
    SODetails::BasicServiceObjectPtr noticeController)
{
    if (task == nullptr) {
        ThrowBadParam("TaskExecuterImpl::ExecuteTask", __LINE__);
    }
    try {
        // A failing TaskBegin is reported through TaskFail too, although the
        // task never ran; TaskEnd never follows a failure.
        ExecuteNotificationControllerApi::TaskBegin(noticeController.get());
        TaskApi::Execute(task, controller.get());
        ExecuteNotificationControllerApi::TaskEnd(noticeController.get());
    } catch (...) {
        const Failure failure = DescribeCaughtFailure(__LINE__, __PRETTY_FUNCTION__);
        ExecuteNotificationControllerApi::TaskFail(noticeController.get(), static_cast<uint32_t>(failure.code),
            failure.message.c_str());
        std::rethrow_exception(failure.rethrow);
    }
}

void TaskExecuterImpl::ExecuteTaskAsync(ServiceObject* task, SODetails::BasicServiceObjectPtr controller,
    SODetails::BasicServiceObjectPtr noticeController, std::shared_ptr<PromiseImpl> promise)
{
    if (task == nullptr || !noticeController) {
        ThrowBadParam("TaskExecuterImpl::ExecuteTaskAsync", __LINE__);
    }
    const AsyncTaskJob job{this, SODetails::BasicServiceObjectPtr::Share(task), std::move(controller),
        std::move(noticeController), std::move(promise)};
    if (!Submit(job) && job.promise) {
        // Dropped after clean-up: the task never runs, but whoever waits on
        // its future must not wait forever.
        job.promise->Abandon(TASK_CANCELLED);
    }
}

bool TaskExecuterImpl::Submit(const AsyncTaskJob& job)
{
    std::lock_guard lock(poolLock_);
    if (!pool_) {
        return false;
    }
    pool_->Submit([job] { job.executer->Run(job); });
    return true;
}

void TaskExecuterImpl::Run(const AsyncTaskJob& job)
{
    ServiceObject* task = job.task.get();
    {
        std::lock_guard lock(lock_);
        runningTasks_.try_emplace(task, job.task);
    }
    try {
        ExecuteTask(task, job.controller, job.noticeController);
    } catch (...) {
        platform::IgnoreError("logged and reported through TaskFail already");
    }
    if (job.promise) {
        job.promise->Complete();
    }
    SODetails::BasicServiceObjectPtr finished; // released after the lock
    {
        std::lock_guard lock(lock_);
        if (auto it = runningTasks_.find(task); it != runningTasks_.end()) {
            finished = std::move(it->second);
            runningTasks_.erase(it);
        }
    }
}

void TaskExecuterImpl::OnUIAppIsCleaningUp()
{
    std::lock_guard cleanup(cleanupLock_);
    CancelRunningTasks();
    WorkerPool* pool = nullptr;
    {
        std::lock_guard lock(poolLock_);
        pool = pool_.get();
    }
    if (pool == nullptr) {
        return;
    }
    // Requests that come while the pool still works, also from its running
    // tasks, are queued and run.
    pool->WaitForIdle(std::chrono::steady_clock::now() + kCleanupAcceptPeriod);
    StopPool();
}

void TaskExecuterImpl::CancelRunningTasks()
{
    std::lock_guard lock(lock_);
    for (const auto& [identity, task] : runningTasks_) {
        // One task refusing to cancel stops neither the walk nor the shutdown.
        try {
            TaskApi::Cancel(task.get());
        } catch (const ServiceObjectException& error) {
            const ServiceObjectException owned = SODetails::OwnedCopy(error);
            LogQuietly([&] { LoggerClient::Instance().LogServiceObjectException(owned, LoggerClient::kFailure); });
        } catch (const std::exception& error) {
            LogQuietly([&] {
                LoggerClient::Instance().Log(error.what(), LoggerClient::kFailure, kExecuterSource, __LINE__,
                    __PRETTY_FUNCTION__);
            });
        }
    }
}

void TaskExecuterImpl::StopPool()
{
    std::unique_ptr<WorkerPool> stopping;
    {
        std::lock_guard lock(poolLock_);
        stopping = std::move(pool_);
    }
    // Outside the lock: jobs still queued run now, and any request they make
    // finds no pool and is dropped.
    stopping.reset();
}

} // namespace jobrunner
