/*
 * Tests the DOM with its selectors, the archive reader and the window table through their public
 * calls. Most DOM tests parse their own document from one sample page, so a change made in one
 * can't reach another, but an edit to the page can shift the counts they expect. The archive test
 * packs real zips through a temporary file and reads them back from memory.
 */
#include <ui/engine/Dom.h>
#include <ui/engine/ResourceArchive.h>
#include <ui/engine/WindowSystem.h>

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace uiengine;

namespace {

// The tests count on three elements with panel, of which only the first starts as selected, and on
// a single localize element whose own text is "Hello ".
const char* kPage = R"(<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>t</title></head>
<body>
<div class="main" id="m">
  <div id="TabsMenu" class="tabs-menu flow-horizontal">
    <div class="strip" role="page-tab-list">
      <div role="page-tab" panel="panel-default" selected></div>
      <div role="page-tab" class="menu-view" panel="panel-view">VIEW</div>
      <div role="page-tab" class="menu-ocr" panel="panel-ocr">OCR</div>
    </div>
  </div>
  <p localize>Hello <nobr dvar="ProductName"></nobr></p>
  <button id="DonotShowWindow" type="checkbox">x</button>
  <span><b class="a b">deep</b></span>
</div>
</body></html>)";

// Packs the entries in the given order, names unchecked, so a test can include climbing ones. The
// file name depends only on the process id, so two calls in one process must not overlap.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    auto path = std::filesystem::temp_directory_path() / ("ui-engine-" + std::to_string(::getpid()) + ".zip");
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(z);
    }
    // Closing writes the zip's central directory, so it has to come before the file is read back.
    zipClose(z, nullptr);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::filesystem::remove(path);
    return ss.str();
}

} // namespace

// Each case gives the number of elements that a selector finds in kPage. "#TabsMenu > [panel]"
// finds none because .strip lies between, while the descendant form finds three. The list
// "#minimize, #DonotShowWindow" finds one, as only the second id is on the page.
TEST(UiEngineDom, SelectorSubsetSelectsWhatThePageLogicAsks)
{
    auto doc = Document::Parse(kPage);
    ASSERT_TRUE(doc);
    struct Case {
        const char* selector;
        size_t count;
    } cases[] = {
        {"#TabsMenu", 1},
        {".strip", 1},
        {"div[class=\"strip\"]", 1},
        {"div[class=\"tabs-menu\"]", 0}, // exact attribute value, not a class test
        {".tabs-menu", 1},
        {"[panel]", 3},
        {"div[panel=\"panel-ocr\"]", 1},
        {"#TabsMenu > .strip > [panel]", 3},
        {"#TabsMenu > [panel]", 0},
        {"#TabsMenu [panel]", 3},
        {"body b.a.b", 1},
        {"b.a.c", 0},
        {"#minimize, #DonotShowWindow", 1},
        {"[localize]", 1},
        {"nobr[dvar=\"ProductName\"]", 1},
        {":root", 1},
        {"html:root", 1},
        {":root frame", 0},
        {"BUTTON", 1},
        {"", 0},
        {"div[", 0},
        {"#", 0},
        {"div >", 0},
        {"a:hover", 0},
    };
    // A selector that doesn't parse is expected to select nothing, so "div[" and "a:hover" show 0
    // just like a valid selector without a match.
    for (const auto& c : cases)
        EXPECT_EQ(doc->Select(c.selector).size(), c.count) << c.selector;
    Element* box = doc->SelectFirst("#DonotShowWindow");
    ASSERT_TRUE(box);
    EXPECT_TRUE(doc->Matches(box, "button[type=\"checkbox\"]"));
    EXPECT_FALSE(doc->Matches(box, "[type=radio]"));
}

TEST(UiEngineDom, AttributesStatesTextAndStyles)
{
    auto doc = Document::Parse(kPage);
    ASSERT_TRUE(doc);
    Element* strip = doc->SelectFirst(".strip");
    // An empty value still counts as present, so [compact] matches until the attribute is removed.
    strip->SetAttribute("compact", "");
    EXPECT_EQ(doc->Select(".tabs-menu > .strip[compact] > [panel]").size(), 3u);
    strip->RemoveAttribute("compact");
    EXPECT_TRUE(doc->Select(".strip[compact]").empty());

    Element* box = doc->SelectFirst("#DonotShowWindow");
    // The first argument names the bits to set and the second those to clear; the two calls check
    // one direction each.
    box->SetState(kStateChecked, 0);
    EXPECT_EQ(box->state() & kStateChecked, kStateChecked);
    box->SetState(0, kStateChecked);
    EXPECT_EQ(box->state() & kStateChecked, 0u);

    Element* p = doc->SelectFirst("[localize]");
    EXPECT_EQ(p->text(), "Hello ");
    p->SetText("Hallo ");
    EXPECT_EQ(p->text(), "Hallo ");
    p->SetStyleAttribute("display", "none");
    EXPECT_EQ(p->StyleAttribute("display"), "none");
}

TEST(UiEngineDom, TabStripSelectMarksTheTabAndReportsTheExpansion)
{
    auto doc = Document::Parse(kPage);
    ASSERT_TRUE(doc);
    std::vector<std::pair<uint32_t, std::string>> events;
    // Records the code and the target's panel; the lambda holds events by reference, so the vector
    // must still exist whenever the sink is called.
    doc->SetEventSink([&](uint32_t code, Element* target, Element*) {
        events.emplace_back(code, target->Attribute("panel").value_or(""));
    });
    Element* menu = doc->SelectFirst("#TabsMenu");
    EXPECT_TRUE(doc->CallBehaviorMethod(menu, "select", "panel-ocr"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, kEventElementExpanded);
    EXPECT_EQ(events[0].second, "panel-ocr");
    // The page starts with panel-default selected, so finding exactly one selected tab shows that
    // the old mark was taken away as well as the new one set.
    auto selected = doc->Select("[selected]");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->Attribute("panel"), "panel-ocr");
    // An unknown panel clears the selection and raises nothing; other
    // methods are recorded but unknown to the behaviour.
    EXPECT_TRUE(doc->CallBehaviorMethod(menu, "select", "panel-none"));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(doc->CallBehaviorMethod(menu, "frobnicate", "x"));
    EXPECT_FALSE(doc->CallBehaviorMethod(nullptr, "select", "panel-view"));
    // The three are the two select calls and "frobnicate"; the call with a null element isn't
    // recorded.
    EXPECT_EQ(doc->behaviorCalls().size(), 3u);
}

TEST(UiEngineDom, BadPagesGiveNoDocumentOrASmallOneAndNoCrash)
{
    EXPECT_FALSE(Document::Parse(""));
    // libxml2 recovers from binary text; whatever it makes must be usable.
    std::string binary(4096, '\0');
    // Fills the buffer with the values 0 to 250 in a fixed scrambled order that repeats every 251
    // bytes, so control bytes and zeros are included and each run is the same.
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 131 % 251);
    // Either outcome passes: no document, or one on which Select can run.
    if (auto d = Document::Parse(binary))
        (void)d->Select("div");
    // Deep nesting stops at the engine's bound.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<div>";
    auto d = Document::Parse(deep);
    ASSERT_TRUE(d);
    // Far fewer elements than the 5000 opened tags, yet enough are kept for a nested selector to
    // match.
    EXPECT_LT(d->elementCount(), 1000u);
    EXPECT_FALSE(d->Select("div div div").empty());
    // A long descendant chain over the deep page ends quickly.
    std::string chain = "div";
    // Makes 61 div compounds and a span, 248 characters in all. That is under the parser's limit
    // of 1024, so the empty result comes from matching, not from a refused selector.
    for (int i = 0; i < 60; ++i)
        chain += " div";
    chain += " span";
    EXPECT_TRUE(d->Select(chain).empty());
    // The input has no html tag, so this match also relies on the parser adding one.
    EXPECT_FALSE(d->Select("html div > div div > div").empty());
    // Ten thousand marked elements are all found.
    std::string many = "<html><body>";
    for (int i = 0; i < 10000; ++i)
        many += "<span localize>x</span>";
    many += "</body></html>";
    auto m = Document::Parse(many);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Select("[localize]").size(), 10000u);
}

// Of the six entries, the folder is skipped without being counted, three names are rejected (two
// with a ".." part, one with a leading slash) and two are kept.
TEST(UiEngineArchive, ReadsEntriesAndLeavesOutClimbingNames)
{
    std::string zip = ZipOf({{"getting-started/", ""}, {"getting-started/getting-started.htm", "<html></html>"},
        {"../evil.txt", "x"}, {"getting-started/../../evil2.txt", "x"}, {"/abs.txt", "x"},
        {"getting-started/images/a.png", std::string(10000, 'a')}});
    auto archive = ResourceArchive::FromZip(zip);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->entryCount(), 2u);
    EXPECT_EQ(archive->rejectedCount(), 3u);
    EXPECT_EQ(archive->Read("getting-started/getting-started.htm"), "<html></html>");
    EXPECT_EQ(archive->Read("getting-started/images/a.png")->size(), 10000u);
    ResourceRegistry registry;
    // The archive is moved away here, so the direct checks on it have to come before.
    registry.Register(std::move(archive));
    EXPECT_TRUE(registry.Resolve("getting-started/getting-started.htm"));
    // Refused by the path check in Resolve, before any archive is asked.
    EXPECT_FALSE(registry.Resolve("../getting-started/getting-started.htm"));
    EXPECT_FALSE(registry.Resolve("missing"));

    EXPECT_FALSE(ResourceArchive::FromZip("not a zip"));
    EXPECT_FALSE(ResourceArchive::FromZip(""));
    // A truncated archive is refused rather than read partly.
    EXPECT_FALSE(ResourceArchive::FromZip(zip.substr(0, zip.size() / 2)));
}

TEST(UiEngineWindows, SetWindowPosFlagsAndNearestMonitor)
{
    WindowSystem ws;
    // Two monitors side by side that meet at x = 1280, each with a work area 40 shorter than its
    // bounds.
    ws.SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}}});
    // Straddles the border: 1270 x 960 = 1219200 on the left monitor against 10 x 960 = 9600 on
    // the right.
    EXPECT_EQ(ws.MonitorFromRect({10, 20, 1290, 980}).bounds.left, 0);
    EXPECT_EQ(ws.MonitorFromRect({2000, 100, 2100, 200}).bounds.left, 1280);
    // Overlaps neither. The squared distance is 1800² + 3920² = 18606400 to the right monitor and
    // 3720² + 3976² = 29646976 to the left.
    EXPECT_EQ(ws.MonitorFromRect({5000, 5000, 5100, 5100}).bounds.left, 1280); // nearest
    EXPECT_TRUE(ws.RegisterClass(u"C"));
    EXPECT_FALSE(ws.RegisterClass(u"C"));
    EXPECT_EQ(ws.CreateWindow(u"missing", u"t", 0, 0, 0, 1, 1), 0u);
    // The default position is the first monitor's work area origin, here 0, 0.
    WindowHandle h = ws.CreateWindow(u"C", u"t", 0, kUseDefault, kUseDefault, 0, 0);
    ASSERT_TRUE(ws.IsWindow(h));
    // The 99s are ignored under kSwpNoSize, so the empty window only moves and its opposite
    // corners stay equal.
    ws.SetWindowPos(h, 10, 20, 99, 99, kSwpNoSize);
    EXPECT_EQ(ws.Info(h)->rect, (Rect{10, 20, 10, 20}));
    // The 500s are ignored under kSwpNoMove; the edges become 10 + 800 = 810 and 20 + 600 = 620.
    ws.SetWindowPos(h, 500, 500, 800, 600, kSwpNoMove);
    EXPECT_EQ(ws.Info(h)->rect, (Rect{10, 20, 810, 620}));
    ws.SetWindowPos(h, 1, 2, 3, 4, 0);
    EXPECT_EQ(ws.Info(h)->rect, (Rect{1, 2, 4, 6}));
    EXPECT_TRUE(ws.SetTitle(h, u"x"));
    EXPECT_TRUE(ws.DestroyWindow(h));
    // A destroyed handle is unknown, so the call fails rather than bringing the window back.
    EXPECT_FALSE(ws.SetWindowPos(h, 0, 0, 0, 0, 0));
}
