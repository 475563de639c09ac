// The service this module offers: every request makes a new object on the
// process's one repository.
#include "TasksRepositoryServiceObject.h"

#include <service-common/Registration.h>

SO_REGISTER_FACTORY("TasksRepository", []() -> SODetails::BasicServiceObjectPtr {
    return jobbuilder::TasksRepositoryServiceObject::Create(jobbuilder::ProcessTasksRepository());
});
