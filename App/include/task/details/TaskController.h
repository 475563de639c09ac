// The "TaskController" interface: what a running task receives in Execute.
// Through it the task asks whether to stop and whether it runs
// asynchronously, stores its result and reaches its progress controller.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

#define TASK_CONTROLLER_SLOTS(X)                                                                                       \
    X(0, IsCancel, ENTRY, (uint8_t * requested))                                                                       \
    X(1, IsAsync, ENTRY, (uint8_t * async))                                                                            \
    X(2, SetResult, ENTRY, (ServiceObject * holder))                                                                   \
    X(3, GetProgressController, ENTRY, (ServiceObject * *progress))

namespace TaskControllerApi {

constexpr const char* kInterfaceName = "TaskController";

SO_DECLARE_SLOTS("TaskController", TASK_CONTROLLER_SLOTS)
using Entry = Slot;

} // namespace TaskControllerApi
