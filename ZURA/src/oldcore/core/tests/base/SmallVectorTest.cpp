// The small vector that holds a phrase's symbols: values kept inside until
// it grows, then on the heap; insertion, erasure, copies and moves keep
// every value and its order in both states, and each value is destroyed
// once.
#include "base/SmallVector.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Core::SmallVector;

namespace {

// A value that counts the live instances, so that a value lost, destroyed
// twice or left behind shows.
struct Counted {
    static inline int live = 0;
    explicit Counted(std::string text) : value(std::move(text)) { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    Counted(Counted&& other) noexcept : value(std::move(other.value)) { ++live; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() { --live; }
    // The tests' strings are long enough to be on the heap, so that a
    // value moved twice or not at all shows under the address checks.
    std::string value;
};

using Vector = SmallVector<Counted, 1>;

std::vector<std::string> Values(const Vector& vector)
{
    std::vector<std::string> values;
    for (const Counted& counted : vector)
        values.push_back(counted.value);
    return values;
}

std::string Long(const char* text)
{
    return std::string(text) + " and a tail that no short-string buffer holds";
}

TEST(SmallVector, KeepsOrderThroughGrowthInsertionAndErasure)
{
    {
        Vector vector;
        EXPECT_TRUE(vector.empty());
        vector.emplace_back(Long("b"));
        EXPECT_EQ(vector.capacity(), 1u) << "one value stays inside";
        vector.insert(vector.begin(), Counted(Long("a")));
        vector.push_back(Counted(Long("d")));
        vector.insert(vector.begin() + 2, Counted(Long("c")));
        EXPECT_EQ(Values(vector), (std::vector<std::string>{Long("a"), Long("b"), Long("c"), Long("d")}));
        std::vector<Counted> tail{Counted(Long("e")), Counted(Long("f"))};
        vector.insert(vector.begin() + 1, std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
        EXPECT_EQ(Values(vector),
            (std::vector<std::string>{Long("a"), Long("e"), Long("f"), Long("b"), Long("c"), Long("d")}));
        vector.erase(vector.begin() + 1, vector.begin() + 3);
        vector.erase(vector.begin());
        vector.pop_back();
        EXPECT_EQ(Values(vector), (std::vector<std::string>{Long("b"), Long("c")}));
        EXPECT_EQ(vector.at(1).value, Long("c"));
        EXPECT_THROW(vector.at(2), std::out_of_range);
        EXPECT_EQ(vector.rbegin()->value, Long("c"));
        // A value of the vector itself appended when the vector is full.
        vector.reserve(vector.size());
        vector.push_back(vector.front());
        EXPECT_EQ(Values(vector), (std::vector<std::string>{Long("b"), Long("c"), Long("b")}));
        tail.clear();
        EXPECT_EQ(Counted::live, 3);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(SmallVector, CopiesAndMovesInsideAndOnTheHeap)
{
    {
        for (const int count : {0, 1, 2, 5}) {
            Vector source;
            for (int i = 0; i < count; ++i)
                source.emplace_back(Long(std::to_string(i).c_str()));
            const std::vector<std::string> expected = Values(source);

            Vector copy(source);
            EXPECT_EQ(Values(copy), expected) << count;
            Vector assigned;
            assigned.emplace_back(Long("old"));
            assigned.emplace_back(Long("older"));
            assigned = copy;
            EXPECT_EQ(Values(assigned), expected) << count;

            Vector moved(std::move(copy));
            EXPECT_EQ(Values(moved), expected) << count;
            EXPECT_TRUE(copy.empty()) << count;
            copy.emplace_back(Long("again")); // a moved-from vector is usable
            EXPECT_EQ(copy.size(), 1u);

            Vector target;
            target.emplace_back(Long("replaced"));
            target = std::move(moved);
            EXPECT_EQ(Values(target), expected) << count;
            Vector& itself = target;
            target = std::move(itself);
            EXPECT_EQ(Values(target), expected) << count << " after a move onto itself";
            target.clear();
            EXPECT_TRUE(target.empty());
        }
    }
    EXPECT_EQ(Counted::live, 0);
}

} // namespace
