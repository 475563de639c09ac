// Form XObjects: what loading reads from the stream dictionary, the box
// through the matrix, and saving as a new Flate stream or keeping the
// object the form came from.
#include "graphics_test_document.h"

#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "cos/OutputBuffer.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/FormBudget.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "resources/SaveOptions.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Core;

namespace {

std::string Form(const std::string& entries, const std::string& content = "")
{
    return "<</Type/XObject/Subtype/Form" + entries + "/Length " + std::to_string(content.size()) + ">>stream\n"
        + content + "\nendstream";
}

const std::string kImage =
    "<</Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Length 1>>stream\nx\n"
    "endstream";

std::shared_ptr<XObjectForm> LoadForm(GraphicsDocument& doc, int number,
    const std::shared_ptr<PageRepository>& context = nullptr)
{
    PDFObjectReference reference(uint32_t(number), 0);
    return std::dynamic_pointer_cast<XObjectForm>(doc.repository().GetXObject(&reference, context));
}

std::string Written(PDFObject& object)
{
    CMemory_Output_Buffer out;
    object.Save(out, true);
    return out.TakeString();
}

// The stream a save answered with a reference to.
PDFObjectStream* SavedStream(GraphicsDocument& doc, const PDFObject& reference)
{
    return PDFObjectCast<PDFObjectStream>(doc.file().LoadObjByRef(static_cast<const PDFObjectReference&>(reference)));
}

// The written dictionary entry of a saved stream, or "" when absent.
std::string Entry(GraphicsDocument& doc, const PDFObject& reference, const char* key)
{
    PDFObjectStream* stream = SavedStream(doc, reference);
    PDFObject* value = stream ? stream->GetEntry(key) : nullptr;
    return value ? Written(*value) : std::string();
}

int32_t FilterOf(GraphicsDocument& doc, const PDFObject& reference)
{
    PDFObjectStream* stream = SavedStream(doc, reference);
    return stream ? stream->GetFilterKind() : -1;
}

std::string Content(GraphicsDocument& doc, const PDFObject& reference)
{
    PDFObjectStream* stream = SavedStream(doc, reference);
    return stream ? stream->GetDecodedData(&doc.file()) : std::string("<no stream>");
}

uint32_t NumberOf(const std::unique_ptr<PDFObject>& saved)
{
    auto* reference = PDFObjectCast<PDFObjectReference>(saved.get());
    return reference ? reference->GetNumber() : 0;
}

// A sequence that places the XObject once with the matrix.
std::shared_ptr<PageElementSequence> Placing(std::shared_ptr<XObject> xobject, const Math::Matrix& ctm = {})
{
    CElement_Graphics_State state;
    state.matrix = ctm;
    auto content = std::make_shared<PageElementSequence>();
    content->Add(std::make_shared<RasterImage>("", state, std::move(xobject)));
    return content;
}

// A save that rewrites forms, for as long as it lives.
struct ScopedRewriteForms {
    explicit ScopedRewriteForms(Repository& repository) : repository(repository)
    {
        SaveOptions options;
        options.options = SaveOptions::RewriteForms;
        repository.SetSaveOptions(options);
    }
    ~ScopedRewriteForms() { repository.SetSaveOptions(SaveOptions()); }
    Repository& repository;
};

} // namespace

TEST(XObjectForm, LoadReadsTheStreamDictionary)
{
    struct Case {
        const char* entries;
        int32_t formType;
        Math::Rectangle bbox;
        Math::Matrix matrix;
        const char* group; // colour space family, isolated, knockout; "" none
        uint32_t metadata;
        bool optionalContent;
    };
    const Case cases[] = {
        // Without /Matrix and /BBox: the identity and 0 0 0 0.
        {"", 1, {0, 0, 0, 0}, {}, "", 0, false},
        // The box is normalised.
        {"/BBox[10 20 0 5]/FormType 2", 2, {0, 5, 10, 20}, {}, "", 0, false},
        {"/BBox 30 0 R/Matrix 31 0 R/FormType/One", 1, {1, 2, 3, 4}, {2, 0, 0, 2, 5, 6}, "", 0, false},
        {"/BBox[0 0 1 /x]/Group<</S/Transparency/CS/DeviceRGB/I true>>", 1, {0, 0, 1, 0}, {}, "RGB I", 0, false},
        {"/Group<</K 32 0 R/I 7>>", 1, {}, {}, "K", 0, false},
        // Only a reference is kept as metadata.
        {"/Metadata 33 0 R/OC 34 0 R", 1, {}, {}, "", 33, true},
        {"/Metadata<</Type/Metadata>>", 1, {}, {}, "", 0, false},
    };
    std::map<int, std::string> objects = {{30, "[1 4 3 2]"}, {31, "[2 0 0 2 5 6]"}, {32, "true"},
        {33, Form("/Type/Metadata/Subtype/XML")}, {34, "<</Type/OCG/Name(Layer)>>"}};
    int number = 40;
    for (const Case& c : cases)
        objects[number++] = Form(c.entries);
    GraphicsDocument doc("form_load", objects);
    number = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        auto form = LoadForm(doc, number++);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->GetFormType(), c.formType);
        const Math::Rectangle& box = form->GetFormBBox();
        EXPECT_EQ(std::vector<float>({box.x1, box.y1, box.x2, box.y2}),
            std::vector<float>({c.bbox.x1, c.bbox.y1, c.bbox.x2, c.bbox.y2}));
        const Math::Matrix& m = form->GetMatrix();
        EXPECT_EQ(std::vector<float>({m.a, m.b, m.c, m.d, m.e, m.f}),
            std::vector<float>({c.matrix.a, c.matrix.b, c.matrix.c, c.matrix.d, c.matrix.e, c.matrix.f}));
        std::string group;
        if (const auto& g = form->GetTransparencyGroup()) {
            group = g->colorSpace ? (g->colorSpace->GetComponentCount() == 3 ? "RGB" : "?") : "";
            group += g->isolated ? (group.empty() ? "I" : " I") : "";
            group += g->knockout ? (group.empty() ? "K" : " K") : "";
        }
        EXPECT_EQ(group, c.group);
        EXPECT_EQ(form->GetMetadata() ? form->GetMetadata()->GetNumber() : 0u, c.metadata);
        EXPECT_EQ(bool(form->GetOptionalContent()), c.optionalContent);
        EXPECT_TRUE(form->AreTextBlocksBuilt());
        EXPECT_EQ(form->GetTextBlockCount(), 0u);
    }
}

TEST(XObjectForm, AMatrixOfOtherThanSixNumbersFailsTheLoad)
{
    GraphicsDocument doc("form_matrix",
        {{40, Form("/Matrix[1 0 0 1 0]")}, {41, Form("/Matrix[1 0 0 1 0 /x]")}, {42, Form("/Matrix/Identity")}});
    for (int number : {40, 41}) {
        XObjectForm form;
        PDFObjectReference reference(uint32_t(number), 0);
        EXPECT_THROW(form.Load(&reference, doc.repository(), nullptr), std::runtime_error);
        EXPECT_FALSE(form.IsLoaded());
        // Through the repository the XObject draws nothing.
        EXPECT_FALSE(LoadForm(doc, number));
    }
    // A /Matrix that is not an array is skipped.
    auto form = LoadForm(doc, 42);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->GetMatrix().IsIdentity());
    // A stream that is not a form XObject at all loads nothing.
    XObjectForm none;
    PDFObjectInt number(5);
    none.Load(&number, doc.repository(), nullptr);
    EXPECT_FALSE(none.GetResources());
    EXPECT_FALSE(none.GetContent());
}

TEST(XObjectForm, BoxAndCornersGoThroughTheMatrix)
{
    XObjectForm form;
    form.SetFormBBox(Math::Rectangle(0, 0, 100, 50));
    EXPECT_EQ(form.GetBBox().x2, 100);
    // A quarter turn.
    form.SetMatrix(Math::Matrix(0, 1, -1, 0, 0, 0));
    const Math::Tetragon corners = form.GetCorners();
    const std::vector<float> expected = {0, 0, -50, 0, -50, 100, 0, 100};
    EXPECT_EQ(std::vector<float>({corners.p0.x, corners.p0.y, corners.p1.x, corners.p1.y, corners.p2.x, corners.p2.y,
                  corners.p3.x, corners.p3.y}),
        expected);
    const Math::Rectangle box = form.GetBBox();
    EXPECT_EQ(std::vector<float>({box.x1, box.y1, box.x2, box.y2}), std::vector<float>({-50, 0, 0, 100}));
    // The placing element's own box is the form's mapped box.
    RasterImage use("", CElement_Graphics_State(), std::shared_ptr<XObject>(std::shared_ptr<XObject>(), &form));
    EXPECT_EQ(use.GetLocalBBox().x1, -50);
}

TEST(XObjectForm, AFormWithItsOwnResourcesKeepsItsObject)
{
    GraphicsDocument doc("form_keep", {{40, Form("/BBox[0 0 10 10]/Resources<<>>", "0 0 m 1 1 l S")}});
    auto form = LoadForm(doc, 40);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->HasInheritedResources());
    EXPECT_EQ(NumberOf(form->Save(doc.repository())), 40u);
    EXPECT_EQ(NumberOf(form->Save(doc.repository())), 40u);
    {
        // An optimised save that rewrites forms writes a new object each time.
        ScopedRewriteForms rewrite(doc.repository());
        const uint32_t first = NumberOf(form->Save(doc.repository()));
        const uint32_t second = NumberOf(form->Save(doc.repository()));
        EXPECT_GT(first, 40u);
        EXPECT_GT(second, first);
    }
    EXPECT_GT(NumberOf(form->Save(doc.repository())), 40u);
}

// The form without /Resources and the same form with them, in the same page
// context.
TEST(XObjectForm, AFormWithoutResourcesUsesItsContextAndIsWrittenOnceWithItsOwn)
{
    GraphicsDocument doc("form_inherit",
        {{20, kImage}, {40, Form("/BBox[0 0 10 10]", "/Im Do")},
            {41, Form("/BBox[0 0 10 10]/Resources<</XObject<</Im 20 0 R>>>>", "/Im Do")}});
    auto page = std::make_shared<PageRepository>(doc.repository());
    page->SetResources(std::make_shared<PDFObjectDictionary>());
    PDFObjectDictionary xobjects;
    xobjects.Set("Im", PDFObjectReference(20, 0));
    page->GetResources()->Set("XObject", xobjects);

    auto inheriting = LoadForm(doc, 40, page);
    auto own = LoadForm(doc, 41, page);
    ASSERT_TRUE(inheriting && own);
    EXPECT_TRUE(inheriting->HasInheritedResources());
    EXPECT_FALSE(own->HasInheritedResources());
    // Both find the image, one through the page.
    std::shared_ptr<Resource> image = page->GetResource("Im", ResourceKind::XObject);
    ASSERT_TRUE(image);
    EXPECT_EQ(inheriting->GetResources()->GetResource("Im", ResourceKind::XObject), image);
    EXPECT_EQ(own->GetResources()->GetResource("Im", ResourceKind::XObject), image);

    // The content writes the image under the name the page gives it.
    inheriting->SetContent(Placing(std::static_pointer_cast<XObject>(image), Math::Matrix(2, 0, 0, 2, 1, 1)));
    const std::unique_ptr<PDFObject> first = inheriting->Save(doc.repository());
    ASSERT_GT(NumberOf(first), 41u);
    EXPECT_FALSE(inheriting->HasInheritedResources());
    EXPECT_EQ(Entry(doc, *first, "Resources"), "<</XObject<</Im 20 0 R>>>>");
    EXPECT_EQ(FilterOf(doc, *first), EFK_Flate);
    EXPECT_EQ(Entry(doc, *first, "Subtype"), "/Form");
    EXPECT_EQ(Entry(doc, *first, "FormType"), "");
    EXPECT_EQ(Content(doc, *first), "q\n2.0000 0.0000 0.0000 2.0000 1.0000 1.0000 cm\n/Im Do\nQ\n");
    // Later saves keep the object written first.
    EXPECT_EQ(NumberOf(inheriting->Save(doc.repository())), NumberOf(first));
    EXPECT_EQ(NumberOf(own->Save(doc.repository())), 41u);
}

TEST(XObjectForm, WrittenDictionary)
{
    GraphicsDocument doc("form_written",
        {{33, Form("/Type/Metadata/Subtype/XML")}, {40, Form("/BBox[0 0 10 20]/Matrix[1 0 0 1 5 5]/Metadata 33 0 R")}});
    auto form = LoadForm(doc, 40);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->HasInheritedResources());
    form->SetTransparencyGroup(false, true, nullptr);
    form->SetCompoundType("Bt");
    const std::unique_ptr<PDFObject> saved = form->Save(doc.repository());
    ASSERT_TRUE(saved);
    EXPECT_EQ(Entry(doc, *saved, "Group"), "<</K true/S/Transparency>>");
    EXPECT_EQ(Entry(doc, *saved, "PieceInfo"), "<</ADBE_CompoundType<</Private/Bt>>>>");
    EXPECT_EQ(Entry(doc, *saved, "BBox"), "[0 0 10 20]");
    EXPECT_EQ(Entry(doc, *saved, "Matrix"), "[1 0 0 1 5 5]");
    EXPECT_EQ(Entry(doc, *saved, "Metadata"), "33 0 R");
    EXPECT_EQ(Entry(doc, *saved, "Resources"), "");
    EXPECT_EQ(Content(doc, *saved), "");
    // The metadata goes with the first write.
    EXPECT_FALSE(form->GetMetadata());
    form->SetTransparencyGroup(true, false, ColorSpaceDeviceRgb::Get());
    ScopedRewriteForms rewrite(doc.repository());
    const std::unique_ptr<PDFObject> again = form->Save(doc.repository());
    EXPECT_EQ(Entry(doc, *again, "Group"), "<</CS/DeviceRGB/I true/S/Transparency>>");
    EXPECT_EQ(Entry(doc, *again, "Metadata"), "");
}

TEST(XObjectForm, UnloadAndLoadAgainRebuildsWhatLoadingRead)
{
    GraphicsDocument doc("form_reload",
        {{34, "<</Type/OCG/Name(Layer)>>"},
            {40, Form("/BBox[0 0 10 10]/Group<</S/Transparency/K true>>/OC 34 0 R/Resources<<>>", "0 0 m")}});
    auto form = LoadForm(doc, 40);
    ASSERT_TRUE(form);
    form->Unload();
    EXPECT_FALSE(form->IsLoaded());
    EXPECT_FALSE(form->GetContent());
    EXPECT_FALSE(form->GetResources());
    EXPECT_FALSE(form->GetTransparencyGroup());
    EXPECT_FALSE(form->GetOptionalContent());
    EXPECT_FALSE(form->AreTextBlocksBuilt());
    EXPECT_EQ(form->GetFormBBox().x2, 10);
    PDFObjectReference reference(40, 0);
    form->Load(&reference, doc.repository(), nullptr);
    EXPECT_TRUE(form->IsLoaded());
    EXPECT_TRUE(form->GetContent());
    EXPECT_TRUE(form->GetResources());
    ASSERT_TRUE(form->GetTransparencyGroup());
    EXPECT_TRUE(form->GetTransparencyGroup()->knockout);
    EXPECT_TRUE(form->GetOptionalContent());
    EXPECT_TRUE(form->AreTextBlocksBuilt());
}

// Forms that draw each other, made in memory: writing one writes the other
// once and ends, the re-entering use left out of the Resources.
TEST(XObjectForm, FormsThatDrawEachOtherAreWrittenOnce)
{
    GraphicsDocument doc("form_cycle");
    auto a = std::make_shared<XObjectForm>();
    auto b = std::make_shared<XObjectForm>();
    a->SetContent(Placing(b));
    b->SetContent(Placing(a));
    const std::unique_ptr<PDFObject> saved = a->Save(doc.repository());
    ASSERT_TRUE(saved);
    ASSERT_TRUE(b->GetReference());
    EXPECT_EQ(Entry(doc, *saved, "Resources"),
        "<</XObject<</X0 " + std::to_string(b->GetReference()->GetNumber()) + " 0 R>>>>");
    EXPECT_EQ(Content(doc, *saved), "/X0 Do\n");
    // Break the cycle the test made.
    a->SetContent(nullptr);
    a->SetResources(nullptr);
}

// One budget bounds every walk of forms on a page: a form already open is
// refused (it draws itself), so is a form past the nesting, and once the
// uses are spent every later form is refused and the budget says so. A
// form that draws the next twice, 40 deep, is walked within the budget.
TEST(FormBudgetTest, BoundsCyclesNestingAndUses)
{
    int forms[40] = {};
    Core::FormBudget cycle;
    {
        const Core::FormBudget::Scope outer(cycle, &forms[0]);
        ASSERT_TRUE(outer.Entered());
        const Core::FormBudget::Scope self(cycle, &forms[0]);
        EXPECT_FALSE(self.Entered());
        const Core::FormBudget::Scope other(cycle, &forms[1]);
        EXPECT_TRUE(other.Entered());
    }
    EXPECT_FALSE(cycle.Exhausted());
    EXPECT_TRUE(cycle.Enter(&forms[0]));
    cycle.Leave();

    Core::FormBudget shallow(100, 3);
    ASSERT_TRUE(shallow.Enter(&forms[0]) && shallow.Enter(&forms[1]) && shallow.Enter(&forms[2]));
    EXPECT_FALSE(shallow.Enter(&forms[3]));
    EXPECT_FALSE(shallow.Exhausted());

    Core::FormBudget budget(1000);
    int64_t walked = 0;
    const std::function<void(int)> walk = [&](int depth) {
        if (depth == 40)
            return;
        for (int use = 0; use < 2; ++use) {
            const Core::FormBudget::Scope open(budget, &forms[depth]);
            if (!open.Entered())
                continue;
            ++walked;
            walk(depth + 1);
        }
    };
    walk(0);
    EXPECT_EQ(walked, 1000);
    EXPECT_EQ(budget.UsesLeft(), 0);
    EXPECT_TRUE(budget.Exhausted());
    EXPECT_FALSE(Core::FormBudget(0).Enter(nullptr));
}
