// The application's cursor ("BLService" entry 8, its entries in
// BLApplicationCursorApi). One object for the process.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>

namespace blservice {

SODetails::BasicServiceObjectPtr ApplicationCursor();

} // namespace blservice
