// The note icons the document model builds itself: the form each icon
// places, its content and resources, one form shared by every request, and
// a failed build that leaves the icon to a later request.
#include "graphics/graphics_test_document.h"

#include "annots/PredefinedAppStreamsMan.h"
#include "base/Core_Exception.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "cos/OutputBuffer.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Core;

namespace {

// Gives null both for a missing element and for one whose XObject is of another kind, so callers
// can assert on one pointer. The cast shares ownership: the form stays alive as long as the
// returned pointer does.
std::shared_ptr<XObjectForm> FormOf(const std::shared_ptr<RasterImage>& element)
{
    return element ? std::dynamic_pointer_cast<XObjectForm>(element->GetXObject()) : nullptr;
}

// The operators the form's content writes, naming its own resources.
std::string WrittenContent(Repository& repository, XObjectForm& form)
{
    CMemory_Output_Buffer out;
    // The content is dereferenced unchecked, so a test has to assert GetContent() before it calls
    // this. Passing the form's own resources is what makes the names after Do and BDC comparable
    // with the form's resource map.
    repository.SaveContent(*form.GetContent(), out, form.GetResources());
    return out.TakeString();
}

// Serves the icon's form and the two empty forms placed in it alike. The checks are EXPECTs, so
// one wrong edge still lets the other three be reported.
void ExpectBox(const Math::Rectangle& box)
{
    EXPECT_FLOAT_EQ(box.x1, 0);
    EXPECT_FLOAT_EQ(box.y1, 0);
    EXPECT_FLOAT_EQ(box.x2, 24);
    EXPECT_FLOAT_EQ(box.y2, 24);
}

} // namespace

TEST(PredefinedAppStreams, NoteIconsAreFormsOfTheBoxWithTheirBodyColour)
{
    // Each icon lists the fill colour it must write and the one it must not write, which is the
    // other icon's. Swapping the two drawings would therefore fail both rows.
    struct Case {
        const char* name;
        bool pressed;
        const char* bodyColour;
        const char* otherColour;
    };
    // The components are the 0 to 1 form of the 8-bit body colour: .5329 * 255 is about 136, .5529
    // * 255 about 141 and .5649 * 255 about 144.
    const Case cases[] = {
        {"normal", false, "1 1 1 rg", ".5329 .5529 .5649 rg"},
        {"down", true, ".5329 .5529 .5649 rg", "1 1 1 rg"},
    };
    GraphicsDocument doc("predefined_icons");
    // Taken before an icon is requested, so that anything reported while the document was opened
    // does not count against the icons' content.
    const size_t diagnosticsBefore = doc.file().GetDiagnostics().Get().size();
    PredefinedAppStreamsMan icons;
    icons.SetRepository(&doc.repository());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<RasterImage> element = c.pressed ? icons.GetNoteIconDown() : icons.GetNoteIconNormal();
        ASSERT_TRUE(element);
        // The element places the form under no name, with the identity.
        EXPECT_EQ(element->GetResourceName(), "");
        EXPECT_TRUE(element->GetMatrix().IsIdentity());
        const std::shared_ptr<XObjectForm> form = FormOf(element);
        ASSERT_TRUE(form);
        ExpectBox(form->GetFormBBox());
        EXPECT_TRUE(form->GetMatrix().IsIdentity());
        ASSERT_TRUE(form->GetTransparencyGroup());
        // The group stands by itself: isolated, without knockout, and naming no colour space of
        // its own.
        EXPECT_TRUE(form->GetTransparencyGroup()->isolated);
        EXPECT_FALSE(form->GetTransparencyGroup()->knockout);
        EXPECT_FALSE(form->GetTransparencyGroup()->colorSpace);
        ASSERT_TRUE(form->GetContent() && form->GetResources());

        // The drawing is one marked-content sequence that fills the whole
        // box (the bubble reaches every edge); then the two empty forms.
        const PageElementList& children = form->GetContent()->GetChildren();
        // Asserted rather than expected, because the checks below index children 0 to 2 directly.
        ASSERT_EQ(children.size(), 3u);
        auto* marked = dynamic_cast<BDCElement*>(children[0].get());
        ASSERT_TRUE(marked);
        EXPECT_EQ(marked->GetTag(), "Layer");
        EXPECT_EQ(marked->GetProperties().propertyName, "MC0");
        const Math::Rectangle drawn = marked->GetBBox();
        // The bounds of the drawn path get a tolerance of 0.01, unlike the form's box, which is
        // compared as a float that must match.
        EXPECT_NEAR(drawn.x1, 0, 0.01);
        EXPECT_NEAR(drawn.y1, 0, 0.01);
        EXPECT_NEAR(drawn.x2, 24, 0.01);
        EXPECT_NEAR(drawn.y2, 24, 0.01);
        // Holds just the XObject names. The MC0 property list of the marked content is a resource
        // of another kind and does not add to the count of two.
        const PageRepository::ResourceMap& xobjects = form->GetResources()->GetMap(ResourceKind::XObject);
        EXPECT_EQ(xobjects.size(), 2u);
        for (size_t i = 1; i < 3; ++i) {
            auto* placed = dynamic_cast<RasterImage*>(children[i].get());
            ASSERT_TRUE(placed);
            EXPECT_TRUE(placed->GetMatrix().IsIdentity());
            auto empty = std::dynamic_pointer_cast<XObjectForm>(placed->GetXObject());
            ASSERT_TRUE(empty);
            // A form that placed itself would recurse without end when drawn, so the placed form
            // must differ from the icon's.
            EXPECT_NE(empty, form);
            ExpectBox(empty->GetFormBBox());
            ASSERT_TRUE(empty->GetContent());
            EXPECT_TRUE(empty->GetContent()->GetChildren().empty());
            // Asserted first because at() on the next line throws for a missing name. Together the
            // two checks tie the name in the content to the very object the element places.
            ASSERT_TRUE(xobjects.count(placed->GetResourceName())) << placed->GetResourceName();
            EXPECT_EQ(xobjects.at(placed->GetResourceName()), placed->GetXObject());
        }
        // Compares the placing elements, not their forms: the sequence must hold two separate
        // elements.
        EXPECT_NE(children[1].get(), children[2].get());

        const std::string written = WrittenContent(doc.repository(), *form);
        // A plain static_cast will do, since the loop above has already asserted that children 1
        // and 2 are RasterImage elements.
        const auto* first = static_cast<RasterImage*>(children[1].get());
        const auto* second = static_cast<RasterImage*>(children[2].get());
        // The two Do operators must follow one another directly and end the content. As both
        // elements have the identity matrix, no cm is expected between them; with names X0 and X1
        // the ending is "/X0 Do", newline, "/X1 Do", newline.
        const std::string ending = "/" + first->GetResourceName() + " Do\n/" + second->GetResourceName() + " Do\n";
        // Guards the subtraction below: sizes are unsigned, so shorter content would wrap to a
        // huge position and substr would throw.
        ASSERT_GE(written.size(), ending.size());
        EXPECT_EQ(written.substr(written.size() - ending.size()), ending) << written;
        // With a start position of 0, rfind can match at the very beginning and nowhere else,
        // which makes this a prefix test.
        EXPECT_EQ(written.rfind("/Layer /MC0 BDC", 0), 0u) << written;
        EXPECT_NE(written.find(c.bodyColour), std::string::npos) << written;
        EXPECT_EQ(written.find(c.otherColour), std::string::npos) << written;
        // The orange of the border, the same in both icons: .6859 * 255 is about 175.
        EXPECT_NE(written.find("1 .6859 0 rg"), std::string::npos) << written;
    }
    // The icons' content parses cleanly: nothing was reported.
    EXPECT_EQ(doc.file().GetDiagnostics().Get().size(), diagnosticsBefore);
}

// Sharing is checked by pointer at three levels: the element, its form and the form's parsed
// content. Equal but separately built icons would fail.
TEST(PredefinedAppStreams, RequestsShareOneElementAndForm)
{
    GraphicsDocument doc("predefined_icons_shared");
    PredefinedAppStreamsMan icons;
    icons.SetRepository(&doc.repository());
    const std::shared_ptr<RasterImage> normal = icons.GetNoteIconNormal();
    const std::shared_ptr<RasterImage> down = icons.GetNoteIconDown();
    ASSERT_TRUE(normal && down);
    // Holding the content here keeps the first parse alive, so a second parse could not land at
    // the same address and pass for it.
    const std::shared_ptr<PageElementSequence> content = FormOf(normal)->GetContent();
    EXPECT_EQ(icons.GetNoteIconNormal(), normal);
    EXPECT_EQ(icons.GetNoteIconDown(), down);
    EXPECT_EQ(FormOf(icons.GetNoteIconNormal()), FormOf(normal));
    // Parsed once: the same content, not a second parse of the stream.
    EXPECT_EQ(FormOf(icons.GetNoteIconNormal())->GetContent(), content);
    EXPECT_NE(FormOf(normal), FormOf(down));
}

// The second attempt shows that the first failure was not remembered as a finished icon: the
// request must throw again, not return null. Both icons are tried, and the same manager must then
// succeed once it has a repository.
TEST(PredefinedAppStreams, AFailedBuildLeavesTheIconToALaterRequest)
{
    GraphicsDocument doc("predefined_icons_retry");
    PredefinedAppStreamsMan icons;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Caught by hand because the error code is checked too, which EXPECT_THROW does not do. A
        // normal return reaches ADD_FAILURE, and an exception of another type leaves the test.
        try {
            icons.GetNoteIconNormal();
            ADD_FAILURE() << "an icon without the document's resources";
        } catch (const CAnnotations_Exception& error) {
            EXPECT_EQ(error.GetCode(), ECE_OperationNotPossible);
        }
        EXPECT_THROW(icons.GetNoteIconDown(), CAnnotations_Exception);
    }
    icons.SetRepository(&doc.repository());
    EXPECT_TRUE(FormOf(icons.GetNoteIconNormal()));
    EXPECT_TRUE(FormOf(icons.GetNoteIconDown()));
}

// A document loaded again has a new repository: the icons are built anew
// for it, so that no form lists resources of the repository gone.
TEST(PredefinedAppStreams, AnotherRepositoryGetsIconsOfItsOwn)
{
    // Both documents are declared before the manager and so outlive it, which keeps the repository
    // it points to valid to the end.
    GraphicsDocument first("predefined_icons_first");
    GraphicsDocument second("predefined_icons_second");
    PredefinedAppStreamsMan icons;
    icons.SetRepository(&first.repository());
    const std::shared_ptr<RasterImage> before = icons.GetNoteIconNormal();
    // Setting the repository already in use must not discard the icons built for it.
    icons.SetRepository(&first.repository());
    EXPECT_EQ(icons.GetNoteIconNormal(), before);
    icons.SetRepository(&second.repository());
    EXPECT_EQ(icons.GetRepository(), &second.repository());
    // The list is filled in order, normal then down, and owns both elements while the loop runs.
    // The normal icon was built for the first repository and has to be replaced; the pressed one
    // is requested here for the first time.
    for (const std::shared_ptr<RasterImage>& after : {icons.GetNoteIconNormal(), icons.GetNoteIconDown()}) {
        const std::shared_ptr<XObjectForm> form = FormOf(after);
        ASSERT_TRUE(form);
        // The old icon is still held in before, so a new form cannot reuse its address and the
        // comparison is meaningful.
        EXPECT_NE(form, FormOf(before));
        EXPECT_EQ(&form->GetResources()->GetRepository(), &second.repository());
    }
}

// Notes of every page save the one form: it is written once, and each
// further save names the object written.
TEST(PredefinedAppStreams, TheSharedFormIsWrittenOnce)
{
    GraphicsDocument doc("predefined_icons_saved");
    PredefinedAppStreamsMan icons;
    icons.SetRepository(&doc.repository());
    const std::shared_ptr<XObjectForm> form = FormOf(icons.GetNoteIconNormal());
    ASSERT_TRUE(form);
    // Saving yields an object the caller owns. It has to be a reference, not the stream itself,
    // since equal object numbers are what prove that the second save added no further copy.
    const std::unique_ptr<PDFObject> first = form->Save(doc.repository());
    const std::unique_ptr<PDFObject> second = form->Save(doc.repository());
    auto* firstReference = PDFObjectCast<PDFObjectReference>(first.get());
    auto* secondReference = PDFObjectCast<PDFObjectReference>(second.get());
    ASSERT_TRUE(firstReference && secondReference);
    EXPECT_EQ(firstReference->GetNumber(), secondReference->GetNumber());
    // Follows the reference through the file, so the checks below see the stream stored there and
    // not the form in memory.
    auto* stream = PDFObjectCast<PDFObjectStream>(doc.file().LoadObjByRef(*firstReference));
    ASSERT_TRUE(stream);
    // Compared after decoding, so the test does not depend on whether the stream is stored with a
    // filter.
    const std::string data = stream->GetDecodedData(&doc.file());
    EXPECT_EQ(data.rfind("/Layer /MC0 BDC", 0), 0u) << data;
    EXPECT_NE(data.find("/X0 Do\n/X1 Do\n"), std::string::npos) << data;
}
