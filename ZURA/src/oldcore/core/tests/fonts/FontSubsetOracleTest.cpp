// The subsetter judged by HarfBuzz's own hb-subset tool with the same
// options (glyph indices kept, glyph 0's outline kept, layout tables
// dropped): the same bytes, for a single font and for a face of a
// collection.
#include "fonts/FontSubset.h"

#include "font_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Joined to --drop-tables+=, whose plus sign adds these tags to the tool's own default drop list
// instead of replacing it.
const char* const kDroppedTables =
    "GSUB,GPOS,GDEF,BASE,JSTF,MATH,kern,morx,mort,kerx,feat,trak,just,opbd,prop,lcar,bsln,ankr";

// Returns the bytes the tool wrote, or an empty string when the command exits with an error, which
// the caller must check before comparing.
std::string SubsetWithTool(const std::string& font, unsigned face, const std::set<std::uint32_t>& glyphs)
{
    // The set iterates in ascending order, so {0, 3, 140, 2000} becomes "0,3,140,2000".
    std::string list;
    for (std::uint32_t glyph : glyphs)
        list += (list.empty() ? "" : ",") + std::to_string(glyph);
    // The process id keeps test processes running at the same time from overwriting each other's
    // output.
    const std::string out = "/tmp/zura-hb-subset-" + std::to_string(getpid()) + ".ttf";
    const std::string command = "hb-subset --gids=" + list + " --face-index=" + std::to_string(face)
        + " --retain-gids --notdef-outline --drop-tables+=" + kDroppedTables
        + " --output-file=" + oracletest::Quote(out) + " " + oracletest::Quote(font);
    if (oracletest::Shell(command) != 0)
        return std::string();
    std::string bytes = fonttest::ReadFile(out);
    unlink(out.c_str());
    return bytes;
}

} // namespace

TEST(FontSubsetOracle, TheSameBytesAsHbSubset)
{
    struct Case {
        std::string font;
        unsigned face;
        std::set<std::uint32_t> glyphs;
    };
    std::set<std::uint32_t> hundred;
    // Glyphs 36 to 135, a contiguous run of one hundred.
    for (std::uint32_t glyph = 36; glyph < 136; ++glyph)
        hundred.insert(glyph);
    const Case cases[] = {
        {fonttest::kDejaVuSans, 0, hundred},
        {fonttest::kDejaVuSans, 0, {0, 3, 140, 2000}},
        {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1, {5, 6, 7, 8000}},
    };
    for (const auto& c : cases) {
        const std::string program = fonttest::ReadFile(c.font);
        // A missing font fails the test, yet the remaining cases still run; the ASSERT checks
        // below end it at once.
        if (program.empty()) {
            ADD_FAILURE() << c.font << " is not installed";
            continue;
        }
        // The tool opens the font by path, while SubsetFontProgram gets the bytes already read.
        const std::string expected = SubsetWithTool(c.font, c.face, c.glyphs);
        ASSERT_FALSE(expected.empty()) << "hb-subset failed on " << c.font;
        const auto actual = Core::SubsetFontProgram(program, c.face, c.glyphs);
        ASSERT_TRUE(actual) << c.font;
        EXPECT_EQ(*actual, expected) << c.font << " face " << c.face;
    }
}
