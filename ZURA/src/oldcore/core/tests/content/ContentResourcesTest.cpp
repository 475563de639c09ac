/*
 * Writes small PDF files, opens them and checks how names in a page's resource dictionary become
 * shared resource objects. A lookup goes from a PageRepository, which lists what was asked for by
 * kind and name, to the document's Repository, which finds or loads the resource by object number.
 * The tests follow that path through sharing and release, choice of class, naming, saving, and
 * loading that meets itself again. Many checks compare pointers, because identity is what the
 * cache promises. Only resources that were requested or named are listed, so the order of lookups
 * in a test often decides its result.
 */
#include "doc_test_document.h"
#include "font_test_util.h"
#include "pdf_test_writer.h"

#include "content/PageElementSequence.h"
#include "cos/PDFObjectWrapper.h"
#include "cos/OutputBuffer.h"
#include "fonts/FontResource.h"
#include "graphics/ColorSpace.h"
#include "graphics/Graphics_State.h"
#include "resources/PageRepository.h"
#include "graphics/Pattern.h"
#include "resources/Repository.h"
#include "graphics/Shading.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Core;

namespace {

// A document of pages whose resources and content the test states, plus
// any other objects (numbered from 20).
struct ResourceDocument {
    // Page i becomes object 3 + i and its content object 13 + i, so page 0 is object 3 with
    // content 13. Numbers from 20 are left to the caller, and a test with many pages must keep
    // these ranges apart.
    explicit ResourceDocument(const std::string& name, const std::vector<std::string>& pageResources,
        const std::map<int, std::string>& objects = {}, const std::vector<std::string>& contents = {})
    {
        fonttest::UseBuildResources();
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        std::string kids;
        for (size_t i = 0; i < pageResources.size(); ++i) {
            const int number = 3 + static_cast<int>(i);
            kids += std::to_string(number) + " 0 R ";
            std::string page = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources " + pageResources[i];
            // The contents list may be shorter than the list of pages; pages past its end get no
            // Contents entry.
            if (i < contents.size()) {
                writer.Object(10 + number, "<</Length " + std::to_string(contents[i].size()) + ">>stream\n" +
                    contents[i] + "\nendstream");
                page += "/Contents " + std::to_string(10 + number) + " 0 R";
            }
            writer.Object(number, page + ">>");
        }
        // The page tree is written after the loop because its Kids array needs the number of every
        // page. Order in the file doesn't matter, since objects are found by number.
        writer.Object(2, "<</Type/Pages/Count " + std::to_string(pageResources.size()) + "/Kids[" + kids + "]>>");
        for (const auto& [number, body] : objects)
            writer.Object(number, body);
        // A constructor can't use the ASSERT macros, which return from the function, so a failed
        // open is recorded and the test goes on.
        EXPECT_TRUE(document.Open(writer.Write(name + ".pdf", "/Root 1 0 R")));
    }

    Repository& repository() { return *document.GetRepository(); }

    // The page's resource dictionary, read from the file.
    std::shared_ptr<PageRepository> Page(int index)
    {
        // Every call gives a new PageRepository with its own clone of the dictionary, even for the
        // same index. Two results for page 0 list their names separately but share the document's
        // cache.
        auto page = std::make_shared<PageRepository>(repository());
        const CPDF_Dictionary* holder = document.GetPageWithoutLoad(index)->GetPageObject()->GetResources();
        page->SetResources(std::shared_ptr<PDFObjectDictionary>(holder->Get_Dictionary(&document.GetFile())->Clone()));
        return page;
    }

    // Owns the repository that every page refers to. Tests declare their pages and resources after
    // this struct, so those are destroyed first.
    TestDocument document;
};

// A form XObject stream with the given content and extra dictionary entries.
std::string Form(const std::string& content, const std::string& entries = "")
{
    // Length counts the content alone, without the line break before endstream: "/L Do" gives 5.
    // Extra entries go inside the dictionary, so a form has Resources only if the caller passes
    // them.
    return "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]" + entries + "/Length " + std::to_string(content.size()) +
        ">>stream\n" + content + "\nendstream";
}

std::string ImageStream(const std::string& entries)
{
    // One pixel of one 8-bit gray component needs exactly one byte, which is the single x in the
    // stream.
    return "<</Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray" + entries +
        "/Length 1>>stream\nx\nendstream";
}

uint32_t NumberOf(const std::shared_ptr<Resource>& resource)
{
    // Zero stands for both a null resource and one made from a direct object, which has no
    // reference. No real object can have that number, so the two can't be confused with an
    // indirect resource.
    return resource && resource->GetReference() ? resource->GetReference()->GetNumber() : 0;
}

// A resource whose kind is none of those the tests look up, made to check that the repository
// refuses to cache it. Its overrides do nothing because it is never loaded or saved.
class OddResource : public Resource {
public:
    OddResource() : Resource(static_cast<ResourceKind>(7)) {}

protected:
    void DoLoad(PDFObject*, Repository&, const std::shared_ptr<PageRepository>&) override {}
    std::unique_ptr<PDFObject> DoSave(Repository&) override { return nullptr; }
    void DoUnload() override {}
};

} // namespace

TEST(ContentResources, OneResourcePerIndirectObjectPerDocument)
{
    // The second page names object 20 twice, once with generation 5, to show that the cache goes
    // by object number alone. Both pages write the same Indexed array directly, which gives it no
    // number to be shared by.
    ResourceDocument doc("shared",
        {"<</XObject<</Im1 20 0 R>>/ColorSpace<</C0[/Indexed/DeviceRGB 1 <000000FFFFFF>]>>/Font<</F1 21 0 R>>>>",
            "<</XObject<</Other 20 0 R/Gen 20 5 R>>/ColorSpace<</C0[/Indexed/DeviceRGB 1 <000000FFFFFF>]>>>>"},
        {{20, ImageStream("")}, {21, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}});
    auto first = doc.Page(0), second = doc.Page(1);
    std::shared_ptr<Resource> image = first->GetResource("Im1", ResourceKind::XObject);
    ASSERT_TRUE(image);
    EXPECT_EQ(NumberOf(image), 20u);
    // Other names, other pages, other generation numbers: the same resource.
    EXPECT_EQ(second->GetResource("Other", ResourceKind::XObject), image);
    EXPECT_EQ(second->GetResource("Gen", ResourceKind::XObject), image);
    // A direct colour-space array is made anew for every dictionary.
    std::shared_ptr<Resource> space = first->GetResource("C0", ResourceKind::ColorSpace);
    ASSERT_TRUE(space);
    EXPECT_NE(second->GetResource("C0", ResourceKind::ColorSpace), space);
    // Within one dictionary even a direct space is made only once, because the page lists it under
    // its name after the first request.
    EXPECT_EQ(first->GetResource("C0", ResourceKind::ColorSpace), space);
    EXPECT_EQ(NumberOf(space), 0u);
    // A device space is a single built-in object, so the base can be checked by pointer.
    EXPECT_EQ(std::static_pointer_cast<ColorSpaceIndexed>(space)->GetBase(), ColorSpaceDeviceRgb::Get());

    // Once nothing holds it, a resource is read again into a new object.
    std::weak_ptr<Resource> old = image;
    // The test and both pages hold the image, and all three must let go before it can expire. The
    // weak pointer doesn't count as a holder, so its expiry shows that the document's cache
    // doesn't keep images alive.
    image.reset();
    first->Clear();
    second->Clear();
    EXPECT_TRUE(old.expired());
    // Clear empties the list of resources but leaves the dictionary, so the same name can be
    // looked up again.
    std::shared_ptr<Resource> again = first->GetResource("Im1", ResourceKind::XObject);
    ASSERT_TRUE(again);
    EXPECT_EQ(NumberOf(again), 20u);
    EXPECT_TRUE(again->IsLoaded());
    // A font stays among the document's recent fonts when its page lets it
    // go, and the next page that names it gets the same font.
    std::shared_ptr<Resource> font = first->GetResource("F1", ResourceKind::Font);
    ASSERT_TRUE(font);
    std::weak_ptr<Resource> kept = font;
    font.reset();
    first->Clear();
    ASSERT_FALSE(kept.expired());
    EXPECT_EQ(first->GetResource("F1", ResourceKind::Font), kept.lock());

    // A null object gives a null font instead of an exception.
    EXPECT_FALSE(doc.repository().GetFont(nullptr, nullptr));
    EXPECT_FALSE(first->GetResource("Missing", ResourceKind::XObject));
    // Names belong to a kind: Im1 exists among the XObjects, but a request for a font of that name
    // finds nothing.
    EXPECT_FALSE(first->GetResource("Im1", ResourceKind::Font));
}

// The fonts kept after their pages let them go are the 16 named last: the
// font named longest ago goes, and one named again moves to the front.
TEST(ContentResources, TheDocumentKeepsItsSixteenLastFonts)
{
    // Seventeen fonts are one more than the document keeps. F0 is object 20 and F16 is object 36,
    // all separate objects although they name the same base font.
    std::string fonts;
    std::map<int, std::string> objects;
    for (int i = 0; i < 17; ++i) {
        fonts += "/F" + std::to_string(i) + " " + std::to_string(20 + i) + " 0 R";
        objects[20 + i] = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
    }
    ResourceDocument doc("recent", {"<</Font<<" + fonts + ">>>>"}, objects);
    auto page = doc.Page(0);
    std::vector<std::weak_ptr<Resource>> named;
    for (int i = 0; i < 17; ++i) {
        // Only weak pointers are kept here, while the page holds all seventeen fonts. F0 is
        // therefore still alive after F16 pushes it out of the recent fonts, and expires only when
        // the page is cleared.
        named.push_back(page->GetResource("F" + std::to_string(i), ResourceKind::Font));
        ASSERT_FALSE(named.back().expired());
    }
    // Another page names F1 again: F2 is the oldest now after F0.
    auto other = doc.Page(0);
    // The recent fonts now run from F1, the newest, through F16 down to F2. Without this request
    // F1 would be the oldest and would go next instead of F2.
    EXPECT_EQ(other->GetResource("F1", ResourceKind::Font), named[1].lock());
    other->Clear();
    page->Clear();
    EXPECT_TRUE(named[0].expired());
    for (int i = 1; i < 17; ++i)
        EXPECT_FALSE(named[i].expired()) << "F" << i;
    // Read again, F0 is kept and F2, now the oldest, goes.
    auto again = page->GetResource("F0", ResourceKind::Font);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsLoaded());
    again.reset();
    page->Clear();
    EXPECT_TRUE(named[2].expired());
    EXPECT_FALSE(named[1].expired());
}

TEST(ContentResources, EachKindMakesTheClassItsObjectNames)
{
    // Each kind gets entries that should load beside entries that should be refused, such as a
    // plain dictionary where a stream is needed, an unknown type number or a missing type.
    ResourceDocument doc("kinds",
        {"<</XObject<</A 30 0 R/Form 31 0 R/PS 32 0 R/Bad 33 0 R/NotStream 34 0 R>>"
         "/ColorSpace<</RGB/RGB/DeviceRGB 40 0 R/Pat[/Pattern/DeviceRGB]/Cal[/CalRGB<<>>]/Unknown[/Foo]/Sep 41 0 R>>"
         "/Shading<</Axial 50 0 R/Mesh 51 0 R/MeshStream 52 0 R/None 53 0 R>>"
         "/Pattern<</Tiling 60 0 R/Shade 61 0 R/Wrong 62 0 R>>"
         "/ExtGState<</GS 70 0 R/Not 71 0 R>>"
         "/Properties<</OC1 80 0 R/OC2 81 0 R/NoType 82 0 R/Foo 83 0 R>>"
         "/Font<</F 90 0 R/NoSubtype 91 0 R>>>>"},
        {{30, "<</Subtype/Alpha/Length 0>>stream\n\nendstream"}, {31, "<</Length 0>>stream\n\nendstream"},
            {32, "<</Subtype/PS/Length 0>>stream\n\nendstream"},
            {33, "<</Subtype/Image/ColorSpace 33 0 R/Length 0>>stream\n\nendstream"}, {34, "<</Subtype/Form>>"},
            {40, "[/ICCBased 42 0 R]"}, {41, "[/Separation/Spot/DeviceCMYK 43 0 R]"},
            {42, "<</N 3/Length 0>>stream\n\nendstream"}, {43, "<</FunctionType 2/Domain[0 1]/N 1>>"},
            {50, "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 1]/Function 43 0 R>>"}, {51, "<</ShadingType 4>>"},
            {52, "<</ShadingType 4/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Length 0>>stream\n\nendstream"},
            {53, "<</ShadingType 9>>"}, {60, "<</PatternType 1/Length 0>>stream\n\nendstream"},
            {61, "<</PatternType 2>>"}, {62, "<</PatternType 1>>"}, {70, "<</LW 2>>"}, {71, "5"},
            {80, "<</Type/OCG/Name(Layer)>>"}, {81, "<</Type/OCMD/OCGs 80 0 R>>"}, {82, "<</Name(x)>>"},
            {83, "<</Type/Foo>>"}, {90, "<</Type/Font/Subtype/Type1/BaseFont/Arial>>"}, {91, "<</Type/Font>>"}});
    auto page = doc.Page(0);
    // The cast gives null both when nothing was found and when the resource is of another class,
    // so one check covers both. Repeated calls return the resource the page has already listed.
    auto xobject = [&](const char* name) {
        return std::dynamic_pointer_cast<XObject>(page->GetResource(name, ResourceKind::XObject));
    };
    ASSERT_TRUE(xobject("A"));
    // Object 30 has the subtype Alpha and still becomes an image, while object 31 has no subtype
    // at all and becomes a form.
    EXPECT_EQ(xobject("A")->GetXObjectKind(), XObject::Image);
    ASSERT_TRUE(xobject("Form"));
    EXPECT_EQ(xobject("Form")->GetXObjectKind(), XObject::Form);
    ASSERT_TRUE(xobject("PS"));
    EXPECT_EQ(xobject("PS")->GetXObjectKind(), XObject::PostScript);
    // A PostScript XObject has no box of its own; it reports one with flag1 set and a zero corner.
    EXPECT_EQ(xobject("PS")->GetBBox().x2, 0);
    EXPECT_TRUE(xobject("PS")->GetBBox().flag1);
    // An image whose colour space is itself (a stream) falls back to gray.
    ASSERT_TRUE(xobject("Bad"));
    EXPECT_EQ(std::static_pointer_cast<XObjectImage>(xobject("Bad"))->GetColorSpace(), ColorSpaceDeviceGray::Get());
    // Object 34 has the right subtype but is a bare dictionary, and an XObject must be a stream.
    EXPECT_FALSE(xobject("NotStream"));

    auto space = [&](const char* name) {
        return std::dynamic_pointer_cast<ColorSpace>(page->GetResource(name, ResourceKind::ColorSpace));
    };
    // The dictionary maps RGB to the name RGB, which leads to the same built-in object as
    // DeviceRGB.
    EXPECT_EQ(space("RGB"), ColorSpaceDeviceRgb::Get());
    // The family names are built in whatever the dictionary says.
    EXPECT_EQ(space("DeviceRGB"), ColorSpaceDeviceRgb::Get());
    EXPECT_EQ(space("Pattern"), ColorSpacePattern::Get());
    ASSERT_TRUE(space("Pat"));
    // A pattern space with an underlying space carries data of its own, so it can't be the shared
    // plain Pattern object.
    EXPECT_NE(space("Pat"), ColorSpacePattern::Get());
    EXPECT_EQ(std::static_pointer_cast<ColorSpacePattern>(space("Pat"))->GetUnderlying(), ColorSpaceDeviceRgb::Get());
    ASSERT_TRUE(space("Cal"));
    EXPECT_EQ(space("Cal")->GetFamily(), ColorSpace::CieRgb);
    EXPECT_FALSE(space("Unknown"));
    ASSERT_TRUE(space("Sep"));
    EXPECT_EQ(std::static_pointer_cast<ColorSpaceSeparation>(space("Sep"))->GetAlternate(), ColorSpaceDeviceCmyk::Get());

    auto shading = [&](const char* name) {
        return std::dynamic_pointer_cast<Shading>(page->GetResource(name, ResourceKind::Shading));
    };
    ASSERT_TRUE(shading("Axial"));
    EXPECT_EQ(shading("Axial")->GetShadingType(), 2);
    // Type 4 is a mesh whose data lives in a stream. Object 51 is only a dictionary and is
    // refused, while object 52 has the same type as a stream and loads.
    EXPECT_FALSE(shading("Mesh"));
    ASSERT_TRUE(shading("MeshStream"));
    EXPECT_EQ(shading("MeshStream")->GetShadingType(), 4);
    // Shading types run from 1 to 7, so 9 gives no resource.
    EXPECT_FALSE(shading("None"));

    auto pattern = [&](const char* name) {
        return std::dynamic_pointer_cast<Pattern>(page->GetResource(name, ResourceKind::Pattern));
    };
    // The two pattern types differ in form: a tiling pattern has content and must be a stream, so
    // the dictionary in object 62 is refused, while type 2 loads from a dictionary.
    ASSERT_TRUE(pattern("Tiling"));
    EXPECT_EQ(pattern("Tiling")->GetPatternType(), 1);
    ASSERT_TRUE(pattern("Shade"));
    EXPECT_EQ(pattern("Shade")->GetPatternType(), 2);
    EXPECT_FALSE(pattern("Wrong"));

    EXPECT_TRUE(page->GetResource("GS", ResourceKind::ExtGState));
    // Object 71 is the number 5, and a graphics state must be a dictionary.
    EXPECT_FALSE(page->GetResource("Not", ResourceKind::ExtGState));
    EXPECT_TRUE(page->GetResource("OC1", ResourceKind::Properties));
    EXPECT_TRUE(page->GetResource("OC2", ResourceKind::Properties));
    // A property list becomes a resource only if its Type is OCG or OCMD; a missing Type and an
    // unknown one are both turned away.
    EXPECT_FALSE(page->GetResource("NoType", ResourceKind::Properties));
    EXPECT_FALSE(page->GetResource("Foo", ResourceKind::Properties));
    EXPECT_TRUE(page->GetResource("F", ResourceKind::Font));
    // A font without a Subtype throws, unlike the unusable entries above, which give null. Callers
    // that look up fonts must be ready for both outcomes.
    EXPECT_THROW(page->GetResource("NoSubtype", ResourceKind::Font), std::runtime_error);
}

TEST(ContentResources, NewNamesSkipNamesInUse)
{
    ResourceDocument doc("names", {"<</Font<</F0 20 0 R/F2 21 0 R/F1 22 0 R>>>>"},
        {{20, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
            {21, "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman>>"},
            {22, "<</Type/Font/Subtype/Type1/BaseFont/Courier>>"},
            {23, "<</Type/Font/Subtype/Type1/BaseFont/Symbol>>"}});
    // No page names object 23, so it is fetched straight from the repository and no page has a
    // name for it yet.
    PDFObjectReference extra(23, 0);
    std::shared_ptr<Resource> newFont = doc.repository().GetFont(&extra, nullptr);
    ASSERT_TRUE(newFont);

    auto page = doc.Page(0);
    page->GetResource("F0", ResourceKind::Font);
    page->GetResource("F2", ResourceKind::Font);
    // F0 and F2 listed: the count 2 gives F2, taken, so F3.
    EXPECT_EQ(page->GetResourceName(newFont), "F3");
    // The first call listed the font under F3, so asking again finds that entry and doesn't use up
    // another name.
    EXPECT_EQ(page->GetResourceName(newFont), "F3");

    auto listed = doc.Page(0);
    listed->GetResource("F0", ResourceKind::Font);
    std::shared_ptr<Resource> f1 = listed->GetResource("F1", ResourceKind::Font);
    // With F0 and F1 listed the count is 2, and F2 is free. The dictionary does have an F2, but it
    // was never requested here, and only listed names count as taken.
    EXPECT_EQ(listed->GetResourceName(newFont), "F2");
    EXPECT_EQ(listed->GetResourceName(f1), "F1");
    // The three are F0, F1 and the new F2; asking for the name of F1 added nothing.
    EXPECT_EQ(listed->GetMap(ResourceKind::Font).size(), 3u);

    // A built-in colour space is named by its family and listed nowhere.
    EXPECT_EQ(listed->GetResourceName(ColorSpaceDeviceCmyk::Get()), "DeviceCMYK");
    EXPECT_TRUE(listed->GetMap(ResourceKind::ColorSpace).empty());
    EXPECT_EQ(listed->GetResourceName(nullptr), "");
}

TEST(ContentResources, FormsWithoutResourcesUseThoseOfTheirPage)
{
    ResourceDocument doc("parent", {"<</XObject<</Fm 20 0 R/X0 22 0 R>>/Font<</F1 21 0 R>>>>"},
        {{20, Form("/F1 12 Tf (a) Tj")}, {21, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}, {22, ImageStream("")},
            {23, ImageStream("")}});
    auto page = doc.Page(0);
    // Loading the form also reads its content, which names F1. The form has no Resources entry, so
    // that name has to be looked up through the page that asked for the form.
    auto form = std::dynamic_pointer_cast<XObjectForm>(page->GetResource("Fm", ResourceKind::XObject));
    ASSERT_TRUE(form);
    std::shared_ptr<PageRepository> own = form->GetRepository();
    ASSERT_TRUE(own);
    // The form's content named F1, found through the page.
    EXPECT_TRUE(own->GetMap(ResourceKind::Font).empty());
    EXPECT_EQ(own->GetResource("F1", ResourceKind::Font), page->GetResource("F1", ResourceKind::Font));
    // A new name in the form avoids the page's names but stays in the form.
    PDFObjectReference other(23, 0);
    std::shared_ptr<Resource> image = doc.repository().GetXObject(&other, nullptr);
    // X0 must be listed on the page before the form asks for a name, so that there is a taken name
    // to avoid.
    page->GetResource("X0", ResourceKind::XObject);
    const std::string name = own->GetResourceName(image);
    EXPECT_NE(name, "X0");
    EXPECT_NE(name, "Fm");
    // The exact new name isn't fixed by the test; what counts is that the form lists it once and
    // the page doesn't learn of it.
    EXPECT_EQ(own->GetMap(ResourceKind::XObject).count(name), 1u);
    EXPECT_FALSE(page->HasResourceName(ResourceKind::XObject, name));
    // A name the page gives a resource is taken over by the form.
    std::shared_ptr<Resource> listed = page->GetResource("X0", ResourceKind::XObject);
    EXPECT_EQ(own->GetResourceName(listed), "X0");
}

TEST(ContentResources, SavingWritesEveryListedName)
{
    ResourceDocument doc("save", {"<</XObject<</A 20 0 R/B 20 0 R>>/ColorSpace<</CS0/DeviceRGB>>>>"},
        {{20, ImageStream("")}});
    auto page = doc.Page(0);
    // Nothing has been requested yet, so there is nothing to write and Save gives null, although
    // the dictionary in the file has entries.
    EXPECT_FALSE(page->Save());
    // A and B lead to the same resource, but the list goes by name, so both entries have to
    // survive saving.
    page->GetResource("A", ResourceKind::XObject);
    page->GetResource("B", ResourceKind::XObject);
    // A built-in space reached through a dictionary name is listed under that name. It is written
    // back as DeviceRGB, since it has no object number to refer to.
    page->GetResource("CS0", ResourceKind::ColorSpace);
    std::unique_ptr<PDFObjectDictionary> saved = page->Save();
    ASSERT_TRUE(saved);
    CMemory_Output_Buffer out;
    saved->Save(out, true);
    // The whole text is compared, so the order of kinds and of names is checked too: ColorSpace
    // comes before XObject although it was requested last.
    EXPECT_EQ(out.TakeString(), "<</ColorSpace<</CS0/DeviceRGB>>/XObject<</A 20 0 R/B 20 0 R>>>>");
}

TEST(ContentResources, AddResourceCachesByKind)
{
    ResourceDocument doc("add", {"<<>>"});
    auto image = std::make_shared<XObjectPostScript>();
    // The file has no object 77, so getting the same pointer back below proves that the answer
    // comes from the cache.
    EXPECT_TRUE(doc.repository().AddResource(77, image));
    PDFObjectReference reference(77, 0);
    EXPECT_EQ(doc.repository().GetXObject(&reference, nullptr), image);
    // An unknown kind and a null resource are both refused with false rather than an exception.
    EXPECT_FALSE(doc.repository().AddResource(78, std::make_shared<OddResource>()));
    EXPECT_FALSE(doc.repository().AddResource(78, nullptr));
}

// Resources that name themselves, directly or through others, load once;
// the request that would re-enter gets nothing, as for an unknown name.
TEST(ContentResources, SelfReferencesLoadOnceInsteadOfRecursing)
{
    std::string chain;
    std::map<int, std::string> objects = {
        // A form that draws itself, and two forms that draw each other.
        {20, Form("/Self Do", "/Resources<</XObject<</Self 20 0 R>>>>")},
        {21, Form("/B Do", "/Resources<</XObject<</B 22 0 R>>>>")},
        {22, Form("/A Do", "/Resources<</XObject<</A 21 0 R>>>>")},
        // A form without resources drawing itself through its page.
        {23, Form("/Loop Do")},
        // Images whose soft mask and mask are themselves.
        {24, ImageStream("/SMask 24 0 R")},
        {25, ImageStream("/Mask 25 0 R")},
        // An Indexed space based on itself, and one based on an ICCBased
        // space whose alternate is the Indexed space.
        {26, "[/Indexed 26 0 R 1 <00FF>]"},
        {27, "[/Indexed 28 0 R 1 <00FF>]"},
        {28, "[/ICCBased 29 0 R]"},
        {29, "<</N 3/Alternate 27 0 R/Length 0>>stream\n\nendstream"},
    };
    ResourceDocument doc("self",
        {"<</XObject<</F 20 0 R/A 21 0 R/Loop 23 0 R/S 24 0 R/M 25 0 R>>/ColorSpace<</I 26 0 R/J 27 0 R>>>>"}, objects);
    auto page = doc.Page(0);

    // While object 20 loads, its content asks for Self, which is object 20 again. That request
    // gets nothing, and a name without a resource isn't listed, so the map stays empty.
    auto self = std::dynamic_pointer_cast<XObjectForm>(page->GetResource("F", ResourceKind::XObject));
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->GetRepository()->GetMap(ResourceKind::XObject).empty());

    // Loading A reads its content and loads B, whose content asks for A while A is still loading.
    // So A lists B, but B lists nothing. Had B been requested first, the roles would be reversed.
    auto a = std::dynamic_pointer_cast<XObjectForm>(page->GetResource("A", ResourceKind::XObject));
    ASSERT_TRUE(a);
    auto b = std::dynamic_pointer_cast<XObjectForm>(a->GetRepository()->GetMap(ResourceKind::XObject).at("B"));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->GetRepository()->GetMap(ResourceKind::XObject).empty());
    // Once loaded, the forms find each other in the cache.
    EXPECT_EQ(b->GetRepository()->GetResource("A", ResourceKind::XObject), a);

    // This form reaches itself through the page's dictionary rather than its own. The inner
    // request fails, and the form still loads.
    EXPECT_TRUE(page->GetResource("Loop", ResourceKind::XObject));

    auto softMasked = std::dynamic_pointer_cast<XObjectImage>(page->GetResource("S", ResourceKind::XObject));
    ASSERT_TRUE(softMasked);
    // Only the mask that would re-enter is left out; the image itself is usable.
    EXPECT_FALSE(softMasked->GetSoftMask());
    auto masked = std::dynamic_pointer_cast<XObjectImage>(page->GetResource("M", ResourceKind::XObject));
    ASSERT_TRUE(masked);
    EXPECT_FALSE(masked->GetMask());

    auto indexed = std::dynamic_pointer_cast<ColorSpaceIndexed>(page->GetResource("I", ResourceKind::ColorSpace));
    ASSERT_TRUE(indexed);
    // An Indexed space loads even when its base can't be had, so code that uses GetBase must
    // expect null.
    EXPECT_FALSE(indexed->GetBase());
    auto cycle = std::dynamic_pointer_cast<ColorSpaceIndexed>(page->GetResource("J", ResourceKind::ColorSpace));
    ASSERT_TRUE(cycle);
    // Object 27 asks for 28, which reads stream 29, whose alternate is 27 again and still loading.
    // N is 3, so the default taken instead is DeviceRGB.
    auto icc = std::dynamic_pointer_cast<ColorSpaceIccBased>(cycle->GetBase());
    ASSERT_TRUE(icc);
    // The alternate that would re-enter is replaced by the default for N.
    EXPECT_EQ(icc->GetAlternate(), ColorSpaceDeviceRgb::Get());
}

// A resource loaded again from its object, while the document still holds
// it, meets itself in the cache: the request that would re-enter gets
// nothing there too, so a soft mask or a form never holds itself (drawing
// or measuring it would recurse without end).
TEST(ContentResources, ResourcesLoadedAgainDoNotTakeThemselves)
{
    ResourceDocument doc("reload", {"<</XObject<</S 24 0 R/F 20 0 R/L 23 0 R>>>>"},
        {{20, Form("/Self Do", "/Resources<</XObject<</Self 20 0 R>>>>")}, {23, Form("/L Do")},
            {24, ImageStream("/SMask 24 0 R")}});
    auto page = doc.Page(0);
    auto image = std::dynamic_pointer_cast<XObjectImage>(page->GetResource("S", ResourceKind::XObject));
    auto form = std::dynamic_pointer_cast<XObjectForm>(page->GetResource("F", ResourceKind::XObject));
    auto loop = std::dynamic_pointer_cast<XObjectForm>(page->GetResource("L", ResourceKind::XObject));
    // These three pointers keep the resources alive through every reload below, which is what lets
    // the cache offer an object to itself.
    ASSERT_TRUE(image && form && loop);
    // The second round checks that a reload leaves nothing behind that would make the next one
    // fail or find itself.
    for (int round = 0; round < 2; ++round) {
        image->Unload();
        form->Unload();
        loop->Unload();
        PDFObjectReference imageRef(24, 0), formRef(20, 0), loopRef(23, 0);
        // The image and the form F carry all they need, so they load without a page. The form L
        // has no Resources and can reach its own name only through the page passed to it.
        image->Load(&imageRef, doc.repository(), nullptr);
        form->Load(&formRef, doc.repository(), nullptr);
        loop->Load(&loopRef, doc.repository(), page);
        ASSERT_TRUE(image->IsLoaded() && form->IsLoaded() && loop->IsLoaded());
        EXPECT_FALSE(image->GetSoftMask());
        // The width takes masks into account, so an image that was its own soft mask would recurse
        // here. The result is the image's own width of 1.
        EXPECT_EQ(image->GetMaxWidth(), 1);
        EXPECT_TRUE(form->GetResources()->GetMap(ResourceKind::XObject).empty());
        EXPECT_TRUE(loop->GetResources()->GetMap(ResourceKind::XObject).empty());
        // The uses that would re-enter place nothing.
        EXPECT_TRUE(form->GetContent()->GetChildren().empty());
        EXPECT_TRUE(loop->GetContent()->GetChildren().empty());
    }
    // Outside its loading the form finds itself as any content would.
    EXPECT_EQ(form->GetResources()->GetResource("Self", ResourceKind::XObject), form);
    // The lookup above listed the form in its own resources, so it now holds itself through a
    // shared pointer. Clearing the list breaks that cycle; otherwise the form would never be
    // freed.
    form->GetResources()->Clear();
}

TEST(ContentResources, DeepChainsOfDistinctFormsStopAtTheBound)
{
    std::map<int, std::string> objects;
    // The forms make a ring: object 20 draws 21, and so on up to 519, which draws 20 again. None
    // repeats within 500 steps, so the check for objects already loading can't end the chain early
    // and only a depth bound can.
    const int forms = 500;
    for (int i = 0; i < forms; ++i) {
        const int next = 20 + (i + 1) % forms;
        objects[20 + i] = Form("/N Do", "/Resources<</XObject<</N " + std::to_string(next) + " 0 R>>>>");
    }
    ResourceDocument doc("chain", {"<</XObject<</First 20 0 R>>>>"}, objects);
    auto page = doc.Page(0);
    auto form = std::dynamic_pointer_cast<XObjectForm>(page->GetResource("First", ResourceKind::XObject));
    ASSERT_TRUE(form);
    int depth = 0;
    // Each form that could load its successor lists it as N. The walk ends at the form whose
    // request was refused because of the depth, which has an empty list.
    while (form && !form->GetRepository()->GetMap(ResourceKind::XObject).empty()) {
        form = std::dynamic_pointer_cast<XObjectForm>(form->GetRepository()->GetMap(ResourceKind::XObject).at("N"));
        ++depth;
    }
    // A range is checked instead of the exact bound, which may then change without breaking the
    // test, as long as ordinary nesting works and the stack stays small.
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 100);
}

TEST(ContentResources, DestroyingTheRepositoryUnloadsLiveResources)
{
    ResourceDocument doc("unload", {"<</XObject<</Fm 20 0 R>>/Font<</F1 21 0 R>>>>"},
        {{20, Form("/F1 1 Tf", "/Resources<</Font<</F1 21 0 R>>>>")},
            {21, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}});
    auto page = doc.Page(0);
    auto form = std::dynamic_pointer_cast<XObjectForm>(page->GetResource("Fm", ResourceKind::XObject));
    ASSERT_TRUE(form);
    // A second holder of the form's resources lets the test look into them after the form has been
    // unloaded.
    std::shared_ptr<PageRepository> own = form->GetRepository();
    EXPECT_EQ(own->GetMap(ResourceKind::Font).size(), 1u);
    // The form is unloaded while the page and the test still hold it. It must empty its own list
    // of resources as well as mark itself unloaded, because others may still hold that list.
    form->Unload();
    EXPECT_FALSE(form->IsLoaded());
    EXPECT_TRUE(own->GetMap(ResourceKind::Font).empty());
    // A resource from a direct object is never unloaded.
    auto direct = std::make_shared<ColorSpaceIndexed>();
    // An array that isn't an indirect object leaves no reference to read the space from again, so
    // unloading would lose it for good. Even this empty array counts as loaded, and Unload leaves
    // it that way.
    PDFObjectArray array;
    direct->Load(&array, doc.repository(), nullptr);
    direct->Unload();
    EXPECT_TRUE(direct->IsLoaded());
}
