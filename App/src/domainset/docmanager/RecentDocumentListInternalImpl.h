// The ring behind the recent-documents list: its entries, most recent
// first, kept in the settings store under Options/RecentDocuments and
// rewritten after every change, with thumbnails made on the task executer.
#pragma once
#include "docmanager/RecentDocumentEntry.h"

#include <ZURA/DocgraphHFT.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <support-proxy/Settings.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace domainset {

// A file's last-write time as UTC fields; the offset field is 0, since
// the fields are UTC. False when the time cannot be read.
bool FileDateRecord(const std::u16string& path, PDDateRec& out);

class RecentDocumentListInternalImpl : public std::enable_shared_from_this<RecentDocumentListInternalImpl> {
public:
    struct Item {
        std::u16string path;
        std::u16string author, creator, producer, title, subject, keywords;
        PDDateRec created{};
        PDDateRec modified{};
        std::vector<uint8_t> thumbnail;
        int32_t thumbnailWidth = 0;
        int32_t thumbnailHeight = 0;
        int64_t fileSize = 0;
        std::u16string owner;
        // The number of the node UpdateSettings last stored the entry under,
        // or -1 when it is not stored.
        int32_t storedAs = -1;

        // Reads the entry node; raises code 3 for an entry that cannot stand.
        void Load(Settings::ISettingsNode& node);
        // Writes the entry node; false (logged) when the entry cannot be stored.
        bool Save(Settings::ISettingsNode& node) const;
        // Writes the thumbnail's values (picture and dimensions) of the node.
        void SaveThumbnail(Settings::ISettingsNode& node) const;
        // Refreshes the fields from a document (or keeps them without one).
        void UpdateDocumentInfo(ServiceObject* document);
        void QueryOwner();
    };
    using ItemPtr = std::shared_ptr<Item>;

    // Made by Create, which loads the stored list.
    static std::shared_ptr<RecentDocumentListInternalImpl> Create();
    RecentDocumentListInternalImpl(const RecentDocumentListInternalImpl&) = delete;
    RecentDocumentListInternalImpl& operator=(const RecentDocumentListInternalImpl&) = delete;

    std::recursive_mutex& Lock() noexcept { return mutex_; }
    uint32_t Size();
    uint32_t Capacity();
    // The entry of a slot (may be empty); the caller holds the lock or
    // copies what it needs.
    ItemPtr At(uint32_t index);

    // Records an opened or saved document; false when nothing changed or
    // the change failed (logged).
    bool Push(const std::u16string& path, ServiceObject* document);
    // Raises the standard length error for a capacity above the limit.
    void SetCapacity(uint32_t capacity);
    void Remove(uint32_t index);
    void Clear();
    void UpdateSettings();
    void AddChangeCallback(std::function<void()> callback);
    // Called by the list's service object as it goes: the callbacks are
    // dropped, and a thumbnail task still running stores nothing, so that
    // neither announces a change with a gone object nor rewrites the
    // settings after the list's end.
    void Detach();

    // Renders, stores and announces the thumbnail of one entry; true when a
    // thumbnail was stored. Nothing is stored for an entry no longer in the
    // list (removed, cleared or pushed out) or after Detach.
    bool UpdateThumbnail(const std::weak_ptr<Item>& item, ServiceObject* documentWeakSource);

private:
    RecentDocumentListInternalImpl() = default;
    void Load();
    void Changed();
    void Insert(ItemPtr item);
    void StartThumbnail(const ItemPtr& item, ServiceObject* document);
    // Writes the thumbnail of a stored entry into its own node; rewrites the
    // whole list when the entry's node no longer holds it.
    void StoreThumbnail(Item& item);

    std::recursive_mutex mutex_;
    uint32_t capacity_ = 0;
    std::deque<ItemPtr> slots_;
    Settings::NodePtr node_;
    std::vector<std::function<void()>> callbacks_;
    bool detached_ = false;
};

} // namespace domainset
