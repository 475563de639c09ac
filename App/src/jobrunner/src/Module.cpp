// The services this module offers: every request makes a new object.
#include "TaskExecuterServiceObject.h"

#include <service-common/Registration.h>

SO_REGISTER_SERVICE("TaskExecuter", jobrunner::TaskExecuterServiceObject);
SO_REGISTER_SERVICE("TaskExecuterFactory", jobrunner::TaskExecuterFactoryObject);
