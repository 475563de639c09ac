/*
 * Splits a page count into consecutive half-open ranges that cover it without gaps.
 */
#include "folioin/PageRanges.h"

namespace EBook {

std::vector<std::pair<int, int>> DividePages(int count, int parts)
{
    std::vector<std::pair<int, int>> ranges;
    if (count <= 0 || parts <= 0)
        return ranges;
    const int share = count / parts;
    if (share == 0) {
        ranges.emplace_back(0, count);
        return ranges;
    }
    int start = 0;
    for (int k = 0; k < parts && start < count; ++k) {
        // The first range takes the remainder: 10 pages in 3 parts give 0-4, 4-7 and 7-10. Fewer
        // pages than parts make one range.
        const int end = start + share + (k == 0 ? count % parts : 0);
        ranges.emplace_back(start, end);
        start = end;
    }
    return ranges;
}

} // namespace EBook
