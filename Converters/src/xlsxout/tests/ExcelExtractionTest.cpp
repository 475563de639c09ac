#include "xlsxout/ExcelApplication.h"
#include "xlsxout/ExcelExtraction.h"

#include "converter/CellBorder.h"
#include "converter/TableModel.h"

#include "text/TextBlock.h"

#include <gtest/gtest.h>

using namespace Converter::ExcelConverter;

namespace {

// A page of 100 x 100 points whose points map to centimetres one to one
// (y still flipped), so that edges stay readable.
const Math::Matrix kUnitMatrix(1, 0, 0, -1, 0, 100);

std::shared_ptr<Converter::Cell> SourceCell(float x0, float y0, float x1, float y1,
    std::shared_ptr<Converter::CellBorder> border = nullptr, Converter::CellBackground background = {})
{
    return std::make_shared<Converter::Cell>(Math::Rectangle(x0, y0, x1, y1), Converter::ElementSet{}, background,
        std::move(border));
}

} // namespace

TEST(ExcelTableExtraction, BoundariesSpansBordersAndFill)
{
    Converter::Table table(Math::Point(0, 0));
    Converter::BorderParams left{true, 0x112233, 1.0f};
    Converter::BorderParams none{};
    Converter::CellBackground fill{true, 0x00FF00, 0};
    // A wide cell on top of two cells whose shared edge differs by a hair.
    table.children.push_back(SourceCell(0, 80, 40, 100, Converter::MakeCellBorder(left, none, none, none), fill));
    table.children.push_back(SourceCell(0, 60, 20, 80));
    table.children.push_back(SourceCell(20.0001f, 60, 40, 80));
    const auto result = CreateTable(table, kUnitMatrix, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->columnBoundaries.size(), 4u); // 0, 20, 20.0001, 40
    EXPECT_EQ(result->rowBoundaries.size(), 3u);
    ASSERT_EQ(result->rows.size(), 2u);
    const auto& top = result->rows[0][0];
    ASSERT_TRUE(top);
    EXPECT_EQ(top->columnSpan, 3);
    EXPECT_EQ(top->rowSpan, 1);
    EXPECT_TRUE(top->hasFill);
    EXPECT_EQ(top->fillColour, 0x00FF00);
    EXPECT_TRUE(top->borders[0].present);
    EXPECT_EQ(top->borders[0].value, 0x112233);
    EXPECT_FALSE(top->borders[2].present);
    EXPECT_FALSE(result->rows[0][1]);
    EXPECT_TRUE(result->rows[1][0]);
    EXPECT_FALSE(result->rows[1][1]);
    EXPECT_TRUE(result->rows[1][2]);

    // On a page turned by 90 degrees the left side reads the source's bottom.
    const auto turned = CreateTable(table, kUnitMatrix, 90);
    ASSERT_TRUE(turned && turned->rows.size() == 2 && turned->rows[0][0]);
    EXPECT_FALSE(turned->rows[0][0]->borders[0].present);
    EXPECT_TRUE(turned->rows[0][0]->borders[1].present);
}

TEST(ExcelTableExtraction, OneTurnedTextSplitsItsCellAtTheMidpoint)
{
    for (const float angle : {45.0f, 90.0f}) {
        Converter::Table table(Math::Point(0, 0));
        auto cell = SourceCell(10, 50, 30, 90);
        cell->text.push_back(std::make_shared<Core::TextBlock>(Math::Point(12, 60), 10.0f, angle, false));
        table.children.push_back(cell);
        const auto result = CreateTable(table, kUnitMatrix, 0);
        ASSERT_TRUE(result && result->rows.size() == 1 && result->rows[0][0]);
        if (angle == 45) {
            ASSERT_EQ(result->columnBoundaries.size(), 3u);
            EXPECT_FLOAT_EQ(result->columnBoundaries[1], 20);
            EXPECT_EQ(result->rows[0][0]->columnSpan, 2);
        } else {
            EXPECT_EQ(result->columnBoundaries.size(), 2u);
        }
    }
}

TEST(ExcelTableExtraction, PageMatrixScalesToCentimetresDownward)
{
    const Math::Matrix m = PageMatrix(0, Math::Rectangle(0, 0, 612, 792));
    const Box box = MapRectangle(m, Math::Rectangle(0, 792, 72, 720));
    EXPECT_NEAR(box.x0, 0, 1e-4);
    EXPECT_NEAR(box.x1, 2.54, 1e-3);
    EXPECT_NEAR(box.y1, 0, 1e-4);
    EXPECT_NEAR(box.y0, 2.54, 1e-3);
    // Turned pages keep the crop box at the origin.
    const Box turned = MapRectangle(PageMatrix(90, Math::Rectangle(0, 0, 612, 792)), Math::Rectangle(0, 0, 612, 792));
    EXPECT_NEAR(turned.x0, 0, 1e-3);
    EXPECT_NEAR(turned.y1, 0, 1e-3);
    EXPECT_NEAR(turned.x1, 792 * kCentimetresPerPoint, 1e-3);
}

TEST(ExcelTableExtraction, CellTextAnalyser)
{
    CellTextParamAnalyser analyser;
    Converter::TextBlockList cell{std::make_shared<Core::TextBlock>(Math::Point(0, 0), 1.0f, 0.0f, false),
        std::make_shared<Core::TextBlock>(Math::Point(0, 0), 1.0f, 135.0f, false),
        std::make_shared<Core::TextBlock>(Math::Point(0, 0), 1.0f, -90.0f, false),
        std::make_shared<Core::TextBlock>(Math::Point(0, 0), 1.0f, 0.0f, true)};
    Converter::TextBlockList page;
    analyser.SeparateRotatedText(cell, page);
    EXPECT_EQ(cell.size(), 2u);
    EXPECT_EQ(page.size(), 2u);
    EXPECT_FALSE(analyser.HasUprightText(cell));
    cell.pop_back();
    EXPECT_TRUE(analyser.HasUprightText(cell));
}

TEST(ExcelAutomation, SaveFormatByExactExtension)
{
    EXPECT_EQ(ExcelApplication::FileFormatFor(".xlsx"), 51);
    EXPECT_EQ(ExcelApplication::FileFormatFor(".XLSX"), -4143);
    EXPECT_EQ(ExcelApplication::FileFormatFor(".xls"), -4143);
    EXPECT_EQ(ExcelApplication::FileFormatFor(""), -4143);
}
