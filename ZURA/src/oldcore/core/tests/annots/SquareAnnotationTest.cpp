// Square and circle annotations and the border effect: the subtype read and
// written, the border style taken from /BS or /Border, the inset rectangle
// and ellipse of the appearance, filled only with an interior colour, and
// /BE and /RD written back as they were read.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"

#include "annots/BorderEffect.h"
#include "annots/BorderStyle.h"
#include "annots/SquareAnnotation.h"
#include "base/Core_Exception.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "navigation/PDFDate.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;
using annotstest::Written;

namespace {

// Gives the form behind the normal appearance, or null when there is no normal appearance or its
// XObject is not a form. The two helpers below turn that null into a text of their own, so a test
// can compare strings without checking for null first.
std::shared_ptr<XObjectForm> ShapeForm(const Annotation& annotation)
{
    std::shared_ptr<RasterImage> element = annotation.GetAppearanceDictionary().GetNormal();
    return element ? std::dynamic_pointer_cast<XObjectForm>(element->GetXObject()) : nullptr;
}

// Writes the operators of the appearance into memory and returns them as text. "(no form)" and ""
// mean different things: the first says there is no form at all, the second that a form exists
// with empty content, which is what a rectangle of no width gives further down.
std::string ShapeContent(Repository& repository, const Annotation& annotation)
{
    std::shared_ptr<XObjectForm> form = ShapeForm(annotation);
    if (!form)
        return "(no form)";
    CMemory_Output_Buffer out;
    repository.SaveContent(*form->GetContent(), out, form->GetResources());
    return out.TakeString();
}

std::string ShapeBox(const Annotation& annotation)
{
    std::shared_ptr<XObjectForm> form = ShapeForm(annotation);
    if (!form)
        return "(no form)";
    // The box goes through a PDF array so that the tests compare written numbers, for example [0 0
    // 100 60] for a rectangle from (100, 100) to (200, 160).
    PDFObjectArray box(form->GetFormBBox());
    return Written(&box);
}

// Loads the entries into a new square; null when the load fails.
std::shared_ptr<SquareAnnotation> LoadShape(GraphicsDocument& doc, const std::string& entries)
{
    std::shared_ptr<SquareAnnotation> shape = SquareAnnotation::Create(&doc.repository());
    std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary("<<" + entries + ">>");
    // The null reference ties the shape to no object of the file. The parsed dictionary is freed
    // when this function returns, so the checks that follow depend on the shape keeping no pointer
    // to it.
    if (!shape->LoadDictionary(dictionary.get(), nullptr))
        return nullptr;
    return shape;
}

} // namespace

TEST(SquareAnnotation, SubtypeDecidesTheShape)
{
    struct Case {
        const char* entries;
        bool loads;
        int32_t subtype;
    };
    // A missing /Subtype counts as a square and a reference is followed to the name behind it. A
    // string is refused even when it spells Square, because a subtype has to be a name.
    const Case cases[] = {
        {"/Rect[0 0 10 10]", true, kAnnotSquare},
        {"/Subtype/Square/Rect[0 0 10 10]", true, kAnnotSquare},
        {"/Subtype/Circle/Rect[0 0 10 10]", true, kAnnotCircle},
        {"/Subtype 10 0 R/Rect[0 0 10 10]", true, kAnnotCircle},
        {"/Subtype/Polygon/Rect[0 0 10 10]", false, 0},
        {"/Subtype(Square)/Rect[0 0 10 10]", false, 0},
    };
    // Object 10 is what the fourth row's /Subtype points to, which makes that shape a circle.
    GraphicsDocument doc("square_subtype", {{10, "/Circle"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        std::shared_ptr<SquareAnnotation> shape = LoadShape(doc, c.entries);
        EXPECT_EQ(shape != nullptr, c.loads);
        if (!shape)
            continue;
        EXPECT_EQ(shape->GetSubtype(), c.subtype);
        // No appearance is drawn while loading.
        EXPECT_FALSE(shape->GetAppearance());
        EXPECT_FALSE(shape->IsModified());
        // Loaded with neither a reference nor a /Popup, these shapes go through InitNew before
        // Save, the same order the last test of this file needs to save a new square.
        shape->InitNew();
        shape->Save(nullptr, nullptr);
        EXPECT_EQ(Entry(*shape->GetStoredDictionary(), "Subtype"), c.subtype == kAnnotCircle ? "/Circle" : "/Square");
    }
}

TEST(SquareAnnotation, BorderStyleComesFromBSOrElseFromBorder)
{
    struct Case {
        const char* entries;
        const char* style; // width, style code and dash, or "(null)"
        const char* stroke;
    };
    // The code after the width is 1 for dashed and 0 for solid. /Border has no style name, so its
    // fourth element decides: [0 0 2 [3 1]] reads as "2 1 [3 1]", while [0 0 2] reads as "2 0 []".
    // A negative width there gives the default width of 1.
    const Case cases[] = {
        {"/BS<</W 3/S/D/D[2 2]>>", "3 1 [2 2]", "3 w\n[2 2 ]0 d"},
        {"/Border[0 0 2 [3 1]]", "2 1 [3 1]", "2 w\n[3 1 ]0 d"},
        {"/Border[0 0 2]", "2 0 []", "2 w"},
        // The default /Border: width 1, solid.
        {"", "1 0 []", "S\n"},
        // A /BS of another kind leaves no style; the stroke is 1 wide.
        {"/BS 5/Border[0 0 2]", "(null)", "S\n"},
        {"/Border[0 0 -2]", "1 0 []", "S\n"},
    };
    GraphicsDocument doc("square_style");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        std::shared_ptr<SquareAnnotation> shape =
            LoadShape(doc, std::string("/Subtype/Square/Rect[0 0 50 50]") + c.entries);
        ASSERT_TRUE(shape);
        std::string style = "(null)";
        if (std::shared_ptr<BorderStyle> bs = shape->GetBorderStyle()) {
            char buffer[64];
            // The %g format drops trailing zeros, so a width of 3.0 prints as 3, as in the table.
            // The dash lengths below are cut to whole numbers, so a case with 2.5 would compare as
            // 2.
            std::snprintf(buffer, sizeof buffer, "%g %d [", bs->width, bs->style);
            style = buffer;
            for (size_t i = 0; i < bs->dash.size(); ++i)
                style += (i ? " " : "") + std::to_string(static_cast<int>(bs->dash[i]));
            style += "]";
        }
        EXPECT_EQ(style, c.style);
        // Loading draws nothing, so without this call ShapeContent would return "(no form)" and
        // the search below would fail.
        shape->UpdateAppearance();
        const std::string content = ShapeContent(doc.repository(), *shape);
        EXPECT_NE(content.find(c.stroke), std::string::npos) << content;
        // PDF starts with a line width of 1, so no w operator is expected here. "S\n" would also
        // be found after a "3 w", which is why these cases need the second check.
        if (std::string(c.stroke) == "S\n") {
            EXPECT_EQ(content.find(" w\n"), std::string::npos) << content;
        }
    }
}

TEST(SquareAnnotation, AppearanceIsTheInsetRectangleOrEllipse)
{
    GraphicsDocument doc("square_shapes");
    // A square 4 wide: the path runs inside the box by the full width.
    std::shared_ptr<SquareAnnotation> square = LoadShape(doc, "/Subtype/Square/Rect[0 0 50 50]/BS<</W 4>>/C[0 0 1]");
    ASSERT_TRUE(square);
    square->UpdateAppearance();
    EXPECT_EQ(ShapeBox(*square), "[0 0 50 50]");
    std::string content = ShapeContent(doc.repository(), *square);
    // In a box of 50 with a width of 4 the corners lie at 4 and 50 - 4 = 46. The path starts at
    // the top left, runs clockwise and returns to its start before h closes it. Colour and width
    // come first, since PDF does not allow them between building a path and painting it.
    EXPECT_NE(content.find("0 0 1 RG\n4 w\n4 46 m\n46 46 l\n46 4 l\n4 4 l\n4 46 l\nh\nS\n"), std::string::npos)
        << content;
    // After an update the current appearance and the normal entry are one and the same object.
    EXPECT_EQ(square->GetAppearance(), square->GetAppearanceDictionary().GetNormal());

    // A circle without /BS and /IC: centre (50, 30), radii 49 and 29, from
    // the top, stroked only.
    std::shared_ptr<SquareAnnotation> circle = LoadShape(doc, "/Subtype/Circle/Rect[100 100 200 160]");
    ASSERT_TRUE(circle);
    circle->UpdateAppearance();
    EXPECT_EQ(ShapeBox(*circle), "[0 0 100 60]");
    content = ShapeContent(doc.repository(), *circle);
    // The control points lie 0.552285 of the radius away from the axis points, the usual way to
    // approximate an ellipse with four curves: 50 + 49 x 0.552285 = 77.062 and 30 + 29 x 0.552285
    // = 46.016. The radii are half the box less the default width of 1.
    EXPECT_NE(content.find("50 59 m\n77.061951 59 99 46.016258 99 30 c\n99 13.983742 77.061951 1 50 1 c\n"
                           "22.938046 1 1 13.983742 1 30 c\n1 46.016258 22.938046 59 50 59 c\nh\nS\n"),
        std::string::npos)
        << content;

    // With an interior colour the shape is filled and stroked with it.
    circle->SetInteriorColor(Color::MakeRgb(1, 1, 0));
    // SetInteriorColor has redrawn the shape by itself, so no UpdateAppearance is needed. The
    // painting operator changes from S, which only strokes, to B, which fills and strokes.
    content = ShapeContent(doc.repository(), *circle);
    EXPECT_NE(content.find("1 1 0 rg"), std::string::npos) << content;
    EXPECT_NE(content.find("h\nB\n"), std::string::npos) << content;

    // A rectangle without area draws nothing, and no NaN.
    circle->SetRect(Math::Rectangle(10, 10, 10, 80));
    // The width is now 0 and the height 80 - 10 = 70. The form still exists with that box, so the
    // content is an empty string and not "(no form)".
    EXPECT_EQ(ShapeContent(doc.repository(), *circle), "");
    EXPECT_EQ(ShapeBox(*circle), "[0 0 0 70]");
}

TEST(SquareAnnotation, SettersStampRedrawOrOnlyStore)
{
    GraphicsDocument doc("square_setters");
    std::shared_ptr<SquareAnnotation> shape = LoadShape(doc, "/Subtype/Square/Rect[0 0 20 20]/M(D:20000101000000Z)");
    ASSERT_TRUE(shape);
    const std::string loadedDate = shape->GetModificationDate()->ToString();

    // The effect and the differences are only stored.
    auto effect = std::make_shared<BorderEffect>();
    effect->style = BorderEffect::Cloudy;
    shape->SetBorderEffect(effect);
    shape->SetRectDifferences(std::make_shared<Math::Rectangle>(1, 2, 3, 4));
    // Both values are set by now, yet the shape stays unmodified, undrawn and with its old date. A
    // caller that changes only these two can't rely on the modified flag to notice it.
    EXPECT_FALSE(shape->IsModified());
    EXPECT_FALSE(shape->GetAppearance());
    EXPECT_EQ(shape->GetModificationDate()->ToString(), loadedDate);

    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The steps share one shape and run in this order, so each step after the first starts with
    // the appearance drawn by the one before it.
    const Step steps[] = {
        {"rect", [&] { shape->SetRect(Math::Rectangle(0, 0, 30, 30)); }},
        {"colour", [&] { shape->SetColor(0x00FF00); }},
        {"interior", [&] { shape->SetInteriorColor(Color::MakeGray(0.5f)); }},
        {"style", [&] { shape->SetBorderStyle(std::make_shared<BorderStyle>(3.0f)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The old date is put back so that a new one can be told from it. The flag is cleared
        // last, so it is down whatever setting the date does to it.
        shape->SetModificationDate(PDFDate("D:20000101000000Z"));
        shape->SetModified(false);
        // Holding the old appearance keeps its memory in use. The comparison below is by address,
        // and a new image could otherwise land on the same one. Before the first step this is
        // null, as nothing has been drawn.
        const std::shared_ptr<RasterImage> before = shape->GetAppearance();
        step.run();
        EXPECT_TRUE(shape->IsModified());
        EXPECT_NE(shape->GetModificationDate()->ToString(), loadedDate);
        EXPECT_TRUE(shape->GetAppearance());
        EXPECT_NE(shape->GetAppearance(), before);
    }
}

TEST(SquareAnnotation, RewriteKeepsEffectDifferencesAndInteriorSpace)
{
    GraphicsDocument doc("square_rewrite",
        {
            {20, "<</Type/Annot/Subtype/Popup/Rect[0 0 1 1]/Parent 30 0 R>>"},
            {30,
                "<</Type/Annot/Subtype/Circle/Rect[0 0 50 50]/IC[0 .5 0 0]/BE<</S/C/I 1.5>>/RD[5 1 2 3]"
                "/Subj(My oval)/IT/Cloud/Popup 20 0 R>>"},
        });
    std::shared_ptr<SquareAnnotation> shape = SquareAnnotation::Create(&doc.repository());
    const PDFObjectReference reference(30, 0);
    // The dictionary and the reference both belong to object 30, so Save writes back to that
    // object. LoadShape, by contrast, works without any object number.
    ASSERT_TRUE(shape->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(30)), &reference));
    ASSERT_TRUE(shape->GetBorderEffect());
    EXPECT_EQ(shape->GetBorderEffect()->style, BorderEffect::Cloudy);
    EXPECT_FLOAT_EQ(shape->GetBorderEffect()->intensity, 1.5f);
    ASSERT_TRUE(shape->GetRectDifferences());
    // The differences keep their order: they are no rectangle.
    EXPECT_FLOAT_EQ(shape->GetRectDifferences()->x1, 5);
    // Sorted like the corners of a rectangle, [5 1 2 3] would become [2 1 5 3]. The four numbers
    // are distances from the sides, so sorting them would move the drawn shape.
    EXPECT_FLOAT_EQ(shape->GetRectDifferences()->y1, 1);

    shape->SetContents(u"changed");
    shape->Save(nullptr, nullptr);
    // Looked up again after Save, so the checks read what the file holds now and not the
    // dictionary the load was given.
    auto* written = PDFObjectCast<PDFObjectDictionary>(doc.Object(30));
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Subtype"), "/Circle");
    // Four components mean CMYK. Converted to RGB the array would have three numbers, so this
    // shows that the colour keeps its space.
    EXPECT_EQ(Entry(*written, "IC"), "[0 .5 0 0]");
    // The keys come out as /I before /S although the source has them the other way round, and the
    // compared text depends on that order.
    EXPECT_EQ(Entry(*written, "BE"), "<</I 1.5/S/C>>");
    EXPECT_EQ(Entry(*written, "RD"), "[5 1 2 3]");
    EXPECT_EQ(Entry(*written, "Subj"), "(My oval)");
    EXPECT_EQ(Entry(*written, "IT"), "/Cloud");
    // The source has no border entry. The default border of width 1 was read in its place and is
    // now written out as a /BS with an empty dash.
    EXPECT_EQ(Entry(*written, "BS"), "<</D[]/S/S/W 1>>");
    EXPECT_EQ(Entry(*written, "Popup"), "20 0 R");
}

TEST(SquareAnnotation, MalformedEntriesAreSkipped)
{
    GraphicsDocument doc("square_malformed", {{10, "[1 2 3 4]"}, {11, "<</S/C>>"}});
    struct Case {
        const char* entries;
        bool interior;
        bool effect;
        bool differences;
    };
    // The rows cover a wrong kind, a wrong count and a wrong element. Such an entry leaves its
    // value null while the load itself succeeds. Two numbers fit no device colour space, which
    // take one, three or four. In the last row object 10 serves both as a colour of four
    // components and as the differences.
    const Case cases[] = {
        {"/IC 5/BE[1]/RD(x)", false, false, false},
        {"/IC[1 2]/BE 5/RD[1 2 3]", false, false, false},
        {"/RD[1 2 /x 4]", false, false, false},
        {"/IC 10 0 R/BE 11 0 R/RD 10 0 R", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        std::shared_ptr<SquareAnnotation> shape = LoadShape(doc, std::string("/Rect[0 0 5 5]") + c.entries);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->GetInteriorColor() != nullptr, c.interior);
        EXPECT_EQ(shape->GetBorderEffect() != nullptr, c.effect);
        EXPECT_EQ(shape->GetRectDifferences() != nullptr, c.differences);
    }
}

TEST(BorderEffect, ReadsCloudyStyleAndIntensitiesFromZeroToTwo)
{
    // An entry that can't be used keeps the value held before: /I 3 and /I -1 leave 1, while 2 is
    // still accepted. On writing, /S is left out for no effect and /I for 0, independently of each
    // other, so the second row gives an empty dictionary and the last still writes /I .5.
    struct Case {
        const char* dictionary;
        int32_t style;
        float intensity;
        const char* written;
    };
    // Each case starts from style 1, intensity 1.
    const Case cases[] = {
        {"<</S/C/I 1.5>>", BorderEffect::Cloudy, 1.5f, "<</I 1.5/S/C>>"},
        {"<</S/S/I 0>>", BorderEffect::NoEffect, 0.0f, "<<>>"},
        {"<</S/X/I 3>>", BorderEffect::Cloudy, 1.0f, "<</I 1/S/C>>"},
        {"<</I -1>>", BorderEffect::Cloudy, 1.0f, "<</I 1/S/C>>"},
        {"<</I 2>>", BorderEffect::Cloudy, 2.0f, "<</I 2/S/C>>"},
        {"<</S(S)/I/x>>", BorderEffect::Cloudy, 1.0f, "<</I 1/S/C>>"},
        {"<</S 10 0 R/I 11 0 R>>", BorderEffect::NoEffect, 0.5f, "<</I .5>>"},
    };
    GraphicsDocument doc("border_effect", {{10, "/S"}, {11, ".5"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        BorderEffect effect;
        // Both fields start away from the no-effect values, so a row shows whether an entry was
        // ignored or reset the field.
        effect.style = BorderEffect::Cloudy;
        effect.intensity = 1.0f;
        std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary(c.dictionary);
        // The load reports success even for rows with unusable entries. The file is passed in to
        // follow the references of the last row.
        EXPECT_TRUE(effect.LoadDictionary(*dictionary, &doc.file()));
        EXPECT_EQ(effect.style, c.style);
        EXPECT_FLOAT_EQ(effect.intensity, c.intensity);
        std::unique_ptr<PDFObjectDictionary> saved = effect.SaveDictionary();
        EXPECT_EQ(Written(saved.get()), c.written);
    }
}

TEST(SquareAnnotation, NewShapeHasTheUsersDefaultsAndNeedsAPopup)
{
    GraphicsDocument doc("square_new");
    std::shared_ptr<SquareAnnotation> square = SquareAnnotation::CreateNew(&doc.repository());
    EXPECT_EQ(square->GetSubtype(), kAnnotSquare);
    EXPECT_EQ(square->GetSubject(), u"Rectangle");
    ASSERT_TRUE(square->GetBorderEffect() && square->GetBorderStyle());
    EXPECT_EQ(square->GetBorderEffect()->style, BorderEffect::NoEffect);
    EXPECT_FLOAT_EQ(square->GetBorderStyle()->width, 1.0f);
    ASSERT_TRUE(square->GetColor());
    EXPECT_EQ(Written(square->GetColor()->ToArray().get()), "[.301 .509 .721]");
    EXPECT_FALSE(square->GetPopup());
    square->SetRect(Math::Rectangle(10, 10, 60, 40));
    // The new shape has no popup, and Save refuses it. FAIL leaves the test by returning, not by
    // throwing, so the catch below does not swallow it.
    try {
        square->Save(nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const CAnnotations_Exception& error) {
        EXPECT_EQ(error.GetCode(), ECE_MissingPopup);
    }
    // The refused Save has not left the shape with an object number.
    EXPECT_FALSE(square->GetReference());

    // After InitNew the same Save goes through, and the collector receives two entries, for the
    // shape and its popup.
    square->InitNew();
    PDFObjectArray collector;
    square->Save(&collector, nullptr);
    EXPECT_EQ(collector.GetCount(), 2u);
    const PDFObjectDictionary* written = square->GetStoredDictionary();
    ASSERT_TRUE(written);
    EXPECT_EQ(Entry(*written, "Subtype"), "/Square");
    EXPECT_EQ(Entry(*written, "Subj"), "(Rectangle)");
    // No effect with an intensity of 0 is written as an empty dictionary and not left out.
    EXPECT_EQ(Entry(*written, "BE"), "<<>>");
    // A new border carries the dash [3] even though it is solid, unlike the border read from
    // defaults in the rewrite test, whose dash is empty.
    EXPECT_EQ(Entry(*written, "BS"), "<</D[3]/S/S/W 1>>");
    EXPECT_EQ(Entry(*written, "IC"), "(none)");
    EXPECT_EQ(Entry(*written, "RD"), "(none)");

    std::shared_ptr<SquareAnnotation> circle = SquareAnnotation::CreateNew(&doc.repository(), kAnnotCircle);
    EXPECT_EQ(circle->GetSubtype(), kAnnotCircle);
    EXPECT_EQ(circle->GetSubject(), u"Rectangle");
}
