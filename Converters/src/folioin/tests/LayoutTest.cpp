// The e-book manager: page layouts walked from the engine's render tree,
// their links, borders and runs, the working folder and the style sheets.
#include "folioin/EBookManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Widens byte by byte without decoding, so it is right for ASCII only.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Anything beyond ASCII becomes "?", one for each UTF-16 unit. Tests that care about such
// characters compare the UTF-16 text itself.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Gives a test a folder of its own, named after the process and the test. Open writes the book
// there and keeps the manager's working folder inside it, so TearDown removes both.
class Books : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path()
            / ("folioin-tests-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The book laid out as the converter does it.
    std::unique_ptr<EBook::EBookManager> Open(const std::string& html)
    {
        const fs::path path = folder_ / "book.html";
        std::ofstream(path) << html;
        // The page is 612 by 792. Margins of 25 at the sides and 30 above and below leave 612 - 50
        // = 562 by 792 - 60 = 732, the size given to Render. Changing one of these numbers means
        // changing the others.
        auto manager =
            std::make_unique<EBook::EBookManager>(Wide(path.string()), 612, 792, Wide((folder_ / "work").string()));
        manager->SetPageMargins(25, 30, 25, 30);
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(manager->Load(), 0);
        manager->SetStyleSheet(EBook::GeneralStyleSheet());
        manager->Render(562, 732);
        return manager;
    }

    fs::path folder_;
};

// All runs made here share one family, so two of them differ in look only when the colour, opaque
// black by default, differs.
std::shared_ptr<EBook::EBookText> Text(const std::string& text, uint32_t colour = 0xFF000000)
{
    auto run = std::make_shared<EBook::EBookText>();
    run->text = Wide(text);
    run->family = "Serif";
    run->colour = colour;
    return run;
}

TEST(EbookPageLine, RunsOfOneLookJoinAndLinksToOneTargetExtend)
{
    EBook::EBookPageLine line;
    line.AddObject(Text("one "));
    line.AddObject(Text("two "));
    line.AddObject(Text("red", 0xFFFF0000));
    line.AddObject(std::make_shared<EBook::EBookImage>());
    line.AddObject(Text("after"));
    // The two black runs join into one. The red run, the image and the text behind the image stand
    // alone, which makes four; the last is black again but has no text run directly before it.
    ASSERT_EQ(line.objects.size(), 4u);
    EXPECT_EQ(Narrow(static_cast<EBook::EBookText&>(*line.objects[0]).text), "one two ");
    EXPECT_EQ(line.objects[0]->x, 0);

    // Type 1 leads to a page and type 2 to an address. The range is half-open, so a link ending at
    // 4 touches one starting at 4.
    auto link = [](int type, int start, int end, int page, const char* uri) {
        auto l = std::make_shared<EBook::EBookLink>();
        l->type = type;
        l->start = start;
        l->end = end;
        l->page = page;
        l->uri = Wide(uri);
        return l;
    };
    EBook::EBookPageLine links;
    links.AddLink(link(1, 0, 4, 3, ""));
    links.AddLink(link(1, 4, 8, 3, "")); // same page, adjacent: extends
    links.AddLink(link(1, 8, 9, 4, "")); // another page
    links.AddLink(link(2, 9, 12, 0, "http://a"));
    links.AddLink(link(2, 12, 15, 0, "http://a")); // same address: extends
    links.AddLink(link(2, 16, 18, 0, "http://a")); // a gap: a new link
    // Six links shrink to four: 0-8 to page 3, 8-9 to page 4, 9-15 to the address, and 16-18 to
    // the same address, kept apart because character 15 is not linked.
    ASSERT_EQ(links.links.size(), 4u);
    EXPECT_EQ(links.links[0]->end, 8);
    EXPECT_EQ(links.links[2]->end, 15);
    EXPECT_EQ(links.links[3]->start, 16);
}

TEST_F(Books, LinksNameTheirTargetPageOrAddressAndBlackOnesTurnBlue)
{
    auto manager =
        Open("<html><body><p><a href='#target'>inner</a> <a href='#'>bare</a> <a href='mailto:x@y.z'>mail</a> "
             "<a href='other.html'>file</a> <a href='#nowhere'>lost</a> "
             "<a href='#target' style='color: #ff0000'>red</a></p>"
             "<h1 id='target'>Target</h1></body></html>");
    // The heading starts a new page under the general sheet, which puts the target on page index 1
    // and all the links on page 0.
    ASSERT_EQ(manager->PageCount(), 2);
    const auto layout = manager->GetPageLayout(0);
    ASSERT_EQ(layout->lines.size(), 1u);
    const auto& line = *layout->lines[0];
    std::set<std::string> linked;
    for (const auto& link : line.links) {
        std::u16string text;
        // Link ranges count characters through the whole line, so this position runs on from one
        // object to the next instead of starting again. The casts rely on the line holding text
        // only.
        int at = 0;
        for (const auto& object : line.objects) {
            const auto& run = static_cast<const EBook::EBookText&>(*object);
            for (const char16_t c : run.text) {
                if (at >= link->start && at < link->end)
                    text += c;
                ++at;
            }
        }
        const std::string words = Narrow(text);
        linked.insert(words.substr(0, words.find(' ')));
        if (link->type == 1) {
            EXPECT_EQ(link->page, 1) << words;
        } else {
            EXPECT_EQ(Narrow(link->uri), "mailto:x@y.z");
        }
    }
    // "bare", "file" and "lost" are absent: a lone "#", another file and an unknown anchor give no
    // link at all.
    EXPECT_EQ(linked, (std::set<std::string>{"inner", "mail", "red"}));
    std::map<std::string, uint32_t> colours;
    for (const auto& object : line.objects) {
        const auto& run = static_cast<const EBook::EBookText&>(*object);
        colours[Narrow(run.text).substr(0, Narrow(run.text).find(' '))] = run.colour;
    }
    // The black link text has turned blue, the red one keeps its own colour, and "bare" stays
    // black because it is no link. A word missing from the map would read as 0 and fail as well.
    EXPECT_EQ(colours["inner"], 0xFF0000FFu);
    EXPECT_EQ(colours["red"], 0xFFFF0000u);
    EXPECT_EQ(colours["bare"], 0xFF000000u);
}

TEST_F(Books, AOneCellTableGivesTwoBorderedBoxes)
{
    auto manager = Open("<html><body><table><tr><td>cell</td></tr></table></body></html>");
    const auto layout = manager->GetPageLayout(0);
    std::vector<uint32_t> colours;
    for (const auto& rect : layout->rects)
        colours.push_back(rect->colour);
    // The cell: dark top and left, light right and bottom; then the table
    // around it: light top and left, dark right and bottom.
    const std::vector<uint32_t> expected = {
        0xFF555555, 0xFF555555, 0xFFAAAAAA, 0xFFAAAAAA, 0xFFAAAAAA, 0xFFAAAAAA, 0xFF555555, 0xFF555555};
    // Comparing the whole list checks the order of the edges as well as their colours: four for
    // the cell, then four for the table.
    EXPECT_EQ(colours, expected);
    // Stops the test before the indexing below could run past the end. Index 4 is the first edge
    // of the second box.
    ASSERT_EQ(layout->rects.size(), 8u);
    const auto& cellTop = *layout->rects[0];
    const auto& tableTop = *layout->rects[4];
    EXPECT_EQ(cellTop.height, 1);
    EXPECT_LE(tableTop.x, cellTop.x);
    EXPECT_LE(tableTop.y, cellTop.y);
}

TEST_F(Books, HeadingsStartPagesAndHeaderCellsAreGrey)
{
    auto manager = Open("<html><body><p>intro</p><h1>One</h1><p>text</p><h2>Two</h2><h3>Three</h3>"
                        "<table><tr><th>Head</th></tr></table><script>hidden()</script></body></html>");
    // The paragraph fills page 0, and the three headings open one page each. The text and the
    // table stay on the pages of the headings before them.
    ASSERT_EQ(manager->PageCount(), 4);
    for (int page = 1; page < 4; ++page) {
        const auto layout = manager->GetPageLayout(page);
        ASSERT_FALSE(layout->lines.empty());
        const auto& first = static_cast<const EBook::EBookText&>(*layout->lines[0]->objects[0]);
        EXPECT_EQ(Narrow(first.text), page == 1 ? "One" : page == 2 ? "Two" : "Three");
    }
    bool grey = false;
    const auto last = manager->GetPageLayout(3);
    // The table follows the third heading, so its header cell is on the last page. The sheet's
    // #DDD arrives here as opaque 0xFFDDDDDD.
    for (const auto& rect : last->rects)
        grey = grey || rect->colour == 0xFFDDDDDD;
    EXPECT_TRUE(grey);
    for (int page = 0; page < 4; ++page) {
        const auto layout = manager->GetPageLayout(page);
        for (const auto& line : layout->lines)
            for (const auto& object : line->objects) {
                // Type 1 marks a text object, and only such an object may be cast to read its
                // text. The script's content must not turn up on any page.
                if (object->type == 1) {
                    EXPECT_EQ(Narrow(static_cast<const EBook::EBookText&>(*object).text).find("hidden"),
                        std::string::npos);
                }
            }
    }
}

TEST_F(Books, ListItemsBeginWithTheirMarkers)
{
    auto manager =
        Open("<html><body><ul><li>apple</li><li><p>banana</p></li></ul>"
             "<ol start='3'><li>three</li><li>four</li></ol><ul style='list-style-type: none'><li>bare</li></ul>"
             "</body></html>");
    const auto layout = manager->GetPageLayout(0);
    std::vector<std::u16string> lines;
    for (const auto& line : layout->lines)
        lines.push_back(static_cast<const EBook::EBookText&>(*line->objects.at(0)).text);
    // The marker belongs to the first text run of its item, even when a paragraph wraps the item's
    // text. Numbering goes on from the start value, 3 then 4, and a list style of none leaves the
    // bare text. The bullet is why the comparison stays in UTF-16: Narrow would turn it into "?".
    const std::vector<std::u16string> expected = {u"\u2022 apple", u"\u2022 banana", u"3. three", u"4. four", u"bare"};
    EXPECT_EQ(lines, expected);
}

TEST_F(Books, ExtractedFilesGetNamesOfTheirOwnInsideTheWorkingFolder)
{
    const fs::path work = folder_ / "store";
    {
        EBook::EBookStorage storage(Wide(work.string()));
        const std::u16string a = storage.WriteStream("first", "images/a/pic.png");
        const std::u16string b = storage.WriteStream("second", "images/b/pic.png");
        const std::u16string evil = storage.WriteStream("third", "..\\..\\..\\evil.png");
        const std::u16string dots = storage.WriteStream("fourth", "x/..");
        EXPECT_EQ(storage.WriteStream("again", "images/a/pic.png"), a); // one reference, one file
        EXPECT_TRUE(storage.WriteStream("", "empty.png").empty());
        std::set<std::u16string> paths = {a, b, evil, dots};
        // Two pictures of the same name from different folders must not share a file, and
        // references with parent steps still need usable names of their own.
        EXPECT_EQ(paths.size(), 4u);
        for (const auto& path : paths) {
            const fs::path file(Narrow(path));
            // The parent must be the working folder itself, so no part of a reference may create a
            // subfolder or lead out of it.
            EXPECT_EQ(file.parent_path(), work) << file;
            EXPECT_TRUE(fs::is_regular_file(file)) << file;
        }
        std::ifstream in(Narrow(a));
        std::string content;
        in >> content;
        // The repeated reference was written with other content but returned the first path. The
        // file must still hold the first text.
        EXPECT_EQ(content, "first");
    }
    EXPECT_FALSE(fs::exists(work)); // the folder goes with the storage
}

TEST(EbookStyleSheets, EachRuleStandsOnALineOfItsOwn)
{
    // Walks the sheet line by line and returns the number of rules, taking one opening brace and a
    // closing brace at the end as the mark of a rule.
    auto rules = [](const std::string& sheet) {
        size_t count = 0;
        size_t start = 0;
        while (start < sheet.size()) {
            const size_t end = sheet.find('\n', start);
            const std::string line = sheet.substr(start, end - start);
            EXPECT_EQ(std::count(line.begin(), line.end(), '{'), 1) << line;
            EXPECT_EQ(line.back(), '}') << line;
            ++count;
            // With no newline left, the search gives npos; substr has then taken the rest, and the
            // start moves to the end to finish the loop.
            start = end == std::string::npos ? sheet.size() : end + 1;
        }
        return count;
    };
    // The counts are exact, so adding or removing a rule in either sheet means changing its number
    // here.
    EXPECT_EQ(rules(EBook::GeneralStyleSheet()), 55u);
    EXPECT_EQ(rules(EBook::FictionBookStyleSheet()), 72u);
}

} // namespace
