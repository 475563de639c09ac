// The content entries that reach past the element itself: Type 3 glyph
// procedures and vertical metrics of text items, the optional content an
// element or form is shown under, and a form's transparency group.
#include "DocgraphTestSupport.h"

#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// The static local asks for the table once, on first use. Table adds a held service reference at
// each call, so caching here keeps this file to one.
HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

// The length comes from the data alone; the line breaks after "stream" and before "endstream"
// don't count. Stream("", "0 0 m 5 5 l S") gives /Length 13.
std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Each test opens one single-page document through Open and reaches everything else through the
// helpers below. They record what they obtain, so a test must not release those handles itself, or
// TearDown would release them a second time.
class GlyphsAndLayersTest : public ::testing::Test {
protected:
    void SetUp() override { InitLibrary(); }
    // Runs after a failed ASSERT as well, so a test may stop half way without leaving handles
    // behind.
    void TearDown() override
    {
        // Newest first: an item goes before the element it was read from, and that element before
        // its content.
        for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) {
            HFT_PDE_READ(R(), HFTHandleRelease)(*it);
        }
        if (page_ != nullptr) {
            HFT_PDE_READ(R(), HFTHandleRelease)(page_);
        }
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
        }
    }

    // Objects 1 to 4 are the catalog (with `catalog` added), the page tree,
    // the page (with its resources) and its content; `extra` follow from 5.
    PDEContent Open(const std::string& content, const std::string& resources, const std::vector<std::string>& extra,
        const std::string& catalog = "")
    {
        // The position in this list fixes the object number, which is why the tests can write
        // references such as "5 0 R" for extra[0] by hand.
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + resources
                + " >> /Contents 4 0 R >>",
            Stream("", content),
        };
        objects.insert(objects.end(), extra.begin(), extra.end());
        // Named after the running test, because ScratchFolder wipes the folder it is given and two
        // tests must not share one.
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "in.pdf";
        WriteObjects(path, objects);
        // EXPECT and not ASSERT, since the fatal form needs a function returning void. After a
        // failure the test goes on with null handles.
        EXPECT_EQ(OpenFile(path, &doc_), PD_OK);
        EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page_), PD_OK);
        PDEContent read = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page_, &read), PD_OK);
        return Keep(read);
    }
    // Passes the handle through, so that a call can be recorded and used in one expression. Null
    // is not recorded: an entry that answers "nothing" leaves nothing to release.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }
    PDEElement Elem(PDEContent content, int32_t index)
    {
        PDEElement element = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, index, &element), PD_OK);
        return Keep(element);
    }
    // Item 0 is the first run of text set in one font; a change of font within the text object
    // starts the next item.
    PDETextItem FirstItem(PDEElement text)
    {
        PDETextItem item = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDETextGetItem)(text, 0, &item), PD_OK);
        return Keep(item);
    }
    // The entry has "Image" in its name, but the elements passed here are forms painted by Do.
    PDEXObject XObjectOf(PDEElement element)
    {
        PDEXObject xobject = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetXObject)(element, &xobject), PD_OK);
        return Keep(xobject);
    }

    // These two stay out of handles_ because they go last, and the document is ended by PDDocClose
    // rather than by the release entry.
    PDDoc doc_ = nullptr;
    PDPage page_ = nullptr;
    // Handles of mixed kinds, kept as void* since one release entry takes them all.
    std::vector<void*> handles_;
};

// A Type 3 font whose code 'a' names a procedure drawing a square; 'b'
// names no glyph of the font.
const std::string kType3Font = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
                               "/CharProcs << /sq 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /sq] >> "
                               "/FirstChar 97 /LastChar 98 /Widths [10 10] >>";

// Object 5 is the Type 3 font, 6 the glyph procedure its /CharProcs names and 7 Helvetica. One
// text object shows both fonts, so the same calls can be compared on a font that has procedures
// and on one that doesn't.
TEST_F(GlyphsAndLayersTest, Type3GlyphProceduresAreContentOfTheirOwn)
{
    PDEContent content = Open("BT /T3 20 Tf 10 10 Td (ab) Tj /F1 10 Tf (A) Tj ET", "/Font << /T3 5 0 R /F1 7 0 R >>",
        {kType3Font, Stream("", "10 0 0 0 10 10 d1 0 0 10 10 re f"),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    PDEElement text = Elem(content, 0);
    int32_t items = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextGetNumItems)(text, &items), PD_OK);
    ASSERT_EQ(items, 2);
    PDETextItem type3 = FirstItem(text);

    PDEContent glyph = nullptr;
    // Character 0 is 'a', code 97, which /Differences maps to /sq and /CharProcs to object 6. Its
    // d1 operator only declares width and box, so the filled rectangle is the one element
    // expected.
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharProc)(type3, 0, &glyph), PD_OK);
    ASSERT_NE(Keep(glyph), nullptr);
    int32_t count = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetNumElems)(glyph, &count), PD_OK);
    ASSERT_EQ(count, 1);
    int32_t type = -1;
    HFT_PDE_READ(R(), PDEElementGetType)(Elem(glyph, 0), &type);
    EXPECT_EQ(type, PDE_ELEMENT_PATH);

    // A code without a procedure: no content, yet no error.
    PDEContent none = reinterpret_cast<PDEContent>(&count);
    // The handle starts out non-null, so the null below must have been written by the entry. Code
    // 98 has a width in the font but no name in /Differences.
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharProc)(type3, 1, &none), PD_OK);
    EXPECT_EQ(none, nullptr);
    // "(ab)" has indexes 0 and 1, so 2 is an error, unlike the missing procedure at index 1.
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharProc)(type3, 2, &none), PD_OUT_OF_RANGE);

    // Vertical metrics are the other way round: a Type 3 font has none.
    float metrics[3] = {};
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharVerticalMetrics)(type3, 0, metrics), PD_FONT_MISSING);

    PDETextItem helvetica = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextGetItem)(text, 1, &helvetica), PD_OK);
    Keep(helvetica);
    // "No procedure for this code" gave PD_OK above; a font of a kind without procedures gives
    // PD_FONT_MISSING.
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharProc)(helvetica, 0, &none), PD_FONT_MISSING);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharVerticalMetrics)(helvetica, 1, metrics), PD_OUT_OF_RANGE);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharVerticalMetrics)(helvetica, 0, metrics), PD_OK);
    // The font dictionary carries no vertical metrics, so defaults apply: one full em downwards,
    // hence the negative sign, in thousandths of the font size.
    EXPECT_EQ(metrics[0], -1000.0f);
    EXPECT_NEAR(metrics[1], 333.5f, 0.01f) << "half of Helvetica's 667 for A";
    EXPECT_GT(metrics[2], 600.0f) << "Helvetica's ascent";
}

// Layer L (object 5) is off in the default configuration, M is on. Marked
// content and forms follow the layer they belong to; a path outside any
// layer shows.
TEST_F(GlyphsAndLayersTest, MarkedContentAndFormsFollowTheirLayer)
{
    // Element indexes follow the order of the stream: 0 and 1 are the two marked-content
    // sequences, 2 to 4 the forms Off, On and Plain, 5 the last path. The empty /M sequence still
    // takes an index. The first sequence gives its membership as an inline dictionary, the second
    // by a name from /Properties.
    PDEContent content = Open("/OC << /Type /OCMD /OCGs [5 0 R] >> BDC 0 0 m 5 5 l S EMC /OC /M BDC EMC /Off Do /On Do "
                              "/Plain Do 0 0 m 1 1 l S",
        "/Properties << /L 5 0 R /M 6 0 R >> /XObject << /Off 7 0 R /On 8 0 R /Plain 9 0 R >>",
        {"<< /Type /OCG /Name (L) >>", "<< /Type /OCG /Name (M) >>",
            Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /OC 5 0 R", "0 0 m 5 5 l S"),
            Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /OC 6 0 R", "0 0 m 5 5 l S"),
            Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 m 5 5 l S")},
        "/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] >> >>");
    PDOCConfig config = nullptr;
    // Visibility is judged against a configuration, not the document alone. The default one lists
    // object 5 under /OFF; object 6 is not listed and so stays on.
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetOCConfig)(doc_, &config), PD_OK);
    ASSERT_NE(Keep(config), nullptr);

    const struct {
        int32_t index;
        PDBool visible;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 1}};
    for (const auto& c : cases) {
        // Starts at 2, neither of the two answers, so a value that was never written fails
        // whichever is expected.
        PDBool visible = 2;
        ASSERT_EQ(HFT_PDE_READ(R(), PDEElementIsVisible)(config, Elem(content, c.index), &visible), PD_OK);
        EXPECT_EQ(visible, c.visible) << "element " << c.index;
    }
    PDBool visible = 0;
    // A null configuration is refused rather than taken to mean the default one.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEElementIsVisible)(nullptr, Elem(content, 0), &visible), PD_BAD_ARGUMENT);

    // The forms' own memberships answer the same.
    for (const auto& [index, expected] : {std::pair{2, 0}, std::pair{3, 1}}) {
        PDOCMD membership = nullptr;
        // Here the membership is read from the form object and not from the element that paints
        // it. The form's /OC names a plain group, yet the entry still gives a membership, which
        // the other table can evaluate.
        ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetOCMD)(XObjectOf(Elem(content, index)), &membership), PD_OK);
        ASSERT_NE(Keep(membership), nullptr);
        ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDOCMDIsVisible)(membership, config, &visible), PD_OK);
        EXPECT_EQ(visible, expected) << "form " << index;
    }
    PDOCMD membership = reinterpret_cast<PDOCMD>(&visible);
    // Plain has no /OC: success with null, and the preset pointer shows that the null was written.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFormGetOCMD)(XObjectOf(Elem(content, 4)), &membership), PD_OK);
    EXPECT_EQ(membership, nullptr);
}

TEST_F(GlyphsAndLayersTest, FormGroupsCarryTheirFlags)
{
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 10 10]";
    PDEContent content = Open("/A Do /B Do /C Do /D Do", "/XObject << /A 5 0 R /B 6 0 R /C 7 0 R /D 8 0 R >>",
        {Stream(form + " /Group << /S /Transparency /I true /K true >>", "0 0 m 5 5 l S"),
            Stream(form + " /Group << /S /Transparency /K true >>", "0 0 m 5 5 l S"),
            Stream(form + " /Group << /S /Transparency /I true /CS /DeviceRGB >>", "0 0 m 5 5 l S"),
            Stream(form, "0 0 m 5 5 l S")});
    // Bit 0 stands for /I and bit 1 for /K: A has both, 1 + 2 = 3, B only /K, 2, and C only /I, 1.
    // The /CS of C leaves the flags alone.
    const uint8_t expected[] = {3, 2, 1};
    for (int32_t i = 0; i < 3; ++i) {
        PDEXGroup group = nullptr;
        ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetGroup)(XObjectOf(Elem(content, i)), &group), PD_OK);
        ASSERT_NE(Keep(group), nullptr);
        uint8_t flags = 0xFF;
        ASSERT_EQ(HFT_PDE_READ(R(), PDEXGroupGetFlags)(group, &flags), PD_OK);
        EXPECT_EQ(flags, expected[i]) << "form " << i;
    }
    PDEXGroup group = reinterpret_cast<PDEXGroup>(&content);
    // D has no /Group, which is reported as success with a null group; the pointer is preset so
    // that the null has to come from the entry.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFormGetGroup)(XObjectOf(Elem(content, 3)), &group), PD_OK);
    EXPECT_EQ(group, nullptr);
}

} // namespace
