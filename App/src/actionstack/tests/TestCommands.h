// Commands and factories for the commands tests, compiled into the test
// programs and the test module alike.
//
// A ScriptedCommand follows a Script (its user data): each run of its do task
// (kind 0, also used to redo) or undo task (kind 1) takes the next code of
// that kind's list, the last one repeating. Codes 0, 1 and 10 are returned;
// any other is raised as a ServiceObjectException "<label> failed".
#pragma once
#include <commands-manager/details/Command.h>
#include <commands-manager/details/CommandsManager.h>
#include <task/Task.h>
#include <task/details/TasksRepository.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cmdtest {

using SODetails::BasicServiceObjectPtr;

struct Script {
    explicit Script(std::string name, std::vector<int32_t> doList = {SO_OK}, std::vector<int32_t> undoList = {SO_OK})
        : label(std::move(name)), doCodes(std::move(doList)), undoCodes(std::move(undoList))
    {
    }

    // The code of the run-th run (from 0) of the kind's task.
    int32_t CodeFor(int32_t kind, int run) const
    {
        const std::vector<int32_t>& codes = kind == CommandApi::kDoTask ? doCodes : undoCodes;
        if (codes.empty()) {
            return SO_OK;
        }
        return codes[std::min<size_t>(static_cast<size_t>(run), codes.size() - 1)];
    }

    std::string label;
    std::vector<int32_t> doCodes;
    std::vector<int32_t> undoCodes;
    // Called at the start of each do or undo run (set before the first run),
    // for instance to wait at a gate.
    std::function<void()> beforeDo;
    std::function<void()> beforeUndo;
    std::atomic<int> doRuns{0};
    std::atomic<int> undoRuns{0};
    std::atomic<int> liveCommands{0};
    std::mutex idsLock;
    std::vector<int32_t> ids; // from the creation records, in order
};

class ScriptedCommand {
public:
    ScriptedCommand(Script* script, int32_t id, int32_t name) : script_(script), id_(id), name_(name)
    {
        script_->liveCommands.fetch_add(1);
    }
    ~ScriptedCommand() { script_->liveCommands.fetch_sub(1); }

    int32_t GetUniqueCommandID(int32_t* id)
    {
        *id = id_;
        return SO_OK;
    }
    int32_t GetCommandName(int32_t* name)
    {
        *name = name_;
        return SO_OK;
    }
    int32_t GetCommandTask(int32_t kind, ServiceObject** task)
    {
        if (task == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (kind != CommandApi::kDoTask && kind != CommandApi::kUndoTask) {
            return SO_SUCCESS_1;
        }
        Script* script = script_;
        *task = MakeTask([script, kind](ServiceObject*) -> int32_t {
            int run = 0;
            if (kind == CommandApi::kDoTask) {
                if (script->beforeDo) {
                    script->beforeDo();
                }
                run = script->doRuns.fetch_add(1);
            } else {
                if (script->beforeUndo) {
                    script->beforeUndo();
                }
                run = script->undoRuns.fetch_add(1);
            }
            const int32_t code = script->CodeFor(kind, run);
            if (code != SO_OK && code != SO_SUCCESS_1 && code != TASK_CANCELLED) {
                throw ServiceObjectException(code, SODetails::WidenAscii(script->label + " failed"), "ScriptedTask",
                    __FILE__, __LINE__);
            }
            return code;
        }).Detach();
        return SO_OK;
    }

    const std::string& Label() const { return script_->label; }

private:
    Script* const script_;
    const int32_t id_;
    const int32_t name_;
};
using ScriptedCommandObject =
    SODetails::ServiceObjectCppTheConcrete<CommandApi::Interface<ScriptedCommand>, ScriptedCommand>;

// A command factory running a function; by default it makes a
// ScriptedCommand on the Script given as user data.
class FunctionCommandFactory {
public:
    using Function =
        std::function<int32_t(int32_t name, const CommandFactoryApi::CommandCreationRecord* record, ServiceObject**)>;

    FunctionCommandFactory() : function_(&MakeScripted) {}
    explicit FunctionCommandFactory(Function function) : function_(std::move(function)) {}

    int32_t CreateCommand(int32_t name, const CommandFactoryApi::CommandCreationRecord* record,
        ServiceObject** command)
    {
        return function_(name, record, command);
    }

    static int32_t MakeScripted(int32_t name, const CommandFactoryApi::CommandCreationRecord* record,
        ServiceObject** command)
    {
        auto* script = static_cast<Script*>(record->userData);
        {
            std::lock_guard lock(script->idsLock);
            script->ids.push_back(record->commandId);
        }
        *command = ScriptedCommandObject::Create(script, record->commandId, name).Detach();
        return SO_OK;
    }

private:
    Function function_;
};
using FunctionCommandFactoryObject = SODetails::ServiceObjectCppTheConcrete<
    CommandFactoryApi::Interface<FunctionCommandFactory>, FunctionCommandFactory>;

// A task factory running a function.
class FunctionTaskFactory {
public:
    using Function = std::function<int32_t(int32_t name, void* userData, ServiceObject**)>;
    explicit FunctionTaskFactory(Function function) : function_(std::move(function)) {}

    int32_t CreateTask(int32_t name, void* userData, ServiceObject** task) { return function_(name, userData, task); }

private:
    Function function_;
};
using FunctionTaskFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<TaskFactoryApi::Interface<FunctionTaskFactory>, FunctionTaskFactory>;

} // namespace cmdtest
