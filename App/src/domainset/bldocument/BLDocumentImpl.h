// The business-logic document: one object per open document, handed out as
// a "BLDocument" service object. It owns the document model's handle and
// the services built on it (render shared data, commands stack, font host,
// JavaScript context, cache purger), and keeps the path, title, flags, the
// password that opened it and its two lock counts.
#pragma once
#include "bldocument/GarbageCollector.h"

#include <bl/details/Document.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EventSubscription.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace domainset {

// What the document manager knows of a file it opens.
struct OpenCtx {
    uint32_t documentId = 0;
    std::u16string path;
    std::u16string title; // may be empty: the file name without extension is used
    bool cloud = false;
    bool tempFile = false;
};

class BLDocumentImpl {
public:
    BLDocumentImpl() = default;
    ~BLDocumentImpl();
    BLDocumentImpl(const BLDocumentImpl&) = delete;
    BLDocumentImpl& operator=(const BLDocumentImpl&) = delete;

    void AttachServiceObject(ServiceObject* self) noexcept { self_ = self; }

    // The two ways a document comes to be; each raises ServiceObjectException
    // on failure (the object is then released by its maker).
    void ConstructNew(uint32_t documentId, bool numbered, bool cleanAllowed);
    void ConstructOpened(const OpenCtx& context, PDPasswordCallback callback, void* callbackContext,
        _SLProgressMonitorRec* monitor, void* monitorContext);

    uint32_t DocumentId() const noexcept { return documentId_; }

    // Entries of "BLDocument", in table order.
    int32_t RequestPermissions(uint32_t objectType, uint32_t operation, PDBool* allowed);
    int32_t Save(const _PDDocSaveParamsRec* params);
    int32_t SaveAs(const _PDDocSaveParamsRec* params);
    int32_t GetNumPages(uint32_t* count);
    int32_t GetPage(uint32_t index, PDPage* page);
    int32_t PurgeCaches();
    int32_t GetRenderSharedData(ServiceObject** out);
    int32_t GetTitle(const char16_t** out);
    int32_t GetSearchEngine(ServiceObject** out);
    int32_t GetVersion(int16_t* version);
    int32_t GetInfo(_PDDocInfoRec* info);
    int32_t GetFilePath(const char16_t** out);
    int32_t GetFileSize(int64_t* size);
    int32_t GetPDDoc(PDDoc* out);
    int32_t CreatePage(int32_t index, const SLRectF* mediaBox, PDPage* page);
    int32_t CreatePages(int32_t index, int32_t count, const SLRectF* mediaBox);
    int32_t DeletePages(const uint32_t* range, void* first, void* second);
    int32_t InsertPages(int32_t index, PDDoc source, const uint32_t* range, void* first, void* second);
    int32_t GetCommandStack(ServiceObject** out);
    int32_t Do(int32_t name, void* userData, ServiceObject** holder);
    int32_t DoAsync(int32_t name, void* userData, ServiceObject** future);
    int32_t DoAsyncEx(int32_t name, void* userData, ServiceObject* handler, ServiceObject** future);
    int32_t BeginCommandTransaction();
    int32_t EndCommandTransaction();
    int32_t Undo();
    int32_t Redo();
    int32_t ExecuteTask(int32_t name, void* userData, ServiceObject** holder);
    int32_t ExecuteTaskAsync(int32_t name, void* userData, ServiceObject** future);
    int32_t ExecuteTaskAsyncWithCompletionHandler(int32_t name, void* userData, ServiceObject* handler,
        ServiceObject** future);
    int32_t Execute(ServiceObject* task);
    int32_t ExecuteAsync(ServiceObject* task, ServiceObject** future);
    int32_t ExecuteAsyncEx(ServiceObject* task, ServiceObject* handler, ServiceObject** future);
    int32_t SuspendPageContentNotifications();
    int32_t ResumePageContentNotifications();
    int32_t NotifyPageContentChanged(uint32_t page, const SLRectF* rects, uint32_t count);
    int32_t GetFontHost(ServiceObject** out);
    int32_t SetModified(int32_t value);
    int32_t IsModified(PDBool* out);
    int32_t IsCloud(PDBool* out);
    int32_t IsTempFile(PDBool* out);
    int32_t CreateImageXObjectElement(ServiceObject* image, PDEElement* out);
    int32_t GetLockedState(uint32_t* out);
    int32_t LockDocument(uint32_t flags);
    int32_t UnlockDocument(uint32_t flags);
    int32_t GetCommandsStackSize(uint32_t* undo, uint32_t* redo);
    int32_t GetPassword(const char16_t** out);
    int32_t GetOCConfig(PDOCConfig* out);
    int32_t NotifyAnnotChanged(int32_t operation, uint32_t page, PDAnnot annot);
    int32_t VerifySignature(AFPDField field, ServiceObject** out);
    int32_t NotifyDocumentSigned(uintptr_t first, uintptr_t second);
    int32_t IsDocumentSigned(PDBool* out);
    int32_t GetJavaScriptContext(ServiceObject** out);

    // The events, in table order.
    BLDocumentApi::OnUndoRedoList OnUndoRedo;
    BLDocumentApi::OnPageLoadedList OnPageLoaded;
    BLDocumentApi::OnPagesChangedList OnPagesChanged;
    BLDocumentApi::OnPageContentChangedList OnPageContentChanged;
    BLDocumentApi::OnModifiedChangedList OnModifiedChanged;
    BLDocumentApi::OnSavedList OnSaved;
    BLDocumentApi::OnLockedStateChangedList OnLockedStateChanged;
    BLDocumentApi::OnCommandsStackSizeChangedList OnCommandsStackSizeChanged;
    BLDocumentApi::OnOCConfigChangedList OnOCConfigChanged;
    BLDocumentApi::OnAttachmentChangedList OnAttachmentChanged;
    BLDocumentApi::OnAnnotChangedList OnAnnotChanged;
    BLDocumentApi::OnDocumentSignedList OnDocumentSigned;

    // The document's own password request (also the model's callback).
    static int32_t SL_STDCALL RequestPassword(void* context, const char16_t** password);

    // Operations behind the entries.
    void SetModifiedFlag(bool value);
    void RemoveTempFile(const std::u16string& path);
    void InitJavaScript();

private:
    enum class SaveKind { Save, SaveAs };
    int32_t SaveImpl(const _PDDocSaveParamsRec* params, SaveKind kind);
    void CommonSetUp();
    void SubscribeModelSignals();
    void UnsubscribeModelSignals() noexcept;
    void SubscribeStack();
    void OnStackSizeChanged(uint32_t undo, uint32_t redo);
    uint32_t LockedState() const noexcept;
    // The write count's 0 -> 1 step of an asynchronous task.
    void TakeWriteLock();
    bool ForcedModified() const noexcept { return tempFile_ && !cleanAllowed_; }

    // The notification hold around commands.
    void RaiseHold();
    void EndHold();

    int32_t StackMissing() const noexcept;

    ServiceObject* self_ = nullptr;
    uint32_t documentId_ = 0;
    std::u16string path_;
    std::u16string title_;
    PDDoc doc_ = nullptr;
    bool cloud_ = false;
    bool tempFile_ = true;
    bool cleanAllowed_ = false;
    // Set when something was marked modified outside the commands stack
    // since the last save: emptying the stack then does not make the
    // document clean.
    bool modifiedOutsideStack_ = false;
    std::u16string password_;
    // The render context of "PaintkitService", whose PurgeCaches drops the
    // drawing caches the document's pages share.
    SODetails::BasicServiceObjectPtr renderSharedData_;
    SODetails::BasicServiceObjectPtr searchEngine_;
    // Guards the making of the search engine on first use.
    std::mutex searchEngineMutex_;
    SODetails::BasicServiceObjectPtr commandsStack_;
    SODetails::BasicServiceObjectPtr fontHost_;
    SOEvent::SubscriptionSet subscriptions_;
    bool modelSignalsSubscribed_ = false;
    std::shared_ptr<GarbageCollector> garbageCollector_;
    // Changed from worker threads (asynchronous tasks take the write lock):
    // the 0 <-> 1 steps are decided by the atomic operation itself.
    std::atomic<int32_t> readLockCount_{0};
    std::atomic<int32_t> writeLockCount_{0};
    // The hold count and the pending page-content changes, changed by the
    // threads that run commands.
    std::mutex holdMutex_;
    int32_t holdCount_ = 0;
    std::map<uint32_t, std::vector<SLRectF>> pendingChanges_;
    SODetails::BasicServiceObjectPtr javaScriptContext_;
};

// The module-wide counter of numbered new documents.
uint32_t IncreaseNewDocsIndex() noexcept;
uint32_t GetNewDocsIndex() noexcept;

} // namespace domainset
