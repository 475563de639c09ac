// Forms and appearance dictionaries written into a file, judged by qpdf:
// the file checks clean, and the objects read back with the dictionary and
// the content the core wrote.
#include "graphics_test_document.h"
#include "oracle_test_util.h"

#include "annots/AppearanceDictionary.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "graphics/Element_Graphics_State.h"
#include "resources/PageRepository.h"
#include "graphics/XObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Core;
using oracletest::Capture;
using oracletest::Quote;

namespace {

// /Length counts only the content, so the line break before endstream stays outside the stream
// data: "/Im Do" gives /Length 6. Extra entries go inside the dictionary and must bring their own
// slashes.
std::string Form(const std::string& entries, const std::string& content)
{
    return "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]" + entries + "/Length " + std::to_string(content.size())
        + ">>stream\n" + content + "\nendstream";
}

// Folds stderr into the returned text, so qpdf's warnings can be searched too. A non-zero exit
// records a failure but still returns the output, and callers quote paths themselves.
std::string Qpdf(const std::string& arguments)
{
    auto [output, status] = Capture("qpdf " + arguments + " 2>&1");
    EXPECT_EQ(status, 0) << output;
    return output;
}

} // namespace

TEST(XObjectFormOracle, SavedFormsAndAppearancesReadBackInQpdf)
{
    const std::string image =
        "<</Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Length 1>>stream\n"
        "x\nendstream";
    // Forms 40 and 41 draw the same content and differ only in /Resources. The appearance 42 uses
    // both, 41 as Off and 40 as On. The last argument gives the page the name Im for image 20.
    GraphicsDocument doc("form_oracle",
        {{20, image}, {40, Form("", "/Im Do")}, {41, Form("/Resources<</XObject<</Im 20 0 R>>>>", "/Im Do")},
            {42, "<</N<</Off 41 0 R/On 40 0 R>>>>"}},
        "/Resources<</XObject<</Im 20 0 R>>>>");
    auto page = std::make_shared<PageRepository>(doc.repository());
    // The page gets a clone because the shared pointer will delete what it holds, while the parsed
    // dictionary stays with the document.
    page->SetResources(std::shared_ptr<PDFObjectDictionary>(
        GetDictionaryObject(PDFObjectCast<PDFObjectDictionary>(doc.Object(3))->Get("Resources"), &doc.file())
            ->Clone()));
    std::shared_ptr<Resource> placed = page->GetResource("Im", ResourceKind::XObject);
    ASSERT_TRUE(placed);

    // The form without Resources, drawing the page's image, is written anew
    // with its own; the one with Resources keeps its object.
    PDFObjectReference inheritingRef(40, 0), ownRef(41, 0);
    // The page is passed as context so that form 40, which has no /Resources, can find Im through
    // it.
    auto inheriting = std::dynamic_pointer_cast<XObjectForm>(doc.repository().GetXObject(&inheritingRef, page));
    auto own = std::dynamic_pointer_cast<XObjectForm>(doc.repository().GetXObject(&ownRef, page));
    ASSERT_TRUE(inheriting && own);
    CElement_Graphics_State state;
    state.matrix = Math::Matrix(10, 0, 0, 10, 0, 0);
    auto content = std::make_shared<PageElementSequence>();
    content->Add(std::make_shared<RasterImage>("Im", state, std::static_pointer_cast<XObject>(placed)));
    inheriting->SetContent(content);
    // Isolated, not knockout, no colour space: the group read back at the end must therefore hold
    // /I and /S and nothing else.
    inheriting->SetTransparencyGroup(true, false, nullptr);

    // The order matters: below, index 0 is the inheriting form, 1 the form with its own resources,
    // 2 the appearance dictionary.
    std::vector<std::unique_ptr<PDFObject>> saved;
    saved.push_back(inheriting->Save(doc.repository()));
    saved.push_back(own->Save(doc.repository()));
    // The appearance streams are new forms, written as new objects.
    AppearanceDictionary appearance;
    PDFObjectReference ap(42, 0);
    ASSERT_TRUE(appearance.Load(&ap, doc.repository()));
    // Both forms share one content sequence, so their written streams can differ only in the name
    // given to the image.
    std::dynamic_pointer_cast<XObjectForm>(appearance.GetNormal("On")->GetXObject())->SetContent(content);
    saved.push_back(appearance.Save(doc.repository()));
    auto* written = PDFObjectCast<PDFObjectReference>(saved[0].get());
    ASSERT_TRUE(written);
    EXPECT_NE(written->GetNumber(), 40u);
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(saved[1].get())->GetNumber(), 41u);
    // The appearance's save answers with the dictionary itself, not a reference, so /N and then
    // /On are looked up directly in it.
    auto* on = PDFObjectCast<PDFObjectReference>(static_cast<PDFObjectDictionary&>(*saved[2]).Get("N")
            ? GetDictionaryObject(static_cast<PDFObjectDictionary&>(*saved[2]).Get("N"), nullptr)->Get("On")
            : nullptr);
    ASSERT_TRUE(on);

    const std::string path = doc.SaveWith("form_oracle_saved", saved);
    const std::string check = Qpdf("--check " + Quote(path));
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;

    // The form drawn by the page takes the page's name for the image; the
    // appearance, drawn in no page, names it anew.
    const std::pair<uint32_t, std::string> forms[] = {{written->GetNumber(), "Im"}, {on->GetNumber(), "X0"}};
    for (const auto& [number, name] : forms) {
        SCOPED_TRACE(number);
        const std::string object = std::to_string(number);
        const std::string dictionary = Qpdf("--show-object=" + object + " " + Quote(path));
        // Entries are matched as substrings of qpdf's own spacing. The matrix is matched only up
        // to its first number, leaving the format of the rest open.
        const std::vector<std::string> entries = {"/Subtype /Form", "/Type /XObject", "/Filter /FlateDecode",
            "/Matrix [ 1", "/Resources << /XObject << /" + name + " 20 0 R >> >>"};
        for (const std::string& entry : entries) {
            EXPECT_NE(dictionary.find(entry), std::string::npos) << entry << " in " << dictionary;
        }
        EXPECT_EQ(dictionary.find("/FormType"), std::string::npos) << dictionary;
        // qpdf undoes the Flate filter here, so the comparison is with plain operators: the scale
        // of 10 set above comes back as the cm line.
        const std::string data = Qpdf("--show-object=" + object + " --filtered-stream-data " + Quote(path));
        EXPECT_EQ(data, "q\n10.0000 0.0000 0.0000 10.0000 0.0000 0.0000 cm\n/" + name + " Do\nQ\n");
    }
    // Only the inheriting form was given a group, so this check stands outside the loop.
    const std::string group = Qpdf("--show-object=" + std::to_string(written->GetNumber()) + " " + Quote(path));
    EXPECT_NE(group.find("/Group << /I true /S /Transparency >>"), std::string::npos) << group;
}
