// A run of text between two character positions of one document, shared
// between the tool or service that made it, the view's selection and the
// copy tool. The run is half-open: from the earlier position up to, not
// including, the later one. Whoever moves the ends raises `changed`. A view
// is handed a text selection as a pointer to a `CharRangePtr`.
#pragma once
#include <docgraph-proxy/CharIterator.h>

#include <boost/signals2/signal.hpp>

#include <memory>
#include <utility>

namespace BLText {

struct CharRange {
    CharRange() = default;
    // Stores the two positions in document order.
    CharRange(ZURA::CharIterator first, ZURA::CharIterator second)
    {
        if (!(first < second) && !(first == second)) {
            std::swap(first, second);
        }
        begin = std::move(first);
        end = std::move(second);
    }
    ~CharRange() { changed.disconnect_all_slots(); }
    CharRange(const CharRange&) = delete;
    CharRange& operator=(const CharRange&) = delete;

    ZURA::CharIterator begin;
    ZURA::CharIterator end;
    boost::signals2::signal<void()> changed;
};

using CharRangePtr = std::shared_ptr<CharRange>;

// Copies of the two ends, earlier first.
inline void OrderedEnds(const CharRange& range, ZURA::CharIterator* first, ZURA::CharIterator* last)
{
    ZURA::CharIterator a = ZURA::CharIteratorFactory::CloneDescriptor(range.begin);
    ZURA::CharIterator b = ZURA::CharIteratorFactory::CloneDescriptor(range.end);
    if (!a.IsEmpty() && !b.IsEmpty() && !(a < b) && !(a == b)) {
        std::swap(a, b);
    }
    *first = std::move(a);
    *last = std::move(b);
}

} // namespace BLText
