// "BLSearchMatch": one match of a search, from its first character to just
// behind its last, on the page that was being searched.
#pragma once
#include <ZURA/PDEContentHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>

#include <cstdint>

namespace BLSearchMatchApi {

constexpr const char* kInterfaceName = "BLSearchMatch";
// Four entries.
constexpr uint32_t kTableSize = 16;

enum Entry : uint32_t {
    kIsEmpty = 0,
    kGetBegin = 1,
    kGetEnd = 2,
    kGetOwnerPageNumber = 3,
};

using IsEmptyFn = int32_t(SL_STDCALL*)(ServiceObject*, uint8_t* empty);
// The handle carries a reference of the caller's, released through the
// content-read table.
using GetIteratorFn = int32_t(SL_STDCALL*)(ServiceObject*, PDECharIterator* out);
using GetOwnerPageNumberFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t* page);

inline constexpr auto& IsEmpty = SODetails::EntryProxy<IsEmptyFn, kIsEmpty>::Call;
inline constexpr auto& GetBegin = SODetails::EntryProxy<GetIteratorFn, kGetBegin>::Call;
inline constexpr auto& GetEnd = SODetails::EntryProxy<GetIteratorFn, kGetEnd>::Call;
inline constexpr auto& GetOwnerPageNumber = SODetails::EntryProxy<GetOwnerPageNumberFn, kGetOwnerPageNumber>::Call;

} // namespace BLSearchMatchApi
