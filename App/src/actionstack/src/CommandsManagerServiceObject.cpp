#include "CommandsManagerServiceObject.h"

#include "CommandsStackServiceObject.h"

namespace actionstack {
namespace {

// The manager's id in atom's singleton static data ("CMGR" in memory order).
constexpr int32_t kManagerDataId = 0x52474D43;

} // namespace

int32_t CommandsManagerServiceObjectImpl::CreateCommandsStack(ServiceObject** stack)
{
    if (stack == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *stack = CommandsStackServiceObject::Create().Detach();
    return SO_OK;
}

std::shared_ptr<CommandsManagerImpl> ProcessCommandsManager()
{
    return TaskDetails::ProcessRegistry<CommandsManagerImpl, kManagerDataId>();
}

} // namespace actionstack
