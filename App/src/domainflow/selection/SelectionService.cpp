// The registry of selection types: one factory per type atom, filled from the
// module's auto-registration list when the service is made and emptied when
// the application cleans up.
#include "SelectionService.h"

#include "common/AutoRegistration.h"
#include "common/Support.h"

#include <bl/details/Selections.h>

#include <notification-service/DirectResponder.h>
#include <service-common/ServiceObjectImpl.h>

#include <map>
#include <memory>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;

// The first factory registered for a type stays until it is unregistered or the cleanup signal
// empties the map.
class BLSelectionServiceImpl {
public:
    BLSelectionServiceImpl()
    {
        try {
            cleanup_ = std::make_unique<ns::DirectResponder>(AtomOf("AppIsCleaningUp"),
                [this](BasicServiceObjectPtr, void*, uint8_t*) { factories_.clear(); });
        } catch (const ServiceObjectException& error) {
            // Without the process's signaler the types stay registered until
            // the service goes.
            LogFailure(error);
        }
        // A node without an atom or factory is passed over, and so is one whose type is already
        // taken.
        SelectionList().Drain([this](AutoRegNode& node) {
            BasicServiceObjectPtr factory = node.factory;
            if (node.atom != -1 && factory && factories_.count(node.atom) == 0) {
                factories_.emplace(node.atom, factory);
            }
        });
    }

    // A second factory for a taken type is dropped but still answered with SO_OK, so replacing one
    // means unregistering the type first.
    int32_t RegisterSelectionFactory(int32_t type, ServiceObject* factory)
    {
        if (type == -1 || factory == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (factories_.count(type) == 0) {
            factories_.emplace(type, BasicServiceObjectPtr::Share(factory));
        }
        return SO_OK;
    }

    int32_t UnregisterSelectionFactory(int32_t type)
    {
        if (type == -1) {
            return SO_BAD_PARAMETER;
        }
        return factories_.erase(type) > 0 ? SO_OK : SO_NOT_FOUND;
    }

    // An unknown type also gives SO_OK and leaves *out untouched, so a caller should set its
    // pointer to null beforehand and test it afterwards.
    int32_t CreateSelection(int32_t type, ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        const auto found = factories_.find(type);
        if (found == factories_.end()) {
            return SO_OK;
        }
        // The copy keeps the factory alive during the call, even if the call leads to the type
        // being unregistered.
        BasicServiceObjectPtr factory = found->second;
        SODetails::CheckCallResult(factory.get(), BLSelectionFactoryApi::CreateSelection(factory.get(), out));
        return SO_OK;
    }

private:
    std::map<int32_t, BasicServiceObjectPtr> factories_;
    // Declared after factories_ and so destroyed before it, while the map that its handler clears
    // still exists.
    std::unique_ptr<ns::DirectResponder> cleanup_;
};

using SelectionServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLSelectionServiceApi::Interface<BLSelectionServiceImpl>,
        BLSelectionServiceImpl>;
static_assert(SelectionServiceObject::Interface::tableSize == BLSelectionServiceApi::kTableSize);

} // namespace

BasicServiceObjectPtr CreateSelectionService()
{
    return SelectionServiceObject::Create();
}

} // namespace domainflow
