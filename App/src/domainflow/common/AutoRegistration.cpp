/*
 * Lines up factories during static initialisation and hands them on when a service later drains
 * the list. An AutoRegistration links its own node into the list by address, so it must stay in
 * place while the list can be walked. Progress is kept per node and per list, so a repeated drain
 * takes up just what was pushed since.
 */
#include "AutoRegistration.h"

#include "Support.h"

#include <commands-manager/details/CommandsManager.h>

#include <service-common/ServiceProvider.h>

namespace domainflow {
namespace {

SODetails::ModuleSingleton<AutoRegList> g_inputHandlers;
SODetails::ModuleSingleton<AutoRegList> g_commands;
SODetails::ModuleSingleton<AutoRegList> g_selections;

} // namespace

void AutoRegList::Drain(const std::function<void(AutoRegNode&)>& take)
{
    if (done) {
        return;
    }
    for (AutoRegNode* node = head; node != nullptr; node = node->next) {
        if (node->done) {
            continue;
        }
        if (node->atom == -1) {
            node->atom = AtomOf(node->name);
        }
        take(*node);
        // Reached only when take returns; if it throws, this node and the list stay open for the
        // next Drain.
        node->done = true;
    }
    done = true;
}

AutoRegList& InputHandlerList()
{
    return g_inputHandlers.Instance();
}
AutoRegList& CommandList()
{
    return g_commands.Instance();
}
AutoRegList& SelectionList()
{
    return g_selections.Instance();
}

void RegisterCommandFactories()
{
    CommandList().Drain([](AutoRegNode& node) {
        // Catching inside the callback lets the remaining nodes go on; a node that failed still
        // counts as done and is not retried.
        try {
            SODetails::BasicServiceObjectPtr manager = SP::QueryServiceObject(CommandsManagerApi::kServiceName);
            if (manager) {
                CommandsManagerApi::RegisterCommandFactory(manager.get(), node.atom, node.factory.get());
            }
        } catch (const ServiceObjectException& error) {
            LogFailure(error);
        } catch (const std::exception&) {
            LogLine("A command factory could not be registered", 2, __FILE__, __LINE__, __func__);
        }
    });
}

AutoRegistration::AutoRegistration(AutoRegList& (*list)(), const char* name, SODetails::BasicServiceObjectPtr factory)
{
    node.name = name;
    node.factory = std::move(factory);
    list().Push(node);
}

} // namespace domainflow
