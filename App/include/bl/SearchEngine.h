// "BLSearchEngine": a document's text search. One pass runs forward over all
// pages on the engine's own thread and streams its results as events on the
// engine's own signaler; subscribers reach it through GetRespondersStorage.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// The entries: SearchStart begins a pass (status 3 for parameters it
// refuses); SearchCancel cancels the running pass; SearchStop ends it and
// waits for the thread, SearchReset too and forgets what the pass found;
// NeedResearch asks for a page's text to be searched again; and
// GetRespondersStorage hands out a new responder of the engine's signaler.
#define BL_SEARCH_ENGINE_SLOTS(X)                                                                                      \
    X(0, SearchStart, ENTRY, (const SearchParameters* parameters))                                                     \
    X(1, SearchCancel, ENTRY, ())                                                                                      \
    X(2, SearchStop, ENTRY, ())                                                                                        \
    X(3, NeedResearch, ENTRY, (uint32_t page))                                                                         \
    X(4, SearchReset, ENTRY, ())                                                                                       \
    X(5, GetRespondersStorage, ENTRY, (ServiceObject * *responder))

namespace BLSearchEngineApi {

constexpr const char* kInterfaceName = "BLSearchEngine";

constexpr uint32_t kNoPage = 0xFFFFFFFFu;

// What SearchStart searches for. The engine copies the record and the codes.
struct SearchParameters {
    uint32_t startPage;    // where a full pass begins; kNoPage is refused
    const uint32_t* text;  // one UTF-16 code unit in the low 16 bits of each
    uint32_t length;       // number of codes, at least 1
    uint8_t caseSensitive; // 0: both sides are lower-cased before comparing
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

SO_DECLARE_SLOTS("BLSearchEngine", BL_SEARCH_ENGINE_SLOTS)

} // namespace BLSearchEngineApi
