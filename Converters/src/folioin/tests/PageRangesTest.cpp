// The share of pages each part document writes.
#include "folioin/PageRanges.h"

#include <gtest/gtest.h>

namespace {

TEST(PageRanges, FirstPartTakesTheRemainderAndEmptySharesGetNoRange)
{
    using Ranges = std::vector<std::pair<int, int>>;
    struct Case {
        int count;
        int parts;
        Ranges expected;
    };
    // Ranges are half-open. For 10 pages in 3 parts the share is 3 with 1 left over, so the first
    // part ends at 4. For 2 in 3 the share is 0, leaving only {0, 2}.
    const Case cases[] = {
        {10, 3, {{0, 4}, {4, 7}, {7, 10}}},
        {2, 3, {{0, 2}}},
        {9, 3, {{0, 3}, {3, 6}, {6, 9}}},
        {650, 1, {{0, 650}}},
        {5, 4, {{0, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {0, 3, {}},
        {7, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " pages, " + std::to_string(c.parts) + " parts");
        EXPECT_EQ(EBook::DividePages(c.count, c.parts), c.expected);
    }
}

} // namespace
