#include "CommandsManagerImpl.h"

#include <commands-manager/details/CommandsManager.h>

#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>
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
    constexpr const char* function = "CommandsManagerImpl::CreateCommand";
    // Held while the factory runs: registrations and other commands wait for it.
    std::lock_guard lock(registry_.Mutex());
    if (command == nullptr) {
        throw ServiceObjectException(SO_BAD_PARAMETER, u"Bad param", function, __FILE__, __LINE__);
    }
    const SODetails::BasicServiceObjectPtr factory = registry_.Require(name, function, u"Command not found");
    const CommandFactoryApi::CommandCreationRecord record{nextCommandId_, name, userData};
    // Received here first, so that a command written by a factory that then
    // fails is released rather than left in the caller's pointer.
    SODetails::BasicServiceObjectPtr made;
    CommandFactoryApi::CreateCommand(factory.get(), name, &record, made.Receive());
    if (!made) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", function, __FILE__, __LINE__);
    }
    ++nextCommandId_;
    *command = made.Detach();
}

} // namespace actionstack
