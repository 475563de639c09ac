// Pages of one document load on several threads, and their notes ask for
// the icons at once: every thread gets the same elements, built once;
// built and run under ThreadSanitizer.
#include "graphics/graphics_test_document.h"

#include "annots/PredefinedAppStreamsMan.h"
#include "content/RasterImage.h"
#include "graphics/XObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Core;

TEST(PredefinedAppStreamsStress, ThreadsAskingAtOnceGetOneFormPerIcon)
{
    GraphicsDocument doc("predefined_icons_stress");
    PredefinedAppStreamsMan icons;
    icons.SetRepository(&doc.repository());
    constexpr int kThreads = 6;
    std::vector<std::shared_ptr<RasterImage>> normal(kThreads);
    std::vector<std::shared_ptr<RasterImage>> down(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // All start together, half of them with the pressed icon.
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            if (i % 2) {
                down[i] = icons.GetNoteIconDown();
                normal[i] = icons.GetNoteIconNormal();
            } else {
                normal[i] = icons.GetNoteIconNormal();
                down[i] = icons.GetNoteIconDown();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(normal[0] && down[0]);
    EXPECT_TRUE(std::dynamic_pointer_cast<XObjectForm>(normal[0]->GetXObject()));
    EXPECT_NE(normal[0]->GetXObject(), down[0]->GetXObject());
    for (int i = 1; i < kThreads; ++i) {
        EXPECT_EQ(normal[i], normal[0]) << i;
        EXPECT_EQ(down[i], down[0]) << i;
    }
}
