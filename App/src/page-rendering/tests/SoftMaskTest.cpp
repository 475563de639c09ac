// Soft masks as "PaintkitService" draws them: where the mask lies on the
// device when its group leaves the page or starts between pixels, empty
// groups, backdrops, and a mask whose group draws through itself.
#include "RenderTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page painting red over the whole 100 x 100 page through the mask
// /S `kind` (with `extra` entries) whose group has the box and content
// given.
struct MaskCase {
    const char* name;
    const char* kind;
    const char* entries;
    const char* box;
    const char* group;
    // Page points expected red (fully masked in) and white (masked out).
    std::vector<std::pair<int, int>> red;
    std::vector<std::pair<int, int>> white;
    // More entries of the group's form dictionary.
    const char* form = "";
};

class SoftMaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLibrary();
        service_ = sotest::Service("PaintkitService");
        ASSERT_TRUE(service_);
    }
    Canvas Draw(const std::string& content, const std::string& resources, const std::vector<std::string>& extra)
    {
        return DrawPage(service_.get(), content, resources, extra);
    }
    Ptr service_;
};

TEST_F(SoftMaskTest, MaskPlacementEmptyGroupsAndBackdrops)
{
    const std::vector<MaskCase> cases = {
        // A group larger than the page, starting left of it: the mask covers
        // the page from its first column, the group keeps its place.
        {"wider than the page", "Alpha", "", "-50.3 -50 150 150", "0 g -50 -50 100 200 re f", {{5, 50}, {45, 50}},
            {{55, 50}, {95, 50}}},
        // A box starting between pixels: the group is clipped to it there.
        {"fractional start", "Alpha", "", "10.3 0 60.5 100", "0 g 0 0 100 100 re f", {{12, 50}, {58, 50}},
            {{8, 50}, {62, 50}}},
        {"alpha outside the group", "Alpha", "", "20 20 80 80", "0 g 20 20 60 60 re f", {{50, 50}},
            {{10, 10}, {90, 90}}},
        // A luminosity mask shows its backdrop where the group paints nothing.
        {"white backdrop", "Luminosity", "/BC [1 1 1]", "20 20 80 80", "0 g 20 20 60 60 re f", {{10, 10}, {90, 90}},
            {{50, 50}}},
        {"black backdrop", "Luminosity", "", "20 20 80 80", "1 g 20 20 60 60 re f", {{50, 50}}, {{10, 10}}},
        // An empty group box: only the backdrop, everywhere.
        {"empty alpha", "Alpha", "", "0 0 0 0", "0 g 0 0 100 100 re f", {}, {{50, 50}, {5, 5}}},
        {"empty luminosity", "Luminosity", "/BC [1 1 1]", "10 10 10 10", "0 g 0 0 100 100 re f", {{50, 50}, {5, 5}},
            {}},
        // The transfer function 1 - x turns the mask around.
        {"inverted", "Alpha", "/TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>", "0 0 100 100",
            "0 g 0 0 50 100 re f", {{75, 50}}, {{25, 50}}},
        // A hostile transfer function of eight outputs: the first is the
        // mask's, and none is written beyond the function's own.
        {"transfer of eight outputs", "Alpha",
            "/TR << /FunctionType 2 /Domain [0 1] /C0 [1 1 1 1 1 1 1 1] /C1 [0 0 0 0 0 0 0 0] /N 1 >>", "0 0 100 100",
            "0 g 0 0 50 100 re f", {{75, 50}}, {{25, 50}}},
        // Outside the group's box the mask is its backdrop as it is, not
        // through the transfer function (pdftocairo and mutool agree): here
        // the inverting function would let everything through.
        {"transfer inside the box only", "Alpha", "/TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>",
            "20 20 80 80", "0 g 20 20 30 60 re f", {}, {{35, 50}, {10, 50}, {90, 50}, {50, 10}, {50, 90}}},
        {"transfer of a box off the page", "Luminosity", "/TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>",
            "0 0 10 10", "1 g 0 0 10 10 re f", {}, {{5, 5}, {50, 50}, {95, 95}}, "/Matrix [1 0 0 1 300 300]"},
        // A group wider than the page whose form matrix moves it by half a
        // point: it keeps the half point (its edge on 31.0 leaves column 30
        // whole) rather than being drawn from a whole pixel.
        {"wider than the page, moved by a fraction", "Alpha", "", "-60 -10 200 200", "0 g -60 0 80.5 100 re f",
            {{5, 50}, {30, 50}}, {{31, 50}, {60, 50}}, "/Matrix [1 0 0 1 10.5 0]"},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string resources = std::string("/ExtGState << /SM << /SMask << /Type /Mask /S /") + c.kind
            + " /G 100 0 R " + c.entries + " >> >> >>";
        const std::vector<std::string> extra = {Stream(std::string("/Type /XObject /Subtype /Form /BBox [") + c.box
                + "] /Group << /S /Transparency /CS /DeviceRGB >> " + c.form,
            c.group)};
        Canvas canvas = Draw("q /SM gs 1 0 0 rg 0 0 100 100 re f Q", resources, extra);
        for (const auto& [x, y] : c.red) {
            EXPECT_EQ(0xFFFF0000u, canvas.At(x, y)) << "red at " << x << "," << y;
        }
        for (const auto& [x, y] : c.white) {
            EXPECT_EQ(0xFFFFFFFFu, canvas.At(x, y)) << "white at " << x << "," << y;
        }
    }
}

// A group that paints through its own mask is drawn once: the drawing ends
// and what the outer mask lets through is painted.
TEST_F(SoftMaskTest, AMaskUsingItselfEnds)
{
    const std::string resources = "/ExtGState << /SM << /SMask << /Type /Mask /S /Alpha /G 100 0 R >> >> >>";
    const std::vector<std::string> extra = {
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >> /Resources << "
               "/ExtGState << /SM << /SMask << /Type /Mask /S /Alpha /G 100 0 R >> >> >> >>",
            "0 g 0 0 50 100 re f /SM gs 0 0 100 100 re f 0 0 m 1 1 l S 0 0 1 1 re f 2 2 1 1 re f")};
    const auto start = std::chrono::steady_clock::now();
    Canvas canvas = Draw("q /SM gs 1 0 0 rg 0 0 100 100 re f Q", resources, extra);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(0xFFFF0000u, canvas.At(25, 50));
}

} // namespace
