// The domainset module's services: every request makes a new object.
// "DocManager" is the document manager; "BLCursor" a cell through which the
// user interface's parts agree on the cursor.
#include "docmanager/BLDocManagerImpl.h"
#include "startup/ModuleState.h"

#include <bl/Cursor.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

namespace {

using BLCursorObject =
    SODetails::ServiceObjectCppTheConcrete<BLCursorApi::Interface<domainset::BLCursorImpl>, domainset::BLCursorImpl>;

} // namespace

SO_REGISTER_FACTORY("BLCursor", []() -> SODetails::BasicServiceObjectPtr { return BLCursorObject::Create(); });
SO_REGISTER_FACTORY("DocManager", []() -> SODetails::BasicServiceObjectPtr { return domainset::CreateDocManager(); });
