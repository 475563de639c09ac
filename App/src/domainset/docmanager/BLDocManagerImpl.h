// The document manager ("DocManager"): numbers the documents it creates and
// opens, keeps the registered ones with their open counts, opens files at
// once or as a task on the worker pool, converts other formats through the
// converter-factory registry and closes documents, sending the document
// events on the way.
#pragma once
#include "docmanager/Scribwells.h"

#include <bl/details/DocManager.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace domainset {

class BLDocManagerImpl;

// The body of one open request: run at once or as "Task_OpenDocument".
struct OpenDocumentTaskBody {
    BLDocManagerImpl* manager = nullptr;
    std::u16string path;
    std::u16string title;
    int32_t flags = 0;
    int32_t id = 0;
    BLDocManagerApi::PasswordCallback passwordCallback = nullptr;
    void* passwordContext = nullptr;

    // The document, or none for a file that gives none (unsupported, a
    // template); a failure is announced and raised on.
    SODetails::BasicServiceObjectPtr Run(ServiceObject* controller);

private:
    SODetails::BasicServiceObjectPtr OpenOrFind(const std::u16string& path, const std::u16string& title,
        ServiceObject* controller);
    SODetails::BasicServiceObjectPtr Convert(std::u16string& currentPath, ServiceObject* controller);
};

class BLDocManagerImpl {
public:
    BLDocManagerImpl();
    ~BLDocManagerImpl();
    BLDocManagerImpl(const BLDocManagerImpl&) = delete;
    BLDocManagerImpl& operator=(const BLDocManagerImpl&) = delete;

    void AttachServiceObject(ServiceObject* self) noexcept { self_ = self; }

    // Entries, in table order.
    int32_t CreateDocument(ServiceObject** out);
    int32_t NewDocument(ServiceObject** out);
    int32_t OpenDocument(const BLDocManagerApi::OpenDocumentParams* params);
    int32_t OpenDocumentEx(const BLDocManagerApi::OpenDocumentExParams* params);
    int32_t CloseDocument(uint32_t async, ServiceObject* document);
    int32_t InitRecentDocumentList();
    int32_t GetRecentDocumentList(ServiceObject** out);
    int32_t GetOpenFilters(uint32_t flags, char16_t* buffer, uint32_t capacity, uint32_t* outLength);
    int32_t GetOpenFormats(uint32_t flags, char16_t* buffer, uint32_t capacity, uint32_t* outLength);
    int32_t RegisterScribwellFactory(ServiceObject* factory);
    int32_t UnregisterScribwellFactory(ServiceObject* factory);
    int32_t IsSupportedFormat(const char16_t* extension, uint8_t* out);
    int32_t IncreaseNewDocsIndex();
    int32_t GetNewDocsIndex(int32_t* out);

    // Used by the open task.
    const Scribwells& Converters() const noexcept { return converters_; }
    // The registered document with this path, its open count raised and,
    // with a controller, handed to it as the result; none when no
    // registered document has the path.
    SODetails::BasicServiceObjectPtr FindByPath(const std::u16string& path, ServiceObject* controller);
    void Register(int32_t id, ServiceObject* document);

    // Held while one path is found or opened: two opens of the same path on
    // two workers would otherwise both miss the other's document and make
    // two documents of one file.
    class PathGuard {
    public:
        PathGuard(BLDocManagerImpl& manager, const std::u16string& path);
        ~PathGuard();
        PathGuard(const PathGuard&) = delete;
        PathGuard& operator=(const PathGuard&) = delete;

    private:
        BLDocManagerImpl& manager_;
        std::u16string path_;
        std::shared_ptr<std::mutex> lock_;
    };

    std::u16string OpenFiltersText(uint32_t flags) const;
    std::u16string OpenFormatsText(uint32_t flags) const;

private:
    SODetails::BasicServiceObjectPtr MakeDocument(bool numbered);
    void CloseBody(ServiceObject* document, uint32_t id);

    struct OpenEntry {
        SODetails::BasicServiceObjectPtr document;
        int32_t openCount = 1;
    };

    ServiceObject* self_ = nullptr;
    int32_t openTaskName_ = -1;
    int32_t closeTaskName_ = -1;
    Scribwells converters_;
    std::recursive_mutex openLock_;
    std::map<uint32_t, OpenEntry> openDocuments_;
    std::mutex pathLocksMutex_;
    std::map<std::u16string, std::shared_ptr<std::mutex>> pathLocks_;
    SODetails::BasicServiceObjectPtr recentList_;
    int32_t lastDocumentId_ = 0;
};

using BLDocManagerInterface = BLDocManagerApi::Interface<BLDocManagerImpl>;
using BLDocManagerObject = SODetails::ServiceObjectCppTheConcrete<BLDocManagerInterface, BLDocManagerImpl>;

// A result holder over an opened document: its GetResult writes the
// document's pointer (no new reference).
SODetails::BasicServiceObjectPtr MakeOpenResultHolder(ServiceObject* document);

// A new document manager with one reference for the caller.
SODetails::BasicServiceObjectPtr CreateDocManager();

} // namespace domainset
