// The "BLRecentDocumentList" service object: the entries over the ring, and
// the reactions to the document manager's open and save events that keep
// the list current by itself.
#pragma once
#include "docmanager/RecentDocumentListInternalImpl.h"

#include <bl/RecentDocumentList.h>

#include <notification-service/DirectResponder.h>
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectImpl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace domainset {

class BLRecentDocumentListImpl {
public:
    BLRecentDocumentListImpl();
    ~BLRecentDocumentListImpl();
    BLRecentDocumentListImpl(const BLRecentDocumentListImpl&) = delete;
    BLRecentDocumentListImpl& operator=(const BLRecentDocumentListImpl&) = delete;

    void AttachServiceObject(ServiceObject* self) noexcept { self_ = self; }
    // Subscribes to the document events and announces the loaded list; run
    // once the object is counted, since listeners may take references.
    void Start();

    int32_t GetCount(uint32_t* out);
    int32_t SetCapacity(uint32_t capacity);
    int32_t AddItem(const char16_t* path, ServiceObject* document);
    int32_t GetItem(uint32_t index, BLRecentDocumentListApi::BLRecentDocumentItem* out);
    int32_t RemoveItem(uint32_t index);
    int32_t Clear();
    int32_t OpenRecentDocumentByIndex(uint32_t index);

    RecentDocumentListInternalImpl& Ring() noexcept { return *ring_; }

private:
    void OnOpen(ServiceObject* notification);
    void ProcessDoc(ServiceObject* notification);

    ServiceObject* self_ = nullptr;
    std::shared_ptr<RecentDocumentListInternalImpl> ring_;
    // Set only while OpenRecentDocumentByIndex runs.
    std::atomic<bool> opening_{false};
    std::atomic<int32_t> openingIndex_{-1};
    std::vector<std::unique_ptr<ns::DirectResponder>> responders_;
};

using BLRecentDocumentListInterface = BLRecentDocumentListApi::Interface<BLRecentDocumentListImpl>;
using BLRecentDocumentListObject =
    SODetails::ServiceObjectCppTheConcrete<BLRecentDocumentListInterface, BLRecentDocumentListImpl>;

// A new list, loaded from the settings store, with one reference for the
// caller; raises what loading raised.
SODetails::BasicServiceObjectPtr CreateRecentDocumentList();

} // namespace domainset
