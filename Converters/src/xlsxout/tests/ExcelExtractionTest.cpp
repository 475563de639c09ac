#include "xlsxout/ExcelApplication.h"
#include "xlsxout/ExcelExtraction.h"
#include "xlsxout/ExtractorChain.h"

#include "converter/BaseConverter.h"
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

// The block's own angle decides: text along the page's axes keeps its cell
// whole whatever the page's /Rotate.
TEST(ExcelTableExtraction, OneTurnedTextSplitsItsCellAtTheMidpoint)
{
    struct Case {
        float angle;
        int pageRotation;
        bool split;
    };
    const Case cases[] = {{45, 0, true}, {180, 0, true}, {-180, 0, true}, {90, 0, false}, {-90, 0, false},
        {0, 90, false}, {0, 180, false}, {0, 270, false}, {90, 270, false}, {30, 90, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.angle << " degrees on a page turned by " << k.pageRotation);
        Converter::Table table(Math::Point(0, 0));
        auto cell = SourceCell(10, 50, 30, 90);
        cell->text.push_back(std::make_shared<Core::TextBlock>(Math::Point(12, 60), 10.0f, k.angle, false));
        table.children.push_back(cell);
        const auto result = CreateTable(table, kUnitMatrix, k.pageRotation);
        ASSERT_TRUE(result && result->rows.size() == 1 && result->rows[0][0]);
        if (k.split) {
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

// The chain yields the page's detected tables in their order, each as an
// Excel table over centimetres; missing tables and tables without cells
// give nothing, and a page without tables gives no object at all.
TEST(ExcelTableExtraction, ChainYieldsTheDetectedTablesInOrder)
{
    const auto chain = MakeExtractorChain(nullptr);
    const Math::Matrix matrix = chain->PageMatrix(0, Math::Rectangle(0, 0, 612, 792));
    auto wide = std::make_shared<Converter::Table>(Math::Point(0, 0));
    wide->children.push_back(SourceCell(72, 648, 216, 720));
    auto tall = std::make_shared<Converter::Table>(Math::Point(0, 0));
    tall->children.push_back(SourceCell(72, 360, 144, 504));
    tall->children.push_back(SourceCell(72, 216, 144, 360));

    Converter::PageContext page;
    EXPECT_TRUE(chain->Extract(page, matrix, 0).empty());
    page.tableList = {{wide, 3}, {nullptr, 4}, {std::make_shared<Converter::Table>(Math::Point(0, 0)), 5}, {tall, 6}};
    chain->Reset();
    const ExtractedObjectList objects = chain->Extract(page, matrix, 0);
    ASSERT_EQ(objects.size(), 2u);
    const auto* first = dynamic_cast<const TableObject*>(objects[0].get());
    const auto* second = dynamic_cast<const TableObject*>(objects[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->rows.size(), 1u);
    EXPECT_EQ(second->rows.size(), 2u);
    // Two inches wide: 5.08 cm.
    ASSERT_EQ(first->columnBoundaries.size(), 2u);
    EXPECT_NEAR(first->columnBoundaries[1] - first->columnBoundaries[0], 5.08, 1e-3);
}

TEST(ExcelTableExtraction, CellTextAnalyser)
{
    CellTextParamAnalyser analyser;
    Converter::TextBlockList cell{std::make_shared<Core::TextBlock>(Math::Point(0, 0), 1.0f, 0.0f, false),
        std::make_shared<Core::TextBlock>(Math::Point(0, 0), 1.0f, 135.0f, false),
        std::make_shared<Core::TextBlock>(Math::Point(0, 0), 1.0f, -90.0f, false),
        std::make_shared<Core::TextBlock>(Math::Point(0, 0), 1.0f, 0.0f, true)};
    Converter::TextBlockList page;
    // Turned text has no other place in a workbook than its cell: only the
    // mirrored block leaves.
    analyser.SeparateRotatedText(cell, page);
    EXPECT_EQ(cell.size(), 3u);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_TRUE(page.front()->flipped);
    EXPECT_FALSE(analyser.HasUprightText(cell));
    cell.resize(1);
    EXPECT_TRUE(analyser.HasUprightText(cell));
}

TEST(ExcelAutomation, SaveFormatByExactExtension)
{
    EXPECT_EQ(ExcelApplication::FileFormatFor(".xlsx"), 51);
    EXPECT_EQ(ExcelApplication::FileFormatFor(".XLSX"), -4143);
    EXPECT_EQ(ExcelApplication::FileFormatFor(".xls"), -4143);
    EXPECT_EQ(ExcelApplication::FileFormatFor(""), -4143);
}
