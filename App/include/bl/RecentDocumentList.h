// "BLRecentDocumentList": the documents opened or saved last, most recent
// first, each with its path, size, document information, owner and a PNG
// thumbnail. The document manager hands it out; every change is announced
// with "BLRecentDocumentList_Changed".
#pragma once
#include <ZURA/DocgraphHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>
#include <type_traits>

namespace BLRecentDocumentListApi {
struct BLRecentDocumentItem;
} // namespace BLRecentDocumentListApi

#define BL_RECENT_DOCUMENT_LIST_SLOTS(X)                                                                               \
    X(0, GetCount, ENTRY, (uint32_t * out))                                                                            \
    X(1, SetCapacity, ENTRY, (uint32_t capacity))                                                                      \
    X(2, AddItem, ENTRY, (const char16_t* path, ServiceObject* document))                                              \
    X(3, GetItem, ENTRY, (uint32_t index, BLRecentDocumentListApi::BLRecentDocumentItem * out))                        \
    X(4, RemoveItem, ENTRY, (uint32_t index))                                                                          \
    X(5, Clear, ENTRY, ())                                                                                             \
    X(6, OpenRecentDocumentByIndex, ENTRY, (uint32_t index))

namespace BLRecentDocumentListApi {

constexpr const char* kInterfaceName = "BLRecentDocumentList";
constexpr const char* kChangedEvent = "BLRecentDocumentList_Changed";

// What GetItem fills: every pointer points into the list's own entry and
// stays valid until the list next changes.
struct BLRecentDocumentItem {
    const char16_t* path;
    uint32_t pathLength;
    const char16_t* author;
    uint32_t authorLength;
    const char16_t* creator;
    uint32_t creatorLength;
    const char16_t* producer;
    uint32_t producerLength;
    const char16_t* title;
    uint32_t titleLength;
    const char16_t* subject;
    uint32_t subjectLength;
    const char16_t* keywords;
    uint32_t keywordsLength;
    const uint8_t* thumbnail;
    uint32_t thumbnailSize;
    int32_t thumbnailWidth;
    int32_t thumbnailHeight;
    PDDateRec creationDate;
    PDDateRec modificationDate;
    int64_t fileSize;
    const char16_t* owner;
    uint32_t ownerLength;
};

SO_DECLARE_SLOTS("BLRecentDocumentList", BL_RECENT_DOCUMENT_LIST_SLOTS)
using Entry = Slot;

// The largest capacity the list accepts.
constexpr uint32_t kMaxCapacity = 536870911u;
constexpr uint32_t kDefaultCapacity = 10;

// The types several entries share.
using CountOutFn = GetCountFn;
using IndexFn = SetCapacityFn;
using NoArgumentFn = ClearFn;
static_assert(std::is_same_v<IndexFn, RemoveItemFn>);
static_assert(std::is_same_v<IndexFn, OpenRecentDocumentByIndexFn>);

} // namespace BLRecentDocumentListApi
