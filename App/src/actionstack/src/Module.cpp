// The service this module offers: every request makes a new object on the
// process's one commands manager.
#include "CommandsManagerServiceObject.h"

#include <service-common/Registration.h>

SO_REGISTER_FACTORY("CommandsManager", []() -> SODetails::BasicServiceObjectPtr {
    return actionstack::CommandsManagerServiceObject::Create(actionstack::ProcessCommandsManager());
});
