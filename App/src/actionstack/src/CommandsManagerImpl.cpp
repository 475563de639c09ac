#include "CommandsManagerImpl.h"

#include <commands-manager/details/CommandsManager.h>

#include <service-common/MessageFormat.h>
#include <support-proxy/Charsetkit.h>

#include <atom/atom.h>

#include <mutex>
#include <utility>

namespace actionstack {
namespace {

// The name's text for a message: the atom's text read from the ANSI code page.
std::u16string NameText(int32_t name)
{
    const char* text = nullptr;
    if (SLGetStringFromAtom(name, &text) != 0 || text == nullptr) {
        return SODetails::DecimalText(name);
    }
    return Charsetkit::AcpToWide(text);
}

} // namespace

CommandsManagerImpl::CommandsManagerImpl(int32_t cleanupEvent) : registry_(cleanupEvent) {}

void CommandsManagerImpl::RegisterCommandFactory(int32_t name, SODetails::BasicServiceObjectPtr factory)
{
    registry_.Register(name, std::move(factory), "CommandsManagerImpl::RegisterCommandFactory", [name] {
        return SODetails::FormatPositional(u"Command factory [%1%] already exists", {NameText(name)});
    });
}

void CommandsManagerImpl::UnRegisterCommandFactory(int32_t name)
{
    registry_.Remove(name);
}

void CommandsManagerImpl::CreateCommand(int32_t name, void* userData, ServiceObject** command)
{
    // Held across the creation so that the identifier the factory is told
    // is the one used up when the command is made.
    std::lock_guard lock(registry_.Mutex());
    const CommandFactoryApi::CommandCreationRecord record{nextCommandId_, name, userData};
    registry_.Create(name, command, "CommandsManagerImpl::CreateCommand", u"Command not found",
        [&](ServiceObject* factory, ServiceObject** made) {
            CommandFactoryApi::CreateCommand(factory, name, &record, made);
        });
    ++nextCommandId_;
}

} // namespace actionstack
