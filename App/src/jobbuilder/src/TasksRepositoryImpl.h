// The task repository: task factories by task name, each making new tasks on
// request. The process has one ("TasksRepository" hands every requester an
// object on the same repository), emptied at "AppIsCleaningUp".
#pragma once
#include <task/details/FactoryRegistry.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>

namespace jobbuilder {

class TasksRepositoryImpl {
public:
    // cleanupEvent: the atom of "AppIsCleaningUp".
    explicit TasksRepositoryImpl(int32_t cleanupEvent);

    // 2 for a null factory; 8 "Task factory already exists" when the name has
    // one (the first stays).
    void RegisterTaskFactory(int32_t name, SODetails::BasicServiceObjectPtr factory);
    void UnRegisterTaskFactory(int32_t name);
    // A new task from the name's factory, with one reference for the caller:
    // 3 for a null out pointer, 6 "Task not found", 2 when the factory gives
    // no task, or the factory's own failure.
    void CreateTask(int32_t name, void* userData, ServiceObject** task);
    // What "AppIsCleaningUp" does: releases every factory.
    void OnAppIsCleaningUp() { registry_.Clear(); }

private:
    TaskDetails::FactoryRegistry registry_;
};

} // namespace jobbuilder
