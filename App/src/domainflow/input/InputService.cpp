/*
 * Maps the number of each input tool to the factory that makes its handlers. The constructor takes
 * over the factories that the tools put on the input handler list, and the three service methods
 * then add, remove and use entries. The first factory for a number stays, and -1 is refused as no
 * tool. The AppIsCleaningUp signal empties the map, so factories can go before the service does.
 */
#include "InputService.h"

#include "common/AutoRegistration.h"
#include "common/Support.h"

#include <bl/details/Controllers.h>

#include <notification-service/DirectResponder.h>
#include <service-common/ServiceObjectImpl.h>

#include <map>
#include <memory>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;

class BLInputServiceImpl {
public:
    BLInputServiceImpl()
    {
        try {
            cleanup_ = std::make_unique<ns::DirectResponder>(AtomOf("AppIsCleaningUp"),
                [this](BasicServiceObjectPtr, void*, uint8_t*) { factories_.clear(); });
        } catch (const ServiceObjectException& error) {
            // Without the process's signaler the tools stay registered until
            // the service goes.
            LogFailure(error);
        }
        RegisterCommandFactories();
        InputHandlerList().Drain([this](AutoRegNode& node) {
            BasicServiceObjectPtr factory = node.factory;
            if (node.atom != -1 && factory && factories_.count(node.atom) == 0) {
                factories_.emplace(node.atom, factory);
            }
        });
    }

    int32_t RegisterInputHandlerFactory(int32_t tool, ServiceObject* factory)
    {
        if (tool == -1 || factory == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // A second factory for a registered tool is ignored, yet the caller still gets SO_OK.
        if (factories_.count(tool) == 0) {
            factories_.emplace(tool, BasicServiceObjectPtr::Share(factory));
        }
        return SO_OK;
    }

    int32_t UnregisterInputHandlerFactory(int32_t tool)
    {
        if (tool == -1) {
            return SO_BAD_PARAMETER;
        }
        return factories_.erase(tool) > 0 ? SO_OK : SO_NOT_FOUND;
    }

    int32_t CreateInputHandler(int32_t tool, ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        const auto found = factories_.find(tool);
        // An unknown tool answers SO_OK too and leaves *out untouched, so the result alone does
        // not tell whether a handler was made.
        if (found == factories_.end()) {
            return SO_OK;
        }
        // Holds its own reference, so the factory outlives the call even if its entry is erased
        // meanwhile.
        BasicServiceObjectPtr factory = found->second;
        BLInputHandlerFactoryApi::CreateInputHandler(factory.get(), out);
        return SO_OK;
    }

private:
    std::map<int32_t, BasicServiceObjectPtr> factories_;
    // Declared after the map so that it is destroyed first: its callback clears the map.
    std::unique_ptr<ns::DirectResponder> cleanup_;
};

using InputServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLInputServiceApi::Interface<BLInputServiceImpl>, BLInputServiceImpl>;
static_assert(InputServiceObject::Interface::tableSize == BLInputServiceApi::kTableSize);

} // namespace

BasicServiceObjectPtr CreateInputService()
{
    return InputServiceObject::Create();
}

} // namespace domainflow
