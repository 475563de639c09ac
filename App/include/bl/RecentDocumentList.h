// "BLRecentDocumentList": the documents opened or saved last, most recent
// first, each with its path, size, document information, owner and a PNG
// thumbnail. The document manager hands it out; every change is announced
// with "BLRecentDocumentList_Changed".
#pragma once
#include <ZURA/DocgraphHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>

#include <cstdint>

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

enum Entry : uint32_t {
    kGetCount = 0,
    kSetCapacity,
    kAddItem,
    kGetItem,
    kRemoveItem,
    kClear,
    kOpenRecentDocumentByIndex,
};

constexpr uint32_t kTableSize = 28;
// The largest capacity the list accepts.
constexpr uint32_t kMaxCapacity = 536870911u;
constexpr uint32_t kDefaultCapacity = 10;

using CountOutFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t* out);
using IndexFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t index);
using AddItemFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* path, ServiceObject* document);
using GetItemFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t index, BLRecentDocumentItem* out);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject*);

inline constexpr auto& GetCount = SODetails::EntryProxy<CountOutFn, kGetCount>::Call;
inline constexpr auto& SetCapacity = SODetails::EntryProxy<IndexFn, kSetCapacity>::Call;
inline constexpr auto& AddItem = SODetails::EntryProxy<AddItemFn, kAddItem>::Call;
inline constexpr auto& GetItem = SODetails::EntryProxy<GetItemFn, kGetItem>::Call;
inline constexpr auto& RemoveItem = SODetails::EntryProxy<IndexFn, kRemoveItem>::Call;
inline constexpr auto& Clear = SODetails::EntryProxy<NoArgumentFn, kClear>::Call;
inline constexpr auto& OpenRecentDocumentByIndex = SODetails::EntryProxy<IndexFn, kOpenRecentDocumentByIndex>::Call;

} // namespace BLRecentDocumentListApi
