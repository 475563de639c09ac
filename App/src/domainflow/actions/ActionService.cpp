/*
 * Runs a PDF action together with its tree of Next actions on a view. Execute walks the tree depth
 * first: each action goes to the handler registered for its type, then its first child one level
 * deeper, then its next sibling on the same level. One Run record is passed through the whole
 * walk, so the action budget and the log-once flags count per Execute, not per branch. Failures
 * travel as exceptions to the nearest Guarded call, which logs them and lets the levels above go
 * on.
 */
#include "ActionService.h"

#include "common/Support.h"

#include <bl/details/Controllers.h>
#include <docgraph-proxy/WrapperBase.h>

#include <service-common/ServiceObjectImpl.h>

#include <map>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;

// How deep Next actions may nest below the root. A file's chain deeper than
// this is cut there (logged once), so that a hostile chain cannot exhaust
// the stack.
constexpr int kMaxActionDepth = 64;
// How many actions one Execute runs at most.
constexpr int kMaxActionsPerExecute = 4096;

class BLPDActionServiceImpl {
public:
    // Register takes its own reference, so the handlers outlive the temporary pointers that are
    // passed here.
    BLPDActionServiceImpl()
    {
        Register(AtomOf("GoTo"), CreateGoToHandler().get());
        Register(AtomOf("URI"), CreateURIHandler().get());
        Register(AtomOf("Launch"), CreateLaunchHandler().get());
        Register(AtomOf("JavaScript"), CreateJavaScriptHandler().get());
        Register(AtomOf("Named"), CreateNamedHandler().get());
    }

    int32_t RegisterPDActionHandler(uint32_t type, ServiceObject* handler)
    {
        // The cast turns 0xFFFFFFFF into -1, the value that stands for no atom, and Register
        // refuses it.
        return Register(static_cast<int32_t>(type), handler);
    }

    int32_t UnregisterPDActionHandler(uint32_t type)
    {
        const auto atom = static_cast<int32_t>(type);
        if (atom == -1) {
            return SO_BAD_PARAMETER;
        }
        const auto found = handlers_.find(atom);
        if (found == handlers_.end()) {
            return SO_NOT_FOUND;
        }
        handlers_.erase(found);
        LogLine("BLPDActionService: factory for '" + NameOf(atom) + "' unregistered", 4, __FILE__, __LINE__,
            "BLPDActionServiceImpl::UnregisterPDActionHandler");
        return SO_OK;
    }

    // Returns SO_OK even when actions failed, since Guarded has logged those; only a null action
    // is reported to the caller. The view is not checked here, so handlers that need one must
    // reject null themselves.
    int32_t Execute(ServiceObject* view, PDAction action)
    {
        if (action == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Handlers may run scripts or leave the page, so the view and the root action are held
        // until the whole tree is done.
        BasicServiceObjectPtr heldView = BasicServiceObjectPtr::Share(view);
        ZURA::ActionWrapper root = ZURA::ActionWrapper::Share(action);
        Run run{heldView.get()};
        Guarded([&] { ExecuteTree(run, root.Get(), 0); });
        return SO_OK;
    }

private:
    // One Execute: the view and what has run so far.
    struct Run {
        // Not owned: Execute's heldView keeps it alive for the length of the run.
        ServiceObject* view;
        int actions = 0;
        bool cutLogged = false;
        bool repeatLogged = false;
    };

    int32_t Register(int32_t atom, ServiceObject* handler)
    {
        if (atom == -1 || handler == nullptr) {
            return SO_BAD_PARAMETER;
        }
        const auto found = handlers_.find(atom);
        if (found != handlers_.end()) {
            LogLine("BLPDActionService: factory for '" + NameOf(atom) + "' replaced", 4, __FILE__, __LINE__,
                "BLPDActionServiceImpl::RegisterPDActionHandler");
            // Registering the same handler again keeps the existing reference, though it is still
            // logged as replaced.
            if (found->second.get() != handler) {
                found->second = BasicServiceObjectPtr::Share(handler);
            }
            return SO_OK;
        }
        handlers_.emplace(atom, BasicServiceObjectPtr::Share(handler));
        return SO_OK;
    }

    // A failure of a chain is logged and ends that chain only.
    template <class Body>
    static void Guarded(Body&& body)
    {
        try {
            body();
        } catch (const ServiceObjectException& error) {
            LogFailure(error);
        }
    }

    void ExecuteTree(Run& run, PDAction first, int depth)
    {
        // The root has depth 0, so levels 0 to 64 run and level 65 is cut.
        if (depth > kMaxActionDepth || run.actions >= kMaxActionsPerExecute) {
            if (!run.cutLogged) {
                run.cutLogged = true;
                LogLine("BLPDActionService: the action chain is cut at its bound", 2, __FILE__, __LINE__,
                    "BLPDActionServiceImpl::ExecuteTree");
            }
            return;
        }
        ZURA::ActionWrapper current = ZURA::ActionWrapper::Share(first);
        while (current) {
            if (run.actions >= kMaxActionsPerExecute) {
                // The budget is already used up, so this call runs nothing: it goes straight into
                // the check at the top, which logs the cut once.
                ExecuteTree(run, current.Get(), depth);
                return;
            }
            ++run.actions;
            // An exception here skips this action's children and its later siblings. If A has the
            // children B and C and B fails, C does not run, but A's own next sibling does.
            ExecuteAction(run, current.Get());
            ZURA::ActionWrapper child;
            CheckTable(ZP_DOCGRAPH(PDActionGetFirstChild)(current.Get(), child.Receive()),
                "BLPDActionServiceImpl::ExecuteTree");
            if (child) {
                // The guard around the children keeps their failure from ending the current level.
                Guarded([&] { ExecuteTree(run, child.Get(), depth + 1); });
            }
            ZURA::ActionWrapper next;
            CheckTable(ZP_DOCGRAPH(PDActionGetNext)(current.Get(), next.Receive()),
                "BLPDActionServiceImpl::ExecuteTree");
            current = std::move(next);
        }
    }

    void ExecuteAction(Run& run, PDAction action)
    {
        ServiceObject* view = run.view;
        int32_t type = -1;
        const int32_t typed = ZP_DOCGRAPH(PDActionGetType)(action, &type);
        if (typed == PD_ALREADY_PRESENT) {
            // The file's chain leads back to an action that has run: that
            // branch stops there, once reported per Execute.
            if (!run.repeatLogged) {
                run.repeatLogged = true;
                LogLine("BLPDActionService: a Next action leads back into its chain; that branch stops", 2, __FILE__,
                    __LINE__, "BLPDActionServiceImpl::ExecuteAction");
            }
            return;
        }
        CheckTable(typed, "BLPDActionServiceImpl::ExecuteAction");
        const auto found = handlers_.find(type);
        if (found == handlers_.end()) {
            LogLine("BLPDActionService: No handler registered for '" + NameOf(type) + "'.", 2, __FILE__, __LINE__,
                "BLPDActionServiceImpl::ExecuteAction");
            // A missing handler is no failure: the children and siblings of the action are still
            // visited.
            return;
        }
        // The copy keeps the handler alive if it is replaced or unregistered while it runs.
        BasicServiceObjectPtr handler = found->second;
        const int32_t result = BLPDActionHandlerApi::Execute(handler.get(), view, action);
        // Anything but SO_OK counts as failure, SO_SUCCESS_1 included, so a handler must return
        // SO_OK if the chain is to continue.
        if (result != SO_OK) {
            throw ServiceObjectException(result, u"", "BLPDActionServiceImpl::ExecuteAction", __FILE__, __LINE__);
        }
    }

    std::map<int32_t, BasicServiceObjectPtr> handlers_;
};

using ActionServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLPDActionServiceApi::Interface<BLPDActionServiceImpl>,
        BLPDActionServiceImpl>;
// Stops the build if the entry table of this object and the size declared for the interface drift
// apart.
static_assert(ActionServiceObject::Interface::tableSize == BLPDActionServiceApi::kTableSize);

} // namespace

BasicServiceObjectPtr CreateActionService()
{
    return ActionServiceObject::Create();
}

} // namespace domainflow
