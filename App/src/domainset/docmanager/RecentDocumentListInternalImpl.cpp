/*
 * Keeps the recent documents as a deque of shared entries, newest at the front, and mirrors it
 * into the settings store. Create loads the stored entries; Push, Remove and Clear change the
 * deque, rewrite the stored list through UpdateSettings and then run the change callbacks. Push
 * also queues a thumbnail task, which draws without the lock and takes it again to store the
 * picture through StoreThumbnail. One recursive mutex guards the deque, the capacity and the
 * callbacks, so methods that hold it can call one another. Load has to run first, since it opens
 * the settings node that the others write to.
 */
#include "docmanager/RecentDocumentListInternalImpl.h"

#include "bldocument/DocumentSupport.h"
#include "docmanager/RecentDocumentEntry.h"

#include <bl/RecentDocumentList.h>
#include <bl/details/Document.h>
#include <task/Task.h>
#include <task/details/TaskExecuter.h>
#include <support-proxy/WinServicesSlots.h>

#include <bl/BLServiceSlots.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectWeakReference.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/BrandSlots.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerClient.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace domainset {
namespace {

using Settings::ISettingsNode;
using Settings::NodePtr;

constexpr size_t kPathLimit = kRecentPathLimit;
constexpr size_t kTextLimit = kRecentTextLimit;
// RecentDocuments holds the Capacity value and the List node, whose children 000, 001 and so on
// are the entries, newest first.
const std::u16string kRecentDocuments = u"RecentDocuments";
const std::u16string kCapacity = u"Capacity";
const std::u16string kList = u"List";
using namespace recent_keys;

// The path is handed over as UTF-8 bytes, which the POSIX file calls take as they are.
std::filesystem::path FsPath(const std::u16string& path)
{
    return std::filesystem::path(Charsetkit::Utf16ToUtf8(path));
}

// The text must not be null, and the limit counts UTF-16 units, not bytes: with a limit of 4,
// "report" becomes "repo".
std::u16string Limited(const char16_t* text, size_t limit)
{
    std::u16string value(text);
    if (value.size() > limit) {
        value.resize(limit);
    }
    return value;
}

// Pads the number to at least three digits: 7 gives "007", 42 gives "042" and 1000 gives "1000".
// Ten digits, the longest a 32-bit number needs, still fit the buffer.
std::u16string EntryName(uint32_t number)
{
    char name[16];
    std::snprintf(name, sizeof name, "%03u", number);
    return Charsetkit::Utf8ToUtf16(name);
}

// Compares unit by unit in lower case, reading the shorter text as zeros past its end: "a.pdf" and
// "a.pdfx" differ at index 5, where 0 meets 'x'. Units from kPathLimit on are not looked at.
bool SameIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    const size_t length = std::min<size_t>(std::max(a.size(), b.size()), kPathLimit);
    for (size_t i = 0; i < length; ++i) {
        const wint_t left = i < a.size() ? std::towlower(static_cast<wint_t>(a[i])) : 0;
        const wint_t right = i < b.size() ? std::towlower(static_cast<wint_t>(b[i])) : 0;
        if (left != right) {
            return false;
        }
    }
    return true;
}

// A service exception carries its own UTF-16 message; for other exceptions what() is read as
// UTF-8.
std::u16string MessageOf(const std::exception& error)
{
    if (const auto* so = dynamic_cast<const ServiceObjectException*>(&error)) {
        return so->Message();
    }
    return Charsetkit::Utf8ToUtf16(error.what());
}

// Leaves by exception, so the checks in Item::Load and Item::Save need no return after it. Save
// catches it itself, while for Item::Load the ring's loading loop does.
void Fail(const std::u16string& message)
{
    SO_THROW(SO_BAD_PARAMETER, message);
}

// A look-up that fails counts as absent, because the form with an error code returns false instead
// of throwing.
bool Exists(const std::u16string& path)
{
    std::error_code error;
    return std::filesystem::exists(FsPath(path), error);
}

// Zero stands both for an empty file and for one whose size cannot be read; Item::Load and
// Item::Save reject an entry of size zero.
int64_t PresentSize(const std::u16string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(FsPath(path), error);
    return error ? 0 : static_cast<int64_t>(size);
}

// Turns the exception of a failed look-up into an empty pointer, so callers test the result
// instead of catching.
SODetails::BasicServiceObjectPtr QueryOptional(const char* name)
{
    try {
        return SP::QueryServiceObject(name);
    } catch (const ServiceObjectException& error) {
        // A missing neighbour only means that its part is skipped.
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kVerbose);
        return {};
    }
}

// Entry k giving an object, or none when the entry is missing or fails.
SODetails::BasicServiceObjectPtr ObjectFrom(ServiceObject* source, uint32_t k)
{
    using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject**);
    SODetails::BasicServiceObjectPtr object;
    const auto status = SODetails::CallEntryIfPresent<ObjectOutFn>(source, k, object.Receive());
    // A failing status discards whatever object came with it, so callers need to test the returned
    // pointer alone.
    if (!status || *status != SO_OK) {
        return {};
    }
    return object;
}

// Gives each thumbnail file a name of its own, so that two tasks for two
// documents of the same file name never write one file.
std::atomic<uint64_t> thumbnailSerial{0};

} // namespace

// The output is written after both calls have succeeded, so a date the caller already holds
// survives a failure.
bool FileDateRecord(const std::u16string& path, PDDateRec& out)
{
    struct stat status {};
    if (::stat(Charsetkit::Utf16ToUtf8(path).c_str(), &status) != 0) {
        return false;
    }
    const std::time_t seconds = status.st_mtime;
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) {
        return false;
    }
    // The tm fields count years from 1900 and months from 0: a tm_year of 124 with a tm_mon of 0
    // becomes year 2024, month 1.
    out = PDDateRec{static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint16_t>(utc.tm_mon + 1),
        static_cast<uint16_t>(utc.tm_mday), static_cast<uint16_t>(utc.tm_hour), static_cast<uint16_t>(utc.tm_min),
        static_cast<uint16_t>(utc.tm_sec), 0};
    return true;
}

// ---- one entry ----

void RecentDocumentListInternalImpl::Item::Load(ISettingsNode& node)
{
    StoredRecentEntry stored = ReadStoredRecentEntry(node);
    // A path set before the call wins over the stored one. The ring passes a fresh entry, so there
    // the stored path is taken.
    if (path.empty()) {
        path = std::move(stored.path);
    }
    DOMAINSET_LOG(LoggerClient::kVerbose, u"Recent document: " + path);
    if (!Exists(path)) {
        Fail(u"Fail to construct recent item because document path is invalid! " + path);
    }
    // A stored size is taken without measuring the file again; the disk is asked when the node has
    // none. Zero from either source rejects the entry.
    fileSize = stored.fileSize ? *stored.fileSize : PresentSize(path);
    if (fileSize == 0) {
        Fail(u"Fail to construct recent item because document " + path + u" is empty!");
    }
    author = std::move(stored.author);
    creator = std::move(stored.creator);
    producer = std::move(stored.producer);
    title = std::move(stored.title);
    subject = std::move(stored.subject);
    keywords = std::move(stored.keywords);
    if (stored.created) {
        created = *stored.created;
    }
    // Without a stored change date the file's last write time stands in, and if that cannot be
    // read either, the record keeps its earlier value.
    if (stored.modified) {
        modified = *stored.modified;
    } else {
        FileDateRecord(path, modified);
    }
    // A missing thumbnail is logged but does not reject the entry, unlike a missing file or a zero
    // size.
    if (stored.thumbnail.empty()) {
        DOMAINSET_LOG(LoggerClient::kError, u"Can not load thumbnail for recent document: " + path);
    }
    thumbnail = std::move(stored.thumbnail);
    thumbnailWidth = stored.thumbnailWidth;
    thumbnailHeight = stored.thumbnailHeight;
    // An owner present in the node spares the query to the platform service. Save leaves out an
    // empty owner, so an entry whose owner was not found can be asked about again at a later
    // start.
    if (stored.owner) {
        owner = std::move(*stored.owner);
    } else {
        QueryOwner();
    }
}

void RecentDocumentListInternalImpl::Item::SaveThumbnail(ISettingsNode& node) const
{
    if (!thumbnail.empty()) {
        node.SetBinary(kThumbnail, thumbnail.data(), static_cast<uint32_t>(thumbnail.size()));
    }
    // The dimensions are one value of 8 bytes, the width in bytes 0 to 3 and the height in bytes 4
    // to 7, in the machine's byte order. They are left out unless both are known.
    if (thumbnailWidth != 0 && thumbnailHeight != 0) {
        uint8_t bytes[8];
        std::memcpy(bytes, &thumbnailWidth, 4);
        std::memcpy(bytes + 4, &thumbnailHeight, 4);
        node.SetBinary(kThumbnailDimensions, bytes, sizeof bytes);
    }
}

// Failures end here as a log line and false, so one entry that cannot be stored does not stop
// UpdateSettings from writing the rest.
bool RecentDocumentListInternalImpl::Item::Save(ISettingsNode& node) const
{
    try {
        if (path.empty()) {
            Fail(u"Fail to save recent item because document path is undefined!");
        }
        if (!Exists(path)) {
            Fail(u"Fail to save recent item because document path is invalid! " + path);
        }
        if (fileSize == 0) {
            Fail(u"Fail to save recent item because document is empty! " + path);
        }
        // The node is created after the checks, so a rejected entry leaves no empty child that the
        // next Load would count.
        if (!node.IsNodeExists()) {
            node.CreateNode();
        }
        node.SetString(kPath, path);
        // The settings value has 32 bits, so the low 32 bits of the size are kept: 3000000000 is
        // stored as -1294967296.
        node.SetInt(kFileSize, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(fileSize))));
        const std::pair<const std::u16string*, const std::u16string*> texts[] = {{&kAuthor, &author},
            {&kCreator, &creator}, {&kProducer, &producer}, {&kTitle, &title}, {&kSubject, &subject},
            {&kKeywords, &keywords}};
        // Empty texts are skipped, so a node carries just the properties that the document has.
        for (const auto& [name, field] : texts) {
            if (!field->empty()) {
                node.SetString(*name, *field);
            }
        }
        // Both dates are written even when unknown; an unset date goes out as the encoding of a
        // zeroed record.
        const auto createdBytes = EncodeDateRecord(created);
        node.SetBinary(kDateCreated, createdBytes.data(), static_cast<uint32_t>(createdBytes.size()));
        const auto modifiedBytes = EncodeDateRecord(modified);
        node.SetBinary(kDateModified, modifiedBytes.data(), static_cast<uint32_t>(modifiedBytes.size()));
        SaveThumbnail(node);
        if (!owner.empty()) {
            node.SetString(kOwner, owner);
        }
        return true;
    } catch (const std::exception& error) {
        DOMAINSET_LOG(LoggerClient::kError, u"Save recent item failed! " + MessageOf(error));
        return false;
    }
}

void RecentDocumentListInternalImpl::Item::UpdateDocumentInfo(ServiceObject* document)
{
    if (document == nullptr) {
        return;
    }
    const char16_t* documentPath = nullptr;
    // The document's own path replaces the one the entry was made with. If the entry point is
    // missing, fails or gives null, the earlier path stays and the steps below work on it.
    if (auto status = SODetails::CallEntryIfPresent<BLDocumentApi::TextOutFn>(document, BLDocumentApi::kGetFilePath,
            &documentPath);
        status && *status == SO_OK && documentPath != nullptr) {
        path = Limited(documentPath, kPathLimit);
    }
    int64_t size = 0;
    // A reported size of 0 is treated like no answer, and the file at the path is measured
    // instead. This has to follow the path update, or the old file would be measured.
    if (auto status =
            SODetails::CallEntryIfPresent<BLDocumentApi::GetFileSizeFn>(document, BLDocumentApi::kGetFileSize, &size);
        status && *status == SO_OK && size != 0) {
        fileSize = size;
    } else {
        fileSize = PresentSize(path);
    }
    _PDDocInfoRec info{};
    const auto status =
        SODetails::CallEntryIfPresent<BLDocumentApi::GetInfoFn>(document, BLDocumentApi::kGetInfo, &info);
    if (status && *status == SO_OK) {
        const std::pair<const char16_t*, std::u16string*> texts[] = {{info.title, &title}, {info.author, &author},
            {info.subject, &subject}, {info.keywords, &keywords}, {info.creator, &creator}, {info.producer, &producer}};
        for (const auto& [text, field] : texts) {
            // An empty property does not overwrite: an entry that already has a title keeps it
            // when the document now reports none.
            if (text != nullptr && text[0] != u'\0') {
                *field = Limited(text, kTextLimit);
            }
        }
        created = info.creationDate;
        // Year 0 marks a change date that the document does not give; the file's last write time
        // is used then. The creation date has no such substitute and is copied as it is.
        if (info.modDate.year != 0) {
            modified = info.modDate;
        } else {
            FileDateRecord(path, modified);
        }
    }
    QueryOwner();
}

// Asks the platform service for the owner of the file at path, so path must be set beforehand.
// When the service, its file information object or the answer is missing, the owner stays as it
// was.
void RecentDocumentListInternalImpl::Item::QueryOwner()
{
    try {
        const auto services = QueryOptional(slwin::kServiceName);
        if (!services) {
            return;
        }
        const auto information = ObjectFrom(services.get(), slwin::kGetFileInformation);
        if (!information) {
            return;
        }
        const char16_t* name = nullptr;
        uint32_t length = 0;
        const auto status = SODetails::CallEntryIfPresent<slwin::file_information::GetFileOwnerFn>(information.get(),
            slwin::file_information::kGetFileOwner, path.c_str(), &name, &length);
        if (status && *status == SO_OK && name != nullptr) {
            // Copied at once into the entry's own string, so nothing here depends on how long the
            // returned text lives.
            owner = Limited(name, kPathLimit);
        }
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
    }
}

// ---- the ring ----

std::shared_ptr<RecentDocumentListInternalImpl> RecentDocumentListInternalImpl::Create()
{
    // The constructor is private, which rules out make_shared. The shared pointer has to exist
    // before a task can be queued, because StartThumbnail uses weak_from_this.
    std::shared_ptr<RecentDocumentListInternalImpl> ring(new RecentDocumentListInternalImpl());
    ring->Load();
    return ring;
}

void RecentDocumentListInternalImpl::Load()
{
    std::lock_guard guard(mutex_);
    slots_.clear();
    // Makes the node when it does not exist yet and passes it on, so that the path down to
    // RecentDocuments can be built level by level, parents first.
    const auto ensure = [](const NodePtr& node) {
        if (!node->IsNodeExists()) {
            node->CreateNode();
        }
        return node;
    };
    const auto root = Settings::OpenApplicationRoot();
    if (!root->IsNodeExists()) {
        root->CreateNode();
    }
    const NodePtr options = ensure(root->GetOptionsNode());
    node_ = ensure(options->GetNode(kRecentDocuments));

    // With no stored capacity the default is written and the list stays empty, without a look at
    // List. SetCapacity needs node_, which is why that is set above; its announcement reaches
    // nobody, as no callback can be added before Create returns.
    if (!node_->IsValueExists(kCapacity)) {
        SetCapacity(BLRecentDocumentListApi::kDefaultCapacity);
        return;
    }
    // The value is compared as unsigned, so a negative one is not mistaken for a small capacity:
    // -1 reads as 4294967295.
    const auto stored = static_cast<uint32_t>(node_->GetInt(kCapacity));
    if (stored > BLRecentDocumentListApi::kMaxCapacity) {
        // A damaged value must not make every start fail: the list comes up
        // with the default capacity instead, and the value is written anew.
        DOMAINSET_LOG(LoggerClient::kError,
            u"Stored capacity of recent documents list is invalid, using "
                + Charsetkit::Utf8ToUtf16(std::to_string(BLRecentDocumentListApi::kDefaultCapacity)));
        capacity_ = BLRecentDocumentListApi::kDefaultCapacity;
        node_->SetInt(kCapacity, static_cast<int32_t>(capacity_));
    } else {
        capacity_ = stored;
    }
    const NodePtr list = node_->GetNode(kList);
    if (!list->IsNodeExists()) {
        return;
    }
    // The count decides which names are read: three children mean 000, 001 and 002. A name that
    // fails to load is logged and the loop goes on.
    const uint32_t count = list->EnumerateChildNodes()->size();
    std::vector<ItemPtr> loaded;
    for (uint32_t i = 0; i < count; ++i) {
        try {
            const NodePtr child = list->GetNode(EntryName(i));
            auto item = std::make_shared<Item>();
            item->Load(*child);
            // The nodes are read newest first, so of two entries whose paths differ just in case
            // the newer one is kept.
            const bool duplicate = std::any_of(loaded.begin(), loaded.end(),
                [&item](const ItemPtr& other) { return SameIgnoringCase(other->path, item->path); });
            if (!duplicate) {
                loaded.push_back(std::move(item));
            }
        } catch (const std::exception& error) {
            DOMAINSET_LOG(LoggerClient::kError, u"Fail to load recent document info! " + MessageOf(error));
        }
    }
    if (!loaded.empty()) {
        // Loaded entries are not cut off: with a stored capacity of 5 and 8 good entries, the
        // capacity becomes 8 in memory and is written at the next UpdateSettings.
        capacity_ = std::max<uint32_t>(capacity_, static_cast<uint32_t>(loaded.size()));
        slots_.assign(loaded.begin(), loaded.end());
    }
}

uint32_t RecentDocumentListInternalImpl::Size()
{
    std::lock_guard guard(mutex_);
    return static_cast<uint32_t>(slots_.size());
}

uint32_t RecentDocumentListInternalImpl::Capacity()
{
    std::lock_guard guard(mutex_);
    return capacity_;
}

// An index past the end gives an empty pointer. The returned pointer keeps the entry alive after
// it leaves the list, but its fields can still change under the lock.
RecentDocumentListInternalImpl::ItemPtr RecentDocumentListInternalImpl::At(uint32_t index)
{
    std::lock_guard guard(mutex_);
    return index < slots_.size() ? slots_[index] : ItemPtr();
}

void RecentDocumentListInternalImpl::AddChangeCallback(std::function<void()> callback)
{
    std::lock_guard guard(mutex_);
    callbacks_.push_back(std::move(callback));
}

// Taking the lock makes this wait for a change or a thumbnail store running on another thread, so
// once it returns no callback is still running there.
void RecentDocumentListInternalImpl::Detach()
{
    std::lock_guard guard(mutex_);
    callbacks_.clear();
    detached_ = true;
}

// Callbacks run with the lock held. The mutex is recursive, so they may read the list on the same
// thread, but they must not add callbacks or call Detach, which would alter the vector being
// walked.
void RecentDocumentListInternalImpl::Changed()
{
    std::lock_guard guard(mutex_);
    for (const auto& callback : callbacks_) {
        callback();
    }
}

// The caller holds the lock. Room is made at the back, where the oldest entries are: with capacity
// 5 and 5 entries the deque is cut to 4 and then grows to 5 again. At capacity 0 the entry is
// dropped.
void RecentDocumentListInternalImpl::Insert(ItemPtr item)
{
    if (capacity_ == 0) {
        return;
    }
    if (slots_.size() >= capacity_) {
        slots_.resize(capacity_ - 1);
    }
    slots_.push_front(std::move(item));
}

void RecentDocumentListInternalImpl::SetCapacity(uint32_t capacity)
{
    // Checked before anything is touched, so a refused capacity leaves the list and the settings
    // as they were.
    if (capacity > BLRecentDocumentListApi::kMaxCapacity) {
        throw std::length_error("circular_buffer");
    }
    std::lock_guard guard(mutex_);
    capacity_ = capacity;
    // Shrinking drops entries from the back: going from 10 to 4 keeps the four newest.
    if (slots_.size() > capacity_) {
        slots_.resize(capacity_);
    }
    node_->SetInt(kCapacity, static_cast<int32_t>(capacity_));
    Changed();
}

void RecentDocumentListInternalImpl::Remove(uint32_t index)
{
    std::lock_guard guard(mutex_);
    // An index past the end is ignored, with no rewrite and no announcement.
    if (index >= slots_.size()) {
        return;
    }
    slots_.erase(slots_.begin() + index);
    // The settings are written before the callbacks run, so a listener finds the store already
    // matching the list.
    UpdateSettings();
    Changed();
}

void RecentDocumentListInternalImpl::Clear()
{
    std::lock_guard guard(mutex_);
    slots_.clear();
    UpdateSettings();
    Changed();
}

void RecentDocumentListInternalImpl::UpdateSettings()
{
    std::lock_guard guard(mutex_);
    node_->SetInt(kCapacity, static_cast<int32_t>(capacity_));
    const NodePtr list = node_->GetNode(kList);
    // The old children are cleared first; otherwise a list that shrank from 5 entries to 3 would
    // leave 003 and 004 behind for the next Load.
    if (list->IsNodeExists()) {
        list->ClearNode();
    }
    if (!slots_.empty() && !list->IsNodeExists()) {
        list->CreateNode();
    }
    // The numbers stay without gaps: an entry that cannot be stored gives
    // its number to the next one, so that the next start, which reads the
    // numbers from 0 up to the count, finds every stored entry.
    uint32_t n = 0;
    for (const ItemPtr& item : slots_) {
        if (!item) {
            continue;
        }
        // Reset before the attempt, so an entry that fails to save does not keep a number that now
        // belongs to another. If the second of three fails, the first gets 0, the third gets 1 and
        // the second stays at -1.
        item->storedAs = -1;
        try {
            const NodePtr child = list->GetNode(EntryName(n));
            if (item->Save(*child)) {
                item->storedAs = static_cast<int32_t>(n);
                ++n;
            }
        } catch (const std::exception& error) {
            DOMAINSET_LOG(LoggerClient::kError, u"Save recent item failed! " + MessageOf(error));
        }
    }
}

// Moves the entry for the path to the front, or makes one, then stores and announces the list. The
// lock is held throughout, so other threads do not see the list between the removal and the
// insertion.
bool RecentDocumentListInternalImpl::Push(const std::u16string& path, ServiceObject* document)
{
    std::lock_guard guard(mutex_);
    try {
        const auto found = std::find_if(slots_.begin(), slots_.end(),
            [&path](const ItemPtr& item) { return item && item->path == path; });
        // The sole entry is already at the front, so nothing is refreshed, stored or announced.
        if (found != slots_.end() && slots_.size() == 1) {
            return false;
        }
        ItemPtr item;
        if (found != slots_.end()) {
            item = *found;
            // Refreshed before it is taken out, so if this throws, the entry keeps its place in
            // the list.
            item->UpdateDocumentInfo(document);
            slots_.erase(found);
        } else {
            item = std::make_shared<Item>();
            // Set first, because the document may give no path of its own and UpdateDocumentInfo
            // then measures and queries this one.
            item->path = path;
            item->UpdateDocumentInfo(document);
        }
        Insert(item);
        // Insert drops the entry when the capacity is 0; no thumbnail is drawn for an entry the
        // list does not hold.
        const bool held = std::find(slots_.begin(), slots_.end(), item) != slots_.end();
        if (held && document != nullptr) {
            // A task on another thread needs the lock to read the entry's path, so it waits there
            // until this call has stored the entry and set its number.
            StartThumbnail(item, document);
        }
        UpdateSettings();
        Changed();
        return true;
    } catch (const std::exception& error) {
        DOMAINSET_LOG(LoggerClient::kError, u"Update recent item document info failed! " + MessageOf(error));
        return false;
    }
}

void RecentDocumentListInternalImpl::StartThumbnail(const ItemPtr& item, ServiceObject* document)
{
    auto documentReference = std::make_shared<SODetails::ServiceObjectWeakReference>(document);
    // A document that cannot be reached through the weak reference even now would give the task
    // nothing to draw, so none is queued.
    if (!documentReference->Lock()) {
        return;
    }
    const auto executer = QueryOptional(TaskExecuterApi::kServiceName);
    if (!executer) {
        return;
    }
    // The task holds the ring, the entry and the document only weakly, so
    // that it does nothing once any of them is gone; a queued task keeps no
    // list alive past its service object.
    std::weak_ptr<RecentDocumentListInternalImpl> weakRing = weak_from_this();
    std::weak_ptr<Item> weakItem = item;
    // The locked references live until the task returns, which keeps the ring and the document
    // alive while UpdateThumbnail works. The entry is passed on weakly and looked up there.
    SODetails::BasicServiceObjectPtr task =
        MakeTask([weakRing, weakItem, documentReference](ServiceObject*) -> int32_t {
            const std::shared_ptr<RecentDocumentListInternalImpl> ring = weakRing.lock();
            if (!ring) {
                return SO_NOT_INITIALIZED;
            }
            const SODetails::BasicServiceObjectPtr alive = documentReference->Lock();
            if (!alive) {
                return SO_NOT_INITIALIZED;
            }
            return ring->UpdateThumbnail(weakItem, alive.get()) ? SO_OK : SO_NOT_INITIALIZED;
        });
    if (task) {
        TaskExecuterApi::ExecuteTaskAsync(executer.get(), task.get(), nullptr);
    }
}

// The caller has already put the picture into the entry, so both ways of writing below include it.
void RecentDocumentListInternalImpl::StoreThumbnail(Item& item)
{
    std::lock_guard guard(mutex_);
    // Every value the store sets is a durable rewrite of the settings file,
    // so the thumbnail goes into its entry's node alone rather than into a
    // rewrite of every entry of the list. The node is checked to still hold
    // the entry: another process may have rewritten the list meanwhile.
    if (item.storedAs >= 0) {
        const NodePtr child = node_->GetNode(kList)->GetNode(EntryName(static_cast<uint32_t>(item.storedAs)));
        if (child->IsNodeExists() && child->IsValueExists(kPath) && child->GetString(kPath) == item.path) {
            item.SaveThumbnail(*child);
            return;
        }
    }
    // Reached when the entry has no number or its node holds another path; the full rewrite
    // numbers the entries anew.
    UpdateSettings();
}

// Works in three steps: copy the path under the lock, draw and read the picture without it, then
// take the lock again, check the entry and store. The list thus stays usable while the page is
// drawn.
bool RecentDocumentListInternalImpl::UpdateThumbnail(const std::weak_ptr<Item>& weakItem, ServiceObject* document)
{
    std::filesystem::path file;
    try {
        const auto service = QueryOptional("BLService");
        const auto folders = QueryOptional("KnownFolders");
        if (!service || !folders) {
            return false;
        }
        const auto maker = ObjectFrom(service.get(), BLServiceApi::kGetThumbnailMaker);
        const char16_t* temporary = nullptr;
        const auto folderStatus = SODetails::CallEntryIfPresent<known_folders_slots::GetTempFolderFn>(folders.get(),
            known_folders_slots::kGetTempFolder, &temporary);
        if (!maker || !folderStatus || *folderStatus != SO_OK || temporary == nullptr) {
            return false;
        }
        // The block ends both the lock and the strong reference to the entry before the drawing
        // starts.
        std::u16string itemPath;
        {
            const ItemPtr item = weakItem.lock();
            if (!item) {
                return false;
            }
            std::lock_guard guard(mutex_);
            itemPath = item->path;
        }
        namespace thumbnail = BLThumbnailApi;
        const thumbnail::ThumbnailSize size{256, 256};
        SODetails::BasicServiceObjectPtr image;
        const auto made = SODetails::CallEntryIfPresent<thumbnail::maker::MakeThumbnailFn>(maker.get(),
            thumbnail::maker::kMakeThumbnail, document, 0, &size, image.Receive());
        if (!made || *made != SO_OK || !image) {
            return false;
        }
        // The process number keeps two running processes apart and the serial two tasks of one
        // process. For report.pdf in process 4711 the first name is
        // _recent_thumbnail_4711-0-report.pdf.png.
        const std::string name = "_recent_thumbnail_" + std::to_string(::getpid()) + "-"
            + std::to_string(thumbnailSerial.fetch_add(1)) + "-" + FsPath(itemPath).filename().string() + ".png";
        file = FsPath(temporary) / name;
        const std::u16string widePath = Charsetkit::Utf8ToUtf16(file.string());
        const auto written = SODetails::CallEntryIfPresent<thumbnail::image::WritePngFn>(image.get(),
            thumbnail::image::kWritePng, widePath.c_str());
        if (!written || *written != SO_OK) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            return false;
        }
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            return false;
        }
        // The whole file is read into memory and removed before the lock is taken, so no file work
        // on the picture holds up the list.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        stream.close();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);

        std::lock_guard guard(mutex_);
        const ItemPtr item = weakItem.lock();
        // The entry may have left the list while the page was drawn (a
        // clear, a removal, a push past the capacity) or the list may have
        // ended: the settings then keep what the list last wrote.
        if (!item || detached_ || std::find(slots_.begin(), slots_.end(), item) == slots_.end()) {
            return false;
        }
        // The size asked for was 256 by 256, so the real one is read back from the image. If that
        // entry point is missing, both stay 0 and SaveThumbnail writes no dimensions.
        int32_t dimensions[2] = {0, 0};
        SODetails::CallEntryIfPresent<thumbnail::image::GetSizeFn>(image.get(), thumbnail::image::kGetSize, dimensions);
        item->thumbnail = std::move(bytes);
        item->thumbnailWidth = dimensions[0];
        item->thumbnailHeight = dimensions[1];
        StoreThumbnail(*item);
        Changed();
        return true;
    } catch (const std::exception& error) {
        DOMAINSET_LOG(LoggerClient::kError, u"Update recent documents thumbnails task is failed. " + MessageOf(error));
        // The name is empty until the picture is about to be written, so a failure before that
        // point has nothing to remove.
        if (!file.empty()) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
        return false;
    }
}

} // namespace domainset
