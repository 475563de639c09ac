// The service this module offers: every request makes a new object.
#include "PaintkitService.h"

#include <service-common/Registration.h>

SO_REGISTER_SERVICE("PaintkitService", paintkit::PaintkitServiceObject);
