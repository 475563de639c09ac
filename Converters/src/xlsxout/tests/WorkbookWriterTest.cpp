/*
 * Checks the spreadsheet XML text produced from table objects: worksheets, the shared cell styles
 * and the finished UTF-16 file. The tests build small tables with the helpers from TestRuns.h,
 * write them through a StyleManager and search the narrowed text for exact fragments, so a changed
 * attribute order or line break fails them. Cells ask the StyleManager for their style while a
 * worksheet is being written, so the styles section and the workbook file come after the
 * worksheets. Each test has its own StyleManager, because ids are numbered from s0 in the order in
 * which new styles turn up.
 */
#include "TestRuns.h"
#include "xlsxout/WorkbookWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace xlsxout_test;

namespace {

// A one-row table with the given column boundaries and cells.
TableObject OneRowTable(std::vector<float> columns, CellRow cells, std::vector<float> rows = {0, 0.5f})
{
    TableObject table;
    // Boundaries are positions in centimetres, one more than there are columns: {0, 2, 3} makes
    // columns 2 and 1 wide. The default rows give a height of 0.5.
    table.columnBoundaries = std::move(columns);
    table.rowBoundaries = std::move(rows);
    table.rows.push_back(std::move(cells));
    return table;
}

std::string Sheet(const TableObject& table, StyleManager& styles, size_t number = 0)
{
    return Narrow(WriteWorksheet(table, number, styles));
}

// The process id keeps parallel runs apart and the name keeps the tests of one run apart. Clearing
// first removes what an aborted run with the same id left behind, so the folder starts empty.
std::filesystem::path TempFolder(const char* name)
{
    auto folder = std::filesystem::temp_directory_path() / ("xlsxout-writer-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

TEST(WorksheetWriter, ColumnsRowsAndCells)
{
    StyleManager styles;
    // The row runs from 1 to 1.5, so the expected height of 14.175 points (0.5 times 28.35) shows
    // that the difference counts and not the position. The widths are rounded to whole points: 2
    // gives 56.7, written as 57, and 1 gives 28.
    const TableObject table = OneRowTable({0, 2, 3}, {CellWith(Text({Line({MakeRun(u"a<b & c")})}))}, {1, 1.5f});
    const std::string sheet = Sheet(table, styles, 3);
    EXPECT_NE(sheet.find("<Worksheet ss:Name=\"Table 3\">\n<Table>\n"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<Column ss:Index=\"1\" ss:AutoFitWidth=\"0\" ss:Width=\"57\"/>\n"), std::string::npos);
    EXPECT_NE(sheet.find("<Column ss:Index=\"2\" ss:AutoFitWidth=\"0\" ss:Width=\"28\"/>\n"), std::string::npos);
    EXPECT_NE(sheet.find("<Row ss:Index=\"1\" ss:AutoFitHeight=\"0\" ss:Height=\"14.175\">\n"), std::string::npos);
    EXPECT_NE(sheet.find("<Cell ss:Index=\"1\" ss:StyleID=\"s0\">\n<ss:Data ss:Type=\"String\" "
                         "xmlns=\"http://www.w3.org/TR/REC-html40\"><Font html:Size=\"10\" html:Face=\"Arial\" "
                         "html:Color=\"#000000\">a&lt;b &amp; c</Font></ss:Data>\n</Cell>\n</Row>\n"),
        std::string::npos)
        << sheet;
    EXPECT_TRUE(sheet.ends_with("</Table>\n</Worksheet>\n"));
}

TEST(WorksheetWriter, RowWithCellInsideSpanIsLeftOut)
{
    StyleManager styles;
    TableObject table;
    table.columnBoundaries = {0, 1, 2, 3};
    table.rowBoundaries = {0, 1, 2};
    // Row 0: a three-column cell followed by its two null slots.
    table.rows.push_back({CellWith(nullptr, 3), nullptr, nullptr});
    // Row 1: the next cell starts in the second covered column.
    table.rows.push_back({CellWith(nullptr, 3), nullptr, CellWith(nullptr)});
    const std::string sheet = Sheet(table, styles);
    EXPECT_NE(sheet.find("<Row ss:Index=\"1\""), std::string::npos);
    // MergeAcross counts the additional columns, so a span of 3 is written as 2.
    EXPECT_NE(sheet.find("<Cell ss:Index=\"1\" ss:MergeAcross=\"2\" ss:StyleID=\"s0\"/>\n"), std::string::npos);
    EXPECT_EQ(sheet.find("<Row ss:Index=\"2\""), std::string::npos) << sheet;
}

TEST(WorksheetWriter, RichTextLinesAndDroppedRuns)
{
    StyleManager styles;
    // The size is cut to a whole number, 12.7 to 12, and the six-letter subset prefix is taken off
    // the face name before its ampersand is escaped.
    TextRun bold = MakeRun(u"B", u"ABCDEF+Bold&Co", 12.7f, 0x00FF80);
    bold.bold = true;
    bold.italic = true;
    auto text =
        Text({Line({MakeRun(u"one"), bold}), Line({}), Line({MakeRun(u"gone", u"Arial", 0.5f), MakeRun(u"three")})});
    const std::string sheet = Sheet(OneRowTable({0, 1}, {CellWith(text)}), styles);
    // A line break goes inside the last run of its line. The empty second line has no run, so its
    // break repeats the format of the run before it. The 0.5-point run is dropped without a trace,
    // and the last line ends without a break.
    const std::string expected = "<Font html:Size=\"10\" html:Face=\"Arial\" html:Color=\"#000000\">one</Font>"
                                 "<B><I><Font html:Size=\"12\" html:Face=\"Bold&amp;Co\" html:Color=\"#00ff80\">B&#10;"
                                 "</Font></I></B>"
                                 "<B><I><Font html:Size=\"12\" html:Face=\"Bold&amp;Co\" html:Color=\"#00ff80\">&#10;"
                                 "</Font></I></B>"
                                 "<Font html:Size=\"10\" html:Face=\"Arial\" html:Color=\"#000000\">three</Font>"
                                 "</ss:Data>";
    EXPECT_NE(sheet.find(expected), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("gone"), std::string::npos);
}

TEST(WorksheetWriter, RightToLeftWordsInReadingOrder)
{
    // A page draws "shalom" from left to right, last letter first; the
    // cell holds it as it is read, and the left-to-right text stays put.
    StyleManager styles;
    // The four Hebrew letters are given in drawing order, final letter first. Just these are
    // reversed; the label before them and the full stop after them keep their places.
    auto text = Text({Line({MakeRun(u"Hebrew: \u05DD\u05D5\u05DC\u05E9.")})});
    const std::u16string sheet = WriteWorksheet(OneRowTable({0, 1}, {CellWith(text)}), 0, styles);
    EXPECT_NE(sheet.find(u">Hebrew: \u05E9\u05DC\u05D5\u05DD.</Font>"), std::u16string::npos) << Narrow(sheet);
}

TEST(WorksheetWriter, NumberCellsAndEmptyCells)
{
    StyleManager styles;
    // The number flag makes the cell a Number whose data is the bare digits, without a Font
    // element, since a numeric value cannot carry rich text.
    auto number = Text({Line({MakeRun(u"30.25")})});
    number->smallNumber = true;
    auto two = CellWith(Text({Line({MakeRun(u"x")})}));
    two->texts.push_back(Text({Line({MakeRun(u"y")})}));
    const std::string sheet = Sheet(OneRowTable({0, 1, 2, 3}, {CellWith(number), nullptr, two}), styles);
    EXPECT_NE(sheet.find("<ss:Data ss:Type=\"Number\" xmlns=\"http://www.w3.org/TR/REC-html40\">30.25</ss:Data>"),
        std::string::npos)
        << sheet;
    // A cell with two texts is written without data. The null slot before it writes no cell and
    // takes no style, but still counts as a column, hence index 3 with style s1.
    EXPECT_NE(sheet.find("<Cell ss:Index=\"3\" ss:StyleID=\"s1\"/>\n"), std::string::npos) << sheet;
}

TEST(WorksheetWriter, FormattingHelpers)
{
    EXPECT_EQ(ColourText(0x00FF80), u"#00ff80");
    // The top byte is ignored; only the low 24 bits are the colour.
    EXPECT_EQ(ColourText(static_cast<int32_t>(0xFF123456)), u"#123456");
    EXPECT_EQ(RunFace(u"ABCDEF+Helvetica"), u"Helvetica");
    // A prefix counts only when its six letters are all capitals, and it stays when no name would
    // be left after it.
    EXPECT_EQ(RunFace(u"ABcDEF+Helvetica"), u"ABcDEF+Helvetica");
    EXPECT_EQ(RunFace(u"ABCDEF+"), u"ABCDEF+");
    EXPECT_EQ(WidthInPoints(2.0f), 57);
    EXPECT_EQ(WidthInPoints(1.0f), 28);
    EXPECT_EQ(WidthInPoints(-1.0f), -28);
    EXPECT_EQ(HeightText(0.5f), u"14.175");
    // The height takes the absolute value, whereas the width above keeps its sign.
    EXPECT_EQ(HeightText(-1.0f), u"28.35");
    EXPECT_EQ(HeightText(1.23456f), u"34.9998");
    // Characters that XML 1.0 forbids are dropped: a control character, U+FFFF and a lone
    // surrogate. A proper surrogate pair passes unchanged.
    EXPECT_EQ(EscapeXml(u"a\"b'c>\x01\xFFFF\xD800z"), u"a&quot;b&apos;c&gt;z");
    EXPECT_EQ(EscapeXml(u"\xD83D\xDE00"), u"\xD83D\xDE00");
}

TEST(CellStyles, SharedStylesAndWeights)
{
    const auto bordered = [](float width) {
        Cell cell;
        cell.borders[0] = CellBorderSide{0x000000, width, true};
        return cell;
    };
    StyleManager styles;
    // Styles are shared by the weight that gets written, not by the raw width: 1.2 and 1.4 both
    // round to 1 and share s0, while 1.6 rounds to 2 and needs a new style.
    EXPECT_EQ(styles.GetStyleId(bordered(1.2f)), u"s0");
    EXPECT_EQ(styles.GetStyleId(bordered(1.4f)), u"s0");
    EXPECT_EQ(styles.GetStyleId(bordered(1.6f)), u"s1");
    EXPECT_EQ(styles.StyleCount(), 2u);

    // Widths round to the nearest whole number with halves going up, then are held between 1 and
    // 3: 2.5 gives 3, 5.7 is cut to 3, and zero or negative widths give 1.
    const struct {
        float width;
        int weight;
    } weights[] = {{0, 1}, {-2, 1}, {1.5f, 2}, {2.5f, 3}, {3.4f, 3}, {5.7f, 3}};
    for (const auto& w : weights)
        EXPECT_EQ(BorderWeight(w.width), w.weight) << w.width;
}

TEST(CellStyles, StylesSection)
{
    StyleManager styles;
    Cell turned;
    turned.hasFill = true;
    turned.fillColour = 0xFF0000;
    auto text = Text({Line({MakeRun(u"x")})});
    // The angle is cut to whole degrees, so 90.7 is written as 90. The indent leaves no attribute
    // in the expected alignment.
    text->rotation = 90.7f;
    text->indent = 2;
    turned.texts.push_back(text);
    Cell number;
    auto digits = Text({Line({MakeRun(u"7", u"F<&\"", 11, 0x0000FF)})});
    digits->smallNumber = true;
    number.texts.push_back(digits);
    // Side 3 is the bottom border; its width of 2.2 becomes weight 2.
    number.borders[3] = CellBorderSide{0x112233, 2.2f, true};
    EXPECT_EQ(styles.GetStyleId(turned), u"s0");
    EXPECT_EQ(styles.GetStyleId(number), u"s1");
    const std::string section = Narrow(styles.WriteStyles());
    // Only the number cell's style carries a Font, because its data has no run markup to hold one.
    // The Borders element is written even when no side is drawn.
    const std::string expected = "<Styles>\n<Style ss:ID=\"Default\" ss:Name=\"Normal\">\n"
                                 "<Alignment ss:Vertical=\"Top\" ss:WrapText=\"1\"/>\n"
                                 "<Font ss:FontName=\"Times New Roman\" x:CharSet=\"204\" x:Family=\"Roman\" "
                                 "ss:Size=\"10\"/>\n</Style>\n"
                                 "<Style ss:ID=\"s0\">\n"
                                 "<Alignment ss:Vertical=\"Top\" ss:Horizontal=\"Left\" ss:Rotate=\"90\" "
                                 "ss:WrapText=\"1\"/>\n"
                                 "<Interior ss:Color=\"#ff0000\" ss:Pattern=\"Solid\"/>\n"
                                 "<Borders>\n</Borders>\n</Style>\n"
                                 "<Style ss:ID=\"s1\">\n"
                                 "<Alignment ss:Vertical=\"Top\" ss:Horizontal=\"Left\" ss:WrapText=\"1\"/>\n"
                                 "<Borders>\n<Border ss:Position=\"Bottom\" ss:Color=\"#112233\" "
                                 "ss:LineStyle=\"Continuous\" ss:Weight=\"2\"/>\n</Borders>\n"
                                 "<Font ss:Size=\"11.0000\" ss:FontName=\"F&lt;&amp;&quot;\" ss:Color=\"#0000ff\"/>\n"
                                 "</Style>\n</Styles>\n";
    EXPECT_EQ(section, expected);
}

TEST(WorkbookFile, Utf16FileThatXmlParsersRead)
{
    StyleManager styles;
    WorksheetManager worksheets;
    OneRowTable({0, 1}, {CellWith(Text({Line({MakeRun(u"caf\u00e9 \u4e2d", u"ABCDEF+Q&\"<")})}))})
        .Accept(worksheets, styles);
    // A table without rows adds no worksheet and uses up no number, so the third table becomes the
    // second sheet, "Table 1".
    TableObject empty;
    empty.Accept(worksheets, styles);
    OneRowTable({0, 1}, {CellWith(nullptr)}).Accept(worksheets, styles);
    ASSERT_EQ(worksheets.Count(), 2u);
    EXPECT_NE(Narrow(worksheets.Worksheets()[1]).find("ss:Name=\"Table 1\""), std::string::npos);

    const auto folder = TempFolder("file");
    const std::string path = WriteWorkbookFile(folder.string(), worksheets, styles);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).extension(), ".xml");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Guards the substr calls below, where size() - 4 would wrap around on a shorter file.
    ASSERT_GT(bytes.size(), 8u);
    // Byte order mark and "<" in little-endian UTF-16. The explicit length of 4 is needed because
    // the literal contains a zero byte, which would otherwise end the string.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
    EXPECT_EQ(bytes.size() % 2, 0u);

    // Outside readers: expat and libxml2.
    const std::string expat = "/usr/bin/python3 -c \"import sys, xml.parsers.expat as e; "
                              "e.ParserCreate().Parse(open(sys.argv[1], 'rb').read(), True)\" '"
        + path + "'";
    EXPECT_EQ(std::system(expat.c_str()), 0);
    // The xmllint check runs only where the tool is installed; the Python one above is required.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        const std::string lint = "xmllint --noout '" + path + "'";
        EXPECT_EQ(std::system(lint.c_str()), 0);
    }
    std::filesystem::remove_all(folder);
}

TEST(WorkbookFile, FailedWriteLeavesNothing)
{
    StyleManager styles;
    WorksheetManager worksheets;
    OneRowTable({0, 1}, {CellWith(nullptr)}).Accept(worksheets, styles);
    const auto folder = TempFolder("missing");
    // The writer does not create a missing target folder: it returns an empty path, and the parent
    // folder stays empty.
    EXPECT_TRUE(WriteWorkbookFile((folder / "not-there").string(), worksheets, styles).empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}
