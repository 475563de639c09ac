// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_tasks_*_reject_* tests, which expect the compiler to
// refuse it: a call (or, for the events, a subscription) with an argument of
// another type or a missing argument, and a service whose member or event
// list does not take the parameters its slot declares, for the task
// interfaces of App/include/task.
#include <task/details/CompletionHandler.h>
#include <task/details/ExecuteNotificationController.h>
#include <task/details/Future.h>
#include <task/details/ProgressNotificationController.h>
#include <task/details/ResultHolder.h>
#include <task/details/Task.h>
#include <task/details/TaskController.h>
#include <task/details/TaskExecuter.h>
#include <task/details/TasksRepository.h>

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
#if defined(PLANT_IN_TASK) && defined(PLANT_WRONG_SERVER_MEMBER)
using ErrorCode = uint32_t*;
#else
using ErrorCode = int32_t*;
#endif
#if defined(PLANT_IN_TASK_CONTROLLER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Progress = ServiceObject*;
#else
using Progress = ServiceObject**;
#endif
#if defined(PLANT_IN_TASK_EXECUTER) && defined(PLANT_WRONG_SERVER_MEMBER)
#define NOTICE_FUTURE
#else
// The macro carries its own leading comma, so the parameter list of ExecuteTaskAsyncWithNotice
// stays well formed either way: four parameters with it, three when it is empty. A type alias
// could change a parameter but not remove one.
#define NOTICE_FUTURE , ServiceObject**
#endif
#if defined(PLANT_IN_TASK_EXECUTER_FACTORY) && defined(PLANT_WRONG_SERVER_MEMBER)
using Made = void**;
#else
using Made = ServiceObject**;
#endif
#if defined(PLANT_IN_TASK_FACTORY) && defined(PLANT_WRONG_SERVER_MEMBER)
using FactoryName = uint32_t;
#else
using FactoryName = int32_t;
#endif
#if defined(PLANT_IN_TASKS_REPOSITORY) && defined(PLANT_WRONG_SERVER_MEMBER)
using Factory = const ServiceObject*;
#else
using Factory = ServiceObject*;
#endif
#if defined(PLANT_IN_EXECUTE_NOTIFICATION) && defined(PLANT_WRONG_SERVER_MEMBER)
// The failure's code as an unsigned word.
using FailList = SOEvent::SubscriberList<ServiceObject*, int32_t, uint32_t, const char16_t*>;
#else
using FailList = ExecuteNotificationApi::OnTaskFailList;
#endif
#if defined(PLANT_IN_EXECUTE_NOTIFICATION_CONTROLLER) && defined(PLANT_WRONG_SERVER_MEMBER)
using FailCode = int32_t;
#else
using FailCode = uint32_t;
#endif
#if defined(PLANT_IN_PROGRESS_NOTIFICATION) && defined(PLANT_WRONG_SERVER_MEMBER)
// The progress value as a double.
using ChangedList = SOEvent::SubscriberList<ServiceObject*, double>;
#else
using ChangedList = ProgressNotificationApi::OnProgressChangedList;
#endif
#if defined(PLANT_IN_PROGRESS_NOTIFICATION_CONTROLLER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Value = double;
#else
using Value = float;
#endif

// The planted variant takes a const pointer. A plain ServiceObject* would convert to that in an
// ordinary call, so refusing it takes an exact match between the member's type and the slot's.
struct HandlerImpl {
    int32_t Completed(Finished) { return 0; }
};
// Planting narrows the untyped out pointer to int32_t*, to which void* does not convert implicitly
// in C++.
struct HolderImpl {
    int32_t GetResult(Out) { return 0; }
};
// The alias sits on IsCanceled alone and the other members stay correct, so a refused build points
// at that one member. bool* and uint8_t* are distinct types even where both point at a single
// byte.
struct FutureImpl {
    int32_t Wait() { return 0; }
    int32_t Cancel() { return 0; }
    int32_t GetResult(void*) { return 0; }
    int32_t IsCanceled(Canceled) { return 0; }
};
// Separate from the TaskImpl that the task tests run: this one lives in the probe's namespace and
// its members do nothing but return 0. What counts is their names and parameter types. The alias
// for the planted fault is on GetErrorCode, where int32_t* becomes uint32_t*.
struct TaskImpl {
    int32_t GetTaskName(int32_t*) { return 0; }
    int32_t GetTaskUserData(int32_t*) { return 0; }
    int32_t Execute(ServiceObject*) { return 0; }
    int32_t Cancel() { return 0; }
    int32_t IsCancel(uint8_t*) { return 0; }
    int32_t IsCanceled(uint8_t*) { return 0; }
    int32_t SetResultHolder(ServiceObject*) { return 0; }
    int32_t GetResultHolder(ServiceObject**) { return 0; }
    int32_t GetResult(void*) { return 0; }
    int32_t HasError() { return 0; }
    int32_t GetErrorCode(ErrorCode) { return 0; }
};
// The planted GetProgressController takes the object pointer itself instead of the address of one,
// so it could not hand a controller back.
struct TaskControllerImpl {
    int32_t IsCancel(uint8_t*) { return 0; }
    int32_t IsAsync(uint8_t*) { return 0; }
    int32_t SetResult(ServiceObject*) { return 0; }
    int32_t GetProgressController(Progress) { return 0; }
};
// The variants with Async take a trailing ServiceObject** for the future; the others run without
// one. The planted fault drops that last parameter from ExecuteTaskAsyncWithNotice, which makes
// this a test of the parameter count rather than of a type.
struct ExecuterImpl {
    int32_t ExecuteTask(ServiceObject*) { return 0; }
    int32_t ExecuteTaskWithTaskController(ServiceObject*, ServiceObject*) { return 0; }
    int32_t ExecuteTaskAsync(ServiceObject*, ServiceObject**) { return 0; }
    int32_t ExecuteTaskAsyncWithCompletionHandler(ServiceObject*, ServiceObject*, ServiceObject**) { return 0; }
    int32_t ExecuteTaskWithNotice(ServiceObject*, ServiceObject*, ServiceObject*) { return 0; }
    int32_t ExecuteTaskAsyncWithNotice(ServiceObject*, ServiceObject*, ServiceObject* NOTICE_FUTURE) { return 0; }
    int32_t GetExecuteNotification(ServiceObject**) { return 0; }
    int32_t GetProgressNotification(ServiceObject**) { return 0; }
};
// Both versions of the parameter are pointers to a pointer, but void** and ServiceObject** do not
// convert into each other.
struct ExecuterFactoryImpl {
    int32_t CreateExecuter(Made) { return 0; }
};
// uint32_t and int32_t convert silently when passed by value, so the planted name parameter is
// caught only if the types themselves are compared.
struct TaskFactoryImpl {
    int32_t CreateTask(FactoryName, void*, ServiceObject**) { return 0; }
};
// As in HandlerImpl the planted fault is an added const, here on the factory handed to
// RegisterTaskFactory.
struct RepositoryImpl {
    int32_t RegisterTaskFactory(int32_t, Factory) { return 0; }
    int32_t UnRegisterTaskFactory(int32_t) { return 0; }
    int32_t CreateTask(int32_t, void*, ServiceObject**) { return 0; }
};
// An event service offers subscriber lists as data members where the other services have
// functions. A list's template arguments take the place of a parameter list, so the planted fault
// changes one of those.
struct ExecuteNotificationImpl {
    ExecuteNotificationApi::OnTaskBeginList OnTaskBegin;
    ExecuteNotificationApi::OnTaskEndList OnTaskEnd;
    FailList OnTaskFail;
};
// TaskFail takes the code as uint32_t, while subscribers to the event receive it as int32_t. The
// two planted faults therefore go in opposite directions: signed here, unsigned in the event's
// list.
struct ExecuteControllerImpl {
    int32_t TaskBegin() { return 0; }
    int32_t TaskEnd() { return 0; }
    int32_t TaskFail(FailCode, const char16_t*) { return 0; }
};
// The planted list carries double in place of float. The two convert into each other, so the list
// type itself has to be compared.
struct ProgressNotificationImpl {
    ChangedList OnProgressChanged;
    ProgressNotificationApi::OnProgressTextChangedList OnProgressTextChanged;
    ProgressNotificationApi::OnProgressActionChangedList OnProgressActionChanged;
    ProgressNotificationApi::OnProgressStateChangedList OnProgressStateChanged;
};
// SetProgress has the same float and double pair as the event, this time as an ordinary parameter.
struct ProgressControllerImpl {
    int32_t SetProgressText(const char16_t*) { return 0; }
    int32_t SetProgressAction(const char16_t*) { return 0; }
    int32_t SetProgress(Value) { return 0; }
    int32_t SetProgressState(uint32_t, int32_t) { return 0; }
};

// Takes the interface as a template so that it can be filled with the implementing class:
// Interface<Impl> describes the table for Impl, and the concrete object joins the two. The aliases
// below merely name the types and do not instantiate them; the assertions and the Create calls do.
template <template <class> class Interface, class Impl>
using ObjectOf = SODetails::ServiceObjectCppTheConcrete<Interface<Impl>, Impl>;
using HandlerObject = ObjectOf<CompletionHandlerApi::Interface, HandlerImpl>;
using HolderObject = ObjectOf<ResultHolderApi::Interface, HolderImpl>;
using FutureObject = ObjectOf<FutureApi::Interface, FutureImpl>;
using TaskObject = ObjectOf<TaskApi::Interface, TaskImpl>;
using TaskControllerObject = ObjectOf<TaskControllerApi::Interface, TaskControllerImpl>;
using ExecuterObject = ObjectOf<TaskExecuterApi::Interface, ExecuterImpl>;
using ExecuterFactoryObject = ObjectOf<TaskExecuterFactoryApi::Interface, ExecuterFactoryImpl>;
using TaskFactoryObject = ObjectOf<TaskFactoryApi::Interface, TaskFactoryImpl>;
using RepositoryObject = ObjectOf<TasksRepositoryApi::Interface, RepositoryImpl>;
using ExecuteNotificationObject = ObjectOf<ExecuteNotificationApi::Interface, ExecuteNotificationImpl>;
using ExecuteControllerObject = ObjectOf<ExecuteNotificationControllerApi::Interface, ExecuteControllerImpl>;
using ProgressNotificationObject = ObjectOf<ProgressNotificationApi::Interface, ProgressNotificationImpl>;
using ProgressControllerObject = ObjectOf<ProgressNotificationControllerApi::Interface, ProgressControllerImpl>;
// Reading tableSize makes the compiler instantiate the interface for its implementing class, so a
// member that does not fit can be refused here. Unlike the Create calls in MakeAll, these
// assertions are compiled in planted builds too. Keep one for each object alias; an interface
// without one would lose this check.
static_assert(HandlerObject::Interface::tableSize == CompletionHandlerApi::kTableSize);
static_assert(HolderObject::Interface::tableSize == ResultHolderApi::kTableSize);
// Four entries of four bytes give 16, the table size PromiseTest reads from a live future.
static_assert(FutureObject::Interface::tableSize == FutureApi::kTableSize);
// Eleven entries of four bytes give 44, the size TaskImplTest expects. A member added to the
// interface changes both numbers.
static_assert(TaskObject::Interface::tableSize == TaskApi::kTableSize);
static_assert(TaskControllerObject::Interface::tableSize == TaskControllerApi::kTableSize);
static_assert(ExecuterObject::Interface::tableSize == TaskExecuterApi::kTableSize);
static_assert(ExecuterFactoryObject::Interface::tableSize == TaskExecuterFactoryApi::kTableSize);
static_assert(TaskFactoryObject::Interface::tableSize == TaskFactoryApi::kTableSize);
static_assert(RepositoryObject::Interface::tableSize == TasksRepositoryApi::kTableSize);
static_assert(ExecuteNotificationObject::Interface::tableSize == ExecuteNotificationApi::kTableSize);
static_assert(ExecuteControllerObject::Interface::tableSize == ExecuteNotificationControllerApi::kTableSize);
static_assert(ProgressNotificationObject::Interface::tableSize == ProgressNotificationApi::kTableSize);
static_assert(ProgressControllerObject::Interface::tableSize == ProgressNotificationControllerApi::kTableSize);

// Each block below belongs to one interface and compiles one of three calls: a wrong argument, a
// missing one, or the correct call. A fault needs the macro of the interface as well as the macro
// of the kind, so with one pair defined the other blocks stay correct and a refused build has a
// single cause. The kind for a wrong server member leaves these calls correct.
void Calls(ServiceObject* object, ServiceObject* task)
{
    int32_t number = 0;
    // Passed by value as the code for TaskFail, and by address as the wrong type for GetErrorCode.
    uint32_t word = 0;
    // Const on purpose, for the planted ResultHolder call. In the other builds nothing uses it,
    // hence the cast to void at the end of the function.
    const int32_t fixed = 0;
    uint8_t canceled = 0;
    ServiceObject* made = nullptr;
#if defined(PLANT_IN_COMPLETION_HANDLER) && defined(PLANT_WRONG_ARGUMENT)
    // One level of indirection too many: ServiceObject** where the finished task is expected.
    CompletionHandlerApi::Completed(object, &task);
#elif defined(PLANT_IN_COMPLETION_HANDLER) && defined(PLANT_MISSING_ARGUMENT)
    CompletionHandlerApi::Completed(object);
#else
    CompletionHandlerApi::Completed(object, task);
#endif
#if defined(PLANT_IN_RESULT_HOLDER) && defined(PLANT_WRONG_ARGUMENT)
    // Any pointer to a non-const object would convert to the void* parameter and be accepted. A
    // pointer to const does not, which makes it a usable wrong argument here.
    ResultHolderApi::GetResult(object, &fixed);
#elif defined(PLANT_IN_RESULT_HOLDER) && defined(PLANT_MISSING_ARGUMENT)
    ResultHolderApi::GetResult(object);
#else
    ResultHolderApi::GetResult(object, &number);
#endif
#if defined(PLANT_IN_FUTURE) && defined(PLANT_WRONG_ARGUMENT)
    // The flag is a single byte, so an int32_t* is the wrong width as well as the wrong type.
    FutureApi::IsCanceled(object, &number);
#elif defined(PLANT_IN_FUTURE) && defined(PLANT_MISSING_ARGUMENT)
    // Uses GetResult instead of IsCanceled, so a second entry of the interface is covered.
    FutureApi::GetResult(object);
#else
    FutureApi::IsCanceled(object, &canceled);
#endif
#if defined(PLANT_IN_TASK) && defined(PLANT_WRONG_ARGUMENT)
    TaskApi::GetErrorCode(object, &word);
#elif defined(PLANT_IN_TASK) && defined(PLANT_MISSING_ARGUMENT)
    TaskApi::Execute(object);
#else
    TaskApi::GetErrorCode(object, &number);
#endif
#if defined(PLANT_IN_TASK_CONTROLLER) && defined(PLANT_WRONG_ARGUMENT)
    // Passes the null pointer's value where its address belongs. The executer and the task factory
    // use the same mistake in their wrong-argument calls.
    TaskControllerApi::GetProgressController(object, made);
#elif defined(PLANT_IN_TASK_CONTROLLER) && defined(PLANT_MISSING_ARGUMENT)
    TaskControllerApi::IsAsync(object);
#else
    TaskControllerApi::GetProgressController(object, &made);
#endif
#if defined(PLANT_IN_TASK_EXECUTER) && defined(PLANT_WRONG_ARGUMENT)
    TaskExecuterApi::ExecuteTaskAsync(object, task, made);
#elif defined(PLANT_IN_TASK_EXECUTER) && defined(PLANT_MISSING_ARGUMENT)
    // The task and two null pointers fill the first three parameters, so what is missing is the
    // address for the future.
    TaskExecuterApi::ExecuteTaskAsyncWithNotice(object, task, nullptr, nullptr);
#else
    TaskExecuterApi::ExecuteTaskAsync(object, task, &made);
#endif
#if defined(PLANT_IN_TASK_EXECUTER_FACTORY) && defined(PLANT_WRONG_ARGUMENT)
    TaskExecuterFactoryApi::CreateExecuter(object, &number);
#elif defined(PLANT_IN_TASK_EXECUTER_FACTORY) && defined(PLANT_MISSING_ARGUMENT)
    TaskExecuterFactoryApi::CreateExecuter(object);
#else
    TaskExecuterFactoryApi::CreateExecuter(object, &made);
#endif
#if defined(PLANT_IN_TASK_FACTORY) && defined(PLANT_WRONG_ARGUMENT)
    TaskFactoryApi::CreateTask(object, 1, &number, made);
#elif defined(PLANT_IN_TASK_FACTORY) && defined(PLANT_MISSING_ARGUMENT)
    // The address of made is a valid void* and lands in the middle parameter. The compiler
    // therefore has to refuse the call for its missing out pointer.
    TaskFactoryApi::CreateTask(object, 1, &made);
#else
    TaskFactoryApi::CreateTask(object, 1, &number, &made);
#endif
#if defined(PLANT_IN_TASKS_REPOSITORY) && defined(PLANT_WRONG_ARGUMENT)
    // The address of a pointer stands in for the factory itself, one level too many.
    TasksRepositoryApi::RegisterTaskFactory(object, 1, &made);
#elif defined(PLANT_IN_TASKS_REPOSITORY) && defined(PLANT_MISSING_ARGUMENT)
    // The name is left out, so the object pointer falls into the place of the int32_t as well.
    TasksRepositoryApi::RegisterTaskFactory(object, task);
#else
    TasksRepositoryApi::RegisterTaskFactory(object, 1, task);
#endif
#if defined(PLANT_IN_EXECUTE_NOTIFICATION) && defined(PLANT_WRONG_ARGUMENT)
    // A subscriber that takes the failure's text as bytes.
    ExecuteNotification::EventSubscription_OnTaskFail::Subscribe(object,
        [](ServiceObject*, int32_t, int32_t, const char*) {});
#elif defined(PLANT_IN_EXECUTE_NOTIFICATION) && defined(PLANT_MISSING_ARGUMENT)
    ExecuteNotification::EventSubscription_OnTaskFail::Subscribe(object);
#else
    // The lambda's parameters follow the event's list: two object and number arguments, then the
    // signed code and the UTF-16 text. Change them together with the list.
    ExecuteNotification::EventSubscription_OnTaskFail::Subscribe(object,
        [](ServiceObject*, int32_t, int32_t, const char16_t*) {});
#endif
#if defined(PLANT_IN_EXECUTE_NOTIFICATION_CONTROLLER) && defined(PLANT_WRONG_ARGUMENT)
    // A plain literal is const char*, which does not convert to the const char16_t* of the slot.
    // The correct call differs just by the u prefix.
    ExecuteNotificationControllerApi::TaskFail(object, word, "failed");
#elif defined(PLANT_IN_EXECUTE_NOTIFICATION_CONTROLLER) && defined(PLANT_MISSING_ARGUMENT)
    ExecuteNotificationControllerApi::TaskFail(object, word);
#else
    ExecuteNotificationControllerApi::TaskFail(object, word, u"failed");
#endif
#if defined(PLANT_IN_PROGRESS_NOTIFICATION) && defined(PLANT_WRONG_ARGUMENT)
    // A subscriber that takes the progress as a text.
    ProgressNotification::EventSubscription_OnProgressChanged::Subscribe(object,
        [](ServiceObject*, const char16_t*) {});
#elif defined(PLANT_IN_PROGRESS_NOTIFICATION) && defined(PLANT_MISSING_ARGUMENT)
    ProgressNotification::EventSubscription_OnProgressChanged::Subscribe(object);
#else
    // The subscriber takes float, the type the unplanted service's list also carries.
    ProgressNotification::EventSubscription_OnProgressChanged::Subscribe(object, [](ServiceObject*, float) {});
#endif
#if defined(PLANT_IN_PROGRESS_NOTIFICATION_CONTROLLER) && defined(PLANT_WRONG_ARGUMENT)
    ProgressNotificationControllerApi::SetProgressText(object, "half");
#elif defined(PLANT_IN_PROGRESS_NOTIFICATION_CONTROLLER) && defined(PLANT_MISSING_ARGUMENT)
    // The second number of the state is left out; the call goes to SetProgressState because
    // SetProgressText has a single argument to drop.
    ProgressNotificationControllerApi::SetProgressState(object, word);
#else
    ProgressNotificationControllerApi::SetProgressText(object, u"half");
#endif
    (void)fixed;
}

// Creating the objects needs their complete tables, so a normal build also compiles what the size
// assertions leave out. The switch is a macro of its own: a planted build has to define it besides
// its PLANT pair, or the Create calls stay in. Callers get null from such a build.
ServiceObject* MakeAll()
{
#ifdef ZURA_PLANTED_FAULT
    // A planted fault is refused where its call is made or its table's size
    // is named; the tables themselves are built by the probe without one.
    return nullptr;
#else
    HandlerObject::Create().Detach();
    HolderObject::Create().Detach();
    FutureObject::Create().Detach();
    TaskObject::Create().Detach();
    TaskControllerObject::Create().Detach();
    ExecuterObject::Create().Detach();
    ExecuterFactoryObject::Create().Detach();
    TaskFactoryObject::Create().Detach();
    RepositoryObject::Create().Detach();
    ExecuteNotificationObject::Create().Detach();
    ExecuteControllerObject::Create().Detach();
    ProgressNotificationObject::Create().Detach();
    // Detach gives up the smart pointer's ownership, so the reference passes to the caller with
    // the raw pointer.
    return ProgressControllerObject::Create().Detach();
#endif
}

} // namespace task_slots_probe
