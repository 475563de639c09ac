// `BLSearchMatchImpl`: one match the search engine found, handed to the
// subscribers of its match event as a "BLSearchMatch" object.
#pragma once
#include <docgraph-proxy/CharIterator.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>

namespace domainset {

// A new match (one reference) from `begin` to just behind its last
// character, found while page `page` was searched.
SODetails::BasicServiceObjectPtr CreateSearchMatch(ZURA::CharIterator begin, ZURA::CharIterator end, uint32_t page);

} // namespace domainset
