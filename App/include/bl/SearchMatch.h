// "BLSearchMatch": one match of a search, from its first character to just
// behind its last, on the page that was being searched.
#pragma once
#include <ZURA/PDEContentHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>
#include <type_traits>

// GetBegin and GetEnd hand out a character iterator that carries a
// reference of the caller's, released through the content-read table.
#define BL_SEARCH_MATCH_SLOTS(X)                                                                                       \
    X(0, IsEmpty, ENTRY, (uint8_t * empty))                                                                            \
    X(1, GetBegin, ENTRY, (PDECharIterator * out))                                                                     \
    X(2, GetEnd, ENTRY, (PDECharIterator * out))                                                                       \
    X(3, GetOwnerPageNumber, ENTRY, (uint32_t * page))

namespace BLSearchMatchApi {

constexpr const char* kInterfaceName = "BLSearchMatch";

SO_DECLARE_SLOTS("BLSearchMatch", BL_SEARCH_MATCH_SLOTS)
using Entry = Slot;
// The type GetBegin and GetEnd share.
using GetIteratorFn = GetBeginFn;
static_assert(std::is_same_v<GetIteratorFn, GetEndFn>);

} // namespace BLSearchMatchApi
