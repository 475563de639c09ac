// The page's annotation manager over ink, redact, square and circle
// annotations: each is read as the object of its own kind, and a save writes
// the changed ones back with their own entries, read again as the same
// kinds.
#include "annots/AnnotationsManager.h"
#include "annots/BorderEffect.h"
#include "annots/InkAnnotation.h"
#include "annots/RedactAnnotation.h"
#include "annots/SquareAnnotation.h"
#include "base/CoreStrings.h"
#include "graphics/Color.h"
#include "pages/Page.h"
#include "doc_test_document.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// One page whose /Annots lists the four objects in a fixed order, which the test relies on when it
// picks markups by index. Each /Contents names the kind, so a label that lands on the wrong object
// shows up.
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
    // The cloudy border is not touched by the test and has to survive the rewrite.
    writer.Object(13, "<</Type/Annot/Subtype/Circle/Rect[200 200 260 240]/BE<</S/C/I 1>>/Contents(circle)>>");
    return writer;
}

// Cuts each UTF-16 unit down to one char, which is right for the plain ASCII contents used here
// but not for other text.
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
        // Stays "?" when no cast fits, so an object of an unexpected class fails the comparison
        // instead of being left out. Squares and circles share one class and are told apart by
        // subtype.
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

// Loads the four shapes, changes one property of each, saves to a second file and reads that
// again. Both the changed values and the untouched entries are checked there.
TEST(AnnotationsManagerShapes, ShapesLoadAsTheirKindsAndSaveBack)
{
    const std::vector<std::string> expected = {"ink:ink", "redact:redact", "square:square", "circle:circle"};
    TestDocument document;
    ASSERT_TRUE(document.Open(ShapesPage().Write("annots_shapes.pdf", "/Root 1 0 R")));
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    // Has to stop the test on a mismatch: the indexing and the unchecked casts below depend on
    // four markups in this order.
    ASSERT_EQ(ShapeKinds(annotations), expected);
    EXPECT_TRUE(annotations.GetOthers().empty());

    const auto& markups = annotations.GetMarkups();
    auto ink = std::dynamic_pointer_cast<Core::InkAnnotation>(markups[0]);
    auto redact = std::dynamic_pointer_cast<Core::RedactAnnotation>(markups[1]);
    auto square = std::dynamic_pointer_cast<Core::SquareAnnotation>(markups[2]);
    auto circle = std::dynamic_pointer_cast<Core::SquareAnnotation>(markups[3]);
    // Each object gets a different kind of change, so the save has to notice a colour, an interior
    // colour, a rectangle and a text.
    ink->SetColor(0x00FF00);
    redact->SetInteriorColor(Core::Color::MakeGray(0.25f));
    square->SetRect(Math::Rectangle(20, 200, 80, 260));
    circle->SetContents(u"circle, changed");

    const std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "annots_manager_files";
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "annots_shapes_out.pdf").string();
    // The output has its own folder and name, so the source file is not the one written.
    ASSERT_EQ(document.Save(Core::Utf8ToWString(out), false, nullptr, {}), Core::Document::SaveOk);

    TestDocument reopened;
    ASSERT_TRUE(reopened.Open(out));
    Core::AnnotationsManager& again = reopened.GetPageWithoutLoad(0)->GetAnnotations();
    // The circle's label carries the new contents; the order of the four is unchanged.
    EXPECT_EQ(ShapeKinds(again),
        (std::vector<std::string>{"ink:ink", "redact:redact", "square:square", "circle:circle, changed"}));
    const auto& read = again.GetMarkups();
    ASSERT_EQ(read.size(), 4u);
    auto inkRead = std::dynamic_pointer_cast<Core::InkAnnotation>(read[0]);
    ASSERT_EQ(inkRead->GetInkList().size(), 1u);
    ASSERT_EQ(inkRead->GetInkList()[0]->size(), 2u);
    // The second point of the stroke [10 10 50 50].
    EXPECT_FLOAT_EQ((*inkRead->GetInkList()[0])[1].x, 50);
    ASSERT_TRUE(inkRead->GetColor());
    EXPECT_EQ(inkRead->GetColor()->GetComponents(), (std::vector<float>{0, 1, 0}));
    auto redactRead = std::dynamic_pointer_cast<Core::RedactAnnotation>(read[1]);
    ASSERT_EQ(redactRead->GetQuadPoints().size(), 1u);
    // p3 is the file's fourth point, (200, 100).
    EXPECT_FLOAT_EQ(redactRead->GetQuadPoints()[0].p3.x, 200);
    ASSERT_TRUE(redactRead->GetInteriorColor());
    // One component: the gray must not come back as three RGB values.
    EXPECT_EQ(redactRead->GetInteriorColor()->GetComponents(), (std::vector<float>{0.25f}));
    auto squareRead = std::dynamic_pointer_cast<Core::SquareAnnotation>(read[2]);
    // The right edge was 60 before SetRect.
    EXPECT_FLOAT_EQ(squareRead->GetRect().x2, 80);
    // /IC was only in the source file, so finding it here shows that moving the square kept it.
    ASSERT_TRUE(squareRead->GetInteriorColor());
    auto circleRead = std::dynamic_pointer_cast<Core::SquareAnnotation>(read[3]);
    ASSERT_TRUE(circleRead->GetBorderEffect());
    EXPECT_EQ(circleRead->GetBorderEffect()->style, Core::BorderEffect::Cloudy);
    // Each written annotation has its popup now.
    for (const auto& annotation : read)
        EXPECT_TRUE(std::dynamic_pointer_cast<Core::MarkupAnnotation>(annotation)->GetPopup());
}
