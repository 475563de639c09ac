// One render context shared by drawings on several threads while another
// thread purges its cache: every drawing finishes with its own pixels.
#include "RenderTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace rendertest;

TEST(PaintkitThreads, DrawingsShareAContextWhileItsCacheIsPurged)
{
    InitLibrary();
    const auto file = Scratch("threads") / "page.pdf";
    WritePdf(file, {"1 0 0 rg 0 0 50 100 re f 0 0 1 rg 50 0 50 100 re f BT /F1 20 Tf 10 40 Td (Go) Tj ET"},
        "/Font << /F1 100 0 R >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    Document doc(file);
    Ptr service = sotest::Service("PaintkitService");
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
    stop = true;
    purger.join();
    EXPECT_EQ(0, wrong.load());
}

} // namespace
