// Faces opened and closed on one FreeType library from several threads at
// once, and used while others come and go: FreeType's list of a library's
// faces must only change under the FreeType mutex.
#include "fonts/FreeTypeFace.h"

#include "font_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Core;

TEST(FreeTypeStress, FacesOpenAndCloseOnOneLibraryFromManyThreads)
{
    fonttest::UseBuildResources();
    CFree_Type freeType;
    // A small program, so that openings and closings overlap often.
    const std::string program = fonttest::ReadFile(fonttest::TestFont("unicode.ttf"));
    ASSERT_FALSE(program.empty());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 400; ++i) {
                auto face = freeType.CreateFace(program);
                if (!face || face->GetNames().GetFamily() != u"Uni" || face->GetGlyphName(1) != "A")
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
