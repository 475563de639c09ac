// The "Task" interface: a unit of work the task executer runs. Entries in
// table order, object first, int status result.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// Clients' calls follow SODetails::CallEntry: skipped as 1 when the entry is
// missing, a failing status raised as the task's last error.
#define TASK_SLOTS(X)                                                                                                  \
    X(0, GetTaskName, ENTRY, (int32_t * name))                                                                         \
    X(1, GetTaskUserData, ENTRY, (int32_t * userData))                                                                 \
    X(2, Execute, ENTRY, (ServiceObject * controller))                                                                 \
    X(3, Cancel, ENTRY, ())                                                                                            \
    X(4, IsCancel, ENTRY, (uint8_t * requested))                                                                       \
    X(5, IsCanceled, ENTRY, (uint8_t * canceled))                                                                      \
    X(6, SetResultHolder, ENTRY, (ServiceObject * holder))                                                             \
    X(7, GetResultHolder, ENTRY, (ServiceObject * *holder))                                                            \
    X(8, GetResult, ENTRY, (void* result))                                                                             \
    X(9, HasError, ENTRY, ())                                                                                          \
    X(10, GetErrorCode, ENTRY, (int32_t * code))

namespace TaskApi {

constexpr const char* kInterfaceName = "Task";

SO_DECLARE_SLOTS("Task", TASK_SLOTS)
using Entry = Slot;

} // namespace TaskApi
