#include "TasksRepositoryServiceObject.h"

namespace jobbuilder {
namespace {

// The repository's id in atom's singleton static data ("TREP" in memory order).
constexpr int32_t kRepositoryDataId = 0x50455254;

} // namespace

std::shared_ptr<TasksRepositoryImpl> ProcessTasksRepository()
{
    return TaskDetails::ProcessRegistry<TasksRepositoryImpl, kRepositoryDataId>();
}

} // namespace jobbuilder
