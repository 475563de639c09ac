// "BLPropertiesContext": an ordered collection of named groups of property
// objects that its callers fill and read; a new, empty context per request.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

namespace domainflow {

SODetails::BasicServiceObjectPtr CreatePropertiesContext();

} // namespace domainflow
