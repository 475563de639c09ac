// The per-element graphics state and its delta writer: what each element
// writes against the state written before it, the q/Q protocol of clipping
// (a clipping text object included), and the ExtGStates it makes.
#include "element_test_document.h"

#include "content/Clip_Objects.h"
#include "content/GraphicsObject.h"
#include "content/TextObject.h"
#include "content/Path_Element.h"
#include "cos/PDFObject.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Graphics_State.h"
#include "graphics/WrittenState.h"
#include "fonts/Text_State.h"

#include <gtest/gtest.h>

using namespace Core;

namespace {

using Elements = std::vector<std::shared_ptr<PageElement>>;

// A filled unit square drawn with the state.
std::shared_ptr<VectorImage> Square(const CElement_Graphics_State& state)
{
    auto image = std::make_shared<VectorImage>(state);
    image->AppendRect(0, 0, 1, 1);
    // With Fill the square ends in "f", so each one adds "0 0 1 1 re" and "f" to an expected
    // stream, after whatever state operators it needs.
    image->paintOperator = VectorImage::Fill;
    return image;
}

// A clip list holding one rectangle clip.
std::shared_ptr<CClipping> RectClip(float x, float y, float w, float h)
{
    CElement_Graphics_State state;
    auto path = std::make_shared<VectorImage>(state);
    path->AppendRect(x, y, w, h);
    // The flag makes the path a clip: the expected streams show it as the rectangle followed by "W
    // n", with no paint operator.
    path->clips = true;
    // Each call builds a new clip object. A test that wants two elements under one clip has to
    // pass the same pointer to both, not call this twice with equal numbers.
    return AddClip(nullptr, std::make_shared<CVector_Clip_Object>(path));
}

// What the state writes after another one has been written.
std::string Delta(ElementTestDocument& doc, const CElement_Graphics_State* before, const CElement_Graphics_State& after)
{
    CMemory_Output_Buffer out;
    // The stack is the memory between the two writes: the first write records its state there and
    // the second compares against it.
    WrittenStateStack stack;
    // With no earlier state the stack stays empty, which the writer treats like the PDF defaults:
    // a default state then writes nothing.
    if (before)
        before->WriteOperators(out, stack, doc.file(), doc.page);
    // A second buffer keeps the first state's operators out of the result; only the stack carries
    // over from the first write.
    CMemory_Output_Buffer delta;
    after.WriteOperators(delta, stack, doc.file(), doc.page);
    return delta.GetString();
}

// A stand-in for a phrase: writes its state and one string.
class ShownText : public GraphicsObject {
public:
    using GraphicsObject::GraphicsObject;
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override
    {
        // The base class writes the state operators, so it has to run before the string for them
        // to apply to it.
        GraphicsObject::Save(out, repository, stack, file);
        out.WriteString("(A) Tj\n");
    }
    PageElementType GetType() const override { return PageElementType::Phrase; }
    Math::Rectangle GetLocalBBox() const override { return {0, 0, 10, 10}; }
};

TEST(ElementStateTest, DefaultsOfTheRecord)
{
    CElement_Graphics_State state;
    EXPECT_TRUE(state.matrix.IsIdentity());
    EXPECT_FALSE(state.HasClip());
    EXPECT_EQ(state.fillColor->GetColorSpace(), ColorSpaceDeviceGray::Get());
    EXPECT_EQ(state.fillColor->GetComponents(), std::vector<float>{0});
    EXPECT_TRUE(state.strokeColor->IsEqual(*Color::MakeGray(0)));
    EXPECT_EQ(state.lineWidth, 1.0f);
    EXPECT_EQ(state.miterLimit, 10.0f);
    // Index 1 is RelativeColorimetric, as the delta table below shows, so an element that leaves
    // the intent alone writes no "ri".
    EXPECT_EQ(state.renderingIntent, 1);
    EXPECT_EQ(state.fillAlpha, 1.0f);
    EXPECT_EQ(state.flatness, 1.0f);
    EXPECT_EQ(state.smoothness, 0.01f);
    EXPECT_FALSE(state.softMask);
}

TEST(ElementStateTest, CopiesShareClipColorsAndMaskButOwnTheDashes)
{
    CElement_Graphics_State state;
    state.clip = RectClip(0, 0, 5, 5);
    state.softMask = std::make_shared<SoftMask>();
    state.dashArray = {3, 2};
    state.lineWidth = 4;
    CElement_Graphics_State copy(state);
    // Shared pointers compare by address here, so this proves that the copy refers to the same
    // clip object, not merely an equal one.
    EXPECT_EQ(copy.clip, state.clip);
    EXPECT_EQ(copy.fillColor, state.fillColor);
    EXPECT_EQ(copy.softMask, state.softMask);
    EXPECT_EQ(copy.lineWidth, 4);
    // Growing the copy's dashes must leave the original at two entries, or changing one element's
    // state would alter the dashes of another.
    copy.dashArray.push_back(1);
    EXPECT_EQ(state.dashArray.size(), 2u);
}

TEST(ElementStateTest, DeltaTable)
{
    ElementTestDocument doc("delta");
    struct Case {
        const char* what;
        // A null pointer and a function that does nothing are different cases: the first leaves
        // the stack empty, the second writes a default state before the one under test.
        void (*before)(CElement_Graphics_State&); // null: nothing written before
        void (*after)(CElement_Graphics_State&);
        const char* written;
    };
    const Case cases[] = {
        {"defaults against nothing", nullptr, [](CElement_Graphics_State&) {}, ""},
        {"same state again", [](CElement_Graphics_State& s) { s.lineWidth = 3; },
            [](CElement_Graphics_State& s) { s.lineWidth = 3; }, ""},
        {"line width 2 after 1", [](CElement_Graphics_State&) {}, [](CElement_Graphics_State& s) { s.lineWidth = 2; },
            "2 w\n"},
        {"miter, cap, join", nullptr,
            [](CElement_Graphics_State& s) {
                s.miterLimit = 4;
                s.lineCap = 1;
                s.lineJoin = 2;
            },
            "4 M\n1 J\n2 j\n"},
        {"dash 3 2", nullptr,
            [](CElement_Graphics_State& s) {
                // Each dash length is followed by a space and the phase comes right after the
                // bracket, so {3, 2} with phase 0 gives "[3 2 ]0 d". A change of the phase alone
                // writes the operator too, with an empty array.
                s.dashArray = {3, 2};
            },
            "[3 2 ]0 d\n"},
        {"empty dash with phase 3", nullptr, [](CElement_Graphics_State& s) { s.dashPhase = 3; }, "[]3 d\n"},
        {"default intent against defaults", nullptr, [](CElement_Graphics_State& s) { s.renderingIntent = 1; }, ""},
        {"intent back to the default", [](CElement_Graphics_State& s) { s.renderingIntent = 2; },
            [](CElement_Graphics_State&) {}, "/RelativeColorimetric ri\n"},
        {"perceptual against defaults", nullptr, [](CElement_Graphics_State& s) { s.renderingIntent = 0; },
            "/Perceptual ri\n"},
        {"intent out of range", nullptr, [](CElement_Graphics_State& s) { s.renderingIntent = 7; }, ""},
        {"flatness", nullptr, [](CElement_Graphics_State& s) { s.flatness = 5; }, "5 i\n"},
        {"smoothness within rounding", nullptr, [](CElement_Graphics_State& s) { s.smoothness = 0.0105f; }, ""},
        {"fill colour rgb", nullptr, [](CElement_Graphics_State& s) { s.fillColor = Color::MakeRgb(1, 0, 0); },
            "1 0 0 rg\n"},
        {"stroke colour cmyk", nullptr, [](CElement_Graphics_State& s) { s.strokeColor = Color::MakeCmyk(0, 0, 0, 1); },
            "0 0 0 1 K\n"},
        {"equal colour in a new object", [](CElement_Graphics_State& s) { s.fillColor = Color::MakeGray(.5f); },
            [](CElement_Graphics_State& s) { s.fillColor = Color::MakeGray(.5f); }, ""},
    };
    // Several rows expect silence for different reasons. Smoothness 0.0105 is within rounding of
    // the default 0.01, intent 7 has no name to write, and two gray .5 colours are equal by value
    // though they are separate objects.
    for (const Case& c : cases) {
        CElement_Graphics_State before;
        if (c.before)
            c.before(before);
        CElement_Graphics_State after;
        c.after(after);
        // Delta makes a new stack for each row, so rows do not depend on their order although they
        // share the document. The "before" record is always built but only passed on when the row
        // has a function for it.
        EXPECT_EQ(Delta(doc, c.before ? &before : nullptr, after), c.written) << c.what;
    }
}

TEST(ElementStateTest, TransparencyGoesThroughOneNewExtGState)
{
    ElementTestDocument doc("alpha");
    CElement_Graphics_State plain;
    CElement_Graphics_State half;
    half.fillAlpha = 0.5f;
    // Alpha has no operator of its own in a content stream, so the change goes through a named
    // resource and "gs". The third square has the same alpha as the second and writes no state at
    // all.
    EXPECT_EQ(doc.Write({Square(plain), Square(half), Square(half)}),
        "0 0 1 1 re\nf\n/Gs0 gs\n0 0 1 1 re\nf\n0 0 1 1 re\nf\n");

    auto resource = std::dynamic_pointer_cast<CGraphics_State>(doc.page->GetMap(ResourceKind::ExtGState).at("Gs0"));
    ASSERT_TRUE(resource);
    // Only the alpha that differs from the written state is flagged; a resource that also carried
    // unchanged values could override them wherever it is used.
    EXPECT_EQ(resource->GetFlags(), 1u << CGraphics_State::ca);
    // Saving yields a reference, so the dictionary has to be fetched from the file before its
    // entries can be checked.
    auto saved = resource->Save(doc.repository());
    auto* reference = PDFObjectCast<PDFObjectReference>(saved.get());
    ASSERT_TRUE(reference);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(doc.file()->LoadObjByRef(*reference));
    ASSERT_TRUE(dictionary);
    // A count of one shows that nothing besides "ca" is written, not even a Type entry.
    ASSERT_EQ(dictionary->GetCount(), 1u);
    auto* ca = PDFObjectCast<PDFObjectReal>(dictionary->Get("ca"));
    ASSERT_TRUE(ca);
    EXPECT_EQ(ca->GetRealValue(), 0.5f);
}

TEST(ElementStateTest, SmoothnessAndOverprintEnterTheExtGState)
{
    ElementTestDocument doc("smooth");
    CElement_Graphics_State state;
    // Unlike 0.0105 in the delta table, 0.02 is far enough from the default 0.01 to count as a
    // change.
    state.smoothness = 0.02f;
    state.fillOverprint = true;
    state.blendMode = 1;
    // Three changed values share one resource and one "gs" rather than taking one each.
    EXPECT_EQ(Delta(doc, nullptr, state), "/Gs0 gs\n");
    auto resource = std::dynamic_pointer_cast<CGraphics_State>(doc.page->GetMap(ResourceKind::ExtGState).at("Gs0"));
    // The enum values are bit positions, hence the shifts. Lower-case "op" is the fill overprint;
    // the stroke's "OP" is unchanged and must stay out of the flags.
    EXPECT_EQ(resource->GetFlags(),
        (1u << CGraphics_State::SM) | (1u << CGraphics_State::op) | (1u << CGraphics_State::BM));
    EXPECT_EQ(resource->smoothness, 0.02f);
}

TEST(ElementStateTest, ClipsABThenNoneNestAsTheClipsChange)
{
    ElementTestDocument doc("clips");
    CElement_Graphics_State a;
    a.clip = RectClip(0, 0, 50, 50);
    CElement_Graphics_State b;
    // This rectangle lies inside the first one, but the clip lists are separate. The writer
    // therefore closes the first clip with "Q" and opens a new "q" instead of nesting the second
    // clip in it.
    b.clip = RectClip(10, 10, 20, 20);
    b.lineWidth = 3;
    CElement_Graphics_State none;
    none.lineWidth = 3;
    // After the last "Q" the state is the one saved by the first "q": line
    // width 1, so width 3 is written again.
    EXPECT_EQ(doc.Write({Square(a), Square(b), Square(none)}),
        "q\n0 0 50 50 re\nW n\n0 0 1 1 re\nf\n"
        "Q\nq\n10 10 20 20 re\nW n\n3 w\n0 0 1 1 re\nf\n"
        "Q\n3 w\n0 0 1 1 re\nf\n");
}

TEST(ElementStateTest, SharedClipWritesOnceAndStaysOpenUntilClosed)
{
    ElementTestDocument doc("shared_clip");
    CElement_Graphics_State clipped;
    clipped.clip = RectClip(0, 0, 50, 50);
    // The second argument asks for states still open to be closed, which adds the last "Q". Both
    // squares hold the same clip pointer, so the clip is written once and the second square adds
    // only its path.
    EXPECT_EQ(doc.Write({Square(clipped), Square(clipped)}, true),
        "q\n0 0 50 50 re\nW n\n0 0 1 1 re\nf\n0 0 1 1 re\nf\nQ\n");
}

TEST(ElementStateTest, ClippingTextIsWrittenInsideItsOwnSavedState)
{
    // q BT 7 Tr (A) Tj ET /Sh0 sh Q /Sh1 sh: the text clips Sh0 only. The
    // "Q" that drops the clip must undo the state the clip was set in, so
    // "q" comes before "BT".
    ElementTestDocument doc("text_clip");
    CElement_Graphics_State state;
    auto text = std::make_shared<TextObject>(nullptr);
    text->Add(std::make_shared<ShownText>(state));
    // This makes the text object open a "q" before "BT", whether or not a later element uses the
    // clip.
    text->SetTextClip(true);
    CElement_Graphics_State clipped;
    clipped.clip = text->MakeClipAfterText();
    // A second call returns the clip already made, so elements that ask for it separately still
    // hold one and the same clip.
    EXPECT_EQ(text->MakeClipAfterText(), clipped.clip);
    auto shading0 = std::make_shared<ShadingImage>("Sh0", clipped, nullptr);
    auto shading1 = std::make_shared<ShadingImage>("Sh1", state, nullptr);
    EXPECT_EQ(doc.Write({text, shading0, shading1}), "q\nBT\n(A) Tj\nET\n/Sh0 sh\nQ\n/Sh1 sh\n");
}

TEST(ElementStateTest, ClippingTextThatClipsNothingLaterIsClosedByTheNextElement)
{
    ElementTestDocument doc("text_clip_unused");
    CElement_Graphics_State state;
    auto text = std::make_shared<TextObject>(nullptr);
    text->Add(std::make_shared<ShownText>(state));
    text->SetTextClip(true);
    EXPECT_EQ(doc.Write({text, std::make_shared<ShadingImage>("Sh1", state, nullptr)}),
        "q\nBT\n(A) Tj\nET\nQ\n/Sh1 sh\n");
    // With no element after the text, the closing of the page content writes the "Q" instead.
    EXPECT_EQ(doc.Write({text}, true), "q\nBT\n(A) Tj\nET\nQ\n");
}

TEST(ElementStateTest, TextObjectWritesItsClipBeforeBT)
{
    ElementTestDocument doc("text_object");
    CElement_Graphics_State state;
    state.fillColor = Color::MakeRgb(0, 0, 1);
    auto clip = RectClip(0, 0, 5, 5);
    auto text = std::make_shared<TextObject>(clip);
    auto first = std::make_shared<ShownText>(state);
    text->Add(first);
    text->Add(std::make_shared<ShownText>(state));
    // PDF does not allow "q" between "BT" and "ET", so the clip has to come first. The colour is
    // written ahead of "BT" as well, and the second phrase, having the same state, adds only its
    // string. No "Q" follows since closing was not asked for.
    EXPECT_EQ(doc.Write({text}), "q\n0 0 5 5 re\nW n\n0 0 1 rg\nBT\n(A) Tj\n(A) Tj\nET\n");
    // The children get their own clips back.
    EXPECT_FALSE(first->GetGraphicsState().HasClip());
    // Without children even the clip is skipped, so an empty text object leaves no stray "q".
    EXPECT_EQ(doc.Write({std::make_shared<TextObject>(clip)}), "");
}

TEST(ElementStateTest, TextStateWritesWhatDiffers)
{
    ElementTestDocument doc("text_state");
    CText_State text;
    text.font.resourceName = "F1";
    text.font.size = 12;
    text.charSpacing = 1;
    CMemory_Output_Buffer out;
    WrittenStateStack stack;
    WriteTextState(out, stack, text, doc.page);
    EXPECT_EQ(out.GetString(), "/F1 12 Tf\n1 Tc\n");
    // The writer found an empty stack and had to add an entry to record the text state for the
    // next comparison.
    ASSERT_EQ(stack.size(), 1u);

    CText_State next(text);
    next.renderMode = 7;
    next.horizontalScale = 50;
    CMemory_Output_Buffer delta;
    WriteTextState(delta, stack, next, doc.page);
    // Font and character spacing are equal to what the stack holds and are not repeated. The
    // operators come in the writer's own order: "Tz" precedes "Tr" although the mode was set
    // first.
    EXPECT_EQ(delta.GetString(), "50 Tz\n7 Tr\n");

    // The graphics-state writer keeps the text state it finds on the top.
    CElement_Graphics_State state;
    CMemory_Output_Buffer none;
    state.WriteOperators(none, stack, doc.file(), doc.page);
    ASSERT_TRUE(stack.back().text);
    // Mode 7 belongs to the second text state, so this also shows that the entry was brought up to
    // date. Had the graphics writer dropped it, the next text would repeat operators already in
    // force.
    EXPECT_EQ(stack.back().text->renderMode, 7);
}

} // namespace
