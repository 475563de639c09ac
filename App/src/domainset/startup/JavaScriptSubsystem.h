// The JavaScript subsystem object that "BLService" hands out (its entry 19):
// its entry 0 starts the JavaScript layer of the document models, which
// runs every document's scripts through the script engine's services.
#pragma once
#include <service-common/ServiceObject.h>

#include <cstdint>

namespace domainset {

// A new subsystem object with one reference for the caller; 3 for null.
int32_t GetJavaScriptSubsystem(ServiceObject** out);

} // namespace domainset
