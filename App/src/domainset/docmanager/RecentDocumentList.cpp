/*
 * Keeps the recent-documents list in step with what the application opens and saves, and lets
 * callers read, change and reopen its entries. Open and save events arrive through subscriptions
 * made in Start and end in ProcessDoc, which pushes the path onto the ring or, after a failed
 * reopening, removes the entry. The ring holds the entries, and its lock is taken wherever an
 * index must keep meaning the same entry over several calls. opening_ and openingIndex_ link
 * OpenRecentDocumentByIndex to the failure event that may arrive while it runs.
 */
#include "docmanager/RecentDocumentList.h"

#include "bldocument/DocumentSupport.h"
#include "payloads/DocumentPayloads.h"

#include <bl/details/DocManager.h>
#include <bl/details/DocManagerNotification.h>

#include <service-common/ServiceProvider.h>
#include <support-proxy/LoggerClient.h>

#include <atom/atom.h>

namespace domainset {
namespace {

constexpr int32_t kOpenNotRecent = 0x80;
// Thrown by some methods and returned by others for an index outside the list.
constexpr uint32_t kBadIndex = 5;

// What "UIService" entry 9 takes: the path to open, a word and a second,
// empty text.
struct OpenDescriptor {
    const char16_t* path;
    uint32_t flags;
    const char16_t* second;
};

// Ends the opening state on every way out of an opening.
struct OpeningScope {
    // Refers to the list's own members, so the reset reaches the values ProcessDoc reads.
    std::atomic<bool>& opening;
    std::atomic<int32_t>& index;
    ~OpeningScope()
    {
        opening = false;
        index = -1;
    }
};

} // namespace

BLRecentDocumentListImpl::BLRecentDocumentListImpl() : ring_(RecentDocumentListInternalImpl::Create()) {}

BLRecentDocumentListImpl::~BLRecentDocumentListImpl()
{
    // The subscriptions end first: no handler may run on a list being torn
    // down; nor may a thumbnail task that still holds the ring announce a
    // change with this object.
    responders_.clear();
    ring_->Detach();
}

// Subscribes to the events, then makes each change of the ring an event of its own. The last call
// announces the list once without a change, so listeners can pick up its first state.
void BLRecentDocumentListImpl::Start()
{
    // The flag chooses the handler: opens go through OnOpen, which may skip them, while saves go
    // straight to ProcessDoc. A document opened with the not-recent flag can thus still enter the
    // list when it is saved.
    const std::pair<const char*, bool> events[] = {{BLDocumentEvents::kOpen, true}, {BLDocumentEvents::kSave, false}};
    for (const auto& event : events) {
        const bool open = event.second;
        int32_t atom = -1;
        SLGetAtomFromString(event.first, &atom);
        // Caught inside the loop, so one failing subscription does not prevent the other.
        try {
            responders_.push_back(std::make_unique<ns::DirectResponder>(atom,
                [this, open](SODetails::BasicServiceObjectPtr payload, void*, uint8_t*) {
                    if (open) {
                        OnOpen(payload.get());
                    } else {
                        ProcessDoc(payload.get());
                    }
                }));
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
        }
    }
    DOMAINSET_LOG(LoggerClient::kVerbose, u"RecentDocumentList: initialized");
    ring_->AddChangeCallback([this] { SendDocumentEvent(BLRecentDocumentListApi::kChangedEvent, self_, nullptr); });
    SendDocumentEvent(BLRecentDocumentListApi::kChangedEvent, self_, nullptr);
}

void BLRecentDocumentListImpl::OnOpen(ServiceObject* notification)
{
    // Stays 0 if the notification does not fill it in, and the document is then listed.
    int32_t flags = 0;
    BLDocManagerNotificationApi::GetDocumentOpenFlags(notification, &flags);
    if ((flags & 0xFF & kOpenNotRecent) != 0) {
        return;
    }
    ProcessDoc(notification);
}

void BLRecentDocumentListImpl::ProcessDoc(ServiceObject* notification)
{
    const char16_t* path = nullptr;
    if (BLDocManagerNotificationApi::GetDocumentPath(notification, &path) != SO_OK || path == nullptr) {
        return;
    }
    uint8_t hasError = 0;
    BLDocManagerNotificationApi::HaveError(notification, &hasError);
    if (hasError != 0) {
        // Outside a reopening from this list, a failed open changes nothing.
        if (!opening_) {
            return;
        }
        // Held from the bounds check to the removal, so the entry compared is the entry removed.
        std::lock_guard guard(ring_->Lock());
        const int32_t index = openingIndex_;
        if (index < 0 || static_cast<uint32_t>(index) >= ring_->Size()) {
            SO_THROW(kBadIndex, u"Call BLRecentDocumentList.RemoveItem is failed.");
        }
        // Only the entry that was picked goes: a failure of some other path
        // reported meanwhile leaves the list as it is.
        const auto item = ring_->At(static_cast<uint32_t>(index));
        if (item && item->path == path) {
            ring_->Remove(static_cast<uint32_t>(index));
        }
        return;
    }
    uint8_t hasDocument = 0;
    BLDocManagerNotificationApi::HaveDocument(notification, &hasDocument);
    // Without a document the path is still pushed, with a null document beside it.
    SODetails::BasicServiceObjectPtr document;
    if (hasDocument != 0) {
        BLDocManagerNotificationApi::GetDocument(notification, document.Receive());
    }
    ring_->Push(path, document.get());
}

int32_t BLRecentDocumentListImpl::GetCount(uint32_t* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = ring_->Size();
    return SO_OK;
}

int32_t BLRecentDocumentListImpl::SetCapacity(uint32_t capacity)
{
    ring_->SetCapacity(capacity);
    return SO_OK;
}

int32_t BLRecentDocumentListImpl::AddItem(const char16_t* path, ServiceObject* document)
{
    if (path == nullptr) {
        return SO_BAD_PARAMETER;
    }
    ring_->Push(path, document);
    return SO_OK;
}

// Fills a caller's structure with one entry. A bad index is thrown here, whereas RemoveItem
// returns it as a code.
int32_t BLRecentDocumentListImpl::GetItem(uint32_t index, BLRecentDocumentListApi::BLRecentDocumentItem* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    std::lock_guard guard(ring_->Lock());
    if (index >= ring_->Size()) {
        SO_THROW(kBadIndex, u"Bad index of recent item!");
    }
    const auto item = ring_->At(index);
    if (!item) {
        return SO_NOT_FOUND;
    }
    // Hands out a pointer into the entry's own text rather than a copy, with its length in UTF-16
    // units. An empty text gives a valid pointer and length 0.
    const auto text = [](const std::u16string& value, const char16_t*& pointer, uint32_t& length) {
        pointer = value.c_str();
        length = static_cast<uint32_t>(value.size());
    };
    text(item->path, out->path, out->pathLength);
    text(item->author, out->author, out->authorLength);
    text(item->creator, out->creator, out->creatorLength);
    text(item->producer, out->producer, out->producerLength);
    text(item->title, out->title, out->titleLength);
    text(item->subject, out->subject, out->subjectLength);
    text(item->keywords, out->keywords, out->keywordsLength);
    text(item->owner, out->owner, out->ownerLength);
    // An empty vector's data pointer need not be null, so null is given explicitly for "no
    // thumbnail".
    out->thumbnail = item->thumbnail.empty() ? nullptr : item->thumbnail.data();
    out->thumbnailSize = static_cast<uint32_t>(item->thumbnail.size());
    out->thumbnailWidth = item->thumbnailWidth;
    out->thumbnailHeight = item->thumbnailHeight;
    out->creationDate = item->created;
    out->modificationDate = item->modified;
    out->fileSize = item->fileSize;
    return SO_OK;
}

int32_t BLRecentDocumentListImpl::RemoveItem(uint32_t index)
{
    std::lock_guard guard(ring_->Lock());
    if (index >= ring_->Size()) {
        return kBadIndex;
    }
    ring_->Remove(index);
    return SO_OK;
}

int32_t BLRecentDocumentListImpl::Clear()
{
    ring_->Clear();
    return SO_OK;
}

// Asks the user interface to open an entry's path. While the call runs, opening_ and openingIndex_
// mark the entry, so that an open error reported for the same path makes ProcessDoc drop it from
// the list.
int32_t BLRecentDocumentListImpl::OpenRecentDocumentByIndex(uint32_t index)
{
    if (index >= ring_->Size()) {
        return kBadIndex;
    }
    opening_ = true;
    openingIndex_ = static_cast<int32_t>(index);
    // Declared before anything that can return or throw, so the marks set above are cleared on
    // each way out.
    OpeningScope scope{opening_, openingIndex_};
    try {
        const auto item = ring_->At(index);
        if (!item) {
            return SO_OK;
        }
        std::u16string path;
        {
            // The path is copied under the lock, which is released before the user interface is
            // called: ProcessDoc takes the same lock and may remove this very entry during the
            // call.
            std::lock_guard guard(ring_->Lock());
            path = item->path;
        }
        SODetails::BasicServiceObjectPtr ui;
        try {
            ui = SP::QueryServiceObject("UIService");
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kVerbose);
        }
        // A failed query and an absent service end the same way; the query's own error is kept
        // only in the log.
        if (!ui) {
            SO_THROW(SO_NOT_FOUND, u"Can't get UIService");
        }
        // The whole path goes to the user interface: a cut path would open
        // some other file or none.
        const std::u16string empty;
        // The descriptor only borrows both texts, so they are locals that live until the call is
        // over.
        const OpenDescriptor descriptor{path.c_str(), 0, empty.c_str()};
        // "UIService" entry 9 opens a document in the user interface.
        using OpenFn = int32_t(SL_STDCALL*)(ServiceObject*, const OpenDescriptor*);
        constexpr uint32_t kOpenDocument = 9;
        const auto status = SODetails::CallEntryIfPresent<OpenFn>(ui.get(), kOpenDocument, &descriptor);
        // No status means that the service lacks this entry, which is treated like a missing
        // service.
        if (!status) {
            SO_THROW(SO_NOT_FOUND, u"Can't get UIService");
        }
        // The two other success codes are folded into SO_OK, and a failure code is returned rather
        // than thrown.
        if (*status != SO_OK && *status != SO_SUCCESS_1 && *status != SO_SUCCESS_9) {
            return *status;
        }
        return SO_OK;
    } catch (const ServiceObjectException& error) {
        DOMAINSET_LOG(LoggerClient::kError, u"RecentDocumentList: open recent document failed " + error.Message());
        throw;
    }
}

SODetails::BasicServiceObjectPtr CreateRecentDocumentList()
{
    static_assert(BLRecentDocumentListInterface::tableSize == BLRecentDocumentListApi::kTableSize,
        "the list's table is seven entries");
    SODetails::BasicServiceObjectPtr list = BLRecentDocumentListObject::Create();
    // Start follows Create because it sends events with self_ and hands out callbacks on this
    // object, which must be complete by then.
    BLRecentDocumentListObject::ImplOf(list.get()).Start();
    return list;
}

} // namespace domainset
