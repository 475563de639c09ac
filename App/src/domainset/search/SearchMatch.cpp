/*
 * Presents one found stretch of page text as a service object: two iterators and a page index,
 * fixed at construction and read back through status-returning getters. The search engine creates
 * one per match and sends it with the match event.
 */
#include "search/SearchMatch.h"

#include <bl/SearchMatch.h>

#include <service-common/ServiceObjectImpl.h>

#include <utility>

namespace domainset {
namespace {

constexpr int32_t kBadParameter = 3;

class BLSearchMatchImpl {
public:
    BLSearchMatchImpl(ZURA::CharIterator begin, ZURA::CharIterator end, uint32_t page)
        : begin_(std::move(begin)), end_(std::move(end)), page_(page)
    {
    }

    // An empty iterator at either end makes the match empty, and the short-circuit leaves the
    // comparison to two non-empty ones.
    int32_t IsEmpty(uint8_t* empty)
    {
        if (empty == nullptr) {
            return kBadParameter;
        }
        *empty = begin_.IsEmpty() || end_.IsEmpty() || begin_ == end_ ? 1 : 0;
        return SO_OK;
    }
    int32_t GetBegin(PDECharIterator* out) { return HandOut(begin_, out); }
    // The end is exclusive: a match over glyphs 4 to 6 hands out glyph 7.
    int32_t GetEnd(PDECharIterator* out) { return HandOut(end_, out); }
    int32_t GetOwnerPageNumber(uint32_t* page)
    {
        if (page == nullptr) {
            return kBadParameter;
        }
        *page = page_;
        return SO_OK;
    }

private:
    // The caller gets a reference of its own to the match's handle.
    static int32_t HandOut(const ZURA::CharIterator& at, PDECharIterator* out)
    {
        // Null returns before a reference is taken; otherwise Detach stops the temporary wrapper
        // from releasing the caller's.
        if (out == nullptr) {
            return kBadParameter;
        }
        *out = ZURA::CharIteratorWrapper::Share(at.Get()).Detach();
        return SO_OK;
    }

    const ZURA::CharIterator begin_;
    const ZURA::CharIterator end_;
    const uint32_t page_;
};

using SearchMatchObject =
    SODetails::ServiceObjectCppTheConcrete<BLSearchMatchApi::Interface<BLSearchMatchImpl>, BLSearchMatchImpl>;
static_assert(SearchMatchObject::Interface::tableSize == BLSearchMatchApi::kTableSize);

} // namespace

SODetails::BasicServiceObjectPtr CreateSearchMatch(ZURA::CharIterator begin, ZURA::CharIterator end, uint32_t page)
{
    return SearchMatchObject::Create(std::move(begin), std::move(end), page);
}

} // namespace domainset
