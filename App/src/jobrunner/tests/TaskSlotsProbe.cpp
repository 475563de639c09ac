// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_tasks_*_reject_* tests, which expect the compiler to
// refuse it: a call with an argument of another type or a missing argument,
// and a service whose member does not take the parameters its slot
// declares, for "CompletionHandler", "ResultHolder" and "Future".
#include <task/details/CompletionHandler.h>
#include <task/details/Future.h>
#include <task/details/ResultHolder.h>

namespace task_slots_probe {

#if defined(PLANT_IN_COMPLETION_HANDLER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Finished = const ServiceObject*;
#else
using Finished = ServiceObject*;
#endif
#if defined(PLANT_IN_RESULT_HOLDER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Out = int32_t*;
#else
using Out = void*;
#endif
#if defined(PLANT_IN_FUTURE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Canceled = bool*;
#else
using Canceled = uint8_t*;
#endif

struct HandlerImpl {
    int32_t Completed(Finished) { return 0; }
};
struct HolderImpl {
    int32_t GetResult(Out) { return 0; }
};
struct FutureImpl {
    int32_t Wait() { return 0; }
    int32_t Cancel() { return 0; }
    int32_t GetResult(void*) { return 0; }
    int32_t IsCanceled(Canceled) { return 0; }
};

using HandlerObject = SODetails::ServiceObjectCppTheConcrete<CompletionHandlerApi::Interface<HandlerImpl>, HandlerImpl>;
using HolderObject = SODetails::ServiceObjectCppTheConcrete<ResultHolderApi::Interface<HolderImpl>, HolderImpl>;
using FutureObject = SODetails::ServiceObjectCppTheConcrete<FutureApi::Interface<FutureImpl>, FutureImpl>;
static_assert(HandlerObject::Interface::tableSize == CompletionHandlerApi::kTableSize);
static_assert(HolderObject::Interface::tableSize == ResultHolderApi::kTableSize);
static_assert(FutureObject::Interface::tableSize == FutureApi::kTableSize);

void Calls(ServiceObject* object, ServiceObject* task)
{
    int32_t number = 0;
    const int32_t fixed = 0;
    uint8_t canceled = 0;
#if defined(PLANT_IN_COMPLETION_HANDLER) && defined(PLANT_WRONG_ARGUMENT)
    CompletionHandlerApi::Completed(object, &task);
#elif defined(PLANT_IN_COMPLETION_HANDLER) && defined(PLANT_MISSING_ARGUMENT)
    CompletionHandlerApi::Completed(object);
#else
    CompletionHandlerApi::Completed(object, task);
#endif
#if defined(PLANT_IN_RESULT_HOLDER) && defined(PLANT_WRONG_ARGUMENT)
    ResultHolderApi::GetResult(object, &fixed);
#elif defined(PLANT_IN_RESULT_HOLDER) && defined(PLANT_MISSING_ARGUMENT)
    ResultHolderApi::GetResult(object);
#else
    ResultHolderApi::GetResult(object, &number);
#endif
#if defined(PLANT_IN_FUTURE) && defined(PLANT_WRONG_ARGUMENT)
    FutureApi::IsCanceled(object, &number);
#elif defined(PLANT_IN_FUTURE) && defined(PLANT_MISSING_ARGUMENT)
    FutureApi::GetResult(object);
#else
    FutureApi::IsCanceled(object, &canceled);
#endif
    (void)fixed;
}

ServiceObject* MakeAll()
{
    HandlerObject::Create().Detach();
    HolderObject::Create().Detach();
    return FutureObject::Create().Detach();
}

} // namespace task_slots_probe
