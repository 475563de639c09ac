// The page's annotation manager with lines, text markups and shapes: each
// subtype is read as its own class (a shape named "Block Arrow" as a block
// arrow), and a changed page writes them back with their subtypes.
#include "annots/AnnotationsManager.h"
#include "annots/LineAnnotation.h"
#include "annots/PolyLineAnnotation.h"
#include "annots/TextMarkupAnnotation.h"
#include "cos/PDFObject.h"
#include "doc_test_document.h"
#include "pages/Page.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// One page with eight annotations, objects 10 to 17. Their order in Annots is the order
// kShapeClasses expects, and the unchanged-page test searches for the same range of numbers, so a
// further annotation has to be added in all three places.
PdfTestWriter ShapesPage()
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    writer.Object(3,
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Annots[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R "
        "15 0 R 16 0 R 17 0 R]>>");
    writer.Object(10, "<</Type/Annot/Subtype/Line/Rect[0 0 50 50]/L[10 10 40 40]/LL 5/Contents(line)>>");
    const char* const markups[] = {"Highlight", "Underline", "Squiggly", "StrikeOut"};
    for (int i = 0; i < 4; ++i) {
        writer.Object(11 + i,
            std::string("<</Type/Annot/Subtype/") + markups[i]
                + "/Rect[0 0 50 10]/C[1 1 0]/QuadPoints[0 10 50 10 0 0 50 0]/Contents(" + markups[i] + ")>>");
    }
    writer.Object(15, "<</Type/Annot/Subtype/Polygon/Rect[0 0 50 50]/Vertices[0 0 1 0 0 1 0 0]/Contents(polygon)>>");
    writer.Object(16, "<</Type/Annot/Subtype/PolyLine/Rect[0 0 50 50]/Vertices[0 0 1 1]/Contents(polyline)>>");
    // The eight points are the seven corners of an arrow and the first one repeated to close it.
    // The head begins at x 60 in a rectangle 100 wide, which is not where a rebuilt arrow places
    // it.
    writer.Object(17,
        "<</Type/Annot/Subtype/PolyLine/Rect[0 0 100 40]/Subj(Block Arrow)/Contents(arrow)"
        "/Vertices[0 10 60 10 60 0 100 20 60 40 60 30 0 30 0 10]>>");
    return writer;
}

// Subtype and class of each markup, in list order.
std::vector<std::string> Classes(Core::AnnotationsManager& annotations)
{
    std::vector<std::string> out;
    for (const auto& annotation : annotations.GetMarkups()) {
        // The first cast that succeeds names the class, so the block arrow is asked for ahead of
        // the general polyline. Any class not listed here becomes "other" and fails the comparison
        // at its own position in the list.
        std::string name;
        if (std::dynamic_pointer_cast<Core::LineAnnotation>(annotation))
            name = "line";
        else if (auto markup = std::dynamic_pointer_cast<Core::TextMarkupAnnotation>(annotation))
            name = "markup" + std::to_string(markup->GetMarkupKind());
        else if (std::dynamic_pointer_cast<Core::BlockArrowAnnotation>(annotation))
            name = "arrow";
        else if (auto shape = std::dynamic_pointer_cast<Core::PolyLineAnnotation>(annotation))
            name = shape->IsPolygon() ? "polygon" : "polyline";
        else
            name = "other";
        out.push_back(name);
    }
    return out;
}

// The numbers 1 to 4 are the markup kinds of Highlight, Underline, Squiggly and StrikeOut, in the
// order the page lists them.
const std::vector<std::string> kShapeClasses = {
    "line", "markup1", "markup2", "markup3", "markup4", "polygon", "polyline", "arrow"};

} // namespace

TEST(AnnotationsManagerLinesMarkup, EachSubtypeIsReadAsItsClassAndWrittenBack)
{
    TestDocument document;
    ASSERT_TRUE(document.Open(ShapesPage().Write("annots_lines_markup.pdf", "/Root 1 0 R")));
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    ASSERT_TRUE(annotations.IsLoaded());
    EXPECT_TRUE(annotations.GetOthers().empty());
    ASSERT_EQ(Classes(annotations), kShapeClasses);

    // Every one changes and is written again.
    for (const auto& annotation : annotations.GetMarkups()) {
        auto markup = std::dynamic_pointer_cast<Core::MarkupAnnotation>(annotation);
        ASSERT_TRUE(markup);
        // The text is extended and not replaced, so the reopened file can show both that the old
        // contents were read and that the change was saved.
        markup->SetContents(markup->GetContents() + u" changed");
        annotation->UpdateAppearance();
    }
    const std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "annots_manager_files";
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "annots_lines_markup_out.pdf").string();
    ASSERT_EQ(document.Save(Core::Utf8ToWString(out), false, nullptr, {}), Core::Document::SaveOk);

    TestDocument reopened;
    ASSERT_TRUE(reopened.Open(out));
    Core::AnnotationsManager& again = reopened.GetPageWithoutLoad(0)->GetAnnotations();
    ASSERT_EQ(Classes(again), kShapeClasses);
    for (const auto& annotation : again.GetMarkups()) {
        const std::u16string& contents = annotation->GetContents();
        // The suffix " changed" is 8 characters long, so a size above 8 means that some of the
        // original text still stands in front of it.
        EXPECT_TRUE(contents.size() > 8 && contents.ends_with(u" changed"));
        EXPECT_TRUE(annotation->GetAppearance()) << annotation->GetSubtype();
    }
    // The block arrow was rebuilt with its head base at four fifths.
    auto arrow = std::dynamic_pointer_cast<Core::BlockArrowAnnotation>(again.GetMarkups().back());
    ASSERT_TRUE(arrow);
    // Vertex 1 is a corner where the shaft meets the head. It was at 60 in the file; four fifths
    // of the width of 100 is 80.
    EXPECT_FLOAT_EQ(arrow->GetVertices()[1].x, 80);
}

// Reading a page must not by itself count as a change. The test checks this twice, by the modified
// mark of each annotation and by the bytes the save adds to the file.
TEST(AnnotationsManagerLinesMarkup, AnUnchangedPageWritesNoneOfThemAgain)
{
    TestDocument document;
    const std::string in = ShapesPage().Write("annots_lines_markup_unchanged.pdf", "/Root 1 0 R");
    ASSERT_TRUE(document.Open(in));
    Core::AnnotationsManager& annotations = document.GetPageWithoutLoad(0)->GetAnnotations();
    ASSERT_EQ(Classes(annotations), kShapeClasses);
    for (const auto& annotation : annotations.GetMarkups())
        EXPECT_FALSE(annotation->IsModified()) << annotation->GetSubtype();

    const std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "annots_manager_files";
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "annots_lines_markup_unchanged_out.pdf").string();
    ASSERT_EQ(document.Save(Core::Utf8ToWString(out), true, nullptr, {}), Core::Document::SaveOk);
    std::string bytes;
    {
        std::ifstream stream(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(stream), {});
    }
    // This save appends to the input, so whatever lies beyond the input's length is the update. If
    // the output were shorter than the input, substr would throw and the test would fail.
    const std::string update = bytes.substr(std::filesystem::file_size(in));
    for (int number = 10; number <= 17; ++number) {
        // The leading newline ties the match to the start of a line; without it, "10 0 obj" would
        // also be found inside "110 0 obj".
        const std::string header = "\n" + std::to_string(number) + " 0 obj";
        EXPECT_EQ(update.find(header), std::string::npos) << number;
    }
}
