// What the "CommandsManager" and "TasksRepository" service objects share:
// each object is a front over its process's one registry (a class holding a
// FactoryRegistry), checks the arguments of an entry and forwards it.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ProcessSingleton.h>
#include <service-common/ServiceObject.h>

#include <atom/atom.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace TaskDetails {

// The atom of the process's clean-up event, resolved once, when the module is
// loaded.
inline const int32_t kAppIsCleaningUpAtom = [] {
    int32_t atom = -1;
    SLGetAtomFromString("AppIsCleaningUp", &atom);
    return atom;
}();

// The process's registry under the data id: made, told the clean-up event,
// by the first request in the process and kept in atom's singleton storage
// until the program clears it.
template <class Registry, int32_t DataId>
std::shared_ptr<Registry> ProcessRegistry()
{
    return SODetails::ProcessShared<Registry, DataId>::Get([] {
        return std::make_shared<Registry>(kAppIsCleaningUpAtom);
    });
}

// The checked entries over a registry whose members Register, UnRegister and
// Create take a name atom and a factory, a name atom, and a name atom, user
// data and an out pointer.
template <class Registry, auto Register, auto UnRegister, auto Create>
class FactoryRegistryFront {
public:
    explicit FactoryRegistryFront(std::shared_ptr<Registry> registry) : registry_(std::move(registry)) {}

    // 3 for a null factory.
    int32_t RegisterFactory(int32_t name, ServiceObject* factory)
    {
        if (factory == nullptr) {
            return SO_BAD_PARAMETER;
        }
        ((*registry_).*Register)(name, SODetails::BasicServiceObjectPtr::Share(factory));
        return SO_OK;
    }

    int32_t UnRegisterFactory(int32_t name)
    {
        ((*registry_).*UnRegister)(name);
        return SO_OK;
    }

    // 3 for null user data or a null out pointer.
    int32_t CreateFromFactory(int32_t name, void* userData, ServiceObject** made)
    {
        if (userData == nullptr || made == nullptr) {
            return SO_BAD_PARAMETER;
        }
        ((*registry_).*Create)(name, userData, made);
        return SO_OK;
    }

private:
    const std::shared_ptr<Registry> registry_;
};

} // namespace TaskDetails
