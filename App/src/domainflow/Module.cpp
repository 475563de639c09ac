// The controllers module's services, in the order the module registers
// them. Every request makes a new object; a program that wants one object
// per process registers the name as "single" with the provider.
#include "actions/ActionService.h"
#include "annotation/AnnotService.h"
#include "input/InputService.h"
#include "properties/PropertiesContext.h"
#include "selection/SelectionService.h"

#include <docgraph-proxy/ProxyTables.h>

#include <service-common/Registration.h>

namespace {

// The document-model tables bound before the first object is made: the
// services cannot work without them, so a missing table fails the request.
template <SODetails::BasicServiceObjectPtr (*Make)()>
SODetails::BasicServiceObjectPtr Bound()
{
    ZURA::ProxyTables::Bind();
    return Make();
}

} // namespace

SO_REGISTER_FACTORY("BLInputService", &Bound<&domainflow::CreateInputService>);
SO_REGISTER_FACTORY("BLPDAnnotService", &Bound<&domainflow::CreateAnnotService>);
SO_REGISTER_FACTORY("BLPropertiesContext", &Bound<&domainflow::CreatePropertiesContext>);
SO_REGISTER_FACTORY("BLSelectionService", &Bound<&domainflow::CreateSelectionService>);
SO_REGISTER_FACTORY("BLTextSelectionService", &Bound<&domainflow::CreateTextSelectionService>);
SO_REGISTER_FACTORY("BLPDActionService", &Bound<&domainflow::CreateActionService>);
