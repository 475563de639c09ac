// The drawing extractor over the fixture's drawings page
// (make_picture_fixtures.py): the frame, the outline in output space and
// the stroke and fill parameters.
#include "docxout/ExtractorChain.h"
#include "docxout/VectorImageExtractor.h"

#include "converter/ConvDocument.h"
#include "converter/CoreEnvironment.h"
#include "converter/PathSegments.h"

#include "content/PageElementSequence.h"
#include "pages/Page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace drawing_tests {

namespace fs = std::filesystem;

// Centimetres in one point (2.54 / 72), so page x 200 comes out at about 7.056 cm.
constexpr float kCm = 0.0352777f;

TEST(VectorImageExtractor, DrawingsKeepTheirOutlineAndLineStyle)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const fs::path folder = fs::path(ZURA_TEST_BINARY_DIR) / ("drawing-fixtures-" + std::to_string(::getpid()));
    // The single quotes hold the folder together as one shell argument even if the build path
    // contains spaces.
    const std::string make =
        std::string("/usr/bin/python3 ") + ZURA_TEST_SOURCE_DIR + "/make_picture_fixtures.py '" + folder.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string temp = fs::temp_directory_path().string();
    Converter::InitCoreEnvironment(std::u16string(temp.begin(), temp.end()), std::u16string(temp.begin(), temp.end()),
        u"" ZURA_BINARY_DIR);
    auto document = std::make_shared<Converter::ConvDocument>(u"");
    const std::string path = (folder / "pictures.pdf").string();
    ASSERT_TRUE(document->Load(std::u16string(path.begin(), path.end()), {}, nullptr));
    const auto page = document->GetPage(3);
    page->EnsureLoaded();
    std::vector<std::shared_ptr<Core::PageElement>> elements;
    {
        // The read lock lasts only for this block. The vector holds shared pointers to the
        // elements, so they stay usable after the lock is released.
        Core::SequenceReadLock content(page);
        ASSERT_TRUE(content.Get());
        elements = content->GetChildren();
    }
    fs::remove_all(folder);
    // Must hold before going on, since elements 0 to 2 are indexed below.
    ASSERT_EQ(elements.size(), 3u);
    const Converter::Preprocessing::Extractor chain(kCm, nullptr, nullptr, u"");
    // On this page of 400 by 400 points the matrix scales to centimetres and turns y downwards:
    // page y 100 lands at (400 - 100) * kCm, about 10.58 cm.
    const Math::Matrix pageMatrix = chain.PageMatrix(0, Math::Rectangle(0, 0, 400, 400), 1);
    const Converter::VectorImageExtractor extractor;

    // The line under a quarter turn: from (200, 100) up to (200, 150) on
    // the page, two units wide, red.
    const auto line = extractor.Extract(pageMatrix, elements[0], page);
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->angle, -90, 0.01);
    ASSERT_TRUE(line->parameters);
    // The stroke width stays in page units, unlike the path points, which are in centimetres.
    EXPECT_NEAR(line->parameters->strokeWidth, 2, 1e-4);
    EXPECT_EQ(line->parameters->strokeColor.value_or(0), 0xFF0000u);
    EXPECT_EQ(line->parameters->paintingKind, 1);
    ASSERT_EQ(line->path.segments.size(), 2u);
    // The end of the line, page y 150, becomes 250 * kCm; being higher on the page it has the
    // smaller output y.
    const auto& to = line->path.segments[1]->points.back();
    EXPECT_NEAR(line->path.segments[0]->points[0].x, 200 * kCm, 1e-3);
    EXPECT_NEAR(line->path.segments[0]->points[0].y, 300 * kCm, 1e-3);
    EXPECT_NEAR(to.x, 200 * kCm, 1e-3);
    EXPECT_NEAR(to.y, 250 * kCm, 1e-3);
    // y1 is the lower edge, the larger value. The tolerance of 0.1 cm is wider than the stroke, 2
    // * kCm or about 0.07 cm, so the check passes whether or not the frame includes the line's
    // width.
    EXPECT_NEAR(line->rect.y1 - line->rect.y2, 50 * kCm, 0.1);

    // The square at half opacity, filled blue, its outline kept inside the
    // clip.
    const auto square = extractor.Extract(pageMatrix, elements[1], page);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->angle, 0);
    EXPECT_EQ(square->parameters->fillColor.value_or(0), 0x0000FFu);
    EXPECT_NEAR(square->parameters->fillOpacity, 0.5, 1e-4);
    EXPECT_EQ(square->parameters->paintingKind, 3);
    // Only x is checked: every point has to lie between 100 and 150 points, about 3.53 to 5.29 cm,
    // with a little room for float rounding.
    for (const auto& segment : square->path.segments)
        for (const Math::Point& p : segment->points) {
            EXPECT_GE(p.x, 100 * kCm - 1e-3);
            EXPECT_LE(p.x, 150 * kCm + 1e-3);
        }

    // The curve: filled green and stroked black, dashed, round caps and
    // joins.
    const auto curve = extractor.Extract(pageMatrix, elements[2], page);
    ASSERT_TRUE(curve);
    const Converter::GraphicsParametrs& style = *curve->parameters;
    EXPECT_EQ(style.paintingKind, 5);
    EXPECT_EQ(style.fillColor.value_or(1), 0x00FF00u);
    // Black is 0, so the fallback is 1: a missing stroke colour then fails instead of passing as
    // black.
    EXPECT_EQ(style.strokeColor.value_or(1), 0u);
    EXPECT_EQ(style.dashArray.size(), 1u);
    EXPECT_EQ(style.lineCap, 1);
    EXPECT_EQ(style.lineJoin, 1);
    ASSERT_FALSE(curve->path.segments.empty());
    EXPECT_NEAR(curve->path.segments[0]->startPoint.x, 10 * kCm, 1e-3);
    // The curve starts at page y 10, which the flip turns into 400 - 10 = 390.
    EXPECT_NEAR(curve->path.segments[0]->startPoint.y, 390 * kCm, 1e-3);

    // Anything but a path: nothing.
    EXPECT_FALSE(extractor.Extract(pageMatrix, nullptr, page));
}

} // namespace drawing_tests
