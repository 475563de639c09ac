// The clipboard of "SLWinServices" (entry 3): one object per process.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

namespace services {

SODetails::BasicServiceObjectPtr ProcessClipboard();

} // namespace services
