// One render context shared by drawings on several threads while another
// thread purges its cache: every drawing finishes with its own pixels.
#include "RenderTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rendertest;

TEST(PaintkitThreads, DrawingsShareAContextWhileItsCacheIsPurged)
{
    InitLibrary();
    const auto file = Scratch("threads") / "page.pdf";
    // The left half is red and the right half blue, with blue text starting at x 10, y 40. The
    // points read below, (5, 5) and (95, 95), lie clear of the text, so each has one expected
    // colour.
    WritePdf(file, {"1 0 0 rg 0 0 50 100 re f 0 0 1 rg 50 0 50 100 re f BT /F1 20 Tf 10 40 Td (Go) Tj ET"},
        "/Font << /F1 100 0 R >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    Document doc(file);
    Ptr service = sotest::Service("PaintkitService");
    // Both asserts stand before the first thread starts: a failed assert returns from the test,
    // and destroying a std::thread that is still joinable ends the program.
    ASSERT_TRUE(service);
    Ptr context;
    ASSERT_EQ(0, Call(service.get(), kCreateRenderContext, context.Receive()));

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread purger([&] {
        while (!stop) {
            if (Call(context.get(), 0) != 0) {
                ++wrong;
            }
        }
    });
    std::vector<std::thread> drawers;
    for (int t = 0; t < 4; ++t) {
        drawers.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                // Each round has its own canvas, so the render context is the only drawing state
                // the threads share on purpose.
                Canvas canvas;
                PDEContent content = doc.Content(0);
                const RenderParams params = canvas.Params(context.get());
                if (Call(service.get(), kDrawContent, content, &params) != 0 || canvas.At(5, 5) != 0xFFFF0000u
                    || canvas.At(95, 95) != 0xFF0000FFu) {
                    ++wrong;
                }
                Release(content);
            }
        });
    }
    for (std::thread& drawer : drawers) {
        drawer.join();
    }
    // Set only after the drawers have joined, so that purging goes on for as long as anything is
    // drawn.
    stop = true;
    purger.join();
    EXPECT_EQ(0, wrong.load());
}

// Threads draw the pages of one document as their content is read while
// others take the same pages' content (which loads them): every drawing
// paints its page's colour.
TEST(PaintkitThreads, PagesDrawnAsReadWhileOthersLoadThem)
{
    InitLibrary();
    const auto file = Scratch("threads") / "pages.pdf";
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    std::vector<std::string> pages;
    for (const uint32_t colour : colours) {
        // Each channel is 00 or FF, so its lowest bit is the PDF component: 0xFFFFFF00 gives "1 1
        // 0 rg". The black square covers 10 to 30 both ways, which leaves (80, 20) in the page's
        // colour.
        pages.push_back(std::to_string((colour >> 16) & 1) + " " + std::to_string((colour >> 8) & 1) + " "
            + std::to_string(colour & 1) + " rg 0 0 100 100 re f 0 g 10 10 20 20 re f");
    }
    WritePdf(file, pages);
    Document doc(file);
    Ptr service = sotest::Service("PaintkitService");
    ASSERT_TRUE(service);
    std::atomic<int> wrong{0};
    std::vector<std::thread> drawers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the threads run.
        drawers.emplace_back([&, t] {
            for (int round = 0; round < 12; ++round) {
                // Twelve rounds take each thread through the six pages twice, one page apart:
                // thread 1 starts on page 1, which thread 0 reaches in its second round.
                const int index = (round + t) % 6;
                Canvas canvas;
                const RenderParams params = canvas.Params();
                int32_t status = 0;
                // Even threads pass the page itself to be read while drawing; odd threads take its
                // content first.
                if (t % 2 == 0) {
                    PDPage page = doc.Page(index);
                    status = Call(service.get(), kDrawPageContent, page, &params);
                    Release(page);
                } else {
                    PDEContent content = doc.Content(index);
                    status = Call(service.get(), kDrawContent, content, &params);
                    Release(content);
                }
                if (status != 0 || canvas.At(80, 20) != colours[index]) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& drawer : drawers) {
        drawer.join();
    }
    EXPECT_EQ(0, wrong.load());
}

} // namespace
