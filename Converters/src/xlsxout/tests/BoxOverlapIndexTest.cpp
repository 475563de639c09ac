/*
 * Checks the index of text boxes against a plain test of every box. A helper walks the index's
 * answers for one query, restarting after each answer, and then demands every box that the
 * pairwise test finds. The list of boxes, the flags of removed boxes and the index describe the
 * same state, so each change to one must be made to the others before the next check. Extra
 * answers are accepted by the helper as long as they name an existing box that was not removed.
 */
#include "xlsxout/BoxOverlapIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace Converter::ExcelConverter;

namespace {

// Strict comparisons keep boxes that only share an edge apart: 0..50 and 50..100 give max 50 and
// min 50, and 50 < 50 is false. The order of the arguments matters for edges that are not numbers,
// because std::max returns its first argument when the comparison fails. A NaN x0 in a makes the
// test false, while a NaN x0 in b is passed over and a's own edge counts.
bool RectsOverlap(const GridRect& a, const GridRect& b)
{
    return std::max(a.x0, b.x0) < std::min(a.x1, b.x1) && std::max(a.y0, b.y0) < std::min(a.y1, b.y1);
}

TextBox IndexedBox(float x0, float y0, float x1, float y1)
{
    TextBox box;
    box.rect = {x0, y0, x1, y1};
    return box;
}

// Every overlapping box the index must answer, in index order: walks the
// answers from each start and compares them with a test of every box.
void ExpectEveryOverlap(const BoxOverlapIndex& index, const std::vector<TextBox>& boxes,
    const std::vector<bool>& removed, const GridRect& query)
{
    std::vector<size_t> answered;
    // Each step restarts one past the last answer, so the walk moves forward and ends with kNone.
    // The bound is asserted before removed[k] is read.
    for (size_t k = index.Next(0, query); k != BoxOverlapIndex::kNone; k = index.Next(k + 1, query)) {
        ASSERT_LT(k, boxes.size());
        EXPECT_FALSE(removed[k]) << "box " << k << " was removed";
        answered.push_back(k);
    }
    size_t at = 0;
    for (size_t k = 0; k < boxes.size(); ++k) {
        if (removed[k] || !RectsOverlap(boxes[k].rect, query))
            continue;
        // One forward pass is enough because both sides run in ascending order. Answers below k
        // that were stepped over are boxes which do not overlap, and they pass.
        while (at < answered.size() && answered[at] < k)
            ++at;
        EXPECT_TRUE(at < answered.size() && answered[at] == k) << "box " << k << " overlaps but is not answered";
    }
}

} // namespace

// Boxes scattered, stacked at one spot, touching edge to edge, degenerate or
// with edges that are not numbers, then some removed and some moved: the
// index answers every box a pairwise test finds overlapping.
TEST(BoxOverlapIndexTest, AnswersEveryOverlappingBoxAsBoxesMoveAndLeave)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The fixed seed repeats the same boxes on every run of a build, so a box number in a failure
    // message can be looked up again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(0, 600);
    std::uniform_real_distribution<float> size(0, 40);
    std::vector<TextBox> boxes;
    for (int k = 0; k < 300; ++k) {
        const float x = at(random), y = at(random);
        boxes.push_back(IndexedBox(x, y, x + size(random), y + size(random)));
    }
    for (int k = 0; k < 50; ++k)
        boxes.push_back(IndexedBox(100, 100, 110, 105));
    // This box and the next share the edge x = 50. The query from 49 to 51 overlaps both, the one
    // from 50 to 50.5 only the second.
    boxes.push_back(IndexedBox(0, 0, 50, 50));
    boxes.push_back(IndexedBox(50, 0, 100, 50));
    boxes.push_back(IndexedBox(20, 20, 20, 80));
    boxes.push_back(IndexedBox(nan, 10, 30, 40));
    boxes.push_back(IndexedBox(-inf, -inf, inf, inf));
    std::vector<bool> removed(boxes.size(), false);
    BoxOverlapIndex index(boxes);
    const std::vector<GridRect> queries = {{100, 100, 110, 105}, {49, 0, 51, 10}, {50, 0, 50.5f, 10}, {0, 0, 600, 600},
        {300, 300, 301, 301}, {-10, -10, -5, -5}, {20, 20, 20, 20}, {nan, 0, 10, 10}, {5, 5, 6, 6}};
    for (const GridRect& query : queries)
        ExpectEveryOverlap(index, boxes, removed, query);
    for (size_t k = 0; k < boxes.size(); k += 3) {
        index.Remove(k);
        removed[k] = true;
    }
    // Some of these boxes were removed just before, such as 15, which is both 3 x 5 and 1 + 7 x 2.
    // Updating a removed box must not bring it back, since its flag stays set.
    for (size_t k = 1; k < boxes.size(); k += 7) {
        boxes[k].rect.x0 += 200;
        boxes[k].rect.x1 += 200;
        index.Update(k, boxes[k].rect);
    }
    for (const GridRect& query : queries)
        ExpectEveryOverlap(index, boxes, removed, query);
    for (TextBox& box : boxes) {
        box.rect.y0 -= 50;
        box.rect.y1 -= 50;
    }
    // All boxes were moved without any Update, so the rebuild has to read every rectangle anew. It
    // also brings the removed boxes back, which is why the flags are cleared before the queries
    // run again.
    index.Rebuild(boxes);
    std::fill(removed.begin(), removed.end(), false);
    for (const GridRect& query : queries)
        ExpectEveryOverlap(index, boxes, removed, query);
}

TEST(BoxOverlapIndexTest, NoBoxesAndStartsPastTheEndAnswerNone)
{
    const BoxOverlapIndex empty(std::vector<TextBox>{});
    EXPECT_EQ(empty.Next(0, {0, 0, 10, 10}), BoxOverlapIndex::kNone);
    const BoxOverlapIndex one({IndexedBox(0, 0, 10, 10)});
    EXPECT_EQ(one.Next(0, {5, 5, 6, 6}), 0u);
    EXPECT_EQ(one.Next(1, {5, 5, 6, 6}), BoxOverlapIndex::kNone);
    // Touching is no overlap for the index either: the box ends at x = 10, where this query
    // starts.
    EXPECT_EQ(one.Next(0, {10, 0, 20, 10}), BoxOverlapIndex::kNone);
}
