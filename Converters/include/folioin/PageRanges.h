// How the conversion shares the book's pages among its part documents: the
// first part takes the remainder as well, every further part an equal
// share; parts left without pages get no range.
#pragma once

#include <utility>
#include <vector>

namespace EBook {

// [first, end) ranges over pages 0 .. count - 1 for up to `parts` parts.
std::vector<std::pair<int, int>> DividePages(int count, int parts);

} // namespace EBook
