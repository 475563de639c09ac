// The page's annotation manager over ink, redact, square and circle
// annotations: each is read as the object of its own kind, and a save writes
// the changed ones back with their own entries, read again as the same
// kinds.
#include "annots/AnnotationsManager.h"
#include "annots/BorderEffect.h"
#include "annots/InkAnnotation.h"
#include "annots/LineAnnotation.h"
#include "annots/RedactAnnotation.h"
#include "annots/SquareAnnotation.h"
#include "base/CoreStrings.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "pages/Page.h"
#include "doc_test_document.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each annotation has an entry that belongs to its kind, such as InkList, QuadPoints, IC or BE,
// and its own kind as its Contents. The label therefore shows whether an object was read as the
// right class and kept its place.
PdfTestWriter ShapesPage()
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Annots[10 0 R 11 0 R 12 0 R 13 0 R]>>");
    writer.Object(10, "<</Type/Annot/Subtype/Ink/Rect[0 0 100 100]/InkList[[10 10 50 50]]/Contents(ink)>>");
    writer.Object(11,
        "<</Type/Annot/Subtype/Redact/Rect[100 100 200 150]/QuadPoints[100 150 200 150 100 100 200 100]"
        "/OverlayText(X)/Contents(redact)>>");
    writer.Object(12, "<</Type/Annot/Subtype/Square/Rect[10 200 60 250]/IC[1 0 0]/Contents(square)>>");
    writer.Object(13, "<</Type/Annot/Subtype/Circle/Rect[200 200 260 240]/BE<</S/C/I 1>>/Contents(circle)>>");
    return writer;
}

// Each UTF-16 unit is cut down to one char, which is correct for the plain ASCII contents used in
// these tests and would garble other text.
std::string ShapeLabel(const Core::Annotation& annotation)
{
    std::string out;
    for (char16_t c : annotation.GetContents())
        out += static_cast<char>(c);
    return out;
}

// The kind of each markup object, its class checked, with its label.
std::vector<std::string> ShapeKinds(Core::AnnotationsManager& annotations)
{
    std::vector<std::string> kinds;
    for (const std::shared_ptr<Core::Annotation>& annotation : annotations.GetMarkups()) {
        // The question mark stays for any other class and makes the comparison fail with a
        // readable list. Square and circle share one class, so only the subtype can tell them
        // apart.
        std::string kind = "?";
        if (std::dynamic_pointer_cast<Core::InkAnnotation>(annotation))
            kind = "ink";
        else if (std::dynamic_pointer_cast<Core::RedactAnnotation>(annotation))
            kind = "redact";
        else if (std::dynamic_pointer_cast<Core::SquareAnnotation>(annotation))
            kind = annotation->GetSubtype() == Core::kAnnotCircle ? "circle" : "square";
        kinds.push_back(kind + ":" + ShapeLabel(*annotation));
    }
    return kinds;
}

} // namespace

// Each of the four annotations gets a different sort of change: colour, interior colour, rectangle
// and text. After the save the test looks both for the change and for entries that were not
// touched.
TEST(AnnotationsManagerShapes, ShapesLoadAsTheirKindsAndSaveBack)
{
    const std::vector<std::string> expected = {"ink:ink", "redact:redact", "square:square", "circle:circle"};
    TestDocument document;
    ASSERT_TRUE(document.Open(ShapesPage().Write("annots_shapes.pdf", "/Root 1 0 R")));
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    ASSERT_EQ(ShapeKinds(annotations), expected);
    EXPECT_TRUE(annotations.GetOthers().empty());

    // The casts below are not checked for null, because the comparison above has already proved
    // the class and the position of each of the four.
    const auto& markups = annotations.GetMarkups();
    auto ink = std::dynamic_pointer_cast<Core::InkAnnotation>(markups[0]);
    auto redact = std::dynamic_pointer_cast<Core::RedactAnnotation>(markups[1]);
    auto square = std::dynamic_pointer_cast<Core::SquareAnnotation>(markups[2]);
    auto circle = std::dynamic_pointer_cast<Core::SquareAnnotation>(markups[3]);
    ink->SetColor(0x00FF00);
    redact->SetInteriorColor(Core::Color::MakeGray(0.25f));
    square->SetRect(Math::Rectangle(20, 200, 80, 260));
    circle->SetContents(u"circle, changed");

    const std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "annots_manager_files";
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "annots_shapes_out.pdf").string();
    ASSERT_EQ(document.Save(Core::Utf8ToWString(out), false, nullptr, {}), Core::Document::SaveOk);

    TestDocument reopened;
    ASSERT_TRUE(reopened.Open(out));
    Core::AnnotationsManager& again = reopened.GetPageWithoutLoad(0)->GetAnnotations();
    EXPECT_EQ(ShapeKinds(again),
        (std::vector<std::string>{"ink:ink", "redact:redact", "square:square", "circle:circle, changed"}));
    const auto& read = again.GetMarkups();
    ASSERT_EQ(read.size(), 4u);
    auto inkRead = std::dynamic_pointer_cast<Core::InkAnnotation>(read[0]);
    // The file has one stroke, 10 10 50 50, which is two points. The second point's x of 50 shows
    // that the stroke came through a save made for a change of colour.
    ASSERT_EQ(inkRead->GetInkList().size(), 1u);
    ASSERT_EQ(inkRead->GetInkList()[0]->size(), 2u);
    EXPECT_FLOAT_EQ((*inkRead->GetInkList()[0])[1].x, 50);
    ASSERT_TRUE(inkRead->GetColor());
    EXPECT_EQ(inkRead->GetColor()->GetComponents(), (std::vector<float>{0, 1, 0}));
    auto redactRead = std::dynamic_pointer_cast<Core::RedactAnnotation>(read[1]);
    ASSERT_EQ(redactRead->GetQuadPoints().size(), 1u);
    // The corner p3 is the fourth pair of the QuadPoints, 200 100.
    EXPECT_FLOAT_EQ(redactRead->GetQuadPoints()[0].p3.x, 200);
    ASSERT_TRUE(redactRead->GetInteriorColor());
    EXPECT_EQ(redactRead->GetInteriorColor()->GetComponents(), (std::vector<float>{0.25f}));
    auto squareRead = std::dynamic_pointer_cast<Core::SquareAnnotation>(read[2]);
    // The right edge is 80 from the SetRect call, where the file had 60. The interior colour
    // checked next was never set here, so it must have been carried over from the file's IC entry.
    EXPECT_FLOAT_EQ(squareRead->GetRect().x2, 80);
    ASSERT_TRUE(squareRead->GetInteriorColor());
    // Only the text of the circle was changed, so a cloudy effect here means that the BE entry
    // with style C was read and written again.
    auto circleRead = std::dynamic_pointer_cast<Core::SquareAnnotation>(read[3]);
    ASSERT_TRUE(circleRead->GetBorderEffect());
    EXPECT_EQ(circleRead->GetBorderEffect()->style, Core::BorderEffect::Cloudy);
    // Each written annotation has its popup now.
    for (const auto& annotation : read)
        EXPECT_TRUE(std::dynamic_pointer_cast<Core::MarkupAnnotation>(annotation)->GetPopup());
}

// Markup and shape annotations read without an appearance are drawn by the
// one their kind builds, made from a second reading: the annotations keep
// what was read (rectangle, line, date, no /AP, not modified), and a save
// leaves the file's objects as they were.
TEST(AnnotationsManagerShapes, AnnotationsWithoutAppearancesGetOneToDrawAndStayAsRead)
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    writer.Object(3,
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Annots[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R]>>");
    writer.Object(10, "<</Type/Annot/Subtype/Ink/Rect[0 0 100 100]/C[1 0 0]/InkList[[10 10 50 50]]>>");
    writer.Object(11,
        "<</Type/Annot/Subtype/Highlight/Rect[10 200 60 220]/C[1 1 0]"
        "/QuadPoints[10 220 60 220 10 200 60 200]>>");
    writer.Object(12, "<</Type/Annot/Subtype/Square/Rect[10 100 60 150]/C[0 0 1]>>");
    // A rectangle with a margin beyond the line: the line stays where it is.
    writer.Object(13, "<</Type/Annot/Subtype/Line/Rect[100 100 290 200]/C[0 0 0]/L[110 110 200 130]/M(D:2001)>>");
    writer.Object(14, "<</Type/Annot/Subtype/Polygon/Rect[100 0 200 90]/C[0 0 0]/Vertices[110 10 150 80 190 10]>>");
    // The one annotation here that brings its own appearance, the form in object 17. It serves as
    // the counterexample both when drawing and in the saved file.
    writer.Object(15, "<</Type/Annot/Subtype/Circle/Rect[200 200 260 240]/C[0 0 0]/AP<</N 17 0 R>>>>");
    writer.Object(16, "<</Type/Annot/Subtype/Text/Rect[250 250 270 270]>>");
    writer.Object(17, "<</Type/XObject/Subtype/Form/BBox[0 0 60 40]/Length 0>>stream\n\nendstream");
    const std::string path = writer.Write("annots_without_ap.pdf", "/Root 1 0 R");
    TestDocument document;
    ASSERT_TRUE(document.Open(path));
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    const auto& markups = annotations.GetMarkups();
    ASSERT_EQ(markups.size(), 7u);
    // An ink annotation builds its appearance as it loads (it is drawn so
    // already); the others only when asked.
    EXPECT_TRUE(markups[0]->GetAppearance());
    // Indexes 1 to 4 are the highlight, the square, the line and the polygon. The ink annotation
    // at 0 already has its appearance from loading, and the last two, at 5 and 6, are checked
    // after the loop because they must get none.
    for (size_t i = 1; i < 5; ++i) {
        Core::Annotation& annotation = *markups[i];
        // The rectangle is copied before the appearance is asked for. A reference would follow any
        // change made by the call and always compare equal to itself.
        const Math::Rectangle rect = annotation.GetRect();
        const auto date = annotation.GetModificationDate();
        auto appearance = Core::AnnotationsManager::AppearanceToDraw(annotation);
        ASSERT_TRUE(appearance) << i;
        // These checks go down step by step to make sure there is something to paint: a form, its
        // content, and at least one element within it.
        auto form = std::dynamic_pointer_cast<Core::XObjectForm>(appearance->GetXObject());
        ASSERT_TRUE(form) << i;
        ASSERT_TRUE(form->GetContent()) << i;
        EXPECT_FALSE(form->GetContent()->GetChildren().empty()) << i;
        EXPECT_EQ(Core::AnnotationsManager::AppearanceToDraw(annotation), appearance) << i; // built once
        EXPECT_FALSE(annotation.IsModified()) << i;
        // The appearance that was built stays out of the annotation's own appearance dictionary,
        // so it is there for drawing without becoming part of what was read.
        EXPECT_TRUE(annotation.GetAppearanceDictionary().GetNormalMap().empty()) << i;
        EXPECT_EQ(annotation.GetRect().x1, rect.x1) << i;
        EXPECT_EQ(annotation.GetRect().y2, rect.y2) << i;
        EXPECT_EQ(annotation.GetModificationDate(), date) << i;
    }
    auto line = std::dynamic_pointer_cast<Core::LineAnnotation>(markups[3]);
    ASSERT_TRUE(line);
    // The end points are exactly those of the L entry, 110 110 and 200 130. The rectangle runs
    // from 100 to 290, so a line fitted to it would have moved.
    EXPECT_FLOAT_EQ(line->GetEndPoints().x1, 110);
    EXPECT_FLOAT_EQ(line->GetEndPoints().y2, 130);
    // The line's form is drawn in page space over the stored rectangle.
    auto lineForm =
        std::dynamic_pointer_cast<Core::XObjectForm>(Core::AnnotationsManager::AppearanceToDraw(*line)->GetXObject());
    // The box has the corners of the file's Rect, 100 100 290 200, and is not shifted to start at
    // 0.
    EXPECT_FLOAT_EQ(lineForm->GetFormBBox().x1, 100);
    EXPECT_FLOAT_EQ(lineForm->GetFormBBox().y2, 200);
    // One with an appearance of its own, and a kind drawn otherwise: none.
    EXPECT_FALSE(Core::AnnotationsManager::AppearanceToDraw(*markups[5]));
    EXPECT_FALSE(Core::AnnotationsManager::AppearanceToDraw(*markups[6]));

    const std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "annots_manager_files";
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "annots_without_ap_out.pdf").string();
    ASSERT_EQ(document.Save(Core::Utf8ToWString(out), false, nullptr, {}), Core::Document::SaveOk);
    TestDocument reopened;
    ASSERT_TRUE(reopened.Open(out));
    for (const auto& annotation : reopened.GetPageWithoutLoad(0)->GetAnnotations().GetMarkups()) {
        const Core::PDFObjectDictionary* stored = annotation->GetStoredDictionary();
        ASSERT_TRUE(stored);
        // Only the circle had an AP in the file, so only the circle may have one now. This
        // includes the ink annotation: it built an appearance in memory while loading, but that
        // must not reach the saved file of an annotation nobody changed.
        EXPECT_EQ(stored->Get("AP") != nullptr, annotation->GetSubtype() == Core::kAnnotCircle);
    }
}
