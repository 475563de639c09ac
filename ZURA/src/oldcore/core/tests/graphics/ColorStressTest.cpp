// Shared colour spaces converted from several threads at once, from their
// first conversion on: each builds and caches its transforms once, and every
// thread gets the same colours.
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "graphics/ColorSpace.h"
#include "graphics/DefaultProfiles.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Core;

// The threads are compared with each other, not with fixed colours, so the test does not depend on
// what the profile yields.
TEST(ColorStress, SharedSpacesConvertFromManyThreads)
{
    const std::u16string paths[3] = {Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
    SetResourcePaths(paths);
    ASSERT_TRUE(InitColorProfiles());
    auto cmyk = ColorSpaceDeviceCmyk::Get();
    auto gray = ColorSpaceDeviceGray::Get();
    // Emptied before any thread starts, so the transforms are built while the threads compete for
    // them.
    cmyk->ClearCaches();
    gray->ClearCaches();
    constexpr int kThreads = 4;
    // Sized up front. Each thread appends only to its own element, so no lock is needed.
    std::vector<std::vector<uint32_t>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const float v = static_cast<float>(i) / 50.0f;
                // Cycles through four intents, so transforms for each are requested.
                const int32_t intent = i % 4;
                results[t].push_back(cmyk->ToRgb({v, 1 - v, v / 2, 0.1f}, intent));
                results[t].push_back(gray->ToRgb({v}, intent));
                uint8_t samples[8] = {10, 20, 30, 40, 200, 100, 0, 0};
                uint8_t rgb[6];
                cmyk->SamplesToRgb(samples, 2, intent, rgb);
                // Mixes the first pixel's red with the second's green and blue.
                results[t].push_back(static_cast<uint32_t>(rgb[0] << 16 | rgb[4] << 8 | rgb[5]));
            }
        });
    }
    // Results may be read only after every join.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(results[t], results[0]);
}
