// The executer core: runs tasks on the calling thread or on the worker pool,
// reports each run to its ExecuteNotificationController, and at the user
// interface's clean-up cancels the running tasks, drains the queue and stops
// the pool. The process has one, shared by every "TaskExecuter" object.
#pragma once
#include "PromiseImpl.h"
#include "WorkerPool.h"

#include <notification-service/DirectResponder.h>
#include <service-common/BasicServiceObjectPtr.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace jobrunner {

class TaskExecuterImpl {
public:
    // The core's id in atom's singleton static data ("TEXI" in memory order).
    static constexpr int32_t kStaticDataId = 0x49584554;

    // A core with its own pool of `workers` threads. It never throws: a pool
    // that cannot be made leaves the core as after clean-up.
    explicit TaskExecuterImpl(size_t workers) noexcept;
    // Ends the clean-up subscription, then drains and stops a pool that the
    // clean-up has not stopped.
    ~TaskExecuterImpl();
    TaskExecuterImpl(const TaskExecuterImpl&) = delete;
    TaskExecuterImpl& operator=(const TaskExecuterImpl&) = delete;

    // The process's core, made in atom's singleton storage on first use and
    // subscribed to "UIAppIsCleaningUp". Throws std::runtime_error when the
    // storage is gone or refuses the id.
    static TaskExecuterImpl& Instance();
    // max(4, logical processors).
    static size_t DefaultWorkerCount() noexcept;

    // Subscribes the clean-up handler to "UIAppIsCleaningUp" (once).
    void SubscribeToCleanup();

    // Runs the task on the calling thread. A failure is logged and raised.
    void ExecuteTask(ServiceObject* task, SODetails::BasicServiceObjectPtr controller);
    // The same between TaskBegin and TaskEnd of the notice controller; a
    // failure is logged, reported through TaskFail and raised.
    void ExecuteTask(ServiceObject* task, SODetails::BasicServiceObjectPtr controller,
        SODetails::BasicServiceObjectPtr noticeController);
    // Queues the run on the pool and returns. The promise completes when the
    // run has ended; after clean-up the run is dropped and the promise
    // completes as cancelled.
    void ExecuteTaskAsync(ServiceObject* task, SODetails::BasicServiceObjectPtr controller,
        SODetails::BasicServiceObjectPtr noticeController, std::shared_ptr<PromiseImpl> promise);

    // Asks every running asynchronous task to cancel, waits (for a bounded
    // time) until the pool is idle while still accepting requests, then stops
    // accepting and destroys the pool, which runs what is still queued.
    void OnUIAppIsCleaningUp();

private:
    struct AsyncTaskJob {
        TaskExecuterImpl* executer;
        SODetails::BasicServiceObjectPtr task;
        SODetails::BasicServiceObjectPtr controller;       // may be null
        SODetails::BasicServiceObjectPtr noticeController; // never null
        std::shared_ptr<PromiseImpl> promise;              // may be empty
    };

    // False when the pool is gone.
    bool Submit(const AsyncTaskJob& job);
    void Run(const AsyncTaskJob& job);
    void CancelRunningTasks();
    void StopPool();

    // Guards runningTasks_ only.
    std::mutex lock_;
    // Tasks whose asynchronous run has started and not ended, by identity.
    std::map<ServiceObject*, SODetails::BasicServiceObjectPtr> runningTasks_;
    // One clean-up at a time: a second one must not use a pool being destroyed.
    std::mutex cleanupLock_;
    // Guards the pool pointer: a submission sees the live pool or none.
    std::mutex poolLock_;
    std::unique_ptr<WorkerPool> pool_;
    std::once_flag subscribeOnce_;
    std::unique_ptr<ns::DirectResponder> cleanupResponder_;
};

} // namespace jobrunner
