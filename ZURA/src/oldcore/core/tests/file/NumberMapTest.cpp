// NumberMap against an ordered map: the same contents and the same ascending
// order whatever mix of dense, negative and far-off numbers is entered,
// erased and looked up, across the vector's growth.
#include "file/NumberMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

template <class T>
std::vector<std::pair<int32_t, T>> Items(const Core::NumberMap<T>& map)
{
    std::vector<std::pair<int32_t, T>> items;
    for (const auto& [number, value] : map)
        items.emplace_back(number, value);
    return items;
}

TEST(NumberMap, BehavesLikeAnOrderedMap)
{
    std::mt19937 random(51);
    // Mostly dense numbers in the order a loader meets them, some far off
    // (a crafted file), some negative.
    auto pick = [&]() -> int32_t {
        const int kind = static_cast<int>(random() % 10);
        if (kind == 0)
            return 8000000 + static_cast<int32_t>(random() % 5);
        if (kind == 1)
            return -static_cast<int32_t>(random() % 3) - 1;
        return static_cast<int32_t>(random() % 5000);
    };
    Core::NumberMap<int> map;
    std::map<int32_t, int> model;
    for (int step = 0; step < 20000; ++step) {
        const int32_t number = pick();
        if (random() % 4 == 0) {
            EXPECT_EQ(map.erase(number), model.erase(number) != 0);
        } else {
            EXPECT_EQ(map.Insert(number, step), model.count(number) == 0);
            model[number] = step;
        }
        ASSERT_EQ(map.size(), model.size());
        const int32_t probe = pick();
        const int* found = map.Find(probe);
        ASSERT_EQ(found != nullptr, model.count(probe) != 0) << probe;
        if (found) {
            ASSERT_EQ(*found, model[probe]);
        }
    }
    EXPECT_EQ(Items(map), (std::vector<std::pair<int32_t, int>>(model.begin(), model.end())));
    EXPECT_EQ(map.LargestNumber(), model.rbegin()->first);
    map.EraseIf([](int32_t number, int value) { return number % 2 == 0 || value % 3 == 0; });
    std::erase_if(model, [](const auto& item) { return item.first % 2 == 0 || item.second % 3 == 0; });
    EXPECT_EQ(Items(map), (std::vector<std::pair<int32_t, int>>(model.begin(), model.end())));
    EXPECT_EQ(map.size(), model.size());
}

TEST(NumberMap, FarOffNumbersDoNotStretchTheVector)
{
    // Only the numbers held are iterated; a number near the top of the
    // range costs one map node, not a slot per number below it.
    Core::NumberMap<int> map;
    map[3] = 1;
    map[8388607] = 2;
    map[-5] = 3;
    map[0] = 4;
    EXPECT_EQ(Items(map), (std::vector<std::pair<int32_t, int>>{{-5, 3}, {0, 4}, {3, 1}, {8388607, 2}}));
    EXPECT_EQ(map.LargestNumber(), 8388607);
    EXPECT_EQ(map.at(3), 1);
    EXPECT_THROW((void)map.at(4), std::out_of_range);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(map.LargestNumber(), -1);
}

TEST(NumberMap, ReserveKeepsTheContents)
{
    // Reserving moves the numbers the vector now covers out of the map and
    // answers the same afterwards; a size the count does not justify (a
    // crafted /Size) reserves nothing rather than a slot per number.
    struct Case {
        const char* name;
        int32_t size;
        size_t count;
    };
    const Case cases[] = {
        {"covers the held numbers", 80000, 60000},
        {"covers some of them", 5000, 4000},
        {"too large for the count", 2147483647, 10},
        {"nothing", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core::NumberMap<int> map;
        // Far enough apart that they are held in the map, not the vector.
        const std::vector<int32_t> numbers{-2, 7, 3000, 70000, 2147483000};
        for (int32_t number : numbers)
            map[number] = number % 97;
        map.Reserve(c.size, c.count);
        std::vector<std::pair<int32_t, int>> expected;
        for (int32_t number : numbers)
            expected.emplace_back(number, number % 97);
        EXPECT_EQ(Items(map), expected);
        for (int32_t number = 0; number < 80000; number += 7)
            map[number] = 1;
        EXPECT_EQ(map.size(), numbers.size() + 80000 / 7 + 1 - 2) << "7 and 70000 were held";
        EXPECT_EQ(*map.Find(2147483000), 2147483000 % 97);
        EXPECT_EQ(map.Find(2), nullptr);
    }
}

} // namespace
