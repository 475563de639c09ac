// The page writer: rectangles land under the layout's top-down y and are cut
// to the margins when taller than the page, and come first in the content;
// each line's runs form one text block; a page whose embedded fonts failed
// grows to its text plus the right margin.
#include "folioin/EBookPageWriter.h"

#include "PartDocument.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "document/FileInfo.h"
#include "pages/PDFPage.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

using folioin_test::Placer;

const std::array<float, 4> kMargins{25, 30, 25, 30};

// What a shell command prints.
std::string Command(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::array<char, 256> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    return out;
}

TEST(PageWriterRectangles, LandUnderTheTopAndAreCutToTheMargins)
{
    struct Case {
        int y;
        int height;
        float bottom;
        float placedHeight;
    };
    const Case cases[] = {
        {100, 20, 672, 20},   // an ordinary box
        {0, 792, 0, 792},     // exactly the page: not cut
        {0, 1000, 30, 762},   // taller than the page: from the bottom margin to the top
        {-50, 1000, 30, 732}, // starting above the top as well: cut at the top margin
        {700, 1000, 30, 62},  // starting low: from the margin up to where the layout put its top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("y " + std::to_string(c.y) + " height " + std::to_string(c.height));
        EBook::EBookFillRect rect;
        rect.x = 40;
        rect.y = c.y;
        rect.width = 100;
        rect.height = c.height;
        const auto placed = EBook::EBookPageWriter::PlaceRectangle(rect, 792, kMargins);
        EXPECT_FLOAT_EQ(placed.x, 40);
        EXPECT_FLOAT_EQ(placed.width, 100);
        EXPECT_FLOAT_EQ(placed.bottom, c.bottom);
        EXPECT_FLOAT_EQ(placed.height, c.placedHeight);
    }
}

std::shared_ptr<EBook::EBookText> TextRun(const std::u16string& text, int x, int y, uint32_t colour = 0xFF000000)
{
    auto run = std::make_shared<EBook::EBookText>();
    run->text = text;
    run->x = x;
    run->y = y;
    run->size = 12;
    run->family = "DejaVu Serif";
    run->format = "TrueType";
    run->colour = colour;
    return run;
}

TEST_F(Placer, WriterPutsRectanglesFirstAndOneBlockPerLine)
{
    Open({"DejaVuSerif.ttf"});
    auto layout = std::make_shared<EBook::EBookPageLayout>();
    for (int i = 0; i < 2; ++i) {
        auto line = std::make_shared<EBook::EBookPageLine>();
        line->objects.push_back(TextRun(u"Hello ", 25, 50 + 20 * i));
        line->objects.push_back(TextRun(u"world", 80, 50 + 20 * i, 0xFFFF0000));
        layout->lines.push_back(line);
    }
    auto rect = std::make_shared<EBook::EBookFillRect>();
    rect->x = 25;
    rect->y = 100;
    rect->width = 300;
    rect->height = 20;
    rect->colour = 0xFF00FF00;
    layout->rects.push_back(rect);

    EBook::EBookPageWriter writer(document_, layout, kMargins, false);
    writer.WritePage(0);
    const auto page = Page();
    ASSERT_EQ(page->GetTextBlockCount(), 2u);
    for (size_t b = 0; b < 2; ++b)
        EXPECT_EQ(Paragraphs(b), (std::vector<std::string>{"Hello world"}));
    // The block starts where the layout put the line, in PDF space.
    const auto bounds = Block(0)->GetBoundingBox();
    EXPECT_NEAR(bounds.x1, 25, 1.0);
    EXPECT_LT(bounds.y1, 792 - 50 + 1);
    {
        Core::SequenceReadLock content(page);
        ASSERT_TRUE(content.Get());
        ASSERT_FALSE(content->GetChildren().empty());
        const auto first = std::dynamic_pointer_cast<Core::VectorImage>(content->GetChildren().front());
        ASSERT_TRUE(first) << "the rectangle comes first";
        ASSERT_TRUE(first->GetPath());
        EXPECT_EQ(first->paintOperator, Core::VectorImage::Fill);
        const auto box = first->GetBBox();
        EXPECT_FLOAT_EQ(box.y1, 672);
        EXPECT_FLOAT_EQ(box.y2, 692);
    }
    EXPECT_FLOAT_EQ(writer.Box().x2, 612);

    // Saved, the text reads back in order and the runs' font is embedded.
    const std::string saved = (folder_ / "written.pdf").string();
    ASSERT_EQ(document_->Save(std::u16string(saved.begin(), saved.end()), false, nullptr, {}), 0);
    EXPECT_EQ(Command("pdftotext -layout '" + saved + "' - | tr -d '\\f' | tr -s ' \n' ' '"),
        "Hello world Hello world ");
    const std::string fonts = Command("pdffonts '" + saved + "' | grep DejaVuSerif | awk '{print $(NF-4)}'");
    EXPECT_EQ(fonts, "yes\n") << Command("pdffonts '" + saved + "'");
}

TEST_F(Placer, PageGrowsToItsTextWhenFontsFailed)
{
    Open({"DejaVuSerif.ttf"});
    // Without text the page still gets the right margin more.
    auto empty = std::make_shared<EBook::EBookPageLayout>();
    EBook::EBookPageWriter blank(document_, empty, kMargins, true);
    blank.WritePage(0);
    EXPECT_FLOAT_EQ(Page()->GetPageObject()->GetMediaBox().x2, 637);
    EXPECT_FLOAT_EQ(Page()->GetPageObject()->GetCropBox().x2, 637);

    // A line running past the edge widens it to the text's end plus 25.
    auto layout = std::make_shared<EBook::EBookPageLayout>();
    auto line = std::make_shared<EBook::EBookPageLine>();
    line->objects.push_back(TextRun(std::u16string(120, u'W'), 25, 50));
    layout->lines.push_back(line);
    EBook::EBookPageWriter wide(document_, layout, kMargins, true);
    wide.WritePage(0);
    const float textEnd = Block(0)->GetBoundingBox().x2;
    ASSERT_GT(textEnd, 637);
    EXPECT_NEAR(Page()->GetPageObject()->GetMediaBox().x2, textEnd + 25, 0.01);
}

} // namespace
