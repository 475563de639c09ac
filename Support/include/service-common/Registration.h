// Module registration: each registered name is a static node on a
// module-wide list that the module's two exports, ReflectServiceObjectInfo
// and CreateServiceObject, read. A module declares a service with
//
//   SO_REGISTER_SERVICE("Counter", CounterObject);
//
// where CounterObject is a SODetails::ServiceObjectCppTheConcrete (every
// request makes a new object), or with a factory of its own:
//
//   SO_REGISTER_FACTORY("Counter", &MakeCounter);   // BasicServiceObjectPtr (*)()
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObject.h>

#include <atomic>
#include <cstdint>

namespace SODetails {

using ServiceObjectFactory = BasicServiceObjectPtr (*)();

// One registered name. Nodes are static objects that live as long as the
// module; the list runs from the last registration to the first.
struct RegistrationNode {
    RegistrationNode(const char* name, ServiceObjectFactory factory) noexcept;
    RegistrationNode(const RegistrationNode&) = delete;
    RegistrationNode& operator=(const RegistrationNode&) = delete;

    const char* name;
    std::atomic<int32_t> atom;   // -1 until first resolved
    ServiceObjectFactory factory; // may be null
    RegistrationNode* next;
};

// The most recently registered node of this module, or null.
RegistrationNode* RegistrationListHead() noexcept;

// The node carrying the atom, resolving unresolved atoms on the way; nodes
// after the match are left as they are.
RegistrationNode* FindRegistration(int32_t atom) noexcept;

} // namespace SODetails

#define SO_REGISTRATION_CONCAT2(a, b) a##b
#define SO_REGISTRATION_CONCAT(a, b) SO_REGISTRATION_CONCAT2(a, b)

#define SO_REGISTER_FACTORY(name, factory)                                                    \
    static ::SODetails::RegistrationNode SO_REGISTRATION_CONCAT(soRegistrationNode, __LINE__) \
    {                                                                                         \
        (name), (factory)                                                                     \
    }

#define SO_REGISTER_SERVICE(name, Concrete) \
    SO_REGISTER_FACTORY(name, []() -> ::SODetails::BasicServiceObjectPtr { return Concrete::Create(); })

// The two exports of every module, compiled into it from the framework.
extern "C" {
// The (atom, name) pairs of the module's registrations, built once: 0, 3 for
// a null argument, 0x10007 when the module registers nothing.
SL_EXPORT int32_t SL_STDCALL ReflectServiceObjectInfo(ServiceObjectInfoPair** pairs, int32_t* count);
// A new object for the atom, with one reference for the caller: 0, 3 for a
// null argument or atom 0, 0x10005 for an atom no registration carries,
// 0x10006 when the registration has no factory or its factory fails.
SL_EXPORT int32_t SL_STDCALL CreateServiceObject(int32_t atom, ServiceObject** object);
}
