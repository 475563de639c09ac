// The completion handler the stack gives the executer for each of its
// asynchronous runs: runs the stack's completion step for the finished task,
// then tells the caller's own handler, when there is one.
#pragma once
#include <task/details/CompletionHandler.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>
#include <functional>

namespace actionstack {

class CompletionHandlerImpl {
public:
    using Continuation = std::function<void(SODetails::BasicServiceObjectPtr task)>;

    // Either may be empty.
    CompletionHandlerImpl(Continuation continuation, SODetails::BasicServiceObjectPtr chained)
        : continuation_(std::move(continuation)), chained_(std::move(chained))
    {
    }

    // A failure of the continuation or of the chained handler is the entry's
    // status; the chained handler is not told when the continuation fails.
    int32_t Completed(ServiceObject* task)
    {
        if (continuation_) {
            continuation_(SODetails::BasicServiceObjectPtr::Share(task));
        }
        if (chained_) {
            CompletionHandlerApi::Completed(chained_.get(), task);
        }
        return SO_OK;
    }

private:
    const Continuation continuation_;
    const SODetails::BasicServiceObjectPtr chained_;
};

using CompletionHandlerObject = SODetails::ServiceObjectCppTheConcrete<
    CompletionHandlerApi::Interface<CompletionHandlerImpl>, CompletionHandlerImpl>;

} // namespace actionstack
