// The service-object shapes every input tool shares: the "BLInputHandler"
// record over a tool's handler class, the "BLInputHandlerFactory" that makes
// a new handler for each use of the tool, and the answers of the handler
// entries that only report a value.
#pragma once
#include "common/Support.h"

#include <bl/details/Controllers.h>

#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace domainflow {

template <class Handler>
using InputHandlerObject = SODetails::ServiceObjectCppTheConcrete<BLInputHandlerApi::Interface<Handler>, Handler>;

template <class Handler>
class InputHandlerFactory {
public:
    int32_t CreateInputHandler(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = InputHandlerObject<Handler>::Create().Detach();
        return SO_OK;
    }
};

template <class Handler>
using InputHandlerFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<BLInputHandlerFactoryApi::Interface<InputHandlerFactory<Handler>>,
        InputHandlerFactory<Handler>>;

// GetToolName: the atom of the tool's name.
inline int32_t AnswerToolName(int32_t* out, const char* name)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = AtomOf(name);
    return SO_OK;
}

// IsFinished: whether the tool has done its one job.
inline int32_t AnswerFinished(uint8_t* out, bool finished)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = finished ? 1 : 0;
    return SO_OK;
}

} // namespace domainflow
