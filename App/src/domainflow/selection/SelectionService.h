// "BLSelectionService" and "BLTextSelectionService", and the module's one
// selection type, "TextCopy".
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

namespace domainflow {

SODetails::BasicServiceObjectPtr CreateSelectionService();
SODetails::BasicServiceObjectPtr CreateTextSelectionService();
// A new "TextCopy" selection, not yet initialised.
SODetails::BasicServiceObjectPtr CreateTextCopySelection();

} // namespace domainflow
