/*
 * Checks the arguments of each call, fills in the controllers the caller left out and passes the
 * run to the core behind TaskExecuterImpl::Instance(). ExecuteTask goes through
 * ExecuteTaskWithNotice, and the three asynchronous entries go through RunAsync, with null
 * standing for whatever they lack. Defaults report to the two notifications made in the
 * constructor, so listeners on one executer object hear the default-controlled runs started
 * through that object. Bad arguments come back as SO_BAD_PARAMETER, while exceptions from the core
 * or from building a controller pass through uncaught.
 */
#include "TaskExecuterServiceObject.h"

#include "NotificationControllers.h"
#include "PromiseImpl.h"
#include "TaskControllers.h"
#include "TaskExecuterImpl.h"

namespace jobrunner {
namespace {

using SODetails::BasicServiceObjectPtr;

// Takes a further reference to an object the caller still owns. Null must stay acceptable here,
// because RunAsync passes its handler through even when there is none.
BasicServiceObjectPtr Share(ServiceObject* object)
{
    return BasicServiceObjectPtr::Share(object);
}

} // namespace

TaskExecuterServiceObjectImpl::TaskExecuterServiceObjectImpl()
    : executeNotification_(ExecuteNotificationObject::Create()),
      progressNotification_(ProgressNotificationObject::Create())
{
}

BasicServiceObjectPtr TaskExecuterServiceObjectImpl::MakeProgressController(ServiceObject* task) const
{
    return ProgressNotificationControllerObject::Create(Share(task), progressNotification_);
}

int32_t TaskExecuterServiceObjectImpl::ExecuteTask(ServiceObject* task)
{
    return ExecuteTaskWithNotice(task, nullptr, nullptr);
}

int32_t TaskExecuterServiceObjectImpl::ExecuteTaskWithTaskController(ServiceObject* task, ServiceObject* controller)
{
    // Both arguments are required: unlike the entries with notice, this one has no default to put
    // in place of a null controller.
    if (task == nullptr || controller == nullptr) {
        return SO_BAD_PARAMETER;
    }
    BasicServiceObjectPtr proxy = TaskControllerProxyObject::Create(Share(task), Share(controller));
    // No notice is passed, so this run is not announced on executeNotification_.
    TaskExecuterImpl::Instance().ExecuteTask(task, std::move(proxy));
    return SO_OK;
}

int32_t TaskExecuterServiceObjectImpl::ExecuteTaskWithNotice(ServiceObject* task, ServiceObject* executeController,
    ServiceObject* progressController)
{
    if (task == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // A supplied controller replaces the default entirely, and executeNotification_ is then not
    // handed to this run.
    BasicServiceObjectPtr notice = executeController != nullptr
        ? Share(executeController)
        : ExecuteNotificationControllerObject::Create(Share(task), executeNotification_);
    BasicServiceObjectPtr progress =
        progressController != nullptr ? Share(progressController) : MakeProgressController(task);
    BasicServiceObjectPtr controller = TaskControllerObject::Create(false, Share(task), std::move(progress));
    TaskExecuterImpl::Instance().ExecuteTask(task, std::move(controller), std::move(notice));
    // Reaching this line means that the core did not throw. A status the task merely returned is
    // not passed on to the caller.
    return SO_OK;
}

int32_t TaskExecuterServiceObjectImpl::ExecuteTaskAsync(ServiceObject* task, ServiceObject** future)
{
    return RunAsync(task, nullptr, nullptr, nullptr, future);
}

int32_t TaskExecuterServiceObjectImpl::ExecuteTaskAsyncWithCompletionHandler(ServiceObject* task,
    ServiceObject* handler, ServiceObject** future)
{
    return RunAsync(task, handler, nullptr, nullptr, future);
}

int32_t TaskExecuterServiceObjectImpl::ExecuteTaskAsyncWithNotice(ServiceObject* task, ServiceObject* executeController,
    ServiceObject* progressController, ServiceObject** future)
{
    return RunAsync(task, nullptr, executeController, progressController, future);
}

int32_t TaskExecuterServiceObjectImpl::RunAsync(ServiceObject* task, ServiceObject* handler,
    ServiceObject* executeController, ServiceObject* progressController, ServiceObject** future)
{
    if (task == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // The core first: when it cannot be had, nothing is made.
    TaskExecuterImpl& core = TaskExecuterImpl::Instance();
    ServiceObject* madeFuture = nullptr;
    // A null second argument asks for no caller future. The default notice below takes its own
    // from the promise, so it has one either way.
    std::shared_ptr<PromiseImpl> promise = MakePromise(task, future != nullptr ? &madeFuture : nullptr);
    // Handed out only once the run is queued, so that a failure on the way
    // leaves no future that would never complete.
    BasicServiceObjectPtr callerFuture(madeFuture);
    // The handler travels only inside the default notice. Nothing is lost by that, as the one
    // entry that passes an execute controller passes no handler.
    BasicServiceObjectPtr notice = executeController != nullptr
        ? Share(executeController)
        : ExecuteNotificationControllerObject::Create(Share(task), promise->CreateFuture(), Share(handler),
            executeNotification_);
    BasicServiceObjectPtr progress =
        progressController != nullptr ? Share(progressController) : MakeProgressController(task);
    BasicServiceObjectPtr controller = TaskControllerObject::Create(true, Share(task), std::move(progress));
    // The promise is moved away here, so the notice, which needs CreateFuture, has to be built
    // earlier.
    core.ExecuteTaskAsync(task, std::move(controller), std::move(notice), std::move(promise));
    if (future != nullptr) {
        *future = callerFuture.Detach();
    }
    return SO_OK;
}

int32_t TaskExecuterServiceObjectImpl::GetExecuteNotification(ServiceObject** notification)
{
    // The caller receives a reference of its own: a temporary copy is detached, and the member
    // keeps the object for later calls.
    if (notification == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *notification = BasicServiceObjectPtr(executeNotification_).Detach();
    return SO_OK;
}

int32_t TaskExecuterServiceObjectImpl::GetProgressNotification(ServiceObject** notification)
{
    if (notification == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *notification = BasicServiceObjectPtr(progressNotification_).Detach();
    return SO_OK;
}

int32_t TaskExecuterFactoryImpl::CreateExecuter(ServiceObject** executer)
{
    if (executer == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *executer = TaskExecuterServiceObject::Create().Detach();
    return SO_OK;
}

} // namespace jobrunner
