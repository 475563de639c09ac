// One image whose samples are still a JPEG, read from several threads at
// once from the first read on: the whole samples and each reduced level are
// decoded once, and every thread sees the same buffers.
#include "filters/ImageCodecs.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace Core;

TEST(ImageDecodeStress, SamplesStillToDecodeAreReadFromManyThreads)
{
    constexpr int32_t kWidth = 96;
    constexpr int32_t kHeight = 64;
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 7 % 251);
    uint8_t* encoded = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(EncodeJpegSamples(rgb.data(), kWidth, kHeight, 3, 3, encoded, length));
    // The encoder returns an array from new[], which the caller must free. The vector takes a copy
    // first, so the array can go at once.
    auto codestream = std::make_shared<const std::vector<uint8_t>>(encoded, encoded + length);
    delete[] encoded;

    Image image(kWidth, kHeight, 8, ColorSpaceDeviceRgb::Get(), {}, 0, false, false);
    image.SetCodestream(codestream);
    constexpr int kThreads = 4;
    // Each thread writes to its own element, and the vector has its full size before the threads
    // start, so the records need no lock.
    struct Seen {
        const uint8_t* samples = nullptr;
        const uint8_t* reduced[3] = {};
    };
    std::vector<Seen> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // Threads 0 and 3 start on level 1 together while 1 and 2 start on levels 2 and 3,
                // so equal and different levels are asked for at the same time.
                const int32_t level = 1 + (t + i) % 3;
                int32_t width = 0;
                int32_t height = 0;
                const uint8_t* reduced = nullptr;
                if (image.GetReducedSamples(level, reduced, width, height))
                    seen[size_t(t)].reduced[level - 1] = reduced;
                // The whole samples are first asked for midway, among the reads of reduced levels.
                if (i == 10)
                    seen[size_t(t)].samples = image.GetSampleBuffer();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Null pointers would compare equal to each other, so presence is checked before sameness.
    ASSERT_NE(seen[0].samples, nullptr);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[size_t(t)].samples, seen[0].samples);
        for (int level = 0; level < 3; ++level) {
            EXPECT_NE(seen[size_t(t)].reduced[level], nullptr);
            EXPECT_EQ(seen[size_t(t)].reduced[level], seen[0].reduced[level]);
        }
    }
}
