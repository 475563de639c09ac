// The module's auto-registration lists: tool, command and selection
// factories lined up by static initialisers while the module loads and
// drained once by the services that consume them. Each list lives in a
// module singleton: its first use after the module's exit destroyed it
// raises std::logic_error "Dead Reference Detected".
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ModuleSingleton.h>

#include <cstdint>
#include <functional>

namespace domainflow {

// One factory waiting to be handed to its service.
struct AutoRegNode {
    const char* name;
    int32_t atom = -1; // resolved by the consumer on first use
    SODetails::BasicServiceObjectPtr factory;
    AutoRegNode* next = nullptr;
    bool done = false;
};

struct AutoRegList {
    AutoRegNode* head = nullptr;
    bool done = false;

    // Links the node in at the head and clears the done flag.
    void Push(AutoRegNode& node)
    {
        node.next = head;
        head = &node;
        done = false;
    }
    // Hands every node not yet done to `take` (atom resolved, or -1 when the
    // name cannot be interned), marks it done, then marks the list done. A
    // list already done is left alone.
    void Drain(const std::function<void(AutoRegNode&)>& take);
};

// The three lists, one module singleton each.
AutoRegList& InputHandlerList();
AutoRegList& CommandList();
AutoRegList& SelectionList();

// Registers the command factories with "CommandsManager" (failures logged at
// level 1, never raised); run by the first input or annotation service made.
void RegisterCommandFactories();

// A static node that pushes itself on a list when the module loads.
struct AutoRegistration {
    AutoRegistration(AutoRegList& (*list)(), const char* name, SODetails::BasicServiceObjectPtr factory);
    AutoRegNode node;
};

} // namespace domainflow
