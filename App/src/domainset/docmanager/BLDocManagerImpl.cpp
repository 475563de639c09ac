/*
 * Creates, opens and closes documents and keeps the table of registered ones, each with a count of
 * its opens, under openLock_. A new document is made and sized in MakeDocument; an open runs an
 * OpenDocumentTaskBody and a close runs CloseBody, either directly or inside a task given to the
 * task executer. FindByPath adds an open to a document already in the table, and CloseBody takes
 * one away. The manager also builds the filter and format texts for opening files from fixed PDF
 * patterns and the registered converter factories.
 */
#include "docmanager/BLDocManagerImpl.h"

#include "docmanager/RecentDocumentList.h"

#include "bldocument/DocumentFactories.h"
#include "bldocument/DocumentSupport.h"
#include "payloads/DocumentPayloads.h"
#include "startup/ModuleState.h"

#include <commands-manager/details/CommandsStack.h>
#include <docgraph-proxy/Page.h>
#include <docgraph-proxy/ProxyTables.h>
#include <task/Task.h>
#include <task/details/TaskController.h>
#include <task/details/TaskExecuter.h>

#include <service-common/MessageFormat.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/Options.h>

#include <atom/atom.h>

#include <algorithm>
#include <cstring>

namespace domainset {
namespace {

using namespace BLDocManagerApi;

// Gives -1 when the name has no atom, so a failed lookup does not stop the manager from being
// constructed.
int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    if (SLGetAtomFromString(name, &atom) != 0) {
        return -1;
    }
    return atom;
}

std::u16string Translate(const std::u16string& text)
{
    return SP::LocaleManagerHolder::Instance().Translate(text);
}

bool EmptyPath(const char16_t* path)
{
    return path == nullptr || path[0] == u'\0';
}

// Lets a caller ask for the length first. Example: for a text of 12 units, a null buffer with
// capacity 0 gives outLength 12 and SO_SUCCESS_9; a second call with capacity 12 copies the text
// and gives SO_OK. Nothing is copied when the buffer is too small, and no terminator is written,
// so the caller must use the length.
int32_t CopyText(const std::u16string& text, char16_t* buffer, uint32_t capacity, uint32_t* outLength)
{
    if (outLength == nullptr || (buffer == nullptr && capacity != 0)) {
        return SO_BAD_PARAMETER;
    }
    *outLength = static_cast<uint32_t>(text.size());
    if (capacity < text.size()) {
        return SO_SUCCESS_9;
    }
    std::copy(text.begin(), text.end(), buffer);
    return SO_OK;
}

// The paper of the layout options as the size of the new document's first
// page; a template without pages gets one page of that paper, so that a new
// document always has the size asked for. An id outside the table (or a row
// without size) leaves the document as the template made it.
void ApplyPageSize(ServiceObject* document)
{
    BLDocumentImpl& impl = BLDocumentObject::ImplOf(document);
    uint32_t pages = 0;
    if (impl.GetNumPages(&pages) != SO_OK) {
        return;
    }
    int32_t paperId = 0;
    {
        auto& value = __TypeSettingOptions::Instance().Layout.PageSize;
        paperId = TypedValue::Get(value);
    }
    const auto size = PaperSizeToPoints(paperId);
    if (!size) {
        DOMAINSET_LOG(LoggerClient::kError,
            SODetails::FormatPositional(u"Unknown paper size %1%: the new page keeps its size",
                {SODetails::DecimalText(paperId)}));
        return;
    }
    ZURA::Page page;
    if (pages == 0) {
        if (size->first <= 0 || size->second <= 0) {
            return;
        }
        const SLRectF media{0, size->second, size->first, 0};
        (void)impl.CreatePage(-1, &media, page.Receive());
        return;
    }
    // Only the first page is resized; further pages of a template keep the size they have.
    if (impl.GetPage(0, page.Receive()) != SO_OK || page.Get() == nullptr) {
        return;
    }
    const SLRectF box{0, 0, size->first, size->second};
    // A page whose boxes could not be set is still a page.
    (void)ZP_DOCGRAPH(PDPageSetCropBox)(page.Get(), &box);
    (void)ZP_DOCGRAPH(PDPageSetMediaBox)(page.Get(), &box);
}

} // namespace

BLDocManagerImpl::BLDocManagerImpl()
    : openTaskName_(AtomOf(BLDocManagerTasks::kOpenDocument)), closeTaskName_(AtomOf(BLDocManagerTasks::kCloseDocument))
{
}

// The table is swapped out under the lock and cleared after it, so documents are destroyed without
// openLock_ held. The converters are cleared only once the table's documents have been released.
BLDocManagerImpl::~BLDocManagerImpl()
{
    recentList_.Reset();
    std::map<uint32_t, OpenEntry> entries;
    {
        std::lock_guard guard(openLock_);
        entries.swap(openDocuments_);
    }
    entries.clear();
    converters_.Clear();
}

// The numbered argument decides three things: the number in the title, whether the document may
// count as unmodified before its first save, and whether it enters the table of open documents. An
// unregistered document belongs to the caller alone, and CloseBody sends no close event for it.
SODetails::BasicServiceObjectPtr BLDocManagerImpl::MakeDocument(bool numbered)
{
    const int32_t id = ++lastDocumentId_;
    SODetails::BasicServiceObjectPtr document = CreateNewDocument(static_cast<uint32_t>(id), numbered, numbered);
    if (numbered) {
        Register(id, document.get());
    }
    ApplyPageSize(document.get());
    return document;
}

// Makes an unnumbered, unregistered document. The out pointer is cleared first, so it is null if
// making the document raises.
int32_t BLDocManagerImpl::CreateDocument(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = nullptr;
    *out = MakeDocument(false).Detach();
    return SO_OK;
}

// As CreateDocument, but numbered and registered: the table holds a reference besides the one
// given to the caller, so the document stays open until CloseDocument.
int32_t BLDocManagerImpl::NewDocument(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = nullptr;
    *out = MakeDocument(true).Detach();
    return SO_OK;
}

int32_t BLDocManagerImpl::OpenDocument(const OpenDocumentParams* params)
{
    if (params == nullptr || params->path == nullptr) {
        return SO_BAD_PARAMETER;
    }
    int32_t id = 0;
    // Only the low byte carries the flag, so 0x100 counts as synchronous; CloseDocument reads its
    // argument the same way.
    const bool async = (params->async & 0xFF) != 0;
    // The simple open is the extended one with no title, no password callback, and with events and
    // registration switched on. The id goes to a local that is dropped, and an empty path is
    // refused by OpenDocumentEx.
    const OpenDocumentExParams ex{params->path, u"", kOpenSendEvents | kOpenRegister | (async ? kOpenAsync : 0),
        nullptr, nullptr, params->outDocument, &id};
    return OpenDocumentEx(&ex);
}

int32_t BLDocManagerImpl::OpenDocumentEx(const OpenDocumentExParams* params)
{
    if (params == nullptr || EmptyPath(params->path)) {
        return SO_BAD_PARAMETER;
    }
    // The id is taken and reported before the open runs, so the caller of an asynchronous open
    // knows it before the document exists. A failed open uses up its id, so gaps in the numbering
    // are normal.
    const int32_t id = ++lastDocumentId_;
    if (params->outId != nullptr) {
        *params->outId = id;
    }
    auto body = std::make_shared<OpenDocumentTaskBody>();
    body->manager = this;
    body->path = params->path;
    body->title = params->title != nullptr ? params->title : u"";
    body->flags = params->flags;
    body->id = id;
    body->passwordCallback = params->passwordCallback;
    body->passwordContext = params->passwordContext;

    // A synchronous open runs on the calling thread and needs outDocument, which receives the
    // caller's reference. The asynchronous path below does not write it.
    if ((params->flags & kOpenAsync) == 0) {
        if (params->outDocument == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *params->outDocument = body->Run(nullptr).Detach();
        return SO_OK;
    }

    SODetails::BasicServiceObjectPtr executer;
    // A lookup that raises is only logged here; it then meets the same null check as an empty
    // answer, so both end in SO_NOT_INITIALIZED.
    try {
        executer = SP::QueryServiceObject(TaskExecuterApi::kServiceName);
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kVerbose);
    }
    if (!executer) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "BLDocManagerImpl::OpenDocumentEx",
            __FILE__, __LINE__);
    }
    // The task keeps the manager alive until it has run: a manager released
    // meanwhile would leave the body with a dangling manager.
    SODetails::BasicServiceObjectPtr keep = SODetails::BasicServiceObjectPtr::Share(self_);
    SODetails::BasicServiceObjectPtr task = MakeTask(
        [body, keep](ServiceObject* controller) -> int32_t {
            SODetails::BasicServiceObjectPtr document = body->Run(controller);
            // This is the task's own result, telling a document (SO_SUCCESS_1) from none (SO_OK).
            // OpenDocumentEx itself answers SO_OK once the task has been handed over.
            return document ? SO_SUCCESS_1 : SO_OK;
        },
        openTaskName_, id);
    if (!task) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "BLDocManagerImpl::OpenDocumentEx",
            __FILE__, __LINE__);
    }
    TaskExecuterApi::ExecuteTaskAsync(executer.get(), task.get(), nullptr);
    return SO_OK;
}

int32_t BLDocManagerImpl::CloseDocument(uint32_t async, ServiceObject* document)
{
    // Only documents of this module carry the id a close needs.
    if (document == nullptr || document->interfaceName == nullptr
        || std::strcmp(document->interfaceName, BLDocumentApi::kInterfaceName) != 0) {
        return SO_BAD_PARAMETER;
    }
    const uint32_t id = BLDocumentObject::ImplOf(document).DocumentId();
    if ((async & 0xFF) == 0) {
        CloseBody(document, id);
        return SO_OK;
    }
    SODetails::BasicServiceObjectPtr executer;
    try {
        executer = SP::QueryServiceObject(TaskExecuterApi::kServiceName);
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kVerbose);
        // Where an asynchronous open raises, a close without an executer answers SO_SUCCESS_1, and
        // the document has not been closed.
        return SO_SUCCESS_1;
    }
    if (!executer) {
        return SO_SUCCESS_1;
    }
    SODetails::BasicServiceObjectPtr keep = SODetails::BasicServiceObjectPtr::Share(self_);
    // The caller may release its reference as soon as this function returns; held keeps the
    // document alive until the task has run, and keep does the same for the manager.
    SODetails::BasicServiceObjectPtr held = SODetails::BasicServiceObjectPtr::Share(document);
    SODetails::BasicServiceObjectPtr task = MakeTask(
        [this, keep, held, id](ServiceObject*) -> int32_t {
            CloseBody(held.get(), id);
            return SO_OK;
        },
        closeTaskName_, static_cast<int32_t>(id));
    if (!task) {
        return SO_SUCCESS_1;
    }
    TaskExecuterApi::ExecuteTaskAsync(executer.get(), task.get(), nullptr);
    return SO_OK;
}

// The work of a close, for the direct call and the task alike: empties the commands stack, takes
// one open off the table entry and sends the close event if the id is registered.
void BLDocManagerImpl::CloseBody(ServiceObject* document, uint32_t id)
{
    SODetails::BasicServiceObjectPtr stack;
    if (SODetails::CallEntry<BLDocumentApi::ObjectOutFn>(document, BLDocumentApi::kGetCommandStack, stack.Receive())
            == SO_OK
        && stack) {
        CommandsStackApi::Clear(stack.get());
    }
    bool found = false;
    // Declared outside the locked block so that the table's reference is dropped at the end of the
    // function: after the event has been sent and without openLock_ held.
    SODetails::BasicServiceObjectPtr released;
    {
        std::lock_guard guard(openLock_);
        const auto it = openDocuments_.find(id);
        if (it != openDocuments_.end()) {
            found = true;
            // The count goes down only if the entry holds this very document. Example: a file
            // opened twice has a count of 2; the first close leaves 1 and the entry stays, the
            // second reaches 0 and the entry is erased.
            if (it->second.document.get() == document && --it->second.openCount <= 0) {
                released = std::move(it->second.document);
                openDocuments_.erase(it);
            }
        }
    }
    if (found) {
        const char16_t* title = nullptr;
        BLDocumentApi::GetTitle(document, &title);
        SODetails::BasicServiceObjectPtr notification = BLDocManagerNotificationObject::Create(static_cast<int32_t>(id),
            std::u16string(title != nullptr ? title : u""), document, 0);
        SendDocumentEvent(BLDocumentEvents::kClose, notification.get(), nullptr);
    }
}

// Looks for an open document by its path and counts a further open on it, which a later CloseBody
// has to take off again. With a controller, the document is also set as the task's result. The
// result is empty when nothing matches.
SODetails::BasicServiceObjectPtr BLDocManagerImpl::FindByPath(const std::u16string& path, ServiceObject* controller)
{
    std::lock_guard guard(openLock_);
    for (auto& [id, entry] : openDocuments_) {
        const char16_t* filePath = nullptr;
        BLDocumentApi::GetFilePath(entry.document.get(), &filePath);
        // The comparison is exact, so another letter case or separator makes a different path.
        // Documents without a path are passed over.
        if (filePath == nullptr || *filePath == u'\0' || path != filePath) {
            continue;
        }
        ++entry.openCount;
        if (controller != nullptr) {
            SODetails::BasicServiceObjectPtr holder = MakeOpenResultHolder(entry.document.get());
            TaskControllerApi::SetResult(controller, holder.get());
        }
        // The first match is the document: a second entry with the same
        // path would only be handed out and never released.
        return entry.document;
    }
    return {};
}

// Serializes work on one path while other paths go on. The mutex for the path is found or made
// under pathLocksMutex_, and sharing it there raises its use count before anybody could erase it.
BLDocManagerImpl::PathGuard::PathGuard(BLDocManagerImpl& manager, const std::u16string& path)
    : manager_(manager), path_(path)
{
    {
        std::lock_guard guard(manager_.pathLocksMutex_);
        std::shared_ptr<std::mutex>& lock = manager_.pathLocks_[path_];
        if (!lock) {
            lock = std::make_shared<std::mutex>();
        }
        lock_ = lock;
    }
    // Waits after pathLocksMutex_ has been released; waiting with it held would block guards of
    // all other paths, and the current owner could not finish its destructor.
    lock_->lock();
}

BLDocManagerImpl::PathGuard::~PathGuard()
{
    // While another guard waits, the use count is at least 3 (map, this guard, the waiter), so the
    // entry stays and the waiter's own destructor removes it later. New guards copy the pointer
    // under pathLocksMutex_, so the count cannot grow between the check and the erase.
    lock_->unlock();
    std::lock_guard guard(manager_.pathLocksMutex_);
    const auto it = manager_.pathLocks_.find(path_);
    // The map's and this guard's references only: nobody else waits.
    if (it != manager_.pathLocks_.end() && it->second.use_count() == 2) {
        manager_.pathLocks_.erase(it);
    }
}

// The entry takes its own reference and starts with a count of 1 for the open that made it, so a
// single CloseBody is enough to remove it.
void BLDocManagerImpl::Register(int32_t id, ServiceObject* document)
{
    std::lock_guard guard(openLock_);
    openDocuments_[static_cast<uint32_t>(id)] = OpenEntry{SODetails::BasicServiceObjectPtr::Share(document), 1};
}

// Makes the list once; a repeated call answers SO_SUCCESS_1. A failure is logged and not passed
// on: recentList_ stays empty, GetRecentDocumentList then answers SO_SUCCESS_1, and a later call
// here tries again.
int32_t BLDocManagerImpl::InitRecentDocumentList()
{
    if (recentList_) {
        return SO_SUCCESS_1;
    }
    try {
        recentList_ = CreateRecentDocumentList();
    } catch (const ServiceObjectException& error) {
        DOMAINSET_LOG(LoggerClient::kError, u"Fail to create recent document list because " + error.Message());
    }
    return SO_OK;
}

int32_t BLDocManagerImpl::GetRecentDocumentList(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!recentList_) {
        return SO_SUCCESS_1;
    }
    *out = SODetails::BasicServiceObjectPtr(recentList_).Detach();
    return SO_OK;
}

std::u16string BLDocManagerImpl::OpenFiltersText(uint32_t flags) const
{
    const bool option = (flags & kFilterFactoryOption) != 0;
    const bool noPdf = (flags & kFilterNoPdf) != 0;
    const bool noConverters = (flags & kFilterNoConverters) != 0;
    const std::u16string pdfPatterns = u"*.pdf;*.wwf";
    std::u16string text;
    if ((flags & kFilterNoAllSupported) == 0) {
        const std::u16string formats = noConverters ? std::u16string() : converters_.GetOpenFormats(option);
        std::u16string list;
        if (noPdf) {
            list = formats;
        } else {
            list = pdfPatterns;
            if (!formats.empty()) {
                list += u";" + formats;
            }
        }
        // The pattern list is used twice, once in the visible name and once after the slash as the
        // actual filter.
        text = SODetails::FormatPositional(u"%1% (%2%)/%2%", {Translate(u"All Supported Formats"), list});
    }
    if (!noPdf) {
        text += u"|" + Translate(u"PDF Files") + u" (*.pdf;*.wwf)/*.pdf;*.wwf";
    }
    if (!noConverters) {
        const std::u16string filters = converters_.GetOpenFilters(option);
        if (!filters.empty()) {
            text += u"|" + filters;
        }
    }
    if ((flags & kFilterNoAllFiles) == 0) {
        text += u"|" + Translate(u"All Files") + u"/*.*";
    }
    return text;
}

// Gives only the patterns, without names. The semicolon is added just when converter formats
// follow, so the list does not end in a separator.
std::u16string BLDocManagerImpl::OpenFormatsText(uint32_t flags) const
{
    const std::u16string formats = (flags & kFilterNoConverters) != 0
        ? std::u16string()
        : converters_.GetOpenFormats((flags & kFilterFactoryOption) != 0);
    if ((flags & kFilterNoPdf) != 0) {
        return formats;
    }
    return formats.empty() ? std::u16string(u"*.pdf;*.wwf") : u"*.pdf;*.wwf;" + formats;
}

int32_t BLDocManagerImpl::GetOpenFilters(uint32_t flags, char16_t* buffer, uint32_t capacity, uint32_t* outLength)
{
    // Checked before the text is built, so a bad call does not reach the converters or the
    // translation.
    if (outLength == nullptr || (buffer == nullptr && capacity != 0)) {
        return SO_BAD_PARAMETER;
    }
    return CopyText(OpenFiltersText(flags), buffer, capacity, outLength);
}

int32_t BLDocManagerImpl::GetOpenFormats(uint32_t flags, char16_t* buffer, uint32_t capacity, uint32_t* outLength)
{
    if (outLength == nullptr || (buffer == nullptr && capacity != 0)) {
        return SO_BAD_PARAMETER;
    }
    return CopyText(OpenFormatsText(flags), buffer, capacity, outLength);
}

// A registered factory contributes to the filter and format texts and to IsSupportedFormat, so
// texts fetched earlier can be out of date after this call.
int32_t BLDocManagerImpl::RegisterScribwellFactory(ServiceObject* factory)
{
    if (factory == nullptr) {
        return SO_BAD_PARAMETER;
    }
    converters_.Register(factory);
    return SO_OK;
}

int32_t BLDocManagerImpl::UnregisterScribwellFactory(ServiceObject* factory)
{
    if (factory == nullptr) {
        return SO_BAD_PARAMETER;
    }
    converters_.Unregister(factory);
    return SO_OK;
}

int32_t BLDocManagerImpl::IsSupportedFormat(const char16_t* extension, uint8_t* out)
{
    if (extension == nullptr || out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = converters_.IsSupported(extension) ? 1 : 0;
    return SO_OK;
}

int32_t BLDocManagerImpl::IncreaseNewDocsIndex()
{
    // The qualification is needed: the member has the same name, and an unqualified call would
    // call itself without end.
    domainset::IncreaseNewDocsIndex();
    return SO_OK;
}

int32_t BLDocManagerImpl::GetNewDocsIndex(int32_t* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = static_cast<int32_t>(domainset::GetNewDocsIndex());
    return SO_OK;
}

SODetails::BasicServiceObjectPtr CreateDocManager()
{
    static_assert(BLDocManagerInterface::tableSize == kTableSize, "the manager's table is 14 entries");
    // Bound before the manager exists, so its methods find the model's functions in place.
    ZURA::ProxyTables::Bind();
    return BLDocManagerObject::Create();
}

} // namespace domainset
