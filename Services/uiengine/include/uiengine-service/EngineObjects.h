// The objects of the headless UI engine behind the entries of ui/UIEngine.h:
// the "UIEngine" object, its windows, their loops, the default
// window-creation strategy and the resource archives. The module offers the
// engine of the process; tests may make an engine of their own state.
#pragma once
#include <uiengine-service/EngineService.h>

#include <service-common/BasicServiceObjectPtr.h>

namespace uiengine_service {

// The engine of the process.
uiengine::EngineState& Engine();

// A "UIEngine" object over the state, which must outlive the object and
// every window it makes.
SODetails::BasicServiceObjectPtr NewEngineObject(uiengine::EngineState& state);

} // namespace uiengine_service
