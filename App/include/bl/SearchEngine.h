// "BLSearchEngine": a document's text search. One pass runs forward over all
// pages on the engine's own thread and streams its results as events on the
// engine's own signaler; subscribers reach it through GetRespondersStorage.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>

#include <cstdint>

namespace BLSearchEngineApi {

constexpr const char* kInterfaceName = "BLSearchEngine";
// Six entries.
constexpr uint32_t kTableSize = 24;

constexpr uint32_t kNoPage = 0xFFFFFFFFu;

// What SearchStart searches for. The engine copies the record and the codes.
struct SearchParameters {
    uint32_t startPage;    // where a full pass begins; kNoPage is refused
    const uint32_t* text;  // one UTF-16 code unit in the low 16 bits of each
    uint32_t length;       // number of codes, at least 1
    uint8_t caseSensitive; // 0: both sides are lower-cased before comparing
};

enum Entry : uint32_t {
    kSearchStart = 0,
    kSearchCancel = 1,
    kSearchStop = 2,
    kNeedResearch = 3,
    kSearchReset = 4,
    kGetRespondersStorage = 5,
};

// Names of the events sent on the engine's signaler. PageComplete carries
// the page index itself as its data word (kNoPage when no page from the
// queued one on has text); SearchRebuild a pointer to the first and last
// page, valid during the notification; MatchFound a "BLSearchMatch" object.
constexpr const char* kSearchStartEvent = "SearchEngine_SearchStart";
constexpr const char* kMatchFoundEvent = "SearchEngine_MatchFound";
constexpr const char* kPageCompleteEvent = "SearchEngine_PageComplete";
constexpr const char* kSearchBuildCompleteEvent = "SearchEngine_SearchBuildComplete";
constexpr const char* kSearchCancelledEvent = "SearchEngine_SearchCancelled";
constexpr const char* kSearchRebuildEvent = "SearchEngine_SearchRebuild";

using SearchStartFn = int32_t(SL_STDCALL*)(ServiceObject*, const SearchParameters* parameters);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject*);
using NeedResearchFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t page);
using GetRespondersStorageFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject** responder);

inline constexpr auto& SearchStart = SODetails::EntryProxy<SearchStartFn, kSearchStart>::Call;
inline constexpr auto& SearchCancel = SODetails::EntryProxy<NoArgumentFn, kSearchCancel>::Call;
inline constexpr auto& SearchStop = SODetails::EntryProxy<NoArgumentFn, kSearchStop>::Call;
inline constexpr auto& NeedResearch = SODetails::EntryProxy<NeedResearchFn, kNeedResearch>::Call;
inline constexpr auto& SearchReset = SODetails::EntryProxy<NoArgumentFn, kSearchReset>::Call;
inline constexpr auto& GetRespondersStorage =
    SODetails::EntryProxy<GetRespondersStorageFn, kGetRespondersStorage>::Call;

} // namespace BLSearchEngineApi
