// The document's construction and destruction, the password request,
// saving, the modified flag, locking, permissions and the JavaScript
// start-up.
#include "bldocument/BLDocumentImpl.h"

#include "bldocument/DocumentSupport.h"
#include "payloads/DocumentPayloads.h"
#include "startup/ModuleState.h"

#include <bl/SearchEngine.h>
#include <commands-manager/details/CommandsManager.h>
#include <commands-manager/details/CommandsStack.h>
#include <docgraph-proxy/ProxyTables.h>
#include <paintkit/PaintkitSlots.h>
#include <fonthost/DocumentFontHost.h>
#include <search/SearchEngine.h>
#include <support-proxy/JavaScriptServiceSlots.h>

#include <service-common/EntryCall.h>
#include <service-common/FileSystemSlots.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerHolder.h>

#include <hubloader/hubloader.h>

#include <platform/IgnoreError.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace domainset {
namespace {

// Process-wide counter behind the numbered titles. It holds the last number given out, so 0 means
// none yet and the first numbered document gets 1.
std::atomic<uint32_t> newDocsIndex{0};

// With this flag SaveImpl returns straight after a successful write, so the open document keeps
// its path, title, temporary state, modified flag and commands stack.
constexpr uint32_t kCopyFlag = PD_SAVE_COPY;

// The line comes in as an argument because __LINE__ written here would give the line of this
// throw, not that of the failing step. It does not return, so callers need no return statement
// after it.
[[noreturn]] void Raise(int32_t code, const std::u16string& message, const char* function, int line)
{
    throw ServiceObjectException(code, message, function, __FILE__, line);
}

std::u16string Translate(const std::u16string& text)
{
    return SP::LocaleManagerHolder::Instance().Translate(text);
}

// The counter moves only when a number is wanted, so unnumbered titles leave no gaps. After two
// numbered documents the next call takes 3 and puts it in place of %1% in the translated pattern.
std::u16string NewTitle(bool numbered)
{
    if (!numbered) {
        return Translate(u"New Portable Document");
    }
    const uint32_t index = IncreaseNewDocsIndex();
    return SODetails::FormatPositional(Translate(u"New Portable Document %1%"), {SODetails::DecimalText(index)});
}

// The local date and time, with the offset from UTC in whole hours.
PDDateRec LocalDateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The result goes into the local structure, not into the static buffer that localtime shares
    // between threads.
    localtime_r(&now, &local);
    PDDateRec date{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become year 2024 and month 1.
    date.year = static_cast<uint16_t>(local.tm_year + 1900);
    date.month = static_cast<uint16_t>(local.tm_mon + 1);
    date.day = static_cast<uint16_t>(local.tm_mday);
    date.hour = static_cast<uint16_t>(local.tm_hour);
    date.minute = static_cast<uint16_t>(local.tm_min);
    date.second = static_cast<uint16_t>(local.tm_sec);
    // Integer division drops the part below an hour, towards zero: 19800 seconds give 5 and -12600
    // give -3.
    date.utcOffsetHours = static_cast<int16_t>(local.tm_gmtoff / 3600);
    return date;
}

// Asks twice: the first call, without a buffer, yields the length, and the second fills a string
// of that size. A failure of either gives an empty string, not an exception.
std::u16string ModulesRoot()
{
    uint32_t length = 0;
    if (ServiceProviderGetModulesRootDirectory(nullptr, &length) != 0) {
        return {};
    }
    std::u16string root(length, u'\0');
    if (ServiceProviderGetModulesRootDirectory(root.data(), &length) != 0) {
        return {};
    }
    root.resize(length);
    return root;
}

// Turns the exception for an unavailable service into an empty pointer, so that the caller decides
// whether it can go on without it. Only ServiceObjectException is caught; others pass through.
SODetails::BasicServiceObjectPtr QueryOptional(const char* name)
{
    try {
        return SP::QueryServiceObject(name);
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kVerbose);
        return {};
    }
}

// An object from a typed call of another object that hands one out.
template <class Call>
SODetails::BasicServiceObjectPtr ObjectFrom(ServiceObject* object, Call& call)
{
    SODetails::BasicServiceObjectPtr out;
    // The call's own result is not looked at. An object that was not handed out shows as an empty
    // pointer, which ConstructOpened and InitJavaScript test for.
    call(object, out.Receive());
    return out;
}

// Runs a closing call when a scope of InitJavaScript ends; a failing close
// is logged, never raised from the destructor.
template <class Close>
class ScopeEnd {
public:
    explicit ScopeEnd(Close close) : close_(std::move(close)) {}
    ~ScopeEnd()
    {
        try {
            close_();
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
        } catch (const std::exception& error) {
            LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
        }
    }
    // A copy would run the closing call a second time.
    ScopeEnd(const ScopeEnd&) = delete;
    ScopeEnd& operator=(const ScopeEnd&) = delete;

private:
    Close close_;
};

// One common bit is enough: for mask 0x804, flags of 0x800 alone pass.
bool AnyOf(uint32_t flags, uint32_t mask)
{
    return (flags & mask) != 0;
}

// Every bit of the mask is required: for mask 0x408, flags of 0x8 alone fail, since 0x8 & 0x408 is
// 0x8 and not 0x408.
bool AllOf(uint32_t flags, uint32_t mask)
{
    return (flags & mask) == mask;
}

// The permission table: what each object type may do for the permission
// flags of the file's security settings.
bool PermissionAllowed(uint32_t type, uint32_t operation, uint32_t p)
{
    const bool oneToFive = operation >= 1 && operation <= 5;
    switch (type) {
    case 1:
        switch (operation) {
        case 5: return AllOf(p, 0x8);
        case 8: return AllOf(p, 0x8000);
        case 9: return AnyOf(p, 0x804);
        case 10: return AllOf(p, 0x800);
        case 12: return AllOf(p, 0x40);
        default: return false;
        }
    case 2:
        // Operations 1 to 5 need either bit of 0x408, operation 6 both. Flags of 0x8 therefore
        // allow operation 2 and refuse operation 6.
        if (oneToFive) {
            return AnyOf(p, 0x408);
        }
        return operation == 6 && AllOf(p, 0x408);
    case 3:
    case 4:
    case 5:
    case 7:
        // Operations 6 and 7 have the same rule for types 3, 4, 5 and 7, so they are settled
        // before the types part ways below.
        if (operation == 6) {
            return AllOf(p, 0x10);
        }
        if (operation == 7) {
            return AllOf(p, 0x200);
        }
        if (type == 3) {
            return oneToFive && AllOf(p, 0x8);
        }
        if (type == 4) {
            return oneToFive && AllOf(p, 0x20);
        }
        // Operations 1 to 5 need 0x20 and 0x8 together, while operation 11 is content with 0x20 or
        // 0x100. Flags of 0x20 alone allow operation 11 and refuse operation 2.
        if (type == 5) {
            return (oneToFive && AllOf(p, 0x28)) || (operation == 11 && AnyOf(p, 0x120));
        }
        // Unlike type 3, which needs the same bit, this type refuses operations 3 and 4 whatever
        // the flags are.
        return (operation == 1 || operation == 2 || operation == 5) && AllOf(p, 0x8);
    case 6:
        if (operation == 6) {
            return AllOf(p, 0x10);
        }
        if (operation == 7) {
            return AllOf(p, 0x200);
        }
        // The conditional operator binds more loosely than ||, so the whole operation test picks
        // the branch. Operations 1, 2, 3 and 5 go on to the flags; operation 4 and the rest are
        // refused.
        return (operation >= 1 && operation <= 3) || operation == 5 ? AnyOf(p, 0x408) : false;
    default: return false;
    }
}

} // namespace

// fetch_add returns the value before the addition, hence the + 1. Concurrent callers get different
// numbers, and relaxed order is enough because no other data is published through the counter.
uint32_t IncreaseNewDocsIndex() noexcept
{
    return newDocsIndex.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t GetNewDocsIndex() noexcept
{
    return newDocsIndex.load(std::memory_order_relaxed);
}

// Fills the members, has the library create the document, takes over the path the library reports,
// writes the document information and ends with CommonSetUp. Only a failed creation is raised
// here; a missing path or refused information is tolerated.
void BLDocumentImpl::ConstructNew(uint32_t documentId, bool numbered, bool cleanAllowed)
{
    documentId_ = documentId;
    title_ = NewTitle(numbered);
    cleanAllowed_ = cleanAllowed;
    cloud_ = false;
    // While this is set, the file at path_ is deleted when the document closes. A successful save
    // that is not a copy clears it.
    tempFile_ = true;
    DOMAINSET_LOG(LoggerClient::kInformation, u"Creating a new document");
    const int32_t created = ZP_DOCGRAPH(PDDocCreate)(&doc_);
    if (created != PD_OK) {
        DOMAINSET_LOG(LoggerClient::kFailure, u"DocManager has failed to create a document");
        Raise(created, u"Failed to create a document", kDocumentFunction, __LINE__);
    }
    // The length stays 0 if the library reports no path. path_ is then left alone, and
    // RemoveTempFile ignores an empty path.
    uint32_t length = 0;
    ZP_DOCGRAPH(PDDocGetFilePath)(doc_, nullptr, 0, &length);
    if (length > 0) {
        std::u16string path(length, u'\0');
        if (ZP_DOCGRAPH(PDDocGetFilePath)(doc_, path.data(), length, &length) == PD_OK) {
            path.resize(length);
            path_ = std::move(path);
        }
    }
    const std::u16string product = BrandProxy::Raw::GetProductName();
    const PDDateRec now = LocalDateNow();
    _PDDocInfoRec info{};
    info.author = CurrentUserName().c_str();
    info.creator = product.c_str();
    info.producer = product.c_str();
    info.creationDate = now;
    info.modDate = now;
    // A document without its information is still a document.
    (void)ZP_DOCGRAPH(PDDocSetInfo)(doc_, &info);
    CommonSetUp();
}

// Takes the members from the context, finds the file system, opens the file under the write lock
// and ends with CommonSetUp. A missing file system and a failed open are both raised as
// ServiceObjectException, the latter with the library's own code.
void BLDocumentImpl::ConstructOpened(const OpenCtx& context, PDPasswordCallback callback, void* callbackContext,
    _SLProgressMonitorRec* monitor, void* monitorContext)
{
    documentId_ = context.documentId;
    path_ = context.path;
    title_ = context.title;
    cloud_ = context.cloud;
    tempFile_ = context.tempFile;
    cleanAllowed_ = false;
    DOMAINSET_LOG(LoggerClient::kInformation, u"BLDocument: opening '" + path_ + u"'");
    if (title_.empty()) {
        title_ = StemOf(path_);
    }
    SODetails::BasicServiceObjectPtr fileSystem;
    // The file system is required, yet it is looked up as optional, so that a missing service ends
    // in the document's own PD_OPEN_FAILED error below.
    if (SODetails::BasicServiceObjectPtr service = QueryOptional("FileSystemService")) {
        fileSystem = ObjectFrom(service.get(), file_system_slots::service::GetDefaultFileSystem);
    }
    if (!fileSystem) {
        DOMAINSET_LOG(LoggerClient::kFailure, u"No default File System found");
        Raise(PD_OPEN_FAILED, u"Failed to open a document: Unknown file system", kDocumentFunction, __LINE__);
    }
    // Callback and context are replaced as a pair. RequestPassword casts its context to
    // BLDocumentImpl, so it must never get the caller's context; a caller's callback with a null
    // context is therefore passed over in favour of the built-in one.
    const bool callersCallback = callback != nullptr && callbackContext != nullptr;
    const _PDDocOpenParamsRec params{static_cast<int32_t>(sizeof(_PDDocOpenParamsRec)), fileSystem.get(), path_.c_str(),
        callersCallback ? callback : &BLDocumentImpl::RequestPassword, callersCallback ? callbackContext : this,
        monitor, monitorContext};
    // Listeners and GetLockedState see the document as write-locked while the library loads it.
    LockDocument(BLDocumentApi::kWriteLock);
    const auto started = std::chrono::steady_clock::now();
    const int32_t opened = ZP_DOCGRAPH(PDDocOpen)(&params, &doc_);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
    DOMAINSET_LOG(LoggerClient::kInformation,
        u"Document load time: " + Widen(std::to_string(elapsed.count())) + u" ms");
    // Unlocks before the result is examined, so the count is balanced for a failed open as well.
    UnlockDocument(BLDocumentApi::kWriteLock);
    if (opened != PD_OK) {
        // With a null handle the destructor skips PDDocClose.
        doc_ = nullptr;
        DOMAINSET_LOG(LoggerClient::kFailure, u"DocManager has failed to open '" + path_ + u"'");
        Raise(opened, u"Failed to open a document", kDocumentFunction, __LINE__);
    }
    CommonSetUp();
}

// The shared last part of ConstructNew and ConstructOpened. doc_ must be valid by now, because the
// font host and the garbage collector are built on it. The rendering service and the JavaScript
// start-up are required, so their exceptions end the construction; only the commands stack may be
// absent.
void BLDocumentImpl::CommonSetUp()
{
    SODetails::BasicServiceObjectPtr paintkit = SP::QueryServiceObject(PaintkitApi::kServiceName);
    renderSharedData_ = ObjectFrom(paintkit.get(), PaintkitApi::service::CreateRenderContext);
    // Without a commands stack the document still opens; its forwarding
    // entries then answer 1.
    if (SODetails::BasicServiceObjectPtr manager = QueryOptional(CommandsManagerApi::kServiceName)) {
        try {
            CommandsManagerApi::CreateCommandsStack(manager.get(), commandsStack_.Receive());
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
            // Drops whatever the failed call may have left, so that later tests of commandsStack_
            // see it as empty.
            commandsStack_.Reset();
        }
    }
    fontHost_ = CreateDocumentFontHost(doc_, ZURA::ProxyTables::Docgraph());
    BLFontHostApi::UpdateFonts(fontHost_.get());
    SubscribeModelSignals();
    SubscribeStack();
    garbageCollector_ = std::make_shared<GarbageCollector>(doc_);
    InitJavaScript();
}

// Stops what works on the document first: the garbage collector, the signal subscriptions and the
// search. Then it closes the handle, and only after that deletes a temporary file and releases the
// remaining objects. Exceptions from the first group are logged, so the closing still takes place.
BLDocumentImpl::~BLDocumentImpl()
{
    try {
        DOMAINSET_LOG(LoggerClient::kInformation, u"Closing '" + path_ + u"'");
        garbageCollector_.reset();
        UnsubscribeModelSignals();
        subscriptions_.clear();
        if (searchEngine_) {
            BLSearchEngineApi::SearchStop(searchEngine_.get());
        }
    } catch (const ServiceObjectException& error) {
        SODetails::SaveCaughtNoThrow(error);
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
    } catch (const std::exception& error) {
        LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
    }
    bool keepFile = false;
    if (doc_ != nullptr) {
        const int32_t closed = ZP_DOCGRAPH(PDDocClose)(doc_);
        // Cleared whatever the result was, so nothing that runs later in the destructor finds the
        // old handle in doc_.
        doc_ = nullptr;
        if (closed != PD_OK) {
            // The process goes on: the failure is the thread's last error
            // and a log line, and the file is kept.
            keepFile = true;
            const ServiceObjectException error(closed, u"Failed to close a document", "BLDocumentImpl::~BLDocumentImpl",
                __FILE__, __LINE__);
            SODetails::SaveCaughtNoThrow(error);
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
        }
    }
    // Comes after PDDocClose, so the library has finished with the file before it is deleted.
    // RemoveTempFile itself leaves files alone that are not temporary.
    if (!keepFile) {
        RemoveTempFile(path_);
    }
    javaScriptContext_.Reset();
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        pendingChanges_.clear();
    }
    fontHost_.Reset();
    commandsStack_.Reset();
    searchEngine_.Reset();
    renderSharedData_.Reset();
}

// The password callback given to PDDocOpen when the caller supplied none. It sends an event
// carrying a request object and the document's path, then reads back the password that a handler
// put into the request. Caught exceptions are logged and count as no password, so they do not
// travel through the library.
int32_t SL_STDCALL BLDocumentImpl::RequestPassword(void* context, const char16_t** password)
{
    if (context == nullptr || password == nullptr) {
        return PD_OK;
    }
    auto& document = *static_cast<BLDocumentImpl*>(context);
    try {
        SODetails::BasicServiceObjectPtr request = BLDocumentPasswordObject::Create();
        SendDocumentEvent(BLDocumentEvents::kShowPasswordDialog, request.get(),
            const_cast<char16_t*>(document.path_.c_str()));
        const char16_t* answer = nullptr;
        BLDocumentPasswordApi::GetPassword(request.get(), &answer);
        // Copied because the request is released at the end of this block, while the library and
        // later GetPassword go on using the text through password_.
        document.password_ = answer != nullptr ? answer : u"";
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
        document.password_.clear();
    } catch (const std::exception& error) {
        LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
        document.password_.clear();
    }
    // A cancelled dialog, an empty answer and a failure all look the same here and stop the
    // opening.
    if (document.password_.empty()) {
        return PD_STOPPED;
    }
    *password = document.password_.c_str();
    return PD_OK;
}

int32_t BLDocumentImpl::Save(const _PDDocSaveParamsRec* params)
{
    return SaveImpl(params, SaveKind::Save);
}

int32_t BLDocumentImpl::SaveAs(const _PDDocSaveParamsRec* params)
{
    return SaveImpl(params, SaveKind::SaveAs);
}

// Writes the document and, unless it was a copy, moves the object over to the new file. The two
// kinds differ in three ways: on failure SaveAs returns the code while Save raises the known ones
// with a message for the user; only Save purges the render caches; and only Save announces a
// changed path.
int32_t BLDocumentImpl::SaveImpl(const _PDDocSaveParamsRec* params, SaveKind kind)
{
    if (params == nullptr) {
        return SO_BAD_PARAMETER;
    }
    const bool save = kind == SaveKind::Save;
    const std::u16string target = params->path != nullptr ? params->path : u"";
    DOMAINSET_LOG(LoggerClient::kInformation,
        save ? u"Saving a document to \"" + target + u"\" ..." : u"Saving Ass a document to '" + target + u"'");
    // Must be worked out before path_ is overwritten below, since both the removal of the
    // temporary file and the notification depend on it.
    const bool otherPath = target != path_;
    const int32_t saved = ZP_DOCGRAPH(PDDocSave)(doc_, params);
    if (saved != PD_OK) {
        if (!save) {
            DOMAINSET_LOG(LoggerClient::kFailure, u"Document was not saved to '" + target + u"'");
            return saved;
        }
        DOMAINSET_LOG(LoggerClient::kFailure,
            u"Document was not saved to \"" + target + u"\", Error is " + SODetails::DecimalText(saved));
        std::u16string message;
        // Relies on the numeric order of the library's codes: everything from PD_OPEN_FAILED to
        // PD_SAVE_REPLACE_FAILED gets the general message. Codes outside the range, other than
        // PD_SAVE_TARGET_FAILED, are returned without an exception.
        if (saved >= PD_OPEN_FAILED && saved <= PD_SAVE_REPLACE_FAILED) {
            message = SODetails::FormatPositional(Translate(u"Document was not saved to '%1%'."), {target});
        } else if (saved == PD_SAVE_TARGET_FAILED) {
            message = SODetails::FormatPositional(
                Translate(u"File '%1%' is locked. Please choose another file location or file name."), {target});
        } else {
            return saved;
        }
        Raise(saved, message + u" (0x" + HexText(static_cast<uint32_t>(saved)) + u")", "BLDocumentImpl::Save",
            __LINE__);
    }
    if ((params->flags & kCopyFlag) != 0) {
        return SO_OK;
    }
    // A temporary document saved onto its own path keeps what was just
    // written there.
    if (otherPath) {
        RemoveTempFile(path_);
    }
    // Must follow RemoveTempFile, which does nothing once the document no longer counts as
    // temporary.
    tempFile_ = false;
    cleanAllowed_ = false;
    modifiedOutsideStack_ = false;
    // SetModifiedFlag asks ForcedModified again and would turn this false into true if that still
    // held, so the members above are reset first.
    SetModifiedFlag(false);
    path_ = target;
    title_ = FileNameOf(target);
    if (commandsStack_) {
        CommandsStackApi::Clear(commandsStack_.get());
    }
    if (save && renderSharedData_) {
        PaintkitApi::context::PurgeCaches(renderSharedData_.get());
    }
    // Raised after path_ and title_ have changed, so a listener that asks the document gets the
    // new values.
    OnSaved.Raise(path_.c_str());
    DOMAINSET_LOG(LoggerClient::kInformation,
        save ? u"Document was successfully saved to \"" + path_ + u"\""
             : u"Document was successfully saved to '" + path_ + u"'");
    // Saving onto the same path sends no notification, and neither does SaveAs.
    if (save && otherPath) {
        SODetails::BasicServiceObjectPtr notification = BLDocManagerNotificationObject::Create(0, path_, self_, 0);
        SendDocumentEvent(BLDocumentEvents::kSave, notification.get(), nullptr);
    }
    return SO_OK;
}

// Does nothing unless the document is temporary and the path is set. Failures are logged and never
// raised, which the destructor depends on.
void BLDocumentImpl::RemoveTempFile(const std::u16string& path)
{
    if (!tempFile_ || path.empty()) {
        return;
    }
    try {
        const std::filesystem::path file(NativePath(path));
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(file, error);
        // A status that cannot be determined is treated like a missing file: nothing is deleted or
        // logged.
        if (!std::filesystem::status_known(status) || status.type() == std::filesystem::file_type::not_found) {
            return;
        }
        // remove also returns false without an error when the file has vanished since the check;
        // only a real error is logged.
        if (!std::filesystem::remove(file, error) && error) {
            DOMAINSET_LOG(LoggerClient::kFailure,
                u"Cannot remove '" + path + u"': " + Charsetkit::Utf8ToUtf16(error.message()));
        }
    } catch (const std::exception& error) {
        LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
    }
}

// The one place that writes the library's modified flag. ForcedModified overrules a false.
// Listeners are told on each successful call, even if the value stays the same; a failed library
// call raises before they hear of it.
void BLDocumentImpl::SetModifiedFlag(bool value)
{
    if (ForcedModified()) {
        value = true;
    }
    const int32_t result = ZP_DOCGRAPH(PDDocSetModified)(doc_, value ? 1 : 0);
    if (result != PD_OK) {
        Raise(result, u"Call ZURA API function 'PDDocSetModified' failed.", "BLDocumentImpl::SetModifiedFlag",
            __LINE__);
    }
    OnModifiedChanged.Raise(value ? 1 : 0);
}

int32_t BLDocumentImpl::SetModified(int32_t value)
{
    // Only the low byte counts: 0x100 is taken as false, 0x101 as true.
    const bool wanted = (value & 0xFF) != 0;
    PDBool modified = 0;
    ZP_DOCGRAPH(PDDocIsModified)(doc_, &modified);
    if (wanted) {
        modifiedOutsideStack_ = true;
    }
    // Passing 0 cannot clear the flag: with the library at 1 and wanted false, true is written
    // again. Clearing is left to SaveImpl, which calls SetModifiedFlag(false) itself.
    SetModifiedFlag(modified != 0 || wanted);
    return SO_OK;
}

int32_t BLDocumentImpl::IsModified(PDBool* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // A forced state is answered without asking the library, in line with what SetModifiedFlag
    // would write.
    if (ForcedModified()) {
        *out = 1;
        return SO_OK;
    }
    PDBool modified = 0;
    ZP_DOCGRAPH(PDDocIsModified)(doc_, &modified);
    *out = modified != 0 ? 1 : 0;
    return SO_OK;
}

int32_t BLDocumentImpl::IsCloud(PDBool* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = cloud_ ? 1 : 0;
    return SO_OK;
}

int32_t BLDocumentImpl::IsTempFile(PDBool* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = tempFile_ ? 1 : 0;
    return SO_OK;
}

// Builds the flags from the two counters. They are read one after the other, so a lock taken by
// another thread in between may show in one part only.
uint32_t BLDocumentImpl::LockedState() const noexcept
{
    uint32_t state = 0;
    if (writeLockCount_.load(std::memory_order_acquire) != 0) {
        state |= BLDocumentApi::kWriteLock;
    }
    if (readLockCount_.load(std::memory_order_acquire) != 0) {
        state |= BLDocumentApi::kReadLock;
    }
    return state;
}

int32_t BLDocumentImpl::GetLockedState(uint32_t* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = LockedState();
    return SO_OK;
}

// Locks are counted, so each one needs its own unlock. The event is raised only when a count
// leaves 0: two write locks in a row raise it once. With both flags, one event covers both
// changes.
int32_t BLDocumentImpl::LockDocument(uint32_t flags)
{
    if (flags == 0) {
        return SO_BAD_PARAMETER;
    }
    bool changed = false;
    if ((flags & BLDocumentApi::kReadLock) != 0) {
        changed |= readLockCount_.fetch_add(1, std::memory_order_acq_rel) == 0;
    }
    if ((flags & BLDocumentApi::kWriteLock) != 0) {
        changed |= writeLockCount_.fetch_add(1, std::memory_order_acq_rel) == 0;
    }
    if (changed) {
        OnLockedStateChanged.Raise(LockedState());
    }
    return SO_OK;
}

// Takes the same counted lock as LockDocument with kWriteLock, event included, so UnlockDocument
// with that flag gives it back.
void BLDocumentImpl::TakeWriteLock()
{
    if (writeLockCount_.fetch_add(1, std::memory_order_acq_rel) == 0) {
        OnLockedStateChanged.Raise(LockedState());
    }
}

namespace {

// Takes one from a count that is above 0; false (the count untouched) when
// it is 0. `reachedZero` tells whether this call made it 0.
bool DecrementAboveZero(std::atomic<int32_t>& count, bool& reachedZero)
{
    int32_t value = count.load(std::memory_order_acquire);
    while (value > 0) {
        // A failed exchange reloads value, and the loop tests it again. A plain fetch_sub could
        // push the count to -1 when two threads release the last lock together.
        if (count.compare_exchange_weak(value, value - 1, std::memory_order_acq_rel)) {
            // value still holds the count before the exchange, so 1 means that it is now 0.
            reachedZero = value == 1;
            return true;
        }
    }
    return false;
}

} // namespace

// Releases the read lock first, then the write lock. A count already at 0 stays there, and the
// answer is SO_SUCCESS_1 with a verbose log line.
int32_t BLDocumentImpl::UnlockDocument(uint32_t flags)
{
    if (flags == 0) {
        return SO_BAD_PARAMETER;
    }
    bool readReachedZero = false;
    if ((flags & BLDocumentApi::kReadLock) != 0 && !DecrementAboveZero(readLockCount_, readReachedZero)) {
        DOMAINSET_LOG(LoggerClient::kVerbose, u"BLDocument.UnlockDocument: unable to decrement empty readLockCount_");
        return SO_SUCCESS_1;
    }
    if ((flags & BLDocumentApi::kWriteLock) != 0) {
        bool writeReachedZero = false;
        if (!DecrementAboveZero(writeLockCount_, writeReachedZero)) {
            DOMAINSET_LOG(LoggerClient::kVerbose,
                u"BLDocument.UnlockDocument: unable to decrement empty writeLockCount_");
            return SO_SUCCESS_1;
        }
        // Returns here so that a call which brings both counts to 0 raises one event, not two;
        // LockedState already covers both.
        if (writeReachedZero) {
            OnLockedStateChanged.Raise(LockedState());
            return SO_OK;
        }
    }
    if (readReachedZero) {
        OnLockedStateChanged.Raise(LockedState());
    }
    return SO_OK;
}

// Tries an empty owner password first. If it is accepted everything is allowed and the table is
// not consulted. PD_NOT_AUTHORIZED is the ordinary case and leads to the table: type 1 with
// operation 5 and flags 0x8 gives 1. Any other code is returned with the output untouched.
int32_t BLDocumentImpl::RequestPermissions(uint32_t objectType, uint32_t operation, PDBool* allowed)
{
    if (allowed == nullptr) {
        return SO_BAD_PARAMETER;
    }
    const int32_t owner = ZP_DOCGRAPH(PDDocAuthenticateOwner)(doc_, u"", 0);
    if (owner == PD_OK) {
        *allowed = 1;
        return SO_OK;
    }
    if (owner != PD_NOT_AUTHORIZED) {
        return owner;
    }
    uint32_t permissions = 0;
    const int32_t read = ZP_DOCGRAPH(PDDocGetPermissions)(doc_, &permissions);
    if (read != PD_OK) {
        return read;
    }
    *allowed = PermissionAllowed(objectType, operation, permissions) ? 1 : 0;
    return SO_OK;
}

int32_t BLDocumentImpl::GetSearchEngine(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // Made on first use; the document keeps one reference until it closes.
    std::lock_guard<std::mutex> lock(searchEngineMutex_);
    // Tested under the mutex, so two threads asking for the first time cannot each create an
    // engine.
    if (!searchEngine_) {
        searchEngine_ = CreateSearchEngine(doc_);
    }
    *out = SODetails::BasicServiceObjectPtr(searchEngine_).Detach();
    return SO_OK;
}

// Detaching a copy hands the caller a reference of its own, so the document's reference stays in
// place and the caller has to release the one it got.
int32_t BLDocumentImpl::GetRenderSharedData(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!renderSharedData_) {
        return SO_NOT_INITIALIZED;
    }
    *out = SODetails::BasicServiceObjectPtr(renderSharedData_).Detach();
    return SO_OK;
}

int32_t BLDocumentImpl::GetFontHost(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = SODetails::BasicServiceObjectPtr(fontHost_).Detach();
    return SO_OK;
}

int32_t BLDocumentImpl::GetJavaScriptContext(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = SODetails::BasicServiceObjectPtr(javaScriptContext_).Detach();
    return SO_OK;
}

// Hands out a pointer into title_, not a copy. It is good only until a save replaces the title or
// the document is destroyed.
int32_t BLDocumentImpl::GetTitle(const char16_t** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = title_.c_str();
    return SO_OK;
}

// The pointer leads into path_, so a caller that needs the path beyond the next save has to copy
// it.
int32_t BLDocumentImpl::GetFilePath(const char16_t** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = path_.c_str();
    return SO_OK;
}

// Gives the text that RequestPassword stored. It is empty when no password was asked for, or when
// the caller's own callback answered the library.
int32_t BLDocumentImpl::GetPassword(const char16_t** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = password_.c_str();
    return SO_OK;
}

// The handle stays the document's: the destructor closes it, so the caller must neither close it
// nor use it after that.
int32_t BLDocumentImpl::GetPDDoc(PDDoc* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = doc_;
    return SO_OK;
}

int32_t BLDocumentImpl::GetVersion(int16_t* version)
{
    if (version == nullptr) {
        return SO_BAD_PARAMETER;
    }
    return ZP_DOCGRAPH(PDDocGetVersion)(doc_, version);
}

int32_t BLDocumentImpl::GetInfo(_PDDocInfoRec* info)
{
    if (info == nullptr) {
        return SO_BAD_PARAMETER;
    }
    return ZP_DOCGRAPH(PDDocGetInfo)(doc_, info);
}

// Sets the size to 0 before asking, so the caller has a defined value even if the library fails
// without writing one.
int32_t BLDocumentImpl::GetFileSize(int64_t* size)
{
    if (size == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *size = 0;
    return ZP_DOCGRAPH(PDDocGetFileSize)(doc_, size);
}

// Creates the document's script context, ties the document to it and runs Common.js inside it.
// Every missing piece raises SO_NOT_INITIALIZED, and since CommonSetUp does not catch that, the
// document is not set up without its scripts.
void BLDocumentImpl::InitJavaScript()
{
    constexpr const char* kFunction = "BLDocumentImpl::InitJavaScript";
    SODetails::BasicServiceObjectPtr engine = SP::QueryServiceObject(jsapi::kEngineServiceName);
    void* engineScope = nullptr;
    jsapi::engine::OpenScope(engine.get(), &engineScope);
    // Local objects are destroyed in reverse order, so leaveContext, declared further down, leaves
    // the context before this scope is closed, and both run while engine is still held. This also
    // holds when an exception ends the function.
    ScopeEnd closeEngine([&] { jsapi::engine::CloseScope(engine.get(), engineScope); });

    SODetails::BasicServiceObjectPtr contexts = QueryOptional(jsapi::kContextServiceName);
    if (!contexts) {
        Raise(SO_NOT_INITIALIZED, u"Not initialized", kFunction, __LINE__);
    }
    javaScriptContext_ = ObjectFrom(contexts.get(), jsapi::context_service::CreateContext);
    if (!javaScriptContext_) {
        Raise(SO_NOT_INITIALIZED, u"Not initialized", kFunction, __LINE__);
    }
    SODetails::BasicServiceObjectPtr host = ObjectFrom(javaScriptContext_.get(), jsapi::context::GetHost);
    // An empty link is passed along instead of being called, so the single test of binder covers
    // host, documents and binder.
    SODetails::BasicServiceObjectPtr documents = host ? ObjectFrom(host.get(), jsapi::host::GetDocuments) : host;
    SODetails::BasicServiceObjectPtr binder =
        documents ? ObjectFrom(documents.get(), jsapi::documents::GetBinder) : documents;
    if (!binder) {
        Raise(SO_NOT_INITIALIZED, u"Not initialized", kFunction, __LINE__);
    }
    // Comes before the script is run, so the binding is already in place for it.
    jsapi::binder::SetDocument(binder.get(), nullptr, self_);

    // A second reference keeps the context alive from Enter to Leave, independently of the member.
    SODetails::BasicServiceObjectPtr entered = javaScriptContext_;
    jsapi::context::Enter(entered.get());
    ScopeEnd leaveContext([&] {
        jsapi::context::Leave(entered.get());
        entered.Reset();
    });

    const std::filesystem::path script =
        std::filesystem::path(NativePath(ModulesRoot())) / "resources" / "Scripts" / "Common.js";
    std::error_code error;
    // With the error argument, a path that cannot be examined gives false instead of an exception
    // and ends in the same error as a missing file.
    if (!std::filesystem::is_regular_file(script, error)) {
        Raise(SO_NOT_INITIALIZED, u"Common.js not found", kFunction, __LINE__);
    }
    std::ifstream file(script, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::u16string text = Charsetkit::AcpToWide(bytes);
    SODetails::BasicServiceObjectPtr compiled;
    jsapi::engine::ScriptFromText(engine.get(), text.c_str(), compiled.Receive());
    if (!compiled) {
        Raise(SO_NOT_INITIALIZED, u"Not initialized", kFunction, __LINE__);
    }
    // Runs while the engine scope is open and the context is entered; the two guards undo both
    // afterwards.
    jsapi::script::Run(compiled.get(), nullptr);
}

} // namespace domainset
