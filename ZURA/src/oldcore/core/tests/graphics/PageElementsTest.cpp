// Page elements: type numbers and the visitor, box unions, paths and their
// written forms, clip objects and copy-on-write clip lists, shading uses and
// marked content.
#include "element_test_document.h"

#include "content/Clip_Objects.h"
#include "content/GraphicsObject.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/TextObject.h"
#include "content/Path_Element.h"
#include "cos/PDFObject.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/Shading.h"
#include "optcontent/OCG.h"

#include <gtest/gtest.h>

using namespace Core;

namespace {

// Writes one element on its own into a memory buffer, so the text compared is just its operands,
// operator and newline, with no state around them.
std::string SavedPath(const CPath_Element& element)
{
    CMemory_Output_Buffer out;
    element.Save(out);
    return out.GetString();
}

// Same idea for a clip object, whose Save also takes the file and the page; both come from the
// test document, which must outlive the call.
std::string SavedClip(ElementTestDocument& doc, const CClip_Object& clip)
{
    CMemory_Output_Buffer out;
    clip.Save(out, doc.file(), doc.page);
    return out.GetString();
}

// Starts a vector image with no path data: GetPath() stays null until a segment is appended. The
// matrix defaults to identity, and the tests rely on that to get output without a cm operator.
std::shared_ptr<VectorImage> Path(const Math::Matrix& matrix = {})
{
    CElement_Graphics_State state;
    state.matrix = matrix;
    return std::make_shared<VectorImage>(state);
}

// Compares the four sides in the order x1, y1, x2, y2. The tolerance absorbs float rounding from
// matrix products and curve points, while a side that is off by a line width still fails.
void ExpectBox(const Math::Rectangle& box, float x1, float y1, float x2, float y2)
{
    EXPECT_NEAR(box.x1, x1, 1e-4);
    EXPECT_NEAR(box.y1, y1, 1e-4);
    EXPECT_NEAR(box.x2, x2, 1e-4);
    EXPECT_NEAR(box.y2, y2, 1e-4);
}

// Counts the visits by operation.
class CountingVisitor : public PageElementVisitor {
public:
    // Each override appends a word with a trailing space, so the string records the order of the
    // visits as well as their number. None of them goes into children, so whatever appears for
    // nested elements comes from the base class's own walk.
    void VisitShadingImage(const std::shared_ptr<ShadingImage>&) override { visits += "sh "; }
    void VisitVectorImage(const std::shared_ptr<VectorImage>&) override { visits += "path "; }
    void VisitMPElement(const std::shared_ptr<MPElement>&) override { visits += "mp "; }
    void VisitDPElement(const std::shared_ptr<DPElement>&) override { visits += "dp "; }
    void VisitPhrase(const std::shared_ptr<PageElement>&) override { visits += "phrase "; }
    std::string visits;
};

TEST(PathElementTest, WrittenFormsAndPoints)
{
    struct Case {
        std::unique_ptr<CPath_Element> element;
        const char* written;
        size_t points;
    };
    // The order matters: the checks after the loop use entries 0, 1 and 2 as the move, the line
    // and the rectangle. Operands are written without trailing zeros (1.5, -2), unlike the four
    // decimals of a cm matrix. A rectangle gives two points, its opposite corners, and a closer
    // gives none.
    Case cases[] = {
        {std::make_unique<CPE_Move>(std::vector<float>{10, 20}), "10 20 m\n", 1},
        {std::make_unique<CPE_Line>(std::vector<float>{1.5f, -2}), "1.5 -2 l\n", 1},
        {std::make_unique<CPE_Rect>(std::vector<float>{0, 0, 10, 5}), "0 0 10 5 re\n", 2},
        {std::make_unique<CPE_C_Curve>(std::vector<float>{1, 2, 3, 4, 5, 6}), "1 2 3 4 5 6 c\n", 3},
        {std::make_unique<CPE_V_Curve>(std::vector<float>{1, 2, 3, 4}), "1 2 3 4 v\n", 2},
        {std::make_unique<CPE_Y_Curve>(std::vector<float>{1, 2, 3, 4}), "1 2 3 4 y\n", 2},
        {std::make_unique<CPE_Closer>(), "h\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SavedPath(*c.element), c.written);
        std::vector<Math::Point> points;
        c.element->CollectPoints(points);
        EXPECT_EQ(points.size(), c.points) << c.written;
        // A clone must compare equal to its source by kind and coordinates; the two EXPECT_FALSE
        // checks at the end show that a difference in either one is enough to make elements
        // unequal.
        std::unique_ptr<CPath_Element> clone(c.element->Clone());
        EXPECT_TRUE(clone->IsEqual(*c.element)) << c.written;
    }
    std::vector<Math::Point> corners;
    // For 0 0 10 5 re the second point is the corner opposite the origin, (0 + 10, 0 + 5), and not
    // the raw width and height pair.
    cases[2].element->CollectPoints(corners);
    EXPECT_EQ(corners[1].x, 10);
    EXPECT_EQ(corners[1].y, 5);
    EXPECT_FALSE(cases[0].element->IsEqual(*cases[1].element));
    EXPECT_FALSE(CPE_Move({10, 20}).IsEqual(CPE_Move({10, 21})));
}

TEST(VectorImageTest, SavesStateMatrixPathAndPaint)
{
    ElementTestDocument doc("vector_save");
    auto plain = Path();
    plain->MoveTo(10, 20);
    plain->LineTo(30, 40);
    plain->paintOperator = VectorImage::Stroke;
    // With an identity matrix nothing needs restoring afterwards, so the path is written without
    // q, cm and Q.
    EXPECT_EQ(doc.Write({plain}), "10 20 m\n30 40 l\nS\n");

    auto scaled = Path(Math::Matrix(2, 0, 0, 2, 0, 0));
    scaled->MoveTo(10, 20);
    scaled->LineTo(30, 40);
    scaled->paintOperator = VectorImage::CloseFillStrokeEvenOdd;
    // The points stay as they were given, 10 20 and 30 40, because the cm in front does the
    // scaling. The q and Q pair keeps that matrix from reaching the elements written after this
    // one.
    EXPECT_EQ(doc.Write({scaled}), "q\n2.0000 0.0000 0.0000 2.0000 0.0000 0.0000 cm\n10 20 m\n30 40 l\nb*\nQ\n");

    auto nothing = Path();
    // A paint operator outside the known values falls back to n, which ends the path without
    // painting. The image has no path either, so the operator is all that is written.
    nothing->paintOperator = 42;
    EXPECT_EQ(doc.Write({nothing}), "n\n");
}

TEST(VectorImageTest, BoxGrowsByHalfTheLineWidthWhenStroked)
{
    auto rect = Path();
    rect->AppendRect(10, 20, 30, 40);
    rect->ChangeGraphicsState().lineWidth = 4;
    rect->paintOperator = VectorImage::Fill;
    // AppendRect takes a corner and a size, so 10 20 30 40 spans x from 10 to 10 + 30 = 40 and y
    // from 20 to 20 + 40 = 60. A fill ignores the line width.
    ExpectBox(rect->GetLocalBBox(), 10, 20, 40, 60);
    rect->paintOperator = VectorImage::FillStroke;
    // Half of the width 4 goes on each side: 10 - 2 = 8, 20 - 2 = 18, 40 + 2 = 42 and 60 + 2 = 62.
    ExpectBox(rect->GetLocalBBox(), 8, 18, 42, 62);
    // Under a quarter turn the page box turns with it.
    rect->paintOperator = VectorImage::Fill;
    rect->GetMatrix() = Math::Matrix(0, 1, -1, 0, 0, 0);
    // The matrix sends (x, y) to (-y, x), so corner (10, 20) goes to (-20, 10) and (40, 60) to
    // (-60, 40). The box is then sorted again so that x1 is the smaller side.
    ExpectBox(rect->GetBBox(), -60, 10, -20, 40);
    // An image without a path reports an all-zero box, which callers have to read as no extent and
    // not as a point at the origin.
    ExpectBox(Path()->GetLocalBBox(), 0, 0, 0, 0);
}

TEST(VectorImageTest, EllipseTouchesTheSidesOfItsRectangle)
{
    auto ellipse = Path();
    ellipse->AppendEllipse(Math::Rectangle(0, 0, 100, 50));
    const auto& elements = ellipse->GetPath()->GetElements();
    // One move, four curves and a closer. The path starts at the middle of the right side, (100,
    // 25), and goes round by the top, the left and the bottom.
    ASSERT_EQ(elements.size(), 6u);
    EXPECT_EQ(elements[0]->GetCoordinates(), (std::vector<float>{100, 25}));
    const float through[][2] = {{50, 50}, {0, 25}, {50, 0}, {100, 25}};
    for (int i = 0; i < 4; ++i) {
        // For a c curve, coordinates 4 and 5 are the end point, after the two control points. Each
        // end point is the middle of a side, and the fourth comes back to the start.
        const auto& c = elements[1 + i]->GetCoordinates();
        EXPECT_EQ(elements[1 + i]->GetKind(), CPath_Element::CCurve);
        EXPECT_NEAR(c[4], through[i][0], 1e-4);
        EXPECT_NEAR(c[5], through[i][1], 1e-4);
    }
    EXPECT_EQ(elements[5]->GetKind(), CPath_Element::Closer);
    ExpectBox(ellipse->GetLocalBBox(), 0, 0, 100, 50);
}

TEST(VectorImageTest, TransformTurnsARectangleIntoAPolygon)
{
    auto rect = Path();
    rect->AppendRect(0, 0, 10, 5);
    // A re operator can describe only rectangles parallel to the axes, so a transformed one is
    // rebuilt as a move, three lines and a closer. Under (x, y) -> (-y, x), corner (10, 0) becomes
    // (0, 10) and (10, 5) becomes (-5, 10).
    rect->Transform(Math::Matrix(0, 1, -1, 0, 0, 0));
    CMemory_Output_Buffer out;
    rect->SavePath(out);
    EXPECT_EQ(out.GetString(), "0 0 m\n0 10 l\n-5 10 l\n-5 0 l\nh\n");
    auto empty = Path();
    // Transforming an image that has no path must leave it without one, not create an empty path.
    empty->Transform(Math::Matrix(2, 0, 0, 2, 0, 0));
    EXPECT_FALSE(empty->GetPath());
    auto clone = rect->Clone();
    // The clone has a path of its own with equal content, so editing the copy leaves the original
    // as it was.
    EXPECT_NE(clone->GetPath(), rect->GetPath());
    EXPECT_TRUE(clone->GetPath()->IsEqual(*rect->GetPath()));
}

TEST(ClippingTest, PathClipUndoesItsOwnMatrix)
{
    ElementTestDocument doc("clip_save");
    auto identity = Path();
    identity->AppendRect(0, 0, 5, 5);
    // W takes the current path as the clip and n ends that path without painting it. The even-odd
    // flag changes W to W* and nothing else.
    EXPECT_EQ(SavedClip(doc, CVector_Clip_Object(identity)), "0 0 5 5 re\nW n\n");
    identity->evenOdd = true;
    EXPECT_EQ(SavedClip(doc, CVector_Clip_Object(identity)), "0 0 5 5 re\nW* n\n");

    auto scaled = Path(Math::Matrix(2, 0, 0, 4, 10, 0));
    scaled->AppendRect(0, 0, 5, 5);
    // The clip has to stay in force after it is written, so the matrix cannot be wrapped in q and
    // Q, which would drop the clip as well. Its inverse is written instead: 1/2 = 0.5, 1/4 = 0.25
    // and -10/2 = -5. The expected -0.0000 entries are negative zeros from the inversion and are
    // part of the compared text.
    EXPECT_EQ(SavedClip(doc, CVector_Clip_Object(scaled)),
        "2.0000 0.0000 0.0000 4.0000 10.0000 0.0000 cm\n0 0 5 5 re\nW n\n"
        "0.5000 -0.0000 -0.0000 0.2500 -5.0000 0.0000 cm\n");

    // A matrix that flattens everything clips everything away, and writes
    // no matrix that could not be undone.
    auto flat = Path(Math::Matrix(0, 0, 0, 0, 1, 1));
    flat->AppendRect(0, 0, 5, 5);
    // A matrix of determinant 0 has no inverse, so no cm is written at all; the zero-sized
    // rectangle gives the same result, an empty clip.
    EXPECT_EQ(SavedClip(doc, CVector_Clip_Object(flat)), "0 0 0 0 re\nW n\n");

    auto text = std::make_shared<TextObject>(nullptr);
    // A clip on a text object without children writes nothing, not even a W n.
    EXPECT_EQ(SavedClip(doc, CPhrase_Clip_Object(text)), "");
}

// A list made by adding a clip leaves the list it extends as it was and
// shares its objects, which count the lists that hold them; a list changed
// by Insert or Remove no longer shares with the lists made from it.
TEST(ClippingTest, ListsExtendWithoutChangingTheListTheyExtend)
{
    auto first = std::make_shared<CVector_Clip_Object>(Path());
    auto second = std::make_shared<CVector_Clip_Object>(Path());
    auto third = std::make_shared<CVector_Clip_Object>(Path());
    auto one = AddClip(nullptr, first);
    EXPECT_EQ(first->useCount, 1);
    {
        // The inner scope ends the life of the second list, so the counts checked after it show
        // what releasing a list gives back.
        auto two = AddClip(one, second);
        EXPECT_EQ(one->GetObjects().size(), 1u);
        ASSERT_EQ(two->GetObjects().size(), 2u);
        EXPECT_EQ(two->GetObjects()[0], first);
        EXPECT_EQ(two->GetObjects()[1], second);
        EXPECT_EQ(second->useCount, 1);
        // Inserting into the older list must not show up in the one extended from it: one becomes
        // {third, first} while two still reads {first, second}.
        one->Insert(0, third);
        EXPECT_EQ(one->GetObjects(), (std::vector<std::shared_ptr<CClip_Object>>{third, first}));
        EXPECT_EQ(two->GetObjects(), (std::vector<std::shared_ptr<CClip_Object>>{first, second}));
        // The same in the other direction: two drops first, and one still holds it, as the count
        // of 1 after the scope confirms.
        two->Remove(0);
        EXPECT_EQ(two->GetObjects(), std::vector<std::shared_ptr<CClip_Object>>{second});
        EXPECT_EQ(two->Clone()->GetObjects(), two->GetObjects());
    }
    EXPECT_EQ(one->GetCount(), 2u);
    EXPECT_EQ(first->useCount, 1);
    // The only list that held second is gone, so its count is back to 0 although the test's own
    // pointer keeps the object alive. useCount counts lists, not shared pointers.
    EXPECT_EQ(second->useCount, 0);
    one.reset();
    EXPECT_EQ(first->useCount, 0);
    EXPECT_EQ(third->useCount, 0);
}

// A content of a great many clips costs a link per clip: extending a list
// of a hundred thousand clips and releasing it neither copies the list per
// clip nor recurses per clip.
TEST(ClippingTest, LongChainsOfClipsExtendAndGoInLinearTime)
{
    auto object = std::make_shared<CVector_Clip_Object>(Path());
    std::shared_ptr<CClipping> list;
    const size_t count = 100000;
    // The same object is added each time, so its count grows by one per entry, duplicates
    // included, and reaches 100000. Assigning over list drops the test's own hold on the shorter
    // list, so nothing but the longer one can keep that alive.
    for (size_t i = 0; i < count; ++i)
        list = AddClip(list, object);
    EXPECT_EQ(list->GetCount(), count);
    EXPECT_EQ(list->GetObjects().size(), count);
    EXPECT_EQ(object->useCount, static_cast<int32_t>(count));
    // The whole chain goes at this point. Releasing it link inside link would nest one destructor
    // call per clip and could exhaust the stack.
    list.reset();
    EXPECT_EQ(object->useCount, 0);
}

TEST(GraphicsObjectTest, UnitSquareAndBoxFollowTheMatrix)
{
    CElement_Graphics_State state;
    state.matrix = Math::Matrix(2, 0, 0, 3, 10, 20);
    ShadingImage shading("Sh0", state, nullptr);
    // The corners run (0, 0), (0, 1), (1, 1), (1, 0) through the matrix: x is 2x + 10 and y is 3y
    // + 20, so (1, 1) lands on (12, 23). The square depends on the matrix alone, so a null shading
    // will do.
    const Math::Tetragon square = shading.GetUnitSquare();
    EXPECT_EQ(square.p0.x, 10);
    EXPECT_EQ(square.p0.y, 20);
    EXPECT_EQ(square.p1.x, 10);
    EXPECT_EQ(square.p1.y, 23);
    EXPECT_EQ(square.p2.x, 12);
    EXPECT_EQ(square.p2.y, 23);
    EXPECT_EQ(square.p3.x, 12);
    EXPECT_EQ(square.p3.y, 20);
    state.matrix = Math::Matrix(0, 1, -1, 0, 0, 0);
    auto axial = std::make_shared<ShadingAxial>();
    axial->hasBBox = true;
    axial->bbox = Math::Rectangle(0, 0, 1, 1);
    // The quarter turn (x, y) -> (-y, x) moves the unit box to x from -1 to 0 and y from 0 to 1.
    ExpectBox(ShadingImage("Sh0", state, axial).GetBBox(), -1, 0, 0, 1);
}

// A shading without BBox paints wherever the clip lets it: its use has an
// empty box, which bounds nothing, not the unit square.
TEST(GraphicsObjectTest, ShadingUseBoxIsTheShadingsBBox)
{
    CElement_Graphics_State state;
    state.matrix = Math::Matrix(2, 0, 0, 2, 10, 10);
    auto axial = std::make_shared<ShadingAxial>();
    ExpectBox(ShadingImage("Sh0", state, axial).GetLocalBBox(), 0, 0, 0, 0);
    axial->hasBBox = true;
    axial->bbox = Math::Rectangle(5, 5, 50, 40);
    // GetLocalBBox is the shading's box before the matrix and GetBBox the one after it: 5 * 2 + 10
    // = 20, 50 * 2 + 10 = 110 and 40 * 2 + 10 = 90.
    ExpectBox(ShadingImage("Sh0", state, axial).GetBBox(), 20, 20, 110, 90);
}

TEST(GraphicsObjectTest, ShadingUseIsWrappedOnlyUnderAMatrix)
{
    ElementTestDocument doc("shading_use");
    CElement_Graphics_State state;
    EXPECT_EQ(doc.Write({std::make_shared<ShadingImage>("Sh0", state, nullptr)}), "/Sh0 sh\n");
    state.matrix = Math::Matrix(1, 0, 0, 1, 50, 0);
    state.fillColor = Color::MakeGray(0.5f);
    // The colour is written before q, so it stays set after the Q, while the matrix does not. The
    // space in the resource name is escaped as #20, since a bare one would end the name.
    EXPECT_EQ(doc.Write({std::make_shared<ShadingImage>("S h", state, nullptr)}),
        ".5 g\nq\n1.0000 0.0000 0.0000 1.0000 50.0000 0.0000 cm\n/S#20h sh\nQ\n");
}

TEST(MarkedContentTest, WrittenForms)
{
    ElementTestDocument doc("marked");
    CElement_Graphics_State state;
    std::unique_ptr<PDFObject> properties(ParseTestObject("<</MCID 3>>"));
    // A dictionary is written inline after the tag, while a string is written as a name, as in
    // /Tag /MC0 DP. The marked content closes itself with EMC after its children, even when it has
    // none.
    auto span = std::make_shared<BDCElement>("Span", properties.get());
    span->Add(std::make_shared<MPElement>("Here"));
    auto artifact = std::make_shared<BMCElement>("Artifact");
    artifact->Add(std::make_shared<ShadingImage>("Sh0", state, nullptr));
    EXPECT_EQ(doc.Write({span, artifact, std::make_shared<DPElement>("Tag", std::string("MC0")),
                  std::make_shared<BDCElement>("Named", std::string("P1"))}),
        "/Span <</MCID 3>> BDC\n/Here MP\nEMC\n/Artifact BMC\n/Sh0 sh\nEMC\n/Tag /MC0 DP\n/Named /P1 BDC\nEMC\n");

    auto membership = std::make_shared<OCMembership>();
    auto optional = std::make_shared<BDCElement>(membership);
    // An element made from a membership alone takes the tag OC. Writing it gives the membership a
    // name in the page's resources, and the lookup below must find that same name.
    EXPECT_EQ(doc.Write({optional}), "/OC /OC0 BDC\nEMC\n");
    EXPECT_EQ(doc.page->FindResourceName(membership), "OC0");
}

TEST(PageElementTest, TypesAndTheVisitor)
{
    CElement_Graphics_State state;
    auto sequence = std::make_shared<PageElementSequence>();
    auto marked = std::make_shared<BMCElement>("X");
    marked->Add(std::make_shared<MPElement>("P"));
    marked->Add(Path());
    auto text = std::make_shared<TextObject>(nullptr);
    // This child must not be visited: text is reported as one phrase, so no sh appears between
    // phrase and dp in the expected string.
    text->Add(std::make_shared<ShadingImage>("Sh0", state, nullptr));
    sequence->Add(marked);
    sequence->Add(text);
    sequence->Add(std::make_shared<DPElement>("D", nullptr));
    sequence->Add(std::make_shared<ShadingImage>("Sh0", state, nullptr));
    CountingVisitor visitor;
    visitor.Visit(sequence);
    // The marked content itself adds no word, but the walk enters it, so its mark point and path
    // come first, in the order they were added.
    EXPECT_EQ(visitor.visits, "mp path phrase dp sh ");

    EXPECT_EQ(sequence->GetType(), PageElementType::Sequence);
    // The numeric values themselves are fixed here, so reordering the enumeration fails the test
    // even where the names still compile.
    EXPECT_EQ(static_cast<int>(text->GetType()), 2);
    EXPECT_EQ(static_cast<int>(marked->GetType()), 5);
    EXPECT_EQ(static_cast<int>(std::make_shared<BDCElement>("T", nullptr)->GetType()), 6);
    EXPECT_EQ(static_cast<int>(Path()->GetType()), 7);
}

TEST(PageElementTest, UnionSkipsBoxesWithoutArea)
{
    auto sequence = std::make_shared<PageElementSequence>();
    sequence->Add(std::make_shared<MPElement>("P"));
    auto line = Path();
    line->MoveTo(0, 0);
    line->LineTo(100, 0); // no height: never widens the union
    line->paintOperator = VectorImage::Fill;
    auto first = Path();
    first->AppendRect(10, 10, 10, 10);
    auto second = Path();
    second->AppendRect(30, 5, 10, 10);
    sequence->Add(line);
    sequence->Add(first);
    // The same flat line stands before and after the first rectangle, so it must be skipped both
    // when the union is still empty and when it already has a box.
    sequence->Add(line);
    sequence->Add(second);
    // The rectangles span 10 10 20 20 and 30 5 40 15, which gives 10 5 40 20. Had the line
    // counted, x would run from 0 to 100.
    ExpectBox(sequence->GetBBox(), 10, 5, 40, 20);
    ExpectBox(PageElementSequence().GetBBox(), 0, 0, 0, 0);
}

} // namespace
