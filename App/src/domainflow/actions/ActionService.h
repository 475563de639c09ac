// "BLPDActionService": runs a PDF action tree on a document view through one
// handler per action type (go to, URI, launch, JavaScript, named).
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

namespace domainflow {

SODetails::BasicServiceObjectPtr CreateActionService();

// The built-in handlers, one new object each.
SODetails::BasicServiceObjectPtr CreateGoToHandler();
SODetails::BasicServiceObjectPtr CreateURIHandler();
SODetails::BasicServiceObjectPtr CreateLaunchHandler();
SODetails::BasicServiceObjectPtr CreateJavaScriptHandler();
SODetails::BasicServiceObjectPtr CreateNamedHandler();

} // namespace domainflow
