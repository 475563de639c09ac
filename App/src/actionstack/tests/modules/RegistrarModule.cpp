// A module that registers factories of its own: the command
// "RegistrarCommand" (ScriptedCommands) with "CommandsManager" and the task
// "RegistrarTask" (its body adds one to the int its user data points to) with
// "TasksRepository", each through its own requests of those services.
#include "TestCommands.h"

#include <service-common/Registration.h>
#include <service-common/ServiceProvider.h>

#include <atom/atom.h>

namespace {

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

class Registrar {
public:
    int32_t Register()
    {
        Unregister();
        cmdtest::BasicServiceObjectPtr manager = SP::QueryServiceObject(CommandsManagerApi::kServiceName);
        cmdtest::BasicServiceObjectPtr commands = cmdtest::FunctionCommandFactoryObject::Create();
        CommandsManagerApi::RegisterCommandFactory(manager.get(), AtomOf("RegistrarCommand"), commands.get());

        cmdtest::BasicServiceObjectPtr repository = SP::QueryServiceObject(TasksRepositoryApi::kServiceName);
        cmdtest::BasicServiceObjectPtr tasks =
            cmdtest::FunctionTaskFactoryObject::Create([](int32_t name, void* userData, ServiceObject** task) {
                *task = MakeTask([counter = static_cast<int*>(userData)](ServiceObject*) {
                    ++*counter;
                    return SO_OK;
                }, name).Detach();
                return SO_OK;
            });
        TasksRepositoryApi::RegisterTaskFactory(repository.get(), AtomOf("RegistrarTask"), tasks.get());
        return SO_OK;
    }

    int32_t Unregister()
    {
        CommandsManagerApi::UnRegisterCommandFactory(SP::QueryServiceObject(CommandsManagerApi::kServiceName).get(),
            AtomOf("RegistrarCommand"));
        TasksRepositoryApi::UnRegisterTaskFactory(SP::QueryServiceObject(TasksRepositoryApi::kServiceName).get(),
            AtomOf("RegistrarTask"));
        return SO_OK;
    }
};

using RegistrarObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"CommandsTestRegistrar", SOImpl::Method<"Register", &Registrar::Register>,
        SOImpl::Method<"Unregister", &Registrar::Unregister>>,
    Registrar>;

} // namespace

SO_REGISTER_SERVICE("CommandsTestRegistrar", RegistrarObject);
