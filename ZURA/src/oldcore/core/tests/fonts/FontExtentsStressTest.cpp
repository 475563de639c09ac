// The ascent and descent of a Type 1 font, measured once per load, asked for
// from several threads at once (pages loading in the background share their
// fonts) and again after the font was unloaded and loaded.
#include "fonts/font_document.h"

#include "fonts/FontResource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace Core;
using fonttest::FontDocument;

TEST(FontExtentsStress, ThreadsAndReloadsSeeTheExtentsOfOneMeasure)
{
    // A standard font without a descriptor, and one whose descriptor has no
    // Ascent, so that its box and the substitute face's box decide.
    FontDocument doc({{10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
        {11, "<</Type/Font/Subtype/Type1/BaseFont/Plain/FontDescriptor 12 0 R>>"},
        {12, "<</Type/FontDescriptor/FontName/Plain/Flags 32/FontBBox[0 -300 1000 1200]/Descent -250>>"}});
    for (const int number : {10, 11}) {
        SCOPED_TRACE(number);
        // Measured on this thread from a font of its own: what every
        // thread must see of a second font loaded from the same object.
        const auto alone = doc.Font(number);
        ASSERT_TRUE(alone);
        const std::pair<float, float> expected{alone->GetAscent(), alone->GetDescent()};
        EXPECT_GT(expected.first, 0);
        EXPECT_LT(expected.second, 0);

        const auto shared = doc.Font(number);
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 500; ++i) {
                    // Half the threads ask for the descent first.
                    const float descent = t % 2 ? shared->GetDescent() : 0;
                    const float ascent = shared->GetAscent();
                    if (ascent != expected.first || (t % 2 ? descent : shared->GetDescent()) != expected.second)
                        ++mismatches;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(mismatches.load(), 0);

        shared->Unload();
        PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        shared->Load(&reference, *doc.document.GetRepository(), nullptr);
        EXPECT_EQ(shared->GetAscent(), expected.first);
        EXPECT_EQ(shared->GetDescent(), expected.second);
    }
}
