// The document's page entries, the forwarding to its commands stack, the
// events it raises from the document model's signals, the hold on
// page-content notifications while commands run, and the write lock held
// while asynchronous tasks run.
#include "bldocument/BLDocumentImpl.h"

#include "bldocument/DocumentSupport.h"

#include <commands-manager/details/CommandsStack.h>
#include <docgraph-proxy/ProxyTables.h>
#include <paintkit/PaintkitSlots.h>
#include <imagebuilder/ImageXObjectBuilder.h>
#include <signtrust/SignTrustInfo.h>
#include <task/details/ExecuteNotificationController.h>

#include <service-common/EntryCall.h>

#include <functional>

namespace domainset {
namespace {

// The context is the this pointer that SubscribeModelSignals registers, so a handler may run only
// while that object lives; UnsubscribeModelSignals has to come before the object goes.
BLDocumentImpl& From(void* context)
{
    return *static_cast<BLDocumentImpl*>(context);
}

// The model's signals, passed on as the document's events.
void SL_STDCALL PageLoaded(uint32_t page, void* context)
{
    From(context).OnPageLoaded.Raise(page);
}

void SL_STDCALL PagesChanged(int32_t operation, const uint32_t* pages, uint32_t count, void* context)
{
    From(context).OnPagesChanged.Raise(operation, pages, count);
}

void SL_STDCALL PageContentChanged(uint32_t page, const SLRectF* rects, uint32_t count, void* context)
{
    From(context).OnPageContentChanged.Raise(page, rects, count);
}

void SL_STDCALL AttachmentChanged(const char16_t* name, int32_t operation, void* context)
{
    From(context).OnAttachmentChanged.Raise(name, operation);
}

void SL_STDCALL OCConfigChanged(void* context)
{
    From(context).OnOCConfigChanged.Raise();
}

void SL_STDCALL AnnotChanged(int32_t operation, uint32_t page, PDAnnot annot, void* context)
{
    From(context).OnAnnotChanged.Raise(operation, page, annot);
}

// Raises the notification hold for a scope.
class HoldScope {
public:
    // end_ is stored before raise runs. If raise throws, the object was never completed and its
    // destructor does not run, so a hold that was not raised is not ended either. The callables
    // are passed in because RaiseHold and EndHold are private to the document.
    HoldScope(std::function<void()> raise, std::function<void()> end) : end_(std::move(end)) { raise(); }
    // Runs on early return and on an exception as well, so a command that throws does not leave
    // notifications held.
    ~HoldScope() { end_(); }
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;

private:
    std::function<void()> end_;
};

} // namespace

void BLDocumentImpl::SubscribeModelSignals()
{
    // Registration results are not looked at: a signal that cannot be had
    // leaves its event silent.
    (void)ZP_DOCGRAPH(PDDocRegisterPageLoadedCallback)(doc_, &PageLoaded, this);
    (void)ZP_DOCGRAPH(PDDocRegisterPagesChangedCallback)(doc_, &PagesChanged, this);
    (void)ZP_DOCGRAPH(PDDocRegisterPageContentChangedCallback)(doc_, &PageContentChanged, this);
    (void)ZP_DOCGRAPH(PDDocRegisterAttachmentChangedCallback)(doc_, &AttachmentChanged, this);
    (void)ZP_DOCGRAPH(PDDocRegisterOCConfigChangedCallback)(doc_, &OCConfigChanged, this);
    (void)ZP_DOCGRAPH(PDDocRegisterAnnotChangedCallback)(doc_, &AnnotChanged, this);
    // Set even if some registrations failed: it records that they were attempted, and
    // UnsubscribeModelSignals then goes through the whole set.
    modelSignalsSubscribed_ = true;
}

// Does nothing before SubscribeModelSignals or on a second call. Each removal passes the same
// function and context as its registration, so a signal added above needs its counterpart here.
void BLDocumentImpl::UnsubscribeModelSignals() noexcept
{
    if (!modelSignalsSubscribed_ || doc_ == nullptr) {
        return;
    }
    modelSignalsSubscribed_ = false;
    (void)ZP_DOCGRAPH(PDDocUnregisterPageLoadedCallback)(doc_, &PageLoaded, this);
    (void)ZP_DOCGRAPH(PDDocUnregisterPagesChangedCallback)(doc_, &PagesChanged, this);
    (void)ZP_DOCGRAPH(PDDocUnregisterPageContentChangedCallback)(doc_, &PageContentChanged, this);
    (void)ZP_DOCGRAPH(PDDocUnregisterAttachmentChangedCallback)(doc_, &AttachmentChanged, this);
    (void)ZP_DOCGRAPH(PDDocUnregisterOCConfigChangedCallback)(doc_, &OCConfigChanged, this);
    (void)ZP_DOCGRAPH(PDDocUnregisterAnnotChangedCallback)(doc_, &AnnotChanged, this);
}

// Connects the stack to the document: its size drives the modified flag, and its task
// notifications drive the write lock. The handlers capture this, so the subscriptions kept in
// subscriptions_ must end before the document does, even if somebody else still holds the stack.
void BLDocumentImpl::SubscribeStack()
{
    if (!commandsStack_) {
        return;
    }
    ServiceObject* stack = commandsStack_.get();
    SOEvent::AddTo(subscriptions_,
        CommandsStack::EventSubscription_OnSizeChanged::Subscribe(stack,
            [this](uint32_t undo, uint32_t redo) { OnStackSizeChanged(undo, redo); }));
    SODetails::BasicServiceObjectPtr notification;
    CommandsStackApi::GetExecuteNotification(stack, notification.Receive());
    // Without the notification object only the size is followed, and asynchronous tasks then take
    // no write lock through these handlers.
    if (!notification) {
        return;
    }
    // One write lock is taken when an asynchronous task begins and given back by either OnTaskEnd
    // or OnTaskFail. Both handlers are needed: without the failure one, a failed task would leave
    // the document locked. Synchronous tasks pass isAsync 0 and do not touch the count.
    SOEvent::AddTo(subscriptions_,
        ExecuteNotification::EventSubscription_OnTaskBegin::Subscribe(notification.get(),
            [this](ServiceObject*, ServiceObject*, int32_t isAsync) {
                if (isAsync != 0) {
                    TakeWriteLock();
                }
            }));
    SOEvent::AddTo(subscriptions_,
        ExecuteNotification::EventSubscription_OnTaskEnd::Subscribe(notification.get(),
            [this](ServiceObject*, int32_t isAsync) {
                if (isAsync != 0) {
                    UnlockDocument(BLDocumentApi::kWriteLock);
                }
            }));
    SOEvent::AddTo(subscriptions_,
        ExecuteNotification::EventSubscription_OnTaskFail::Subscribe(notification.get(),
            [this](ServiceObject*, int32_t isAsync, int32_t, const char16_t*) {
                if (isAsync != 0) {
                    UnlockDocument(BLDocumentApi::kWriteLock);
                }
            }));
}

// Keeps the modified flag in step with the undo count. Example: on an unmodified document a first
// command gives undo 1, so the flag is set; undoing it gives undo 0 and redo 1, so the flag is
// cleared unless modifiedOutsideStack_ is set. In the other combinations the flag already fits and
// is left alone.
void BLDocumentImpl::OnStackSizeChanged(uint32_t undo, uint32_t redo)
{
    PDBool modified = 0;
    ZP_DOCGRAPH(PDDocIsModified)(doc_, &modified);
    if (modified != 0 && undo == 0) {
        // Undone back to the saved state, unless something was marked
        // modified outside the stack since the save.
        if (!modifiedOutsideStack_) {
            SetModifiedFlag(false);
        }
    } else if (modified == 0 && undo != 0) {
        SetModifiedFlag(true);
    }
    // Raised after the flag has been adjusted, so a subscriber that asks for the modified state
    // sees the one that belongs to the new sizes.
    OnCommandsStackSizeChanged.Raise(undo, redo);
}

// Holds nest: commands, transactions and SuspendPageContentNotifications share this one count, and
// each raise needs its own EndHold.
void BLDocumentImpl::RaiseHold()
{
    std::lock_guard<std::mutex> lock(holdMutex_);
    ++holdCount_;
}

// Only the end that brings the count to 0 delivers. Example: with two holds up, page 3 is notified
// with 2 rectangles and then with 1; the first EndHold leaves the count at 1 and returns, the
// second makes a single model call for page 3 with 3 rectangles. Pages are delivered in ascending
// order, the order of the map.
void BLDocumentImpl::EndHold()
{
    std::map<uint32_t, std::vector<SLRectF>> due;
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        --holdCount_;
        if (holdCount_ != 0) {
            return;
        }
        // The swap takes the gathered changes and leaves the member empty in one step under the
        // lock, so a hold raised by another thread during delivery starts with nothing pending.
        due.swap(pendingChanges_);
    }
    // Delivered outside the lock: the model answers with its signal, whose
    // subscribers may notify again.
    for (const auto& [page, rects] : due) {
        (void)ZP_DOCGRAPH(PDDocNotifyPageContentChanged)(doc_, page, rects.data(), static_cast<uint32_t>(rects.size()));
    }
}

// Raises the same count the commands use, so it must be paired with
// ResumePageContentNotifications; until then changes pile up in pendingChanges_.
int32_t BLDocumentImpl::SuspendPageContentNotifications()
{
    RaiseHold();
    return SO_OK;
}

// Delivers the gathered changes only if no command or transaction still has its own hold up.
int32_t BLDocumentImpl::ResumePageContentNotifications()
{
    EndHold();
    return SO_OK;
}

// Either gathers the change or passes it to the model, depending on the hold count. While held,
// the rectangles are copied, so the caller may free its array after the call; the answer is then
// SO_OK, and the model's own result is not reported later.
int32_t BLDocumentImpl::NotifyPageContentChanged(uint32_t page, const SLRectF* rects, uint32_t count)
{
    // A null array is accepted with a count of 0. During a hold such a call still creates the
    // page's entry, so the page is notified at the end with no rectangles.
    if (rects == nullptr && count != 0) {
        return SO_BAD_PARAMETER;
    }
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        if (holdCount_ > 0) {
            std::vector<SLRectF>& pending = pendingChanges_[page];
            pending.insert(pending.end(), rects, rects + count);
            return SO_OK;
        }
    }
    // The lock is already released here: it is not recursive, and a subscriber that notifies again
    // on this thread would otherwise block on it.
    return ZP_DOCGRAPH(PDDocNotifyPageContentChanged)(doc_, page, rects, count);
}

// The common answer of the stack entries when the document has no commands stack. They return it
// before any forwarding, so their out parameters stay unwritten.
int32_t BLDocumentImpl::StackMissing() const noexcept
{
    return SO_SUCCESS_1;
}

// The temporary copy adds a reference and Detach passes that one to the caller, who has to release
// it; the document keeps its own.
int32_t BLDocumentImpl::GetCommandStack(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!commandsStack_) {
        return StackMissing();
    }
    *out = SODetails::BasicServiceObjectPtr(commandsStack_).Detach();
    return SO_OK;
}

int32_t BLDocumentImpl::Do(int32_t name, void* userData, ServiceObject** holder)
{
    if (!commandsStack_) {
        return StackMissing();
    }
    // Content changes notified while the command runs are gathered and delivered when this scope
    // ends, after the command has returned or thrown.
    HoldScope hold([this] { RaiseHold(); }, [this] { EndHold(); });
    CommandsStackApi::Do(commandsStack_.get(), name, userData, holder);
    return SO_OK;
}

// No hold is raised: a scope here would end when this call returns, which may be before the task
// has finished. The task is covered by the write lock that the SubscribeStack handlers take and
// give back.
int32_t BLDocumentImpl::DoAsync(int32_t name, void* userData, ServiceObject** future)
{
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::DoAsync(commandsStack_.get(), name, userData, future);
    return SO_OK;
}

int32_t BLDocumentImpl::DoAsyncEx(int32_t name, void* userData, ServiceObject* handler, ServiceObject** future)
{
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::DoAsyncEx(commandsStack_.get(), name, userData, handler, future);
    return SO_OK;
}

int32_t BLDocumentImpl::BeginCommandTransaction()
{
    if (!commandsStack_) {
        return StackMissing();
    }
    // This hold outlives the call and is ended by EndCommandTransaction. A Do in between raises
    // the count from 1 to 2 and back to 1, so the content changes of the whole transaction are
    // delivered together.
    RaiseHold();
    CommandsStackApi::BeginCommandTransaction(commandsStack_.get());
    return SO_OK;
}

int32_t BLDocumentImpl::EndCommandTransaction()
{
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::EndCommandTransaction(commandsStack_.get());
    // Ended after the stack has closed the transaction, so changes notified during the closing are
    // still gathered with the rest.
    EndHold();
    return SO_OK;
}

int32_t BLDocumentImpl::Undo()
{
    if (!commandsStack_) {
        return StackMissing();
    }
    // Announced before the stack moves, with 1 here and 0 in Redo, and without a check that there
    // is a step to undo. It also precedes this call's hold, so changes a subscriber notifies in
    // response are not gathered by it.
    OnUndoRedo.Raise(1);
    HoldScope hold([this] { RaiseHold(); }, [this] { EndHold(); });
    CommandsStackApi::Undo(commandsStack_.get());
    return SO_OK;
}

int32_t BLDocumentImpl::Redo()
{
    if (!commandsStack_) {
        return StackMissing();
    }
    OnUndoRedo.Raise(0);
    HoldScope hold([this] { RaiseHold(); }, [this] { EndHold(); });
    CommandsStackApi::Redo(commandsStack_.get());
    return SO_OK;
}

// Unlike Do, this raises no hold of its own: content changes notified during the task go straight
// to the model unless another hold is up.
int32_t BLDocumentImpl::ExecuteTask(int32_t name, void* userData, ServiceObject** holder)
{
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::ExecuteTask(commandsStack_.get(), name, userData, holder);
    return SO_OK;
}

int32_t BLDocumentImpl::ExecuteTaskAsync(int32_t name, void* userData, ServiceObject** future)
{
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::ExecuteTaskAsync(commandsStack_.get(), name, userData, future);
    return SO_OK;
}

int32_t BLDocumentImpl::ExecuteTaskAsyncWithCompletionHandler(int32_t name, void* userData, ServiceObject* handler,
    ServiceObject** future)
{
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::ExecuteTaskAsyncWithCompletionHandler(commandsStack_.get(), name, userData, handler, future);
    return SO_OK;
}

// The task is checked before the stack, so a null task gives SO_BAD_PARAMETER even on a document
// without a stack.
int32_t BLDocumentImpl::Execute(ServiceObject* task)
{
    if (task == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::Execute(commandsStack_.get(), task);
    return SO_OK;
}

int32_t BLDocumentImpl::ExecuteAsync(ServiceObject* task, ServiceObject** future)
{
    if (task == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::ExecuteAsync(commandsStack_.get(), task, future);
    return SO_OK;
}

// Only the task is checked; the handler is passed on to the stack as it came, null included.
int32_t BLDocumentImpl::ExecuteAsyncEx(ServiceObject* task, ServiceObject* handler, ServiceObject** future)
{
    if (task == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::ExecuteAsyncEx(commandsStack_.get(), task, handler, future);
    return SO_OK;
}

int32_t BLDocumentImpl::GetCommandsStackSize(uint32_t* undo, uint32_t* redo)
{
    if (undo == nullptr || redo == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!commandsStack_) {
        return StackMissing();
    }
    CommandsStackApi::GetStackSize(commandsStack_.get(), undo, redo);
    return SO_OK;
}

int32_t BLDocumentImpl::GetNumPages(uint32_t* count)
{
    if (count == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // The model counts in a signed integer, so the value passes through this local. It starts at 0
    // and is copied out even when the call fails, so callers have to go by the result and not by
    // the count.
    int32_t pages = 0;
    const int32_t result = ZP_DOCGRAPH(PDDocGetPageCount)(doc_, &pages);
    *count = static_cast<uint32_t>(pages);
    return result;
}

// The index is not checked against the page count; the model decides. A value above the int32_t
// range reaches it as a negative number.
int32_t BLDocumentImpl::GetPage(uint32_t index, PDPage* page)
{
    if (page == nullptr) {
        return SO_BAD_PARAMETER;
    }
    return ZP_DOCGRAPH(PDDocGetPage)(doc_, static_cast<int32_t>(index), page);
}

// Drops two sets of caches: the model's, and the drawing caches behind renderSharedData_ if there
// is one. The GarbageCollector thread purges only the first. The model's result is ignored.
int32_t BLDocumentImpl::PurgeCaches()
{
    (void)ZP_DOCGRAPH(PDDocPurgeCaches)(doc_);
    if (renderSharedData_) {
        PaintkitApi::context::PurgeCaches(renderSharedData_.get());
    }
    return SO_OK;
}

int32_t BLDocumentImpl::CreatePage(int32_t index, const SLRectF* mediaBox, PDPage* page)
{
    if (mediaBox == nullptr || page == nullptr) {
        return SO_BAD_PARAMETER;
    }
    return ZP_DOCGRAPH(PDDocCreatePage)(doc_, index, mediaBox, page);
}

int32_t BLDocumentImpl::CreatePages(int32_t index, int32_t count, const SLRectF* mediaBox)
{
    if (mediaBox == nullptr) {
        return SO_BAD_PARAMETER;
    }
    return ZP_DOCGRAPH(PDDocCreatePages)(doc_, index, count, mediaBox);
}

// Nothing is checked here, not even a null range: the arguments go to the model unchanged and its
// result is the answer.
int32_t BLDocumentImpl::DeletePages(const uint32_t* range, void* first, void* second)
{
    return ZP_DOCGRAPH(PDDocDeletePages)(doc_, range, first, second);
}

int32_t BLDocumentImpl::InsertPages(int32_t index, PDDoc source, const uint32_t* range, void* first, void* second)
{
    return ZP_DOCGRAPH(PDDocInsertPages)(doc_, index, source, range, first, second);
}

// Goes to the model instead of raising OnAnnotChanged directly; the event is raised from the
// AnnotChanged handler when the model signals. The notification hold does not apply to it.
int32_t BLDocumentImpl::NotifyAnnotChanged(int32_t operation, uint32_t page, PDAnnot annot)
{
    if (annot == nullptr) {
        return SO_BAD_PARAMETER;
    }
    return ZP_DOCGRAPH(PDDocNotifyAnnotChanged)(doc_, operation, page, annot);
}

int32_t BLDocumentImpl::GetOCConfig(PDOCConfig* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    return ZP_DOCGRAPH(PDDocGetOCConfig)(doc_, out);
}

int32_t BLDocumentImpl::CreateImageXObjectElement(ServiceObject* image, PDEElement* out)
{
    if (image == nullptr || out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // Built into a local so that the caller's out is written only on success.
    PDEElement element = nullptr;
    const int32_t result =
        CreateImageElement(image, ImageBuilderTables{ZURA::ProxyTables::Read(), ZURA::ProxyTables::Write()}, &element);
    if (result != SO_OK) {
        return result;
    }
    // The builder can succeed without producing an element; that is turned into an error, so SO_OK
    // guarantees a non-null element.
    if (element == nullptr) {
        return kImageFormatNotSupported;
    }
    *out = element;
    return SO_OK;
}

// The member hides the free function of the same name, so the call below needs its namespace. The
// reference it returns is detached and belongs to the caller.
int32_t BLDocumentImpl::VerifySignature(AFPDField field, ServiceObject** out)
{
    if (field == nullptr || out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    const ZURA::FieldWrapper wrapper = ZURA::FieldWrapper::Share(field);
    *out = domainset::VerifySignature(wrapper).Detach();
    return SO_OK;
}

// Raises the event directly, without the model. Only first must be non-zero; second is passed on
// unchecked.
int32_t BLDocumentImpl::NotifyDocumentSigned(uintptr_t first, uintptr_t second)
{
    if (first == 0) {
        return SO_BAD_PARAMETER;
    }
    OnDocumentSigned.Raise(first, second);
    return SO_OK;
}

int32_t BLDocumentImpl::IsDocumentSigned(PDBool* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // Asked of the forms interface on each call; NotifyDocumentSigned stores nothing that this
    // could answer from.
    return ZP_FORMS(AFPDDocIsSigned)(doc_, out);
}

} // namespace domainset
