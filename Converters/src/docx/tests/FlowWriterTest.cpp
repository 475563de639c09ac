// The main flow writers: text blocks as paragraphs and runs, and the page's
// bands as sections with margins and newspaper columns.
#include "docx/FileLocker.h"
#include "docx/MainStream.h"
#include "docx/TextBlockWriter.h"
#include "docx/WordMainContentTable.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace Converter::WordConverter;
using Converter::Preprocessing::LineRecord;
using Converter::Preprocessing::ParagraphEntry;
using Converter::Preprocessing::TextParams;
using DocxTest::Ascii;
using DocxTest::DecodeUtf16;
using DocxTest::ReadFile;
using DocxTest::ScratchFolder;

// A body file in a scratch folder and the context that writes into it.
class Body {
public:
    // The working folder is set by a free function rather than held in this object, so it applies
    // beyond one Body. Two Bodies must not be alive at once: the second would redirect the folder,
    // and the first to be destroyed would clear it. The tests that loop over cases therefore
    // create a Body inside the loop.
    explicit Body(bool useWord = false, int wordVersion = 0)
    {
        SetWorkingFolder(folder_.Path().u16string());
        stream_.Open(locker_);
        context = std::make_shared<GlobalContext>();
        // The context keeps a plain pointer to the stream member, so a copy of the shared context
        // must not be used after this Body is gone.
        context->stream = &stream_;
        context->useWord = useWord;
        context->wordVersion = wordVersion;
        context->docx = true;
    }
    // The stream is discarded while the locker and the scratch folder still exist. Members are
    // then destroyed in reverse order of declaration, so the folder goes after the stream and the
    // locker. Clearing the working folder keeps a path to a deleted folder from reaching the next
    // test.
    ~Body()
    {
        stream_.Discard(locker_);
        SetWorkingFolder(u"");
    }
    // What was written after the prolog.
    std::string Text()
    {
        // Closing first means the file is read back complete. It also ends writing, so a test
        // calls this last and once per Body, and anything needed from the live stream is fetched
        // beforehand.
        stream_.Close();
        // The first two bytes are the byte order mark of the UTF-16 file and must not reach the
        // decoder as text.
        const std::string all = Ascii(DecodeUtf16(ReadFile(std::filesystem::path(stream_.Path())).substr(2)));
        const size_t body = all.find("<w:body>\n");
        // The 9 is the length of the searched marker, eight characters and its newline. Without a
        // marker the whole text is returned, so a failing test still prints something to read.
        return body == std::string::npos ? all : all.substr(body + 9);
    }
    Common::Utf16Stream& Stream() { return stream_.Stream(); }

    std::shared_ptr<GlobalContext> context;

private:
    ScratchFolder folder_;
    Common::FileLocker locker_;
    MainStream stream_{true, 11, nullptr};
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    // The search resumes one character after the last hit, so overlapping matches would count
    // separately. An XML tag that starts with its bracket cannot overlap itself, which makes the
    // counts exact for the tags searched here.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Sizes are in points and offsets in centimetres. Set lineEnd on the last run of a visual line.
// nextPiece belongs to the last run of a piece and tells where the following piece starts,
// measured from the block's left edge; 0 means that no piece follows.
TextParams TextRun(const std::u16string& text, float size = 12, bool lineEnd = false, float nextPiece = 0)
{
    TextParams run;
    run.text = text;
    run.family = u"Liberation Serif";
    run.size = size;
    run.runBreak = lineEnd;
    run.runOffset = nextPiece;
    return run;
}

// Position is the top of the entry on the page and height its full extent, both in centimetres, so
// the gap to the next entry is the next position less position plus height. Alignment 0 is left, 1
// right and 2 centre.
ParagraphEntry Entry(std::vector<TextParams> runs, float position, float height, std::vector<LineRecord> lines = {},
    int alignment = 0)
{
    ParagraphEntry entry;
    entry.runs = std::move(runs);
    entry.position = position;
    entry.height = height;
    entry.lines = std::move(lines);
    entry.alignment = alignment;
    return entry;
}

// A text block with its box given as left, top, right, bottom.
std::shared_ptr<Converter::TextObject> Block(float left, float top, float right, float bottom,
    std::vector<ParagraphEntry> entries)
{
    Converter::ObjectFrame frame;
    // Page coordinates grow downwards, and the rectangle takes the bottom edge before the top one,
    // so the two vertical values must not be put in the order of this helper's own parameters.
    frame.rect = Math::Rectangle(left, bottom, right, top);
    auto block = std::make_shared<Converter::TextObject>(frame);
    block->paragraphs = std::move(entries);
    return block;
}

Converter::ColumnRecord Column(const std::vector<std::shared_ptr<Converter::TextObject>>& blocks)
{
    Converter::ColumnRecord column;
    for (const auto& block : blocks) {
        const Math::Rectangle box = block->GetBoundingBox();
        // The first box replaces the default rectangle instead of being united with it, otherwise
        // the default's corner would count as part of the column and stretch it.
        if (column.objects.empty())
            column.rect = box;
        else
            column.rect.Unite(box);
        column.objects.push_back(block);
    }
    return column;
}

TEST(TextBlockWriterTest, FontSizeInHalfPoints)
{
    struct Case {
        float size, scale, halfPoints;
    };
    // Exactly 10 points is the special case: it gives 19 half points, not 20, while its neighbours
    // 9.99 and 10.5 simply double. The test for 10 comes after scaling, as 20 at scale 0.5 also
    // ends at 19.
    const Case cases[] = {{10, 1, 19}, {10.5f, 1, 21}, {9.99f, 1, 19.98f}, {20, 0.5f, 19}, {12, 1, 24}};
    Common::Utf16StringStream out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        GlobalContext context;
        context.scale = c.scale;
        RunProperty property(out, Dialect{12, true});
        // The -1 stands for no fitted width, so the fit-text bit must stay out of the mask.
        SetRunProperties(context, property, -1, TextRun(u"x", c.size), {});
        EXPECT_FLOAT_EQ(property.fontSize, c.halfPoints);
        EXPECT_EQ(property.runMask & kRunFitText, 0u);
    }
}

TEST(TextBlockWriterTest, ParagraphLayoutFromTheMeasuredEntry)
{
    Common::Utf16StringStream out;
    struct Case {
        int alignment;
        size_t lines;
        float height;
        const char* justification;
        float line;
    };
    // The line height is the entry's height shared among its lines, at 567 twentieths of a point
    // per centimetre: 1.0 x 567 / 2 = 283.5 and 0.5 x 567 / 1 = 283.5. An entry with no line
    // records counts as one line, which also avoids a division by zero.
    const Case cases[] = {
        {0, 2, 1.0f, "left", 283.5f},
        {1, 1, 0.5f, "right", 283.5f},
        {2, 0, 0.5f, "center", 283.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        ParagraphProperty paragraph(out, Dialect{12, true});
        ParagraphEntry entry = Entry({}, 0, c.height, std::vector<LineRecord>(c.lines), c.alignment);
        SetParagraphLayout(paragraph, entry, c.height);
        EXPECT_FLOAT_EQ(paragraph.line, c.line);
        EXPECT_EQ(paragraph.lineRule, u"exact");
        const std::string xml = Ascii(paragraph.GetParagraphPropertiesXml());
        EXPECT_NE(xml.find(std::string("<w:jc w:val=\"") + c.justification + "\"/>"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<w:textAlignment w:val=\"auto\"/>"), std::string::npos);
    }
}

// Two entries of one block: spacing after from the gap between them (none
// when they overlap, the line height shortened instead), indents from the
// block's place in its column, and the first paragraph's spacing before.
TEST(TextBlockWriterTest, SpacingAndIndentsFromTheBlocksPlace)
{
    Body body;
    // The first entry spans 2 to 3 cm and the second starts at 2.7 cm, so they overlap by 0.3 cm.
    // That is what drives the spacing after to 0 and shortens the first line height.
    const auto block = Block(3, 2, 10, 5,
        {Entry({TextRun(u"one", 12, true)}, 2, 1.0f, {LineRecord{7, 3, {}}}),
            Entry({TextRun(u"two", 12, true)}, 2.7f, 1.0f, {LineRecord{7, 3, {}}})});
    Converter::ColumnRecord column = Column({block});
    // Column() makes the column as wide as its block, which would leave no indents. Widening it by
    // hand to 2..12 puts the block, at 3..10, 1 cm in from the left.
    column.rect.x1 = 2;
    column.rect.x2 = 12;
    ParagraphProperty paragraph(body.Stream(), Dialect{12, true});
    paragraph.Reset(false);
    const float height = WriteTextBlockParagraphs(*body.context, paragraph, column, 0, 0.5f, 0, false);
    // This has to come before Text(), which closes the stream.
    paragraph.WriteParagraph();
    // First entry: gap -0.3 gives a line height of 0.7; the second 1.0.
    EXPECT_NEAR(height, 1.7f, 1e-5);
    const std::string text = body.Text();
    // The 0.5 cm passed to the writer is the spacing before, here 283, and the shortened line of
    // 0.7 x 567 = 396.9 is rounded to 397.
    EXPECT_NE(text.find("<w:spacing w:before=\"283\" w:after=\"0\" w:line=\"397\" w:lineRule=\"exact\"/>"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("w:line=\"567\""), std::string::npos);
    // Left 1 cm, right 12 - 10 - 0.2 = 1.8 cm.
    EXPECT_EQ(Count(text, "<w:ind w:left=\"567\" w:right=\"1020\"/>"), 2u) << text;
}

// The same block and column are written twice, and the last argument of the writer alone decides
// whether the 0.5 cm left offset is also taken off the right indent.
TEST(TextBlockWriterTest, CellBlocksLoseTheirLeftOffsetOnTheRight)
{
    struct Case {
        const char* name;
        bool cellMode;
        const char* right;
    };
    const Case cases[] = {{"in a cell", true, "w:right=\"1020\""}, {"in the flow", false, "w:right=\"1304\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body body;
        const auto block = Block(2.5f, 2, 8, 3, {Entry({TextRun(u"cell")}, 2, 1)});
        Converter::ColumnRecord column = Column({block});
        column.rect.x1 = 2;
        column.rect.x2 = 10.5f;
        ParagraphProperty paragraph(body.Stream(), Dialect{12, true});
        paragraph.Reset(false);
        WriteTextBlockParagraphs(*body.context, paragraph, column, 0, 0, 0, c.cellMode);
        paragraph.WriteParagraph();
        // Right offset 10.5 - 8 - 0.2 = 2.3 cm; in a cell 2.3 - 0.5 = 1.8.
        EXPECT_NE(body.Text().find(c.right), std::string::npos);
    }
}

// A line of two pieces: a tab to the stop where the second piece began,
// and every run fitted to its piece's width.
TEST(TextBlockWriterTest, PiecesBecomeTabsAndFittedRuns)
{
    Body body;
    // The piece widths 3 and 4 cm become the fitted widths: 3 x 567 = 1701 and 4 x 567 = 2268. The
    // gap between the pieces belongs to neither and is covered by the tab.
    LineRecord line{10, 2, {3.0f, 4.0f}};
    const auto block = Block(2, 2, 12, 3,
        {Entry({TextRun(u"Name"), TextRun(u" here", 12, false, 6), TextRun(u"Value", 12, true)}, 2, 0.5f, {line})});
    // Here the column keeps the block's own bounds, so the tab stop is the same whether measured
    // from the block or from the column: 6 x 567 = 3402.
    const Converter::ColumnRecord column = Column({block});
    ParagraphProperty paragraph(body.Stream(), Dialect{12, true});
    paragraph.Reset(false);
    WriteTextBlockParagraphs(*body.context, paragraph, column, 0, 0, 0, false);
    paragraph.WriteParagraph();
    const std::string text = body.Text();
    // The two runs of the first piece are one fitted region, the second
    // piece another.
    EXPECT_EQ(Count(text, "<w:fitText w:val=\"1701\" w:id=\"1\"/>"), 2u) << text;
    EXPECT_EQ(Count(text, "<w:fitText w:val=\"2268\" w:id=\"2\"/>"), 1u);
    // The stop 6 cm from the block's edge.
    EXPECT_NE(text.find("<w:tab w:val=\"left\" w:pos=\"3402\"/>"), std::string::npos);
    // This exact form matches the tab character inside a run. The tab stop's definition carries
    // attributes and is not counted.
    EXPECT_EQ(Count(text, "<w:tab/>"), 1u);
    EXPECT_LT(text.find("here"), text.find("<w:tab/>"));
    EXPECT_LT(text.find("<w:tab/>"), text.find("Value"));
}

TEST(TextBlockWriterTest, VisualLinesEndWithABreakOrAStretchedBlankForWord)
{
    struct Case {
        const char* name;
        bool useWord;
        bool cellMode;
        bool fill;
    };
    // Word output in the flow replaces the line break by one blank stretched with character
    // spacing. In a cell, and in plain DOCX output, a real break is written. Two lines give one
    // separator, since the last line ends with its paragraph.
    const Case cases[] = {
        {"DOCX", false, false, false}, {"Word, flow", true, false, true}, {"Word, cell", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body body(c.useWord, 12);
        const auto block = Block(2, 2, 12, 3,
            {Entry({TextRun(u"first", 12, true), TextRun(u"second", 12, true)}, 2, 1.0f,
                {LineRecord{5, 2, {}}, LineRecord{6, 2, {}}})});
        const Converter::ColumnRecord column = Column({block});
        ParagraphProperty paragraph(body.Stream(), Dialect{12, true});
        paragraph.Reset(false);
        WriteTextBlockParagraphs(*body.context, paragraph, column, 0, 0, 0, c.cellMode);
        paragraph.WriteParagraph();
        const std::string text = body.Text();
        EXPECT_EQ(Count(text, "<w:br />"), c.fill ? 0u : 1u) << text;
        EXPECT_EQ(Count(text, "<w:t> </w:t>"), c.fill ? 1u : 0u);
        if (c.fill) {
            // |(2 - 12) - (0 + 5) + 0.2| x 28.35 x 20 twentieths.
            EXPECT_TRUE(std::regex_search(text, std::regex("<w:spacing w:val=\"839[12]\"/>"))) << text;
        }
    }
}

TEST(TextBlockWriterTest, AddressesInTheTextBecomeHyperlinks)
{
    Body body;
    const auto block = Block(2, 2, 12, 3, {Entry({TextRun(u"see www.example.org now", 12, true)}, 2, 0.5f)});
    const Converter::ColumnRecord column = Column({block});
    ParagraphProperty paragraph(body.Stream(), Dialect{12, true});
    paragraph.Reset(false);
    WriteTextBlockParagraphs(*body.context, paragraph, column, 0, 0, 0, false);
    paragraph.WriteParagraph();
    // The links are read before Text() closes the stream. They are keyed by the full address, with
    // the scheme added to text that begins with www, while the visible run keeps the text as it
    // was typed.
    const auto ids = body.context->stream->Hyperlinks();
    // Both checks are fatal on failure, because the lines after them dereference the pointer and
    // the iterator.
    ASSERT_TRUE(ids);
    const auto id = ids->find(u"http://www.example.org");
    ASSERT_NE(id, ids->end());
    const std::string text = body.Text();
    EXPECT_NE(text.find("<w:hyperlink r:id=\"" + Ascii(id->second) + "\">\n<w:r>"), std::string::npos) << text;
    EXPECT_NE(text.find("<w:t>www.example.org</w:t>"), std::string::npos);
}

// The sections of a page.
class ContentTable {
public:
    // The Body is held by reference and the table shares its context, so declare the Body first
    // and let it outlive this object.
    explicit ContentTable(Body& body) : body_(body) {}
    WordMainContentTable& Make()
    {
        // The callbacks capture this object and the table gets the address of position_, so the
        // object must stay where it is while the table is in use. The cancel flag is read at each
        // call and may be set after Make(). A second Make() destroys the table returned by the
        // first. The 0.25 is the progress reported for a page.
        table_ = std::make_unique<WordMainContentTable>([this] { return cancelled; },
            [this](float value) { reported.push_back(value); }, body_.context, &position_, 0.25f);
        return *table_;
    }
    bool cancelled = false;
    std::vector<float> reported;

private:
    Body& body_;
    float position_ = 0;
    std::unique_ptr<WordMainContentTable> table_;
};

// Each block becomes a column of its own. Add rows from top to bottom, as the tests do, since they
// are stored in the order of the calls.
void AddRow(WordMainContentTable& table, const std::vector<std::shared_ptr<Converter::TextObject>>& columns)
{
    Converter::RowRecord row;
    for (const auto& block : columns) {
        row.columns.push_back(Column({block}));
        if (row.columns.size() == 1)
            row.rect = row.columns.back().rect;
        else
            row.rect.Unite(row.columns.back().rect);
    }
    // Columns get the full height of their row. This needs a second pass because the row's
    // rectangle is final only after the last column has been united with it.
    for (auto& column : row.columns) {
        column.rect.y1 = row.rect.y1;
        column.rect.y2 = row.rect.y2;
    }
    if (table.rows.empty())
        table.rect = row.rect;
    else
        table.rect.Unite(row.rect);
    table.rows.push_back(std::move(row));
}

std::shared_ptr<Converter::TextObject> OneLine(float left, float top, float right, float bottom)
{
    // The entry fills the box from top to bottom and has no line records, so it is laid out as a
    // single line as high as the block.
    return Block(left, top, right, bottom, {Entry({TextRun(u"text", 12, true)}, top, bottom - top)});
}

TEST(WordMainContentTableTest, PageSizeIsClampedToWordsLimits)
{
    struct Case {
        float width, height;
        const char* size;
    };
    // 60 cm would be about 34016 twentieths of a point and 0.1 cm about 57, so both sides of the
    // first case are clamped. The second passes through: 21.59 / 2.54 x 1440 = 12240. The factor
    // is 1440 / 2.54, as 567 per centimetre would give 12241.5.
    const Case cases[] = {
        {60, 0.1f, "<w:pgSz w:w=\"31674\" w:h=\"147\"/>"},
        {21.59f, 27.94f, "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"},
    };
    for (const Case& c : cases) {
        Body body;
        ContentTable table(body);
        table.Make().WritePage(c.width, c.height, kOnlyPage);
        EXPECT_NE(body.Text().find(c.size), std::string::npos);
    }
}

TEST(WordMainContentTableTest, OneColumnBandMarginsAndTopMargin)
{
    Body body;
    ContentTable maker(body);
    WordMainContentTable& table = maker.Make();
    AddRow(table, {OneLine(2, 3, 19, 4)});
    table.WritePage(21, 29.7f, kOnlyPage);
    // The right margin starts from the page width as written, not from the 21 cm passed in: 11906
    // x 2.54 / 1440 = 21.0009. The 0.01 cm taken off is the same allowance that the column widths
    // receive.
    const std::string text = body.Text();
    // Top: 3 cm less one point; left 2 cm; right 21.0009 - 19 - 0.01 cm.
    EXPECT_NE(
        text.find(
            "<w:pgMar w:left=\"1134\" w:top=\"1681\" w:right=\"1129\" w:bottom=\"0\" w:header=\"0\" w:footer=\"0\" "
            "w:gutter=\"0\" />"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("<w:pgSz w:w=\"11906\""), std::string::npos);
    EXPECT_EQ(Count(text, "<w:sectPr>"), 1u);
    EXPECT_NE(text.find("<w:type w:val=\"continuous\"/>"), std::string::npos);
    EXPECT_EQ(maker.reported, std::vector<float>{0.25f});
}

TEST(WordMainContentTableTest, ThreeColumnsWithWidthsSpacesAndColumnBreaks)
{
    Body body;
    ContentTable maker(body);
    WordMainContentTable& table = maker.Make();
    // The first two columns are 5 cm wide and written as 5.01 cm, or 2840. The third is 0.5 cm,
    // which would give about 289 but comes out as 726, so a narrow column is widened to a minimum.
    // The last column has no space after it.
    AddRow(table, {OneLine(2, 3, 7, 10), OneLine(8, 3, 13, 10), OneLine(14, 3, 14.5f, 10)});
    table.WritePage(21, 29.7f, kOnlyPage);
    const std::string text = body.Text();
    EXPECT_NE(text.find("<w:cols w:num=\"3\" w:equalWidth=\"off\">\n"
                        "<w:col w:w=\"2840\" w:space=\"567\"/>\n"
                        "<w:col w:w=\"2840\" w:space=\"567\"/>\n"
                        "<w:col w:w=\"726\"/>\n</w:cols>"),
        std::string::npos)
        << text;
    // Breaks stand between columns, so three columns need two.
    EXPECT_EQ(Count(text, "<w:br w:type=\"column\"/>"), 2u);
}

// Page 2 of three: its first section starts a new page, its later ones are
// continuous; the last section of the last page closes the body's.
TEST(WordMainContentTableTest, SectionTypesByPageKind)
{
    struct Case {
        const char* name;
        int kind;
        size_t nextPage, continuous;
        bool closes;
    };
    // A section's type says how that section itself starts. Each case has two sections, so the two
    // counts add up to 2; the first is nextPage when another page comes before this one, and
    // continuous otherwise.
    const Case cases[] = {
        {"middle page", kMiddlePage, 1, 1, false},
        {"first page", kFirstPage, 0, 2, false},
        {"last page", kLastPage, 1, 1, true},
        {"only page", kOnlyPage, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body body;
        ContentTable maker(body);
        WordMainContentTable& table = maker.Make();
        AddRow(table, {OneLine(2, 3, 19, 4)});
        AddRow(table, {OneLine(2, 6, 9, 7), OneLine(11, 6, 19, 7)});
        table.WritePage(21, 29.7f, c.kind);
        const std::string text = body.Text();
        EXPECT_EQ(Count(text, "<w:type w:val=\"nextPage\"/>"), c.nextPage) << text;
        EXPECT_EQ(Count(text, "<w:type w:val=\"continuous\"/>"), c.continuous);
        // The body's last section properties stand outside any paragraph.
        const bool closed = text.rfind("<w:sectPr>") > text.rfind("</w:pPr>");
        EXPECT_EQ(closed, c.closes);
    }
}

// A reader lays a page out at the margins of one of its sections: every
// section of a page has the margins of the whole flow, one-column bands in
// a row share one section and a band's width is its paragraphs' indents.
TEST(WordMainContentTableTest, OnePageOneSetOfMarginsBandsByIndents)
{
    Body body;
    ContentTable maker(body);
    WordMainContentTable& table = maker.Make();
    // The first two bands share a section, the two-column band needs its own, and the last band
    // needs a third because the columns separate it from the first two. All three repeat the top
    // margin of the first band, although the later ones begin at 7 and 13 cm.
    AddRow(table, {OneLine(2, 3, 19, 4)});
    AddRow(table, {OneLine(5, 5, 12, 6)});
    AddRow(table, {OneLine(2, 7, 9, 12), OneLine(11, 7, 19, 12)});
    AddRow(table, {OneLine(3, 13, 19, 14)});
    table.WritePage(21, 29.7f, kOnlyPage);
    const std::string text = body.Text();
    EXPECT_EQ(Count(text, "<w:sectPr>"), 3u) << text;
    EXPECT_EQ(Count(text, "<w:pgMar w:left=\"1134\" w:top=\"1681\" w:right=\"1129\" "), 3u) << text;
    // The second band: 3 cm in from the flow's left edge, its right edge
    // 7 cm from the flow's less the 0.2 cm slack.
    EXPECT_NE(text.find("<w:ind w:left=\"1701\" w:right=\"3855\"/>"), std::string::npos) << text;
    // The columns fill the flow's width: 7 + 0.01 cm, a 2 cm gap, 8 + 0.01 cm.
    EXPECT_NE(text.find("<w:col w:w=\"3974\" w:space=\"1134\"/>\n<w:col w:w=\"4541\"/>"), std::string::npos) << text;
}

TEST(WordMainContentTableTest, EmptyPagesStillMakeASection)
{
    struct Case {
        int kind;
        bool useWord;
        const char* tail;
        size_t sections;
    };
    // With no rows the page still gets its section, typed by page kind as for a filled page. Word
    // output of a lone page writes two sections, one of them of type nextPage.
    const Case cases[] = {
        {kMiddlePage, false, "<w:type w:val=\"nextPage\"/>", 1},
        {kFirstPage, false, "<w:type w:val=\"continuous\"/>", 1},
        {kLastPage, false, "<w:type w:val=\"nextPage\"/>", 1},
        {kOnlyPage, false, "<w:type w:val=\"continuous\"/>", 1},
        {kOnlyPage, true, "<w:type w:val=\"nextPage\"/>", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Body body(c.useWord, 12);
        ContentTable maker(body);
        maker.Make().WritePage(21, 29.7f, c.kind);
        const std::string text = body.Text();
        EXPECT_EQ(Count(text, "<w:sectPr>"), c.sections) << text;
        EXPECT_NE(text.find(c.tail), std::string::npos) << text;
    }
}

TEST(WordMainContentTableTest, ACancelStopsThePageBeforeAnything)
{
    Body body;
    ContentTable maker(body);
    WordMainContentTable& table = maker.Make();
    AddRow(table, {OneLine(2, 3, 19, 4)});
    // The flag is set once the row is in place, so the missing paragraph is due to the cancel and
    // not to an empty page. Progress must stay unreported too.
    maker.cancelled = true;
    table.WritePage(21, 29.7f, kOnlyPage);
    EXPECT_EQ(body.Text().find("<w:p>"), std::string::npos);
    EXPECT_TRUE(maker.reported.empty());
}

} // namespace
