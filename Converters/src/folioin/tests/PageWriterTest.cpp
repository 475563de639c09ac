// The page writer: rectangles land under the layout's top-down y and are cut
// to the margins when taller than the page, and come first in the content;
// each line's runs form one text block; images are drawn at three quarters
// of their layout size from their laid-out corner, with a soft mask where
// the file has alpha; links become borderless link annotations; a page
// whose embedded fonts failed grows to its text plus the right margin.
#include "folioin/EBookPageWriter.h"

#include "folioin/EBookManager.h"

#include "PartDocument.h"
#include "annots/LinkAnnotation.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "document/FileInfo.h"
#include "graphics/XObject.h"
#include "pages/DocumentPageEdit.h"
#include "pages/PDFPage.h"

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>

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

// The page report helper beside this file.
std::string Report(const std::string& arguments)
{
    return Command(std::string("/usr/bin/python3 ") + ZURA_TEST_SOURCE_DIR + "/page_report.py " + arguments);
}

std::string Save(Converter::ConvDocument& document, const std::filesystem::path& path)
{
    const std::string saved = path.string();
    EXPECT_EQ(document.Save(std::u16string(saved.begin(), saved.end()), false, nullptr, {}), 0);
    return saved;
}

std::shared_ptr<EBook::EBookImage> ImageAt(const std::string& path, int x, int y, int width, int height)
{
    auto image = std::make_shared<EBook::EBookImage>();
    image->path = std::u16string(path.begin(), path.end());
    image->x = x;
    image->y = y;
    image->width = width;
    image->height = height;
    return image;
}

std::shared_ptr<EBook::EBookLink> Link(int owner, int type, int start, int end)
{
    auto link = std::make_shared<EBook::EBookLink>();
    link->owner = owner;
    link->type = type;
    link->start = start;
    link->end = end;
    return link;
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

TEST_F(Placer, ImagesAreDrawnAtThreeQuartersFromTheirCornerWithSoftMasks)
{
    Open({"DejaVuSerif.ttf"});
    const std::string png = (folder_ / "half-clear.png").string();
    const std::string jpeg = (folder_ / "red.jpg").string();
    Report("image '" + png + "' 200 100 0");
    Report("jpeg '" + jpeg + "' 200 100");
    const std::string corrupt = (folder_ / "corrupt.png").string();
    std::ofstream(corrupt, std::ios::binary) << "\x89PNG\r\n\x1a\n not really";

    auto layout = std::make_shared<EBook::EBookPageLayout>();
    auto first = std::make_shared<EBook::EBookPageLine>();
    first->objects.push_back(ImageAt(png, 100, 100, 200, 100));
    // Files that do not load leave nothing behind.
    first->objects.push_back(ImageAt(corrupt, 300, 100, 200, 100));
    first->objects.push_back(ImageAt((folder_ / "missing.png").string(), 300, 100, 200, 100));
    layout->lines.push_back(first);
    auto second = std::make_shared<EBook::EBookPageLine>();
    auto linked = ImageAt(jpeg, 300, 400, 200, 100);
    linked->link = Link(2, 2, 300, 400);
    linked->link->uri = u"https://example.org/picture";
    second->objects.push_back(linked);
    layout->lines.push_back(second);

    EBook::EBookPageWriter writer(document_, layout, kMargins, false);
    writer.WritePage(0);
    {
        Core::SequenceReadLock content(Page());
        ASSERT_TRUE(content.Get());
        std::vector<std::shared_ptr<Core::RasterImage>> images;
        for (const auto& element : content->GetChildren()) {
            if (auto image = std::dynamic_pointer_cast<Core::RasterImage>(element))
                images.push_back(image);
        }
        ASSERT_EQ(images.size(), 2u);
        const auto box = images[1]->GetBBox();
        EXPECT_NEAR(box.x1, 300, 0.01);
        EXPECT_NEAR(box.x2 - box.x1, 150, 0.01);
        EXPECT_NEAR(box.y2, 792 - 400, 0.01);
        EXPECT_NEAR(box.y2 - box.y1, 75, 0.01);
        const auto masked = std::dynamic_pointer_cast<Core::XObjectImage>(images[0]->GetXObject());
        ASSERT_TRUE(masked);
        EXPECT_TRUE(masked->GetSoftMask());
    }

    const std::string saved = Save(*document_, folder_ / "images.pdf");
    // Each image at 96 pixels per inch; only the PNG has a soft mask.
    EXPECT_EQ(Command("pdfimages -list '" + saved + "' | awk 'NR > 2 {print $3, $4, $5, $6, $7, $8, $13, $14}'"),
        "image 200 100 rgb 3 8 96 96\n"
        "smask 200 100 gray 1 8 96 96\n"
        "image 200 100 rgb 3 8 96 96\n");
    // Drawn where the layout put them; the PNG's clear half shows the page.
    EXPECT_EQ(Report("ink '" + saved + "' 255 0 0"), "300 400 450 475\n");
    EXPECT_EQ(Report("ink '" + saved + "' 0 0 255"), "100 100 175 175\n");
    EXPECT_EQ(Report("pixel '" + saved + "' 212 137"), "255 255 255\n");
    // The linked image's link covers it.
    EXPECT_EQ(Report("links '" + saved + "'"), "link [300 317 450 392] border 0 URI https://example.org/picture\n");
    EXPECT_EQ(Command("qpdf --check '" + saved + "' >/dev/null 2>&1 && echo clean"), "clean\n");
}

TEST_F(Placer, TextLinksCoverTheirCharactersAndNameTheirTargets)
{
    Open({"DejaVuSerif.ttf"});
    auto layout = std::make_shared<EBook::EBookPageLayout>();
    auto line = std::make_shared<EBook::EBookPageLine>();
    // "See chapter two and the café": the link to page 0 covers
    // "chapter two", the web link "the café".
    line->objects.push_back(TextRun(u"See ", 25, 100));
    line->objects.push_back(TextRun(u"chapter two", 60, 100, 0xFF0000FF));
    line->objects.push_back(TextRun(u" and ", 150, 100));
    line->objects.push_back(TextRun(u"the caf\u00e9", 190, 100, 0xFF0000FF));
    // A link of no characters makes no annotation and keeps the later ones.
    line->links.push_back(Link(1, 2, 2, 2));
    line->links.push_back(Link(1, 1, 4, 15));
    line->links.back()->page = 0;
    line->links.push_back(Link(1, 2, 20, 28));
    line->links.back()->uri = u"https://example.org/caf\u00e9 au lait?x=\u00fc";
    layout->lines.push_back(line);

    EBook::EBookPageWriter writer(document_, layout, kMargins, false);
    writer.WritePage(0);
    EXPECT_EQ(Page()->GetAnnotations().GetLinks().size(), 2u);
    const std::string saved = Save(*document_, folder_ / "links.pdf");

    std::istringstream links(Report("links '" + saved + "'"));
    std::vector<std::string> lines;
    for (std::string text; std::getline(links, text);)
        lines.push_back(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("] border 0 GoTo number-0 /XYZ 0 792 1"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("] border 0 URI https://example.org/caf%C3%A9%20au%20lait?x=%C3%BC"), std::string::npos)
        << lines[1];

    // Each rectangle spans its words as pdftotext measures them.
    const auto rectOf = [](const std::string& text) {
        std::istringstream in(text.substr(text.find('[') + 1));
        std::array<float, 4> rect{};
        in >> rect[0] >> rect[1] >> rect[2] >> rect[3];
        return rect;
    };
    const auto wordBox = [&](const std::string& word) {
        std::istringstream in(Command("pdftotext -bbox '" + saved + "' - | grep '>" + word
            + "<' | sed 's/.*xMin=\"\\([^\"]*\\)\" yMin=\"\\([^\"]*\\)\" xMax=\"\\([^\"]*\\)\" "
              "yMax=\"\\([^\"]*\\)\".*/\\1 "
              "\\2 \\3 \\4/'"));
        std::array<float, 4> box{};
        in >> box[0] >> box[1] >> box[2] >> box[3];
        return box;
    };
    const auto internal = rectOf(lines[0]);
    EXPECT_NEAR(internal[0], wordBox("chapter")[0], 1.0);
    EXPECT_NEAR(internal[2], wordBox("two")[2], 1.0);
    const auto external = rectOf(lines[1]);
    EXPECT_NEAR(external[0], wordBox("the")[0], 1.0);
    EXPECT_NEAR(external[2], wordBox("café")[2], 1.0);
    // The rectangles hold the line's text between them (pdftotext's y runs
    // down from the top).
    const auto chapter = wordBox("chapter");
    EXPECT_LE(internal[1], 792 - chapter[3] + 0.5);
    EXPECT_GE(internal[3], 792 - chapter[1] - 0.5);
}

TEST_F(Placer, JoinedDocumentLinksNameThePageObject)
{
    Open({"DejaVuSerif.ttf"});
    // A page with its links written by page number.
    const auto writeLinks = [&](const std::shared_ptr<Core::Document>& document,
                                const std::vector<std::pair<int, int>>& targets) {
        auto layout = std::make_shared<EBook::EBookPageLayout>();
        auto line = std::make_shared<EBook::EBookPageLine>();
        line->objects.push_back(TextRun(u"here and there", 25, 100));
        for (const auto& [start, page] : targets) {
            line->links.push_back(Link(1, 1, start, start + 4));
            line->links.back()->page = page;
        }
        layout->lines.push_back(line);
        EBook::EBookPageWriter writer(document, layout, kMargins, false);
        writer.WritePage(0);
    };
    // The first part links to the second part's page and to a page that
    // is not there; the second part links back. Parts are saved before
    // they are joined.
    writeLinks(document_, {{0, 1}, {10, 7}});
    Save(*document_, folder_ / "first.pdf");
    auto second = std::make_shared<Converter::ConvDocument>(u"");
    const std::string blank = (folder_ / "blank.pdf").string();
    ASSERT_TRUE(second->Load(std::u16string(blank.begin(), blank.end()), {}, nullptr));
    writeLinks(second, {{0, 0}});
    Save(*second, folder_ / "second.pdf");

    Core::InsertPageContext context;
    ASSERT_TRUE(document_->InsertPages(*second, 0, {0}, context));
    EXPECT_EQ(EBook::EBookPageWriter::LinkPagesByReference(*document_), 2);
    EXPECT_EQ(EBook::EBookPageWriter::LinkPagesByReference(*document_), 0) << "already by reference";
    const std::string saved = Save(*document_, folder_ / "joined.pdf");
    const std::string first = Report("links '" + saved + "' 0");
    EXPECT_NE(first.find("GoTo page-object-1 /XYZ 0 792 1"), std::string::npos) << first;
    EXPECT_NE(first.find("GoTo number-7 /XYZ 0 792 1"), std::string::npos) << first;
    const std::string back = Report("links '" + saved + "' 1");
    EXPECT_NE(back.find("GoTo page-object-0 /XYZ 0 792 1"), std::string::npos) << back;
    EXPECT_EQ(Command("qpdf --check '" + saved + "' >/dev/null 2>&1 && echo clean"), "clean\n");
}

// A book laid out by the engine and written as the conversion writes a
// page: its images and links arrive from the layout walk.
TEST_F(Placer, LaidOutBookPageWithImagesAndLinks)
{
    Open({"DejaVuSerif.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"});
    Report("image '" + (folder_ / "alpha.png").string() + "' 200 100 0");
    Report("jpeg '" + (folder_ / "photo.jpg").string() + "' 200 100");
    const std::filesystem::path book = folder_ / "book.html";
    std::ofstream(book) << "<html><body><h1 id=\"one\">Chapter one</h1>"
                           "<p>See <a href=\"#two\">chapter two</a> or <a href=\"https://example.org/\u00e9t\u00e9\">"
                           "the site</a>.</p><p><img src=\"alpha.png\"/></p><p><img src=\"photo.jpg\"/></p>"
                           "<h1 id=\"two\">Chapter two</h1></body></html>";
    const std::string path = book.string();
    const std::string work = (folder_ / "work").string();
    EBook::EBookManager manager(std::u16string(path.begin(), path.end()), 612, 792,
        std::u16string(work.begin(), work.end()));
    manager.SetPageMargins(25, 30, 25, 30);
    ASSERT_EQ(manager.Load(), 0);
    manager.SetStyleSheet(EBook::GeneralStyleSheet());
    manager.Render(562, 732);
    ASSERT_GE(manager.PageCount(), 1);

    EBook::EBookPageWriter writer(document_, manager.GetPageLayout(0), kMargins, false);
    writer.WritePage(0);
    const std::string saved = Save(*document_, folder_ / "book.pdf");
    EXPECT_EQ(Command("pdfimages -list '" + saved + "' | awk 'NR > 2 {print $3, $4, $5, $6, $13, $14}'"),
        "image 200 100 rgb 96 96\n"
        "smask 200 100 gray 96 96\n"
        "image 200 100 rgb 96 96\n");
    // The second chapter starts a page of its own.
    const std::string links = Report("links '" + saved + "'");
    EXPECT_NE(links.find("GoTo number-1 /XYZ 0 792 1"), std::string::npos) << links;
    EXPECT_NE(links.find("URI https://example.org/%C3%A9t%C3%A9"), std::string::npos) << links;
    EXPECT_EQ(Command("pdftotext '" + saved + "' - | tr -s ' \n\f' ' '"), "Chapter one See chapter two or the site. ");
    EXPECT_EQ(Command("pdffonts '" + saved + "' | awk 'NR > 2 {print $(NF-4)}' | sort -u"), "yes\n");
    // The photo, laid out at 200 x 100, is drawn 150 x 75.
    std::istringstream red(Report("ink '" + saved + "' 255 0 0"));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(red >> x0 >> y0 >> x1 >> y1);
    EXPECT_EQ(x1 - x0, 150);
    EXPECT_EQ(y1 - y0, 75);
}

} // namespace
