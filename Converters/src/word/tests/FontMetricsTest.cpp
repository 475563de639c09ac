// Text boxes corrected by the metrics of the installed font that stands in
// for the PDF's.
#include "word/FontMetricsCorrector.h"

#include "converter/CoreEnvironment.h"
#include "converter/FontRepository.h"

#include "fonts/SystemFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// The four values are in thousandths of the em, with descents given as positive depths. The match
// flag is derived here instead of being passed in, so a case cannot contradict its own numbers.
Converter::FontMetrics Metrics(float systemAscent, float systemDescent, float pdfAscent, float pdfDescent)
{
    Converter::FontMetrics metrics;
    metrics.systemAscent = systemAscent;
    metrics.systemDescent = systemDescent;
    metrics.pdfAscent = pdfAscent;
    metrics.pdfDescent = pdfDescent;
    // Both differences must be strictly below 1: 899.5 against 900 and 200.5 against 200 match,
    // while a difference of exactly 1 does not.
    metrics.matches = std::fabs(pdfAscent - systemAscent) < 1 && std::fabs(pdfDescent - systemDescent) < 1;
    return metrics;
}

TEST(FontMetricsTest, BoxesOnlyShrinkByThePdfMetricsExcess)
{
    struct Case {
        const char* name;
        Converter::FontMetrics metrics;
        float bottom, top;
    };
    // Every case has the same PDF extent, 900 + 200 = 1100 units, over a box 22 high, so an excess
    // of 100 units always moves one edge by 2. Where the installed font reaches further than the
    // PDF's, the box must not grow.
    const Case cases[] = {
        // e = 11, f = 0.22: (900 - 800) / 11 x 0.22 = 2 points off the top.
        {"taller PDF ascent", Metrics(800, 200, 900, 200), 0, 20},
        {"deeper PDF descent", Metrics(900, 100, 900, 200), 2, 22},
        {"both", Metrics(800, 100, 900, 200), 2, 20},
        {"within one unit", Metrics(899.5f, 200.5f, 900, 200), 0, 22},
        {"installed deeper and taller", Metrics(1000, 300, 900, 200), 0, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Here y1 is the lower edge and y2 the upper, so a descent excess raises y1 and an ascent
        // excess lowers y2.
        Math::Rectangle box(0, 0, 50, 22);
        Converter::ApplyMetrics(box, c.metrics);
        EXPECT_NEAR(box.y1, c.bottom, 1e-4);
        EXPECT_NEAR(box.y2, c.top, 1e-4);
        EXPECT_EQ(box.x2, 50);
    }
}

class InstalledFontsTest : public ::testing::Test {
protected:
    // The Liberation families only, so that what is found does not depend
    // on the machine's other fonts.
    void SetUp() override
    {
        const std::string temp = std::filesystem::temp_directory_path().string();
        const std::string app = ZURA_BINARY_DIR;
        Converter::InitCoreEnvironment(std::u16string(temp.begin(), temp.end()),
            std::u16string(temp.begin(), temp.end()), std::u16string(app.begin(), app.end()));
        // The font set must be in place before a test looks up a family; TearDown releases it so
        // that it does not carry over into later tests.
        Core::SetSystemFonts(std::make_shared<Core::SystemFonts>(std::vector<std::string>{
            "/usr/share/fonts/truetype/liberation2"}));
    }
    void TearDown() override { Core::ReleaseSystemFonts(); }
};

// "Times New Roman" is found through its metric-compatible stand-in; the
// second lookup of a family reads the cache.
TEST_F(InstalledFontsTest, FamiliesAreLookedUpOnceThroughTheirStandIns)
{
    Converter::FontMetricsCorrector corrector(Converter::CreateFontRepository());
    // The descent goes in as a negative fraction of the em and is compared as a positive depth:
    // 0.891 and -0.216 become 891 and 216, each within one unit of the installed 891.1 and 216.3.
    const Converter::FontMetrics* metrics = corrector.FindMetrics(u"Times New Roman", true, 0.891f, -0.216f);
    if (!metrics)
        GTEST_SKIP() << "Liberation Serif is not installed";
    // Liberation Serif: ascender 1825, descender -443 of 2048 units.
    EXPECT_NEAR(metrics->systemAscent, 891.1f, 0.1f);
    EXPECT_NEAR(metrics->systemDescent, 216.3f, 0.1f);
    EXPECT_TRUE(metrics->matches);
    EXPECT_EQ(corrector.OpenedFaces(), 1);
    // Quite different PDF values still return the same entry, so the first lookup of a family
    // decides its metrics.
    EXPECT_EQ(corrector.FindMetrics(u"Times New Roman", true, 0.5f, 0.5f), metrics);
    EXPECT_EQ(corrector.OpenedFaces(), 1);
    EXPECT_NE(corrector.FindMetrics(u"Courier New", false, 0.8f, -0.3f), nullptr);
    EXPECT_EQ(corrector.OpenedFaces(), 2);

    // Without a repository there is no face to measure, and the lookup yields null.
    Converter::FontMetricsCorrector uncorrected(nullptr);
    EXPECT_EQ(uncorrected.FindMetrics(u"Times New Roman", true, 0.9f, -0.2f), nullptr);
}

TEST(FontMetricsTest, StandInsOfTheCommonWordFamilies)
{
    EXPECT_EQ(Converter::MetricCompatibleFamily(u"Arial"), u"Liberation Sans");
    EXPECT_EQ(Converter::MetricCompatibleFamily(u"Times New Roman"), u"Liberation Serif");
    EXPECT_EQ(Converter::MetricCompatibleFamily(u"Courier New"), u"Liberation Mono");
    EXPECT_EQ(Converter::MetricCompatibleFamily(u"DejaVu Sans"), u"DejaVu Sans");
}

} // namespace
