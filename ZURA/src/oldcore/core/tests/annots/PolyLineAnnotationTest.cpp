// Polygons, polylines and block arrows: the vertices fitted into the
// rectangle inset by the border, open and closed shapes, reading
// /Vertices leniently, the subtype kept on a rewrite, the subjects of new
// shapes, and the block arrow's head before and after a resize.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"
#include "shape_test_util.h"

#include "annots/BorderEffect.h"
#include "annots/BorderStyle.h"
#include "annots/PolyLineAnnotation.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;
using shapetest::BoxText;
using shapetest::FirstElementOf;
using shapetest::FormOf;
using shapetest::PathText;

namespace {

// Reads the path back out of the finished appearance form rather than from the vertices, so a
// check on it covers the fitting and the drawing together. Shapes that draw nothing are expected
// to give "(no path)".
std::string DrawnPath(const PolyLineAnnotation& shape)
{
    return PathText(FirstElementOf<VectorImage>(FormOf(shape.GetAppearance())).get());
}

// Joins the points as "x,y" with one space between them, so {0,0},{10,0.5} becomes "0,0 10,0.5"
// and an empty list an empty string. These are the stored vertices, which are not the page
// coordinates that DrawnPath shows.
std::string VertexText(const std::vector<Math::Point>& vertices)
{
    std::string text;
    for (const Math::Point& vertex : vertices)
        text += (text.empty() ? "" : " ") + shapetest::Number(vertex.x) + "," + shapetest::Number(vertex.y);
    return text;
}

// Loads without a reference, so the shape belongs to no object of the document. The checks are
// EXPECT because a gtest ASSERT cannot be used in a function that returns a value. The parsed
// dictionary dies on return; callers look only at the shape.
std::shared_ptr<PolyLineAnnotation> LoadShape(GraphicsDocument& doc, const std::string& text)
{
    auto dictionary = ParseDictionary(text);
    EXPECT_TRUE(dictionary) << text;
    auto shape = std::make_shared<PolyLineAnnotation>(&doc.repository());
    EXPECT_TRUE(shape->LoadDictionary(dictionary.get(), nullptr));
    return shape;
}

// The last point repeats the first, and that is what makes a shape closed. The open cases below
// use the same three corners without the repeat.
const std::vector<Math::Point> kTriangle{{0, 0}, {10, 0}, {5, 10}, {0, 0}};
// A closed arrow pointing right in a 100 by 40 box: the shaft runs from y 10 to 30, the head base
// lies at x 60 and the tip at (100,20). Points 1, 2, 4 and 5, counted from 0, form the head base.
const std::vector<Math::Point> kBlockArrow{{0, 10}, {60, 10}, {60, 0}, {100, 20}, {60, 40}, {60, 30}, {0, 30}, {0, 10}};

} // namespace

TEST(PolyLineAnnotation, VerticesAreFittedIntoTheRectangleInsetByTheBorder)
{
    struct Case {
        const char* name;
        std::vector<Math::Point> vertices;
        float borderWidth; // 0: no border style
        const char* path;
    };
    // The box around the vertices is stretched onto the inset rectangle, each axis on its own. For
    // "closed" the 10 by 10 box goes to 98 by 58, so the scales are 9.8 and 5.8 and the top (5,10)
    // lands at 101+49=150, 101+58=159. In "wide border" x still has 20 left (140 to 160), but y
    // would need 80 of 60, so all points fall on 130.
    const Case cases[] = {
        {"closed", kTriangle, 0, "m 101 101 l 199 101 l 150 159 l 101 101 h"},
        {"border 4", kTriangle, 4, "m 104 104 l 196 104 l 150 156 l 104 104 h"},
        {"open", {{0, 0}, {10, 0}, {5, 10}}, 0, "m 101 101 l 199 101 l 150 159"},
        // Vertices without extent on one axis, or none, draw nothing.
        {"flat", {{0, 5}, {10, 5}, {20, 5}}, 0, "(no path)"},
        {"single", {{3, 3}}, 0, "(no path)"},
        {"none", {}, 0, "(no path)"},
        // A border as wide as the box squeezes that side to its middle.
        {"wide border", kTriangle, 40, "m 140 130 l 160 130 l 150 130 l 140 130 h"},
    };
    GraphicsDocument doc("shape_fit");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyLineAnnotation shape(&doc.repository(), c.vertices);
        // With no border style set, the expected paths still keep a distance of 1 from each side,
        // as for a border of width 1.
        if (c.borderWidth > 0)
            shape.SetBorderStyle(std::make_shared<BorderStyle>(c.borderWidth));
        // Setting the rectangle is enough to build the drawing; the checks below run without a
        // call to UpdateAppearance.
        shape.SetRect(Math::Rectangle(100, 100, 200, 160));
        EXPECT_EQ(DrawnPath(shape), c.path);
        const auto form = FormOf(shape.GetAppearance());
        // The form must exist even in the cases that draw no path. Its BBox is the full rectangle,
        // not the inset one, and with the identity matrix the path is in page coordinates.
        ASSERT_TRUE(form);
        EXPECT_EQ(BoxText(form->GetFormBBox()), "100 100 200 160");
        EXPECT_TRUE(form->GetMatrix().IsIdentity());
        EXPECT_EQ(shape.GetAppearanceDictionary().GetNormal(), shape.GetAppearance());
        EXPECT_EQ(BoxText(shape.GetRect()), "100 100 200 160");
    }
    // A rectangle without area draws nothing either.
    PolyLineAnnotation flat(&doc.repository(), kTriangle);
    // Both y values are 100, so the height is zero although the vertices themselves have extent.
    flat.SetRect(Math::Rectangle(100, 100, 200, 100));
    EXPECT_EQ(DrawnPath(flat), "(no path)");
}

TEST(PolyLineAnnotation, OnlyAClosedShapeIsFilled)
{
    GraphicsDocument doc("shape_fill");
    PolyLineAnnotation open(&doc.repository(), {{0, 0}, {10, 0}, {5, 10}});
    open.SetRect(Math::Rectangle(0, 0, 50, 50));
    open.SetInteriorColor(Color::MakeRgb(1, 0, 0));
    // The colour is not kept on an open shape: the getter stays empty, and the path is only
    // stroked.
    EXPECT_FALSE(open.GetInteriorColor());
    EXPECT_EQ(FirstElementOf<VectorImage>(FormOf(open.GetAppearance()))->paintOperator, VectorImage::Stroke);

    PolyLineAnnotation closed(&doc.repository(), kTriangle);
    closed.SetRect(Math::Rectangle(0, 0, 50, 50));
    const auto red = Color::MakeRgb(1, 0, 0);
    closed.SetInteriorColor(red);
    EXPECT_EQ(closed.GetInteriorColor(), red);
    // The colour was set after the rectangle, so the drawing has to follow the later change:
    // fetched anew, it fills and strokes.
    const auto path = FirstElementOf<VectorImage>(FormOf(closed.GetAppearance()));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->paintOperator, VectorImage::FillStroke);
    EXPECT_EQ(path->GetGraphicsState().fillColor, red);
}

TEST(PolyLineAnnotation, VerticesAreReadInPairsOfNumbers)
{
    struct Case {
        const char* entry;
        const char* vertices;
    };
    // An odd number at the end is dropped. A pair with a wrong member is dropped whole, and
    // reading goes on at the next pair, so 5,10 stays together instead of shifting to 1,5. A
    // reference that yields no points counts like a missing entry.
    const Case cases[] = {
        {"/Vertices[0 0 10 0.5 5 10]", "0,0 10,0.5 5,10"},
        {"/Vertices[0 0 10]", "0,0"},
        {"/Vertices[0 0 (x) 1 5 10]", "0,0 5,10"},
        {"/Vertices 5 0 R", ""},
        {"", ""},
    };
    GraphicsDocument doc("shape_read");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto shape = LoadShape(doc, std::string("<</Subtype/Polygon/Rect[0 0 10 10]") + c.entry + ">>");
        EXPECT_EQ(VertexText(shape->GetVertices()), c.vertices);
        // Loading alone neither marks the shape as changed nor draws an appearance where the file
        // has none.
        EXPECT_FALSE(shape->IsModified());
        EXPECT_FALSE(shape->GetAppearance());
    }
}

TEST(PolyLineAnnotation, ARewriteKeepsTheSubtypeAndTheEntriesTheModelDoesNotHold)
{
    GraphicsDocument doc("shape_save",
        {{20,
             "<</Type/Annot/Subtype/Polygon/Rect[0 0 50 50]/Vertices[0 0 10 0 5 10 0 0]/IC[0 0 0 1]"
             "/LE[/None/Butt]/IT/PolygonCloud/Measure<</Type/Measure>>/BE<</S/C/I 1>>/Subj(Mine)>>"},
            {21, "<</Type/Annot/Subtype/PolyLine/Rect[0 0 50 50]/Vertices[0 0 10 0 5 10]>>"}});
    for (int number : {20, 21}) {
        SCOPED_TRACE(number);
        auto shape = std::make_shared<PolyLineAnnotation>(&doc.repository());
        const PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        ASSERT_TRUE(shape->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(number)), &reference));
        EXPECT_EQ(shape->IsPolygon(), number == 20);
        // The change gives Save a reason to rewrite the object. The bytes of 0xFF0000 come back as
        // the components [1 0 0].
        shape->SetColor(0xFF0000);
        PDFObjectArray collector;
        shape->Save(&collector, nullptr);
        const PDFObjectDictionary& saved = *shape->GetStoredDictionary();
        EXPECT_EQ(Entry(saved, "C"), "[1 0 0]");
        // Neither source dictionary has an AP entry, so this one comes from the rewrite.
        EXPECT_NE(Entry(saved, "AP"), "(none)");
        if (number == 20) {
            EXPECT_EQ(Entry(saved, "Subtype"), "/Polygon");
            // The vertices keep their own 10 by 10 space; fitting them to the 50 by 50 rectangle
            // concerns the drawing only.
            EXPECT_EQ(Entry(saved, "Vertices"), "[0 0 10 0 5 10 0 0]");
            // The interior colour keeps its own space.
            EXPECT_EQ(Entry(saved, "IC"), "[0 0 0 1]");
            EXPECT_EQ(Entry(saved, "Subj"), "(Mine)");
            for (const char* key : {"LE", "IT", "Measure"})
                EXPECT_NE(Entry(saved, key), "(none)") << key;
            ASSERT_TRUE(shape->GetBorderEffect());
            EXPECT_EQ(shape->GetBorderEffect()->style, BorderEffect::Cloudy);
            // The effect is held by the model and written afresh, so its keys come out as I, S and
            // not in the order of the source.
            EXPECT_EQ(Entry(saved, "BE"), "<</I 1/S/C>>");
        } else {
            EXPECT_EQ(Entry(saved, "Subtype"), "/PolyLine");
            EXPECT_EQ(Entry(saved, "Vertices"), "[0 0 10 0 5 10]");
            EXPECT_EQ(Entry(saved, "IC"), "(none)");
        }
    }
}

TEST(PolyLineAnnotation, NewShapesAreNamedByTheirNumberOfVertices)
{
    struct Case {
        size_t count;
        const char16_t* subject;
    };
    // The name depends on the count alone; the points made below form no such figure. A closing
    // point counts too, and a count without a name of its own, such as 7 or 0, gives "Multipoint
    // shape".
    const Case cases[] = {
        {5, u"Triangle"},
        {7, u"Multipoint shape"},
        {8, u"Block Arrow"},
        {12, u"Star"},
        {14, u"Multiply"},
        {26, u"Explosion"},
        {44, u"Braces"},
        {0, u"Multipoint shape"},
    };
    GraphicsDocument doc("shape_new");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<Math::Point> vertices(c.count);
        for (size_t i = 0; i < c.count; ++i)
            vertices[i] = {static_cast<float>(i), static_cast<float>(i % 3)};
        std::shared_ptr<PolyLineAnnotation> shape = PolyLineAnnotation::CreateNew(&doc.repository(), vertices);
        EXPECT_EQ(shape->GetSubject(), c.subject);
        EXPECT_EQ(shape->GetVertices().size(), c.count);
        ASSERT_TRUE(shape->GetBorderStyle());
        EXPECT_FLOAT_EQ(shape->GetBorderStyle()->width, 1);
        ASSERT_TRUE(shape->GetBorderEffect());
        EXPECT_EQ(shape->GetBorderEffect()->style, BorderEffect::NoEffect);
        // Eight vertices give the subject of a block arrow but not its class, so such a shape has
        // no head that adapts to a resize.
        EXPECT_FALSE(std::dynamic_pointer_cast<BlockArrowAnnotation>(shape));
    }
    // Here the class decides the subject: two vertices are enough.
    auto arrow = BlockArrowAnnotation::CreateNew(&doc.repository(), {{0, 0}, {1, 1}});
    EXPECT_EQ(arrow->GetSubject(), u"Block Arrow");

    // A new shape is written as a polyline with its own entries.
    std::shared_ptr<PolyLineAnnotation> shape = PolyLineAnnotation::CreateNew(&doc.repository(), kTriangle);
    shape->SetRect(Math::Rectangle(0, 0, 40, 30));
    // InitNew gives a markup annotation its popup, placed from the rectangle, so the rectangle
    // comes first. Saving without a popup would fail.
    shape->InitNew();
    PDFObjectArray collector;
    shape->Save(&collector, nullptr);
    // One entry is for the shape, the other for its popup.
    EXPECT_EQ(collector.GetCount(), 2u);
    const PDFObjectDictionary& saved = *shape->GetStoredDictionary();
    EXPECT_EQ(Entry(saved, "Subtype"), "/PolyLine");
    // kTriangle has four points with the closing one, and "Triangle" belongs to five, so the
    // general name is used.
    EXPECT_EQ(Entry(saved, "Subj"), "(Multipoint shape)");
    EXPECT_EQ(Entry(saved, "BS"), "<</D[3]/S/S/W 1>>");
}

TEST(BlockArrowAnnotation, TheHeadIsHalfAsLongAsTheBoxIsThick)
{
    GraphicsDocument doc("block_arrow");
    BlockArrowAnnotation arrow(&doc.repository(), kBlockArrow);
    arrow.SetRect(Math::Rectangle(0, 0, 100, 40));
    // The box is 40 thick, so the head is 20 long and its base moves from x 60 to 100-20=80. Only
    // the four base points change.
    EXPECT_EQ(VertexText(arrow.GetVertices()), "0,10 80,10 80,0 100,20 80,40 80,30 0,30 0,10");
    // The inset by 1 scales x by 0.98 and y by 0.95: the base point (80,10) is drawn at
    // 78.4+1=79.4 and 9.5+1=10.5.
    EXPECT_EQ(DrawnPath(arrow), "m 1 10.5 l 79.4 10.5 l 79.4 1 l 99 20 l 79.4 39 l 79.4 29.5 l 1 29.5 l 1 10.5 h");

    // Twice as long, as thick: the head keeps its length of 20.
    arrow.SetRect(Math::Rectangle(0, 0, 200, 40));
    // The vertices stay in their space of 100 although the box is now 200 wide. A head of 20 on
    // the page is therefore 10 here, and the base lies at 90.
    EXPECT_EQ(VertexText(arrow.GetVertices()), "0,10 90,10 90,0 100,20 90,40 90,30 0,30 0,10");

    // A vertical arrow moves the head base along y.
    BlockArrowAnnotation up(&doc.repository(),
        {{10, 0}, {10, 60}, {0, 60}, {20, 100}, {40, 60}, {30, 60}, {30, 0}, {10, 0}});
    up.SetRect(Math::Rectangle(0, 0, 40, 100));
    // The thickness is now the width of 40, so the base goes to y 100-20=80 and the x values stay.
    EXPECT_EQ(VertexText(up.GetVertices()), "10,0 10,80 0,80 20,100 40,80 30,80 30,0 10,0");

    // Too few vertices or no extent: the vertices stay as they are.
    BlockArrowAnnotation shortArrow(&doc.repository(), {{0, 0}, {5, 0}, {5, 5}});
    shortArrow.SetRect(Math::Rectangle(0, 0, 100, 40));
    EXPECT_EQ(VertexText(shortArrow.GetVertices()), "0,0 5,0 5,5");
    BlockArrowAnnotation flat(&doc.repository(), kBlockArrow);
    flat.SetRect(Math::Rectangle(0, 0, 0, 40));
    EXPECT_EQ(VertexText(flat.GetVertices()), VertexText(kBlockArrow));
    EXPECT_EQ(DrawnPath(flat), "(no path)");
}

TEST(PolyLineAnnotation, ATurnedAppearanceTurnsTheShape)
{
    GraphicsDocument doc("shape_turned",
        {{10,
             "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]/Matrix[0 1 -1 0 0 0]/Resources<<>>/Length 0>>stream\n"
             "\nendstream"},
            {20, "<</Type/Annot/Subtype/PolyLine/Rect[0 0 100 40]/Vertices[0 0 10 0 5 10]/AP<</N 10 0 R>>>>"}});
    auto shape = std::make_shared<PolyLineAnnotation>(&doc.repository());
    const PDFObjectReference reference(20, 0);
    ASSERT_TRUE(shape->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(20)), &reference));
    // The form's matrix is a quarter turn, so the shape's x axis points up the page: a is 0 and b
    // carries the width of 100.
    const Math::Matrix& matrix = shape->GetShapeMatrix();
    EXPECT_NEAR(matrix.a, 0, 1e-4);
    EXPECT_NEAR(matrix.b, 100, 1e-4);
    // Turned back, the box is the rectangle again, and so is the drawing's.
    const Math::Matrix upright = shape->GetUnrotatedShapeMatrix();
    EXPECT_NEAR(upright.a, 100, 1e-3);
    EXPECT_NEAR(upright.d, 40, 1e-3);
    // The loaded form is empty, so the path below can only come from this redraw. It is the
    // upright fit into 100 by 40 with an inset of 1: (5,10) lands at 50,39.
    shape->UpdateAppearance();
    EXPECT_EQ(DrawnPath(*shape), "m 1 1 l 99 1 l 50 39");
}
