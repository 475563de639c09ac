// Appearance dictionaries: reading /N, /R and /D as single streams or state
// sub-dictionaries, looking appearances up by state, and writing a new /AP.
#include "graphics/graphics_test_document.h"

#include "annots/AppearanceDictionary.h"
#include "content/RasterImage.h"
#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObjectParser.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace Core;

namespace {

std::string Form(int size)
{
    return "<</Type/XObject/Subtype/Form/BBox[0 0 " + std::to_string(size)
        + " 10]/Resources<<>>/Length 0>>stream\n\nendstream";
}

// The written dictionary with every object number replaced by "#", for
// comparing structure.
std::string Shape(PDFObject& object)
{
    CMemory_Output_Buffer out;
    object.Save(out, true);
    return std::regex_replace(out.TakeString(), std::regex("[0-9]+ 0 R"), "# 0 R");
}

std::string Names(const std::set<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += "[" + name + "]";
    return out;
}

std::unique_ptr<PDFObject> Parse(const std::string& text)
{
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    return PDFObjectParser(buffer, nullptr).Load_Object(0, 0);
}

float Width(const std::shared_ptr<RasterImage>& appearance)
{
    return appearance && appearance->GetXObject() ? appearance->GetXObject()->GetBBox().x2 : -1;
}

// Forms 10 to 19 are appearance streams ten units high and as wide as their
// number; 20 is not a stream.
std::map<int, std::string> Objects()
{
    std::map<int, std::string> objects;
    for (int n = 10; n < 20; ++n)
        objects[n] = Form(n);
    objects[20] = "<</Not/AStream>>";
    objects[30] = "<</N 10 0 R/D<</Off 11 0 R/Yes 12 0 R>>>>";
    return objects;
}

} // namespace

TEST(AppearanceDictionary, LoadsSingleStreamsAndStates)
{
    struct Case {
        const char* ap;
        const char* normal; // widths by state: "state=width" ...
        const char* names;
        const char* saved;
    };
    const Case cases[] = {
        {"<</N 10 0 R>>", "=10", "[]", "<</N # 0 R>>"},
        {"<</N<</Off 11 0 R/Yes 12 0 R>>/D<</Off 13 0 R/Yes 14 0 R>>>>", "Off=11 Yes=12", "[Off][Yes]",
            "<</D<</Off # 0 R/Yes # 0 R>>/N<</Off # 0 R/Yes # 0 R>>>>"},
        // One state is still a sub-dictionary: the appearance has a name.
        {"<</N<</Yes 12 0 R>>>>", "Yes=12", "[Yes]", "<</N<</Yes # 0 R>>>>"},
        // Entries that are not references to streams are skipped.
        {"<</N<</A<</B 1>>/C 20 0 R/D 15 0 R/E 7>>/R 99 0 R>>", "D=15", "[D]", "<</N<</D # 0 R>>>>"},
        {"<</R 16 0 R/X 17 0 R>>", "", "[]", "<</R # 0 R>>"},
        {"<<>>", "", "", "<<>>"},
        {"30 0 R", "=10", "[][Off][Yes]", "<</D<</Off # 0 R/Yes # 0 R>>/N # 0 R>>"},
    };
    GraphicsDocument doc("appearance_load", Objects());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ap);
        std::unique_ptr<PDFObject> value =
            c.ap[0] == '<' ? Parse(c.ap) : std::make_unique<PDFObjectReference>(std::stoul(c.ap), 0);
        AppearanceDictionary appearance;
        ASSERT_TRUE(appearance.Load(value.get(), doc.repository()));
        std::string normal;
        for (const auto& [state, element] : appearance.GetNormalMap()) {
            normal += (normal.empty() ? "" : " ") + state + "=" + std::to_string(int(Width(element)));
            EXPECT_EQ(element->GetResourceName(), state);
        }
        EXPECT_EQ(normal, c.normal);
        EXPECT_EQ(Names(appearance.GetStateNames()), c.names);
        std::unique_ptr<PDFObjectDictionary> saved = appearance.Save(doc.repository());
        ASSERT_TRUE(saved);
        EXPECT_EQ(Shape(*saved), c.saved);
    }
}

TEST(AppearanceDictionary, LookupsAndChanges)
{
    GraphicsDocument doc("appearance_set", Objects());
    AppearanceDictionary appearance;
    PDFObjectReference ap(30, 0);
    ASSERT_TRUE(appearance.Load(&ap, doc.repository()));
    // No fallback between a named state and the single stream.
    EXPECT_EQ(Width(appearance.GetNormal()), 10);
    EXPECT_FALSE(appearance.GetNormal("Yes"));
    EXPECT_FALSE(appearance.GetDown());
    EXPECT_FALSE(appearance.GetRollover());
    EXPECT_EQ(Width(appearance.GetDown("Yes")), 12);

    // Anything but a dictionary loads nothing and changes nothing.
    PDFObjectReference notDictionary(11, 0);
    PDFObjectInt number(3);
    EXPECT_FALSE(appearance.Load(&notDictionary, doc.repository()));
    EXPECT_FALSE(appearance.Load(&number, doc.repository()));
    EXPECT_FALSE(appearance.Load(nullptr, doc.repository()));
    EXPECT_EQ(Names(appearance.GetStateNames()), "[][Off][Yes]");

    // Loading adds to what is there, replacing states of the same name.
    const std::shared_ptr<RasterImage> kept = appearance.GetDown("Yes");
    std::unique_ptr<PDFObject> more = Parse("<</D<</Off 18 0 R/On 19 0 R>>>>");
    ASSERT_TRUE(appearance.Load(more.get(), doc.repository()));
    EXPECT_EQ(Width(appearance.GetDown("Off")), 18);
    EXPECT_EQ(Width(appearance.GetDown("On")), 19);
    EXPECT_EQ(appearance.GetDown("Yes"), kept);

    // A set replaces the state; an appearance handed out stays valid.
    auto element = std::make_shared<RasterImage>("", CElement_Graphics_State(), nullptr);
    appearance.SetDown("Yes", element);
    EXPECT_EQ(appearance.GetDown("Yes"), element);
    EXPECT_EQ(Width(kept), 12);
    appearance.SetRollover("Over", element);
    EXPECT_EQ(Names(appearance.GetStateNames()), "[][Off][On][Over][Yes]");

    // The copy shares the appearances; Clear empties only its own maps.
    AppearanceDictionary copy = appearance;
    appearance.Clear();
    EXPECT_TRUE(appearance.GetStateNames().empty());
    EXPECT_FALSE(appearance.GetNormal());
    EXPECT_EQ(copy.GetDown("Yes"), element);
}

// Whether a map is written as one stream depends on the name the
// appearance holds, not on its key; each written form is listed in the
// repository under its new object.
TEST(AppearanceDictionary, SavedFormsAreListedUnderTheirObjects)
{
    GraphicsDocument doc("appearance_save", Objects());
    PDFObjectReference stream(10, 0);
    std::shared_ptr<XObject> form = doc.repository().GetXObject(&stream, nullptr);
    ASSERT_TRUE(form);
    AppearanceDictionary appearance;
    appearance.SetNormal("On", std::make_shared<RasterImage>("", CElement_Graphics_State(), form));
    appearance.SetDown(std::make_shared<RasterImage>("Down", CElement_Graphics_State(), form));
    // An appearance without an XObject has nothing to write.
    appearance.SetRollover("Off", std::make_shared<RasterImage>("", CElement_Graphics_State(), nullptr));
    std::unique_ptr<PDFObjectDictionary> saved = appearance.Save(doc.repository());
    ASSERT_TRUE(saved);
    // The appearance without an XObject leaves its map out.
    EXPECT_EQ(Shape(*saved), "<</D<</  # 0 R>>/N # 0 R>>");
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(saved->Get("N"))->GetNumber(), 10u);

    // A form made from the stream itself is written as a new object, which
    // the repository then hands out.
    appearance.Clear();
    std::unique_ptr<PDFObject> single = Parse("<</N 11 0 R>>");
    ASSERT_TRUE(appearance.Load(single.get(), doc.repository()));
    std::shared_ptr<XObject> made = appearance.GetNormal()->GetXObject();
    EXPECT_FALSE(made->GetReference());
    saved = appearance.Save(doc.repository());
    auto* reference = PDFObjectCast<PDFObjectReference>(saved->Get("N"));
    ASSERT_TRUE(reference);
    const uint32_t written = reference->GetNumber();
    EXPECT_NE(written, 11u);
    EXPECT_EQ(doc.repository().GetXObject(reference, nullptr), made);
    // Saved again, the form keeps the object it was written to.
    saved = appearance.Save(doc.repository());
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(saved->Get("N"))->GetNumber(), written);
}
