// The writers of a page's floating objects: VML style attributes, text
// frames, WordArt, the VML path of drawings and its clipping, pictures in
// both dialects, and Word tables.
#include "converter/PathSegments.h"
#include "docx/FileLocker.h"
#include "docx/MainStream.h"
#include "docx/OpenXMLDocument.h"
#include "docx/PictureWriter.h"
#include "docx/TableWriter.h"
#include "docx/VmlShape.h"
#include "docx/WordArt.h"
#include "docx/WordExporter.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <regex>

namespace floating_objects {

using namespace Converter::WordConverter;
using Converter::GraphicsParametrs;
using Converter::PathTarget;
using Converter::PathVisitor;
using Converter::TableCell;
using Converter::TableObject;
using Converter::VectorGraphics;
using DocxTest::Ascii;
using DocxTest::ScratchFolder;

std::string Text(const Common::Utf16StringStream& stream)
{
    return Ascii(stream.str());
}

// Counts matches that do not overlap: each search resumes behind the last match. `part` must not
// be empty, as the search moves on by its length and would find the same place for ever.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A stream that refuses every write after its first `room` code units.
class FullStream : public Common::Utf16Stream {
public:
    explicit FullStream(size_t room) : room_(room) {}
    uint64_t Tell() const override { return text_.size(); }
    // Cuts the text back to an earlier Tell(), which lets a writer take back what it has already
    // put into this stream.
    void RewindTo(uint64_t position) override { text_.resize(position); }
    const std::u16string& str() const { return text_; }

protected:
    void Put(std::u16string_view text) override
    {
        // The check comes before the append, so a refused write leaves nothing of itself behind:
        // the text is taken whole or not at all.
        if (text_.size() + text.size() > room_)
            throw Common::StreamFailure("full");
        text_.append(text);
    }

private:
    std::u16string text_;
    size_t room_;
};

// Lengths in the style are centimetres with five decimals, while the coordinate attributes count
// thousandths of a centimetre as whole numbers. The setters only store the text; nothing reaches
// the stream here, and the values are read back with Find.
TEST(VmlStyle, SettersFormatNumbersColoursAndChoices)
{
    Common::Utf16StringStream out;
    VmlShape shape(out);
    shape.style.SetOffset(1.5f, 2);
    // A colour is its low three bytes, written as six lower-case digits, so the top byte 0x12 is
    // dropped and #345678 is left.
    shape.style.SetColor(0x12345678);
    shape.style.SetFillColor(0xFF0000);
    shape.style.SetRotation(90);
    shape.style.SetOpacity(0.5f);
    shape.style.SetFontFamily(u"Times New Roman");
    // 12.3456 cm is 12345.6 units and comes out as 12346. 0.0001 cm is a tenth of a unit and comes
    // out as 1, so a very thin shape does not get a coordinate space of size zero. The origin
    // needs no such floor: -0.1 units becomes "-0", with its sign kept.
    shape.attributes.SetCoordSize(12.3456f, 0.0001f);
    shape.attributes.SetCoordOrigin(-0.0001f, 3);
    EXPECT_EQ(Ascii(*shape.style.Find(u"left")), "1.50000cm");
    EXPECT_EQ(Ascii(*shape.style.Find(u"top")), "2.00000cm");
    EXPECT_EQ(Ascii(*shape.style.Find(u"color")), "#345678");
    EXPECT_EQ(Ascii(*shape.style.Find(u"fillcolor")), "#ff0000");
    EXPECT_EQ(Ascii(*shape.style.Find(u"rotation")), "90");
    EXPECT_EQ(Ascii(*shape.style.Find(u"opacity")), "0.5");
    EXPECT_EQ(Ascii(*shape.style.Find(u"font-family")), "\"Times New Roman\", serif");
    EXPECT_EQ(Ascii(*shape.attributes.Find(u"coordsize")), "12346 1");
    EXPECT_EQ(Ascii(*shape.attributes.Find(u"coordorigin")), "-0 3000");
}

// The key list decides what is written and in which order, not the order of the setters. Keys
// without a value are skipped. The flip is different: it comes from flipX and flipY of the shape,
// and is written last whether or not the list names it.
TEST(VmlStyle, WritersFollowTheKeyListAndPutTheFlipLast)
{
    Common::Utf16StringStream out;
    VmlShape shape(out);
    // With no values at all the style attribute is still written, but empty. WriteAttributes gives
    // an empty string in the same situation, as the end of this test shows.
    EXPECT_EQ(Ascii(WriteStyle(shape, {u"left", u"top"})), "style='' ");
    shape.flipY = true;
    EXPECT_EQ(Ascii(WriteStyle(shape, {u"flip"})), "style='flip:y;' ");
    shape.flipX = true;
    shape.style.SetZIndex(3);
    // A second call replaces the first value, so only -1 is left below. A key listed twice, such
    // as "top", is however written twice.
    shape.style.SetZIndex(-1);
    shape.style.SetOffset(1, 2);
    EXPECT_EQ(Ascii(WriteStyle(shape, {u"top", u"z-index", u"left", u"top", u"absent"})),
        "style='top:2.00000cm; z-index:-1; left:1.00000cm; top:2.00000cm; flip:xy;' ");
    shape.attributes.SetFill(false);
    shape.attributes.SetStroke(true);
    EXPECT_EQ(Ascii(WriteAttributes(shape.attributes, {u"stroked", u"id", u"filled"})),
        "stroked=\"true\" filled=\"false\" ");
    EXPECT_EQ(Ascii(WriteAttributes(shape.attributes, {u"id"})), "");
}

// The style attribute stands in single quotes, so the apostrophe in the font name has to be
// escaped or it would end the attribute early. The double quotes around the family may stay as
// they are. The angle brackets and the ampersand are escaped too, and the tab becomes a blank.
TEST(VmlStyle, FontFamilyCannotBreakTheStyleAttribute)
{
    Common::Utf16StringStream out;
    VmlShape shape(out);
    shape.style.SetFontFamily(u"Bad' Name<&>\t");
    const std::string style = Ascii(WriteStyle(shape, {u"font-family"}));
    EXPECT_EQ(style, "style='font-family:\"Bad&apos; Name&lt;&amp;&gt; \", serif; ' ");
}

TEST(TextFrame, StyleOfABlockAtThreeAndFourCentimetres)
{
    Common::Utf16StringStream out;
    // y1 the bottom edge, y2 the top.
    WriteTextFrame(out, u"<w:p/>\n", Math::Rectangle(3, 6, 13, 4), 0.0f, -1);
    const std::string text = Text(out);
    // Room along the lines for the office's laying out of them.
    EXPECT_NE(text.find("left:3.00000cm; top:4.00000cm; width:10.35000cm; height:2.05000cm; "), std::string::npos)
        << text;
    EXPECT_NE(text.find("mso-fit-shape-to-text:t; "), std::string::npos) << text;
    EXPECT_NE(text.find("<v:shape coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\" "
                        "stroked=\"false\" filled=\"false\" style='position:absolute; "),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("<w:txbxContent>\n<w:p/>\n</w:txbxContent>\n</v:textbox>\n</v:shape>\n\n"), std::string::npos);
    EXPECT_EQ(text.find("layout-flow"), std::string::npos);
    // No inset: readers of VML would keep a tenth of an inch free at the
    // sides and wrap the frame's lines.
    EXPECT_NE(text.find("<v:textbox inset=\"0,0,0,0\" "), std::string::npos);
}

TEST(TextFrame, TheRoomForTheLinesLiesWhereTheyDoNotStart)
{
    struct Case {
        const char16_t* content;
        float angle;
        const char* geometry;
    };
    // All cases use the same 10 by 2 cm block, whose left edge is at 3 and top edge at 4.
    // Right-aligned lines move the left edge by 0.3 cm to 2.7, so the spare room lies before the
    // lines. Centred lines share it, at 2.85. For turned text the height takes the 0.35 cm and the
    // width the 0.05, and at 270 degrees it is the top that moves by 0.3, from 4 to 3.7.
    const Case cases[] = {
        {u"<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>", 0,
            "left:3.00000cm; top:4.00000cm; width:10.35000cm; "
            "height:2.05000cm; "},
        {u"<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr></w:p>", 0,
            "left:2.70000cm; top:4.00000cm; width:10.35000cm; height:2.05000cm; "},
        {u"<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:p>", 0,
            "left:2.85000cm; top:4.00000cm; width:10.35000cm; height:2.05000cm; "},
        // Lines that start at both sides keep the left edge.
        {u"<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr></w:p><w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>", 0,
            "left:3.00000cm; top:4.00000cm; width:10.35000cm; height:2.05000cm; "},
        // Turned text: along the frame's height, past the end of the lines.
        {u"<w:p/>", 90, "left:3.00000cm; top:4.00000cm; width:10.05000cm; height:2.35000cm; "},
        {u"<w:p/>", 270, "left:3.00000cm; top:3.70000cm; width:10.05000cm; height:2.35000cm; "},
    };
    for (const Case& c : cases) {
        Common::Utf16StringStream out;
        WriteTextFrame(out, c.content, Math::Rectangle(3, 6, 13, 4), c.angle, 0);
        const std::string text = Text(out);
        EXPECT_NE(text.find(c.geometry), std::string::npos) << c.geometry << "\n" << text;
    }
}

// A frame shows its angle through the flow of the text box only; no rotation is written for any
// angle here. An angle near a right angle counts as one, and negative angles are taken round the
// circle: 89.6 and -270 both act as 90, and -90 acts as 270. Text at 180 or 45 degrees gets no
// flow at all.
TEST(TextFrame, RightAnglesTurnTheTextBoxFlow)
{
    struct Case {
        float angle;
        bool vertical;
        bool bottomToTop;
    };
    const Case cases[] = {{89.6f, true, false}, {90, true, false}, {-270, true, false}, {-90, true, true},
        {270, true, true}, {180, false, false}, {45, false, false}};
    for (const Case& c : cases) {
        Common::Utf16StringStream out;
        WriteTextFrame(out, u"x", Math::Rectangle(0, 1, 1, 0), c.angle, 0);
        const std::string text = Text(out);
        EXPECT_EQ(text.find("layout-flow:vertical; ") != std::string::npos, c.vertical) << c.angle;
        // Vertical flow alone runs from top to bottom. The second property is added to it for 270
        // degrees, so it appears only in cases that are vertical as well.
        EXPECT_EQ(text.find("mso-layout-flow-alt:bottom-to-top; ") != std::string::npos, c.bottomToTop) << c.angle;
        EXPECT_EQ(text.find("rotation"), std::string::npos);
    }
}

TEST(TextFrame, EmptyContentAndARefusingStreamLeaveNothing)
{
    Common::Utf16StringStream out;
    WriteTextFrame(out, u"", Math::Rectangle(0, 1, 1, 0), 0.0f, 0);
    EXPECT_TRUE(out.str().empty());
    // Six of the 40 units are taken by "before", and a whole frame cannot fit into the other 34.
    // The writer must keep the stream's exception to itself and leave the stream as it was before
    // the call, since half a shape would break the XML around it.
    FullStream full(40);
    full << u"before";
    WriteTextFrame(full, u"<w:p/>", Math::Rectangle(0, 1, 1, 0), 0.0f, 0);
    EXPECT_EQ(Ascii(full.str()), "before");
}

// Numbers are thousandths of a centimetre, but are not rounded to the nearest one: 1000.04 becomes
// 1000, while 1000.06 already becomes 1001.
TEST(VmlPath, CommandsAndRounding)
{
    VectorGraphics path;
    path.MoveTo(1, 2, true, true);
    path.LineTo(1.00004f, 2);
    path.LineTo(1.00006f, 2);
    path.CurveTo(1, 1, 2, 2, 3, 3);
    path.ClosePath();
    // A second close right after the first adds no further "x", and neither does the close that
    // follows the bare move below. Only a path that has drawn something since its last move or
    // close gets one.
    path.ClosePath();
    // The two flags stand for fill and stroke. Both being false puts "nf" and "ns" before the
    // move, the VML commands that turn off the fill and the stroke of this part of the path.
    path.MoveTo(0, 0, false, false);
    path.ClosePath();
    EXPECT_EQ(Ascii(path.PathText()), "m1000,2000 l1000,2000 l1001,2000  c1000,1000,2000,2000,3000,3000 x nfnsm0,0 ");
    // The box covers every subpath, so the last move to (0, 0) sets the minimum although nothing
    // is drawn from it. The maximum of 3 comes from the end of the curve.
    EXPECT_FLOAT_EQ(path.MinX(), 0);
    EXPECT_FLOAT_EQ(path.MaxY(), 3);
}

// InitVectorShape supplies the painting attributes and the z-index; WriteShape adds the box, which
// is known only once the path is complete. The points (1, 2) and (4, 6) give the origin 1000 2000
// and the size 3000 4000, and the style has the same box as 3 by 4 cm at left 1 and top 2. The two
// must agree at 1000 units to the centimetre, or the drawing would be scaled.
TEST(VmlPath, ShapeHasTheBoxOfItsPointsAndEndsThePath)
{
    Common::Utf16StringStream out;
    VmlShape shape(out);
    GraphicsParametrs parameters;
    parameters.paintingKind = 4;
    parameters.dashArray = {1, 2};
    parameters.fillColor = 0x00FF00;
    InitVectorShape(shape, parameters, 5, nullptr);
    VectorGraphics path;
    path.MoveTo(1, 2, true, true);
    path.LineTo(4, 6);
    // Marks the path as having something to write. WriteShape uses this up, which is why the
    // second call below adds no shape.
    path.SetHasContent();
    path.WriteShape(shape);
    const std::string text = Text(out);
    EXPECT_NE(text.find("stroked=\"false\" filled=\"true\" fillcolor=\"#00ff00\" coordorigin=\"1000 2000\" "
                        "coordsize=\"3000 4000\" "),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("z-index:5; position:absolute; width:3.00000cm; height:4.00000cm; left:1.00000cm; "
                        "top:2.00000cm; ' >"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("dashstyle=\"dash\" endcap=\"flat\" />"), std::string::npos) << text;
    EXPECT_NE(text.find("<v:path v=\"m1000,2000 l4000,6000 e \"/>\n</v:shape>\n"), std::string::npos) << text;
    // Written once: the builder has no content left.
    path.WriteShape(shape);
    EXPECT_EQ(Count(Text(out), "<v:shape "), 1u);
}

// A path of one move draws nothing but still makes a shape, and its text is closed with "e" like
// that of any other path. An empty list of segments writes nothing, not even an empty shape.
TEST(VmlPath, LoneMoveEndsInEAndNoSegmentsWriteNothing)
{
    PathTarget target({0, 0});
    target.AddBegin({1, 1});
    Common::Utf16StringStream out;
    WriteVectorImage(out, target.segments, 0, GraphicsParametrs{}, nullptr);
    EXPECT_NE(Text(out).find("<v:path v=\"m1000,1000 e \"/>"), std::string::npos) << Text(out);
    Common::Utf16StringStream empty;
    WriteVectorImage(empty, {}, 0, GraphicsParametrs{}, nullptr);
    EXPECT_TRUE(empty.str().empty());
}

TEST(VmlPath, PaintingKindsAndDashes)
{
    struct Case {
        int kind;
        size_t dashes;
        const char* fill;
        const char* stroke;
        const char* dash;
    };
    // Kind 0 neither fills nor strokes, 1 strokes, 4 fills and 7 does both. The dash style follows
    // from the number of entries in the dash array: one gives "dash", three and four give
    // "dashdot". It is set for kind 4 as well, although that has no stroke. With an empty array
    // the attribute is missing altogether, so it is asked for with Has and not read through Find.
    const Case cases[] = {{0, 0, "false", "false", nullptr}, {1, 1, "false", "true", "dash"},
        {4, 4, "true", "false", "dashdot"}, {7, 3, "true", "true", "dashdot"}};
    for (const Case& c : cases) {
        Common::Utf16StringStream out;
        VmlShape shape(out);
        GraphicsParametrs parameters;
        parameters.paintingKind = c.kind;
        parameters.dashArray.assign(c.dashes, 1.0f);
        InitVectorShape(shape, parameters, 0, nullptr);
        EXPECT_EQ(Ascii(*shape.attributes.Find(u"filled")), c.fill) << c.kind;
        EXPECT_EQ(Ascii(*shape.attributes.Find(u"stroked")), c.stroke) << c.kind;
        if (c.dash)
            EXPECT_EQ(Ascii(*shape.attributes.Find(u"dashstyle")), c.dash) << c.kind;
        else
            EXPECT_FALSE(shape.attributes.Has(u"dashstyle"));
    }
}

// The path of a core path element list, walked by the visitor.
std::vector<std::shared_ptr<Converter::Path>> Walk(const Math::Rectangle& clip,
    const std::vector<std::vector<float>>& elements)
{
    // The length of an element tells its type. None is a close, two numbers are a move while the
    // target is still empty and a line after that, and four are a rectangle given by x, y, width
    // and height. Elements of other lengths are ignored. A list can therefore hold one move only,
    // as its first element.
    PathTarget target({0, 0});
    PathVisitor visitor(target, clip);
    for (const auto& e : elements) {
        if (e.empty())
            visitor.VisitCloser(Core::CPE_Closer());
        else if (e.size() == 2 && target.segments.empty())
            visitor.VisitMove(Core::CPE_Move(Core::PathCoordinates(e)));
        else if (e.size() == 2)
            visitor.VisitLine(Core::CPE_Line(Core::PathCoordinates(e)));
        else if (e.size() == 4)
            visitor.VisitRect(Core::CPE_Rect(Core::PathCoordinates(e)));
    }
    return target.segments;
}

// ClipSegment shortens the two points in place and returns whether anything is left to draw. The
// second case climbs 4 over a width of 20, or 0.2 per unit, so it enters at x = 0 with y = 3 + 5 *
// 0.2 = 4 and leaves at x = 10 with y = 6.
TEST(PathClipping, SegmentsAreCutAtTheClipEdges)
{
    PathTarget target({0, 0});
    PathVisitor visitor(target, Math::Rectangle(0, 0, 10, 10));
    struct Case {
        Math::Point a, b;
        bool kept;
        Math::Point clippedA, clippedB;
    };
    const Case cases[] = {
        {{5, 5}, {15, 5}, true, {5, 5}, {10, 5}},
        {{-5, 3}, {15, 7}, true, {0, 4}, {10, 6}},
        // Horizontal outside the clip: kept as it is.
        {{12, 12}, {20, 12}, true, {12, 12}, {20, 12}},
        {{12, 12}, {20, 15}, false, {}, {}},
        {{1, 1}, {2, 3}, true, {1, 1}, {2, 3}},
    };
    for (const Case& c : cases) {
        Math::Point a = c.a;
        Math::Point b = c.b;
        ASSERT_EQ(visitor.ClipSegment(a, b), c.kept) << c.a.x << "," << c.a.y;
        // Once a segment is refused its points mean nothing, so they are not compared.
        if (!c.kept)
            continue;
        EXPECT_NEAR(a.x, c.clippedA.x, 1e-5);
        EXPECT_NEAR(a.y, c.clippedA.y, 1e-5);
        EXPECT_NEAR(b.x, c.clippedB.x, 1e-5);
        EXPECT_NEAR(b.y, c.clippedB.y, 1e-5);
    }
}

TEST(PathClipping, VisitorBuildsSegmentsAndMovesTheBeginToTheClippedStart)
{
    using Kind = Converter::Path::Kind;
    // A clip rectangle of zero size means no clipping: all four elements come through, although
    // none of the points lies inside it.
    const auto plain = Walk(Math::Rectangle(0, 0, 0, 0), {{1, 1}, {2, 1}, {2, 2}, {}});
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0]->GetKind(), Kind::Begin);
    EXPECT_EQ(plain[1]->GetKind(), Kind::Line);
    EXPECT_EQ(plain[3]->GetKind(), Kind::Close);

    // The move to (-5, 3) first makes a begin outside the clip. When the line to (15, 7) is cut,
    // the begin has to follow to (0, 4), or the path would start away from its first line. The
    // last line, to (20, 15), lies outside and adds no segment, which leaves two.
    const auto clipped = Walk(Math::Rectangle(0, 0, 10, 10), {{-5, 3}, {15, 7}, {20, 15}});
    ASSERT_EQ(clipped.size(), 2u);
    EXPECT_NEAR(clipped[0]->points[0].x, 0, 1e-5);
    EXPECT_NEAR(clipped[0]->points[0].y, 4, 1e-5);
    EXPECT_NEAR(clipped[1]->points[1].x, 10, 1e-5);

    const auto outside = Walk(Math::Rectangle(0, 0, 10, 10), {{20, 20, 5, 5}});
    EXPECT_TRUE(outside.empty());
    // The rectangle spans x from 8 to 13 and y from -2 to 3. Cut to the clip it becomes the
    // corners (8, 0) and (10, 3), held as two points of a single segment. One that lies wholly
    // outside, as above, leaves no segment.
    const auto overlap = Walk(Math::Rectangle(0, 0, 10, 10), {{8, -2, 5, 5}});
    ASSERT_EQ(overlap.size(), 1u);
    EXPECT_FLOAT_EQ(overlap[0]->points[0].x, 8);
    EXPECT_FLOAT_EQ(overlap[0]->points[0].y, 0);
    EXPECT_FLOAT_EQ(overlap[0]->points[1].x, 10);
    EXPECT_FLOAT_EQ(overlap[0]->points[1].y, 3);
}

TEST(PathSegments, CurvesReplayAsCubicsAndRectanglesAsQuads)
{
    PathTarget target({0, 0});
    target.AddBegin({0, 0});
    // Both short curve forms are written as full cubics. The V curve repeats its start (0, 0) as
    // first control point, and the Y curve repeats its end (4, 0) as second. The arguments are
    // start, control point and end.
    target.AddVCurve({0, 0}, {1, 1}, {2, 0});
    target.AddYCurve({2, 0}, {3, 1}, {4, 0});
    VectorGraphics path;
    for (const auto& segment : target.segments)
        segment->Accept(path);
    EXPECT_EQ(Ascii(path.PathText()), "m0,0  c0,0,1000,1000,2000,0  c3000,1000,4000,0,4000,0 ");

    PathTarget rect({0, 0});
    // The second matrix acts first. The corner (2, 1) moves to (3, 2) and doubles to (6, 4); in
    // the other order it would land on (5, 3). The outline then visits all four corners and
    // returns to its first point before the close.
    rect.AddRect(0, 0, 2, 1);
    // Moved by (1, 1), then doubled.
    rect.TransformSegments(Math::Matrix(2, 0, 0, 2, 0, 0), Math::Matrix(1, 0, 0, 1, 1, 1));
    VectorGraphics quad;
    rect.segments[0]->Accept(quad);
    EXPECT_EQ(Ascii(quad.PathText()), "m2000,4000 l6000,4000 l6000,2000 l2000,2000 l2000,4000 x ");
}

// Bits left over in the last character are filled with ones, not with the usual zeros. 0x41 alone
// is 010000 and 01; the second group becomes 011111, which is 31 or "f", where the common encoding
// has "Q". No "=" is added here, so a caller that needs whole groups of four has to pad.
TEST(Base64, NoPaddingAndFillerBitsSet)
{
    const uint8_t bytes[] = {0x41, 0x42, 0x43};
    EXPECT_EQ(Ascii(EncodeBase64Unpadded(bytes, 3)), "QUJD");
    EXPECT_EQ(Ascii(EncodeBase64Unpadded(bytes, 1)), "Qf");
    EXPECT_EQ(Ascii(EncodeBase64Unpadded(bytes, 2)), "QUL");
    EXPECT_EQ(Ascii(EncodeBase64Unpadded(bytes, 0)), "");
}

// The rectangle has its bottom edge at 3 and its top at 2, so the picture is 2 cm wide and 1 cm
// high, at left 1 and top 2.
Converter::ObjectFrame Frame(bool mirrored, float angle)
{
    Converter::ObjectFrame frame;
    frame.rect = Math::Rectangle(1, 3, 3, 2);
    frame.angle = angle;
    frame.mirrored = mirrored;
    return frame;
}

TEST(Pictures, ImageShapeStyleRotationAndFlip)
{
    Common::Utf16StringStream out;
    VmlShape plain(out);
    InitImageShape(plain, Frame(false, 0), 2, nullptr);
    EXPECT_TRUE(WriteImageShape(plain, u"rId7"));
    std::string text = Text(out);
    EXPECT_EQ(text.find("rotation"), std::string::npos);
    EXPECT_EQ(text.find("flip"), std::string::npos);
    EXPECT_NE(text.find("left:1.00000cm; top:2.00000cm; width:2.00000cm; height:1.00000cm; z-index:2; "),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("<v:imagedata r:id=\"rId7\"/>\n</v:shape>\n\n"), std::string::npos);

    Common::Utf16StringStream turned;
    VmlShape mirrored(turned);
    auto link = std::make_shared<Converter::Preprocessing::LinkObject>(Math::Rectangle(), u"http://a/?b&c", 1);
    InitImageShape(mirrored, Frame(true, 30), 2, link);
    mirrored.attributes.SetImageSource(u"x.jpg");
    EXPECT_TRUE(WriteImageElement(mirrored));
    text = Text(turned);
    // A picture shape with its image data (readers of the 2003 dialect take
    // pictures from v:imagedata only).
    EXPECT_NE(text.find("<v:shape stroked=\"false\" filled=\"false\" href=\"http://a/?b&amp;c\" "), std::string::npos)
        << text;
    EXPECT_NE(text.find("<v:imagedata src=\"wordml://x.jpg\"/>\n</v:shape>"), std::string::npos) << text;
    EXPECT_NE(text.find("rotation:30; "), std::string::npos);
    EXPECT_NE(text.find("flip:xy;' >"), std::string::npos);
}

// A context with a package folder and a 2003 or DOCX body in memory.
struct PictureContext {
    explicit PictureContext(bool docx) : package(folder.Path().u16string())
    {
        // The working folder is set outside this object, so the destructor clears it again;
        // otherwise later tests would see a folder that is gone.
        SetWorkingFolder(folder.Path().u16string());
        package.CreateFolders();
        // The context holds plain pointers to members of this object and must not be used after
        // it.
        context.package = &package;
        context.locker = &locker;
        context.docx = docx;
    }
    ~PictureContext() { SetWorkingFolder(u""); }
    // Has to be declared before `package`, whose constructor takes its path: members are built in
    // the order of their declaration, whatever the initialiser list says. It is also destroyed
    // after the package.
    ScratchFolder folder;
    Common::FileLocker locker;
    OpenXMLDocument package;
    GlobalContext context;
};

TEST(Pictures, JpegInMemoryBecomesAMediaPartOrBase64)
{
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
    {
        PictureContext docx(true);
        Common::Utf16StringStream out;
        // The bytes are stored unchanged as the first media part, and the relationship id returned
        // for that part is what the shape refers to.
        WriteRasterImage(out, docx.context, jpeg, sizeof jpeg, Frame(false, 0), 0, nullptr);
        ASSERT_EQ(docx.package.Media().size(), 1u);
        EXPECT_EQ(Ascii(docx.package.Media()[0].partName), "media/image1.jpeg");
        EXPECT_EQ(DocxTest::ReadFile(docx.folder.Path() / "word" / "media" / "image1.jpeg"),
            std::string(reinterpret_cast<const char*>(jpeg), sizeof jpeg));
        EXPECT_NE(Text(out).find("<v:imagedata r:id=\"rId1\"/>"), std::string::npos);
    }
    {
        PictureContext wordml(false);
        Common::Utf16StringStream out;
        WriteRasterImage(out, wordml.context, jpeg, sizeof jpeg, Frame(false, 0), 0, nullptr);
        const std::string text = Text(out);
        // Base64 padded to whole groups.
        const std::regex
            pattern("<w:binData w:name=\"wordml://([0-9a-f-]{36}\\.jpg)\">/9j/2f==</w:binData>\n"
                    "<v:shape [^>]*>\n(?:<v:[a-z]+ [^>]*/>\n)*<v:imagedata src=\"wordml://([0-9a-f-]{36}\\.jpg)\"/>");
        // The match keeps iterators into `text`, so the string has to be a named variable that
        // outlives it. FF D8 FF encodes to "/9j/" and the lone D9 to "2f", to which two "=" are
        // added. The picture's name is not known beforehand, so the pattern checks only its form,
        // and the comparison below checks that the shape uses the name under which the data was
        // stored.
        std::smatch match;
        ASSERT_TRUE(std::regex_search(text, match, pattern)) << text;
        EXPECT_EQ(match[1], match[2]);
        EXPECT_TRUE(wordml.package.Media().empty());
    }
}

TEST(Pictures, TemporaryFileIsConsumedOrKeptWhenItCannotBeCopied)
{
    PictureContext docx(true);
    const auto png = docx.folder / "picture.png";
    DocxTest::WriteFile(png, "PNGDATA");
    // The picture is held in the locker before it is handed over. After a successful copy the
    // writer removes the source file and gives up the hold, so the caller has nothing left to
    // tidy.
    docx.locker.Lock(png.u16string());
    Common::Utf16StringStream out;
    WriteImageFile(out, docx.context, png.u16string(), Frame(false, 0), 0, nullptr);
    ASSERT_EQ(docx.package.Media().size(), 1u);
    EXPECT_EQ(Ascii(docx.package.Media()[0].partName), "media/image1.png");
    EXPECT_EQ(DocxTest::ReadFile(docx.folder.Path() / "word" / "media" / "image1.png"), "PNGDATA");
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_FALSE(docx.locker.IsHeld(png.u16string()));

    // A picture that cannot be copied (here a folder in its place): no
    // shape, no media entry, no empty media file; the picture stays held.
    const auto folderInPlace = docx.folder / "folder.png";
    std::filesystem::create_directories(folderInPlace);
    docx.locker.Lock(folderInPlace.u16string());
    Common::Utf16StringStream refused;
    WriteImageFile(refused, docx.context, folderInPlace.u16string(), Frame(false, 0), 0, nullptr);
    EXPECT_TRUE(refused.str().empty());
    EXPECT_EQ(docx.package.Media().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(docx.folder.Path() / "word" / "media" / "image2.png"));
    EXPECT_TRUE(std::filesystem::exists(folderInPlace));
    EXPECT_TRUE(docx.locker.IsHeld(folderInPlace.u16string()));
}

TEST(Pictures, MissingFileIn2003GivesNoImage)
{
    PictureContext wordml(false);
    const auto missing = (wordml.folder / "gone.png").u16string();
    wordml.locker.Lock(missing);
    Common::Utf16StringStream out;
    WriteImageFile(out, wordml.context, missing, Frame(false, 0), 0, nullptr);
    EXPECT_TRUE(out.str().empty());
    // Nothing can be written for a file that does not exist, yet its hold is still given up. The
    // folder in the test above, which does exist but cannot be copied, stays held.
    EXPECT_FALSE(wordml.locker.IsHeld(missing));
}

Converter::Preprocessing::TextParams MakeRun(const std::u16string& text)
{
    Converter::Preprocessing::TextParams run;
    run.text = text;
    run.family = u"Arial";
    run.size = 12;
    run.fillColor = 0x0000FF;
    run.filled = true;
    run.bold = true;
    return run;
}

// The runs become one string: the ampersand is escaped, the tab turns into a blank, and "&#xA;"
// parts the two runs. The flip has to appear on both the shape and its text path, hence two
// matches, while the link belongs to the shape alone.
TEST(WordArt, ShapeOfAMirroredLineWithALink)
{
    Common::Utf16StringStream out;
    auto link = std::make_shared<Converter::Preprocessing::LinkObject>(Math::Rectangle(), u"http://x/?a&b", 1);
    WriteWordArt(out, nullptr, 30, {MakeRun(u"A&B\tC"), MakeRun(u"D")}, 1.0f, Math::Rectangle(1, 3, 5, 2), 4, link);
    const std::string text = Text(out);
    EXPECT_NE(text.find("<v:shape type=\"_x0000_word_art_shapetype\"\nfillcolor=\"#0000ff\" strokecolor=\"#000000\" "
                        "filled=\"true\" stroked=\"false\" href=\"http://x/?a&amp;b\" style='"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("rotation:30; "), std::string::npos);
    EXPECT_NE(text.find("string=\"A&amp;B C&#xA;D\" "), std::string::npos) << text;
    EXPECT_NE(text.find("<v:textpath fitpath=\"true\" trim=\"false\" string="), std::string::npos);
    EXPECT_NE(text.find("style='text-align:left; font-family:\"Arial\", serif; font-size:12.00000pt; "
                        "font-weight:bold; color:#0000ff; flip:xy;' />"),
        std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "flip:xy;"), 2u);
    EXPECT_EQ(Count(text, "href="), 1u);
}

// Unlike a picture, WordArt writes its rotation even when it is 0.
TEST(WordArt, AngleZeroKeepsRotationAndShapeTypeIsComplete)
{
    Common::Utf16StringStream out;
    WriteWordArt(out, nullptr, 0, {MakeRun(u"x")}, 0, Math::Rectangle(0, 1, 1, 0), 0, nullptr);
    EXPECT_NE(Text(out).find("rotation:0; "), std::string::npos);
    EXPECT_EQ(Text(out).find("href"), std::string::npos);
    Common::Utf16StringStream type;
    WriteWordArtShapeType(type);
    const std::string definition = Text(type);
    EXPECT_EQ(Count(definition, "<v:f eqn="), 14u);
    EXPECT_NE(definition.find("<v:handles><v:h position=\"#0,bottomRight\" xrange=\"6629,14971\"/>\n</v:handles>\n"),
        std::string::npos);
    // The closing tag with its line break is 15 characters long, so this says that nothing follows
    // it.
    EXPECT_EQ(definition.rfind("</v:shapetype>\n"), definition.size() - 15);
}

// A table with the given column boundaries and one row of cells.
TableObject OneRowTable(const std::vector<float>& columns, const std::vector<int>& spans)
{
    TableObject table(Math::Rectangle(columns.front(), 2, columns.back(), 1));
    table.columnBoundaries = columns;
    table.rowBoundaries = {1, 2};
    table.rowCount = 1;
    table.columnCount = static_cast<int>(columns.size()) - 1;
    table.cells.emplace_back();
    for (int span : spans) {
        if (span == 0) {
            table.cells[0].push_back(nullptr);
            continue;
        }
        auto cell = std::make_shared<TableCell>();
        cell->columnSpan = span;
        table.cells[0].push_back(cell);
    }
    return table;
}

// A centimetre is about 567 twips. The table's 5 cm become 2835 and each column's 2.5 cm become
// 1417, so the columns add up to one twip less than the table. The row is 1 cm high, hence 567.
TEST(Tables, GridWidthsAndPosition)
{
    GlobalContext context;
    TableObject table = OneRowTable({1.0f, 3.5f, 6.0f}, {1, 1});
    const std::string text = Ascii(TableWriter(context).WriteTable(table));
    // Whole twips.
    EXPECT_NE(text.find("<w:tblW w:w=\"2835\" w:type=\"dxa\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<w:tblpPr  w:vertAnchor=\"page\" w:horzAnchor=\"page\" w:tblpX=\"567\" "
                        "w:tblpY=\"567\"/>"),
        std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "<w:gridCol w:w=\"1417\"/>"), 2u);
    EXPECT_NE(text.find("<w:trHeight w:val=\"567\" w:hRule=\"exact\"/>"), std::string::npos);
    // A cell without text still gets an empty paragraph, because Word does not accept a table cell
    // that has none.
    EXPECT_EQ(Count(text, "<w:p><w:r><w:t></w:t></w:r></w:p>"), 2u);
}

TEST(Tables, RowsWithInconsistentSpansAreLeftOut)
{
    GlobalContext context;
    const TableWriter writer(context);
    struct Case {
        std::vector<int> spans;
        size_t cellsWritten;
    };
    const Case cases[] = {
        {{2, 0, 1}, 2},
        // The third entry starts while the span still covers it.
        {{3, 0, 1}, 0},
        // The last cell reaches past the row.
        {{1, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        TableObject table = OneRowTable({0, 1, 2, 3}, c.spans);
        const std::string text = Ascii(writer.WriteTable(table));
        EXPECT_EQ(Count(text, "<w:tc>"), c.cellsWritten) << text;
        // A row that does not add up is dropped whole. In {1, 1, 2} the first two cells would fit,
        // but neither they nor an empty row element are written.
        EXPECT_EQ(Count(text, "<w:tr>"), c.cellsWritten ? 1u : 0u);
    }
}

TEST(Tables, BordersShadingMergeAndMargins)
{
    GlobalContext context;
    const TableWriter writer(context);
    TableCell cell;
    // Index 1 is the top border, the only one present; the left one is written as "nil". A width
    // of 0.1 cm is 2.835 points, or 22.68 eighths, which rounds to 23. The 2003 dialect below
    // writes the same width in points, as 2.83500.
    cell.borders[1] = {0x00FF00, 0.1f, true};
    cell.shadingPresent = true;
    cell.shadingColor = 0xABCDEF;
    // 1 starts a vertical merge and writes "restart"; 2, used further down, continues one and
    // writes the element without a value.
    cell.verticalMerge = 1;
    auto block = std::make_shared<Converter::TextObject>(Converter::ObjectFrame{Math::Rectangle(-1, 2, 3, 1), 90.7f});
    block->rect = Math::Rectangle(-1, 2, 3, 1);
    block->angle = 90.7f;
    cell.texts.push_back(block);
    const std::string text = Ascii(writer.WriteCellProperties(cell, Math::Rectangle(0, 2, 4, 1)));
    // The DOCX dialect: eighths of a point, colours without "#", the
    // schema's names in its order.
    EXPECT_NE(
        text.find("<w:top w:val=\"single\" w:sz=\"23\" w:space=\"0\" w:color=\"00ff00\"/>\n<w:left w:val=\"nil\"/>"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("<w:tcW w:w=\"2268\" w:type=\"dxa\"/>\n<w:gridSpan w:val=\"1\"/>\n"
                        "<w:vMerge w:val=\"restart\"/>\n<w:tcBorders>"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("</w:tcBorders>\n<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"abcdef\"/>\n<w:tcMar>"),
        std::string::npos);
    // For turned text no left margin is written at all. The right one is the gap between the
    // block's edge at 3 and the cell's at 4: 1 cm, or 567 twips.
    EXPECT_EQ(text.find("<w:left w:w="), std::string::npos);
    EXPECT_NE(
        text.find("<w:right w:w=\"567\" w:type=\"dxa\"/>\n</w:tcMar>\n<w:textDirection w:val=\"tbRl\"/>\n</w:tcPr>\n"),
        std::string::npos)
        << text;
    GlobalContext wordml;
    wordml.docx = false;
    const std::string old = Ascii(TableWriter(wordml).WriteCellProperties(cell, Math::Rectangle(0, 2, 4, 1)));
    EXPECT_NE(old.find("<w:top w:val=\"single\" w:sz=\"2.83500\" w:color=\"#00ff00\"/>"), std::string::npos) << old;
    EXPECT_NE(old.find("<w:vmerge w:val=\"restart\"/>"), std::string::npos);
    EXPECT_NE(old.find("<w:textFlow w:val=\"tb-rl\"/>"), std::string::npos);

    // The cell shares this block by pointer, so the change reaches the next call. An angle of
    // -89.9 does not count as turned here, whereas 90.7 above did, as cutting off the fraction
    // would give. Text frames behave differently and take 89.6 as 90.
    block->angle = -89.9f;
    cell.verticalMerge = 2;
    const std::string upright = Ascii(writer.WriteCellProperties(cell, Math::Rectangle(0, 2, 4, 1)));
    EXPECT_EQ(upright.find("textDirection"), std::string::npos);
    EXPECT_NE(upright.find("<w:vMerge/>"), std::string::npos);
    // The block reaches left of the cell: no negative margin.
    EXPECT_NE(upright.find("<w:left w:w=\"0\" w:type=\"dxa\"/>"), std::string::npos) << upright;
}

// An exporter writing into a main stream in a scratch working folder.
class Exporter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working folder has to be set before the stream is opened, because the stream's file
        // is created in it.
        SetWorkingFolder(folder.Path().u16string());
        stream.Open(locker);
        context->stream = &stream;
    }
    void TearDown() override
    {
        // Goes with Open in SetUp and needs the same locker. It also runs after tests that have
        // already closed the stream themselves. The folder is cleared from the settings only after
        // that.
        stream.Discard(locker);
        SetWorkingFolder(u"");
    }

    ScratchFolder folder;
    Common::FileLocker locker;
    MainStream stream{true, 11, nullptr};
    std::shared_ptr<GlobalContext> context = std::make_shared<GlobalContext>();
};

TEST_F(Exporter, SixtyThreeColumnBoundariesAreWrittenSixtyFourAreNot)
{
    context->docx = false;
    WordExporter exporter(context, -1);
    // 63 boundaries make 62 columns, the largest table that is still written; one more and the
    // exporter leaves the whole table out. The stream's position shows this without reading the
    // file, as it stays where it was when nothing is written.
    for (size_t boundaries : {63u, 64u}) {
        std::vector<float> columns;
        std::vector<int> spans;
        for (size_t i = 0; i < boundaries; ++i)
            columns.push_back(static_cast<float>(i) * 0.25f);
        spans.assign(boundaries - 1, 1);
        TableObject table = OneRowTable(columns, spans);
        const uint64_t before = stream.Stream().Tell();
        exporter.Visit(table);
        EXPECT_EQ(stream.Stream().Tell() > before, boundaries == 63) << boundaries;
    }
}

// A block of blanks only (a run of blanks a cell's edge cut off) writes no
// text box; one visible character makes it a frame again.
TEST_F(Exporter, BlocksOfBlanksWriteNoFrame)
{
    WordExporter exporter(context, -1);
    // The no-break space and the tab count as blanks too, not only the ordinary space.
    for (const auto& [text, written] :
        {std::pair<std::u16string, bool>{u"   ", false}, {u" \u00a0\t", false}, {u"  .", true}}) {
        Converter::TextObject block(Converter::ObjectFrame{Math::Rectangle(1, 2, 4, 1), 0});
        Converter::Preprocessing::ParagraphEntry entry;
        entry.runs.push_back(MakeRun(text));
        block.paragraphs.push_back(entry);
        const uint64_t before = stream.Stream().Tell();
        exporter.Visit(block);
        EXPECT_EQ(stream.Stream().Tell() > before, written) << Ascii(text);
    }
}

TEST_F(Exporter, WordArtShapeTypeComesOnceBeforeTheFirstWordArt)
{
    WordExporter exporter(context, -1);
    Converter::RotatedTextObject text(Converter::ObjectFrame{Math::Rectangle(0, 1, 1, 0), 30}, {});
    text.lines.push_back({nullptr, Math::Rectangle(0, 1, 1, 0), {MakeRun(u"a")}});
    exporter.Visit(text);
    exporter.Visit(text);
    // The flag lives in the context and is cleared once the shape type is out, which is what keeps
    // the second visit from writing it again.
    EXPECT_FALSE(context->wordArtPending);
    // The stream has to be closed before its file is read back, so that everything written has
    // reached the file.
    stream.Close();
    const std::string body = Ascii(DocxTest::DecodeUtf16(DocxTest::ReadFile(std::filesystem::path(stream.Path()))));
    EXPECT_EQ(Count(body, "<v:shapetype id=\"_x0000_word_art_shapetype\""), 1u);
    EXPECT_EQ(Count(body, "<v:shape type=\"_x0000_word_art_shapetype\""), 2u);
    // Each shape names the type by its id, so the definition must stand before the first of them.
    // The counts above make sure that both are present, without which comparing positions would
    // say nothing.
    EXPECT_LT(body.find("<v:shapetype"), body.find("<v:shape type="));
}

// A pile of stacked text is one frame of one paragraph whose runs keep
// their formats but are not fitted to a width; the same runs as an
// ordinary block are fitted.
TEST_F(Exporter, AStackedBlockIsOneParagraphOfUnfittedRuns)
{
    WordExporter exporter(context, -1);
    for (const bool stacked : {true, false}) {
        Converter::TextObject block(Converter::ObjectFrame{Math::Rectangle(1, 2, 4, 1), 0});
        block.stacked = stacked;
        Converter::Preprocessing::ParagraphEntry entry;
        entry.runs.push_back(MakeRun(u"one two "));
        entry.runs.back().italic = true;
        entry.runs.push_back(MakeRun(u"three"));
        entry.lines.push_back({3, 0, {}});
        block.paragraphs.push_back(entry);
        exporter.Visit(block);
    }
    stream.Close();
    const std::string body = Ascii(DocxTest::DecodeUtf16(DocxTest::ReadFile(std::filesystem::path(stream.Path()))));
    // Starts one character behind the first shape to find the second. The stacked block is
    // exported first, so the text before this position belongs to it and the rest to the ordinary
    // block.
    const size_t second = body.find("<v:shape", body.find("<v:shape") + 1);
    ASSERT_NE(second, std::string::npos);
    const std::string pile = body.substr(0, second);
    const std::string block = body.substr(second);
    EXPECT_EQ(Count(pile, "<w:p>"), 1u) << pile;
    EXPECT_EQ(Count(pile, "<w:r>"), 2u) << pile;
    EXPECT_EQ(Count(pile, "fitText"), 0u) << pile;
    // The attribute is part of the search because w:spacing with w:val is the spacing of
    // characters in a run; the spacing of paragraphs uses the same element with other attributes
    // and must not count here.
    EXPECT_EQ(Count(pile, "<w:spacing w:val"), 0u) << pile;
    EXPECT_NE(pile.find("<w:t>one two </w:t>"), std::string::npos) << pile;
    EXPECT_NE(pile.find("<w:t>three</w:t>"), std::string::npos) << pile;
    // Only the first run is italic, so a single match shows that joining the runs into one
    // paragraph did not spread its format to the second.
    EXPECT_EQ(Count(pile, "<w:i w:val=\"on\"/>"), 1u) << pile;
    EXPECT_EQ(Count(block, "fitText"), 2u) << block;
}

} // namespace floating_objects
