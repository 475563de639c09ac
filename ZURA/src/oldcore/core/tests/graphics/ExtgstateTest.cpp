// ExtGState resources and soft masks: every key read, applied to an element
// state and written back; a dictionary read from the file is written back
// as it was read unless a value was changed in memory.
#include "element_test_document.h"
#include "font_test_util.h"

#include "cos/PDFObject.h"
#include "graphics/Color.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Function.h"
#include "graphics/Graphics_State.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Core;

namespace {

struct Loaded {
    std::shared_ptr<CGraphics_State> state;
    PDFObjectDictionary* source = nullptr;
};

// The ExtGState object 10 of the document, loaded as the page would.
std::shared_ptr<CGraphics_State> LoadState(ElementTestDocument& doc, PDFObject* object)
{
    // What is passed in decides how the state saves later: a reference is written back as that
    // same reference, while a direct dictionary is written out by its entries.
    return doc.repository().GetGraphicsState(object, doc.page);
}

// The dictionary a save stands for (a reference is resolved).
PDFObjectDictionary* SavedDictionary(ElementTestDocument& doc, const std::unique_ptr<PDFObject>& saved)
{
    return GetDictionaryObject(saved.get(), doc.file());
}

// Numbers may be held as integers or reals, so both kinds are accepted and a test need not care
// whether 1 was stored as "1" or "1.0".
float RealOf(PDFObject* object)
{
    if (auto* real = PDFObjectCast<PDFObjectReal>(object))
        return real->GetRealValue();
    if (auto* integer = PDFObjectCast<PDFObjectInt>(object))
        return integer->GetRealValue();
    // This records the failure and lets the test go on; -1 is only a value to return and matches
    // none of the numbers expected here.
    ADD_FAILURE() << "not a number";
    return -1;
}

std::string NameOf(PDFObject* object)
{
    auto* name = PDFObjectCast<PDFObjectName>(object);
    // The placeholder makes a missing or wrongly typed name fail as a readable string mismatch
    // instead of dereferencing a null pointer.
    return name ? name->GetValue() : std::string("<none>");
}

TEST(ExtGStateTest, ReadsEveryKeyAndItsFlag)
{
    ElementTestDocument doc("extgstate_keys",
        {{10,
            "<</LW 2/ML 5/LC 1.7/LJ 2/D[[3 null 2]1]/RI/Saturation/OP true/op false/OPM 1/FL 3/SM .5/SA true"
            "/BM[/Multiply/Screen]/CA .25/ca .75/AIS true/TK false/Foo 1>>"}});
    PDFObjectReference reference(10, 0);
    auto state = LoadState(doc, &reference);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->lineWidth, 2);
    EXPECT_EQ(state->miterLimit, 5);
    // The file says 1.7; the cap style is a whole number and the fraction is cut off, not rounded
    // to 2.
    EXPECT_EQ(state->lineCap, 1);
    EXPECT_EQ(state->lineJoin, 2);
    // The null between 3 and 2 is skipped, not read as a dash of length 0, which would change the
    // pattern.
    EXPECT_EQ(state->dashArray, (std::vector<float>{3, 2}));
    EXPECT_EQ(state->dashPhase, 1);
    // Intents are held as indexes: Saturation is 2, next to Perceptual 0 and RelativeColorimetric
    // 1.
    EXPECT_EQ(state->renderingIntent, 2);
    EXPECT_TRUE(state->strokeOverprint);
    EXPECT_FALSE(state->fillOverprint);
    // The flag tells that the key was present, not that it is true: "op false" must be flagged so
    // that applying it can switch overprint off.
    EXPECT_TRUE(state->Has(CGraphics_State::op));
    EXPECT_EQ(state->overprintMode, 1);
    EXPECT_EQ(state->flatness, 3);
    EXPECT_EQ(state->smoothness, 0.5f);
    EXPECT_TRUE(state->strokeAdjustment);
    // For an array of blend modes the first name is taken, here Multiply, which has index 1.
    EXPECT_EQ(state->blendMode, 1);
    EXPECT_EQ(state->strokeAlpha, 0.25f);
    EXPECT_EQ(state->fillAlpha, 0.75f);
    EXPECT_TRUE(state->alphaIsShape);
    EXPECT_FALSE(state->textKnockout);
    // Keys missing from the dictionary leave their flags clear, which is how an absent value is
    // told from one that equals the default.
    EXPECT_FALSE(state->Has(CGraphics_State::SMask));
    EXPECT_FALSE(state->Has(CGraphics_State::Font));
    // Loaded from an indirect object: saves as that reference whatever it
    // holds now.
    state->SetFillAlpha(0.1f);
    auto saved = state->Save(doc.repository());
    auto* savedReference = PDFObjectCast<PDFObjectReference>(saved.get());
    ASSERT_TRUE(savedReference);
    // The alpha changed in memory does not alter this: the save still names object 10.
    EXPECT_EQ(savedReference->GetNumber(), 10u);
}

TEST(ExtGStateTest, WrongTypesKeepDefaultsAndSomeFlags)
{
    ElementTestDocument doc("extgstate_wrong");
    struct Case {
        const char* dictionary;
        CGraphics_State::Key key;
        // Whether the key counts as present after reading, which is separate from whether its
        // value could be used.
        bool flagged;
    };
    const Case cases[] = {
        {"<</LW/Thick>>", CGraphics_State::LW, true},
        {"<</LC(x)>>", CGraphics_State::LC, true},
        {"<</D[3 2]>>", CGraphics_State::D, false},
        {"<</RI/Unknown>>", CGraphics_State::RI, true},
        {"<</RI 3>>", CGraphics_State::RI, false},
        {"<</OP 1>>", CGraphics_State::OP, false},
        {"<</OPM/X>>", CGraphics_State::OPM, false},
        {"<</ca/X>>", CGraphics_State::ca, false},
        {"<</BM/Unheard>>", CGraphics_State::BM, true},
        {"<</BM 3>>", CGraphics_State::BM, false},
        {"<</SMask/None>>", CGraphics_State::SMask, true},
        {"<</BG/Identity>>", CGraphics_State::BG, false},
        {"<</Font[1 0 R]>>", CGraphics_State::Font, false},
    };
    // Keys differ in what they accept. A name for LW or a string for LC sets the flag and keeps
    // the default, as does an unknown name for RI or BM; a number for RI or BM sets no flag.
    // Rebuilding a dictionary depends on these flags, so a change here changes what is written.
    for (const Case& c : cases) {
        std::unique_ptr<PDFObject> object(ParseTestObject(c.dictionary));
        auto state = LoadState(doc, object.get());
        ASSERT_TRUE(state) << c.dictionary;
        EXPECT_EQ(state->Has(c.key), c.flagged) << c.dictionary;
        EXPECT_EQ(state->lineWidth, 1.0f);
        EXPECT_EQ(state->renderingIntent, 1);
        EXPECT_EQ(state->blendMode, 0);
        // This holds for "/SMask/None" too: its flag is set while the mask stays null, and that
        // pair means "remove the mask".
        EXPECT_FALSE(state->softMask);
    }
}

TEST(ExtGStateTest, ANameForLineWidthIsWrittenAsOneWhenRebuilt)
{
    ElementTestDocument doc("extgstate_lw");
    std::unique_ptr<PDFObject> object(ParseTestObject("<</LW/Thick/BM[/Multiply/Screen]/HT 7 0 R/TR2/Default>>"));
    auto state = LoadState(doc, object.get());
    EXPECT_EQ(state->blendMode, 1);
    // Unchanged: written back exactly as read, halftone and transfer kept.
    auto unchanged = SavedDictionary(doc, state->Save(doc.repository()));
    ASSERT_TRUE(unchanged);
    // The comparison covers the whole dictionary, so the useless "/LW/Thick" and the two-name BM
    // array have to survive as they were.
    EXPECT_TRUE(unchanged->IsEqual(object.get()));
    // Changed: the modelled keys are rewritten, the others kept.
    auto fresh = LoadState(doc,
        std::unique_ptr<PDFObject>(ParseTestObject("<</LW/Thick/BM[/Multiply/Screen]"
                                                   "/HT 7 0 R>>"))
            .get());
    // The parsed dictionary is destroyed at the end of the load statement, so the rebuild can only
    // draw on what the state kept for itself. The setter is what turns the save from a copy into a
    // rebuild.
    fresh->SetFillAlpha(0.5f);
    auto rebuilt = SavedDictionary(doc, fresh->Save(doc.repository()));
    ASSERT_TRUE(rebuilt);
    // LW was flagged although its value was a name, so the rebuild writes the default held in
    // memory, 1, in place of "Thick".
    EXPECT_EQ(RealOf(rebuilt->Get("LW")), 1.0f);
    // Only the mode chosen on reading is held in memory, so the array shrinks to its first name.
    EXPECT_EQ(NameOf(rebuilt->Get("BM")), "Multiply");
    EXPECT_EQ(RealOf(rebuilt->Get("ca")), 0.5f);
    // The halftone must come back as a reference, not as a resolved copy or left out.
    EXPECT_TRUE(PDFObjectCast<PDFObjectReference>(rebuilt->Get("HT")));
}

TEST(ExtGStateTest, DirectDictionaryKeepsTheKeysItDoesNotModel)
{
    // Fonts, generation, undercolour-removal and transfer functions and
    // halftones survive a save of a direct ExtGState. The font loads from
    // the build's resource folder.
    fonttest::UseBuildResources();
    ElementTestDocument doc("extgstate_direct",
        {{11, "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>"},
            {12, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}});
    const char* text = "<</Font[12 0 R 10]/BG 11 0 R/BG2 11 0 R/UCR 11 0 R/UCR2 11 0 R/TR 11 0 R/TR2 11 0 R"
                       "/HT/Default/CA .5>>";
    std::unique_ptr<PDFObject> object(ParseTestObject(text));
    auto state = LoadState(doc, object.get());
    EXPECT_TRUE(state->Has(CGraphics_State::BG));
    EXPECT_TRUE(state->Has(CGraphics_State::UCR));
    EXPECT_TRUE(state->Has(CGraphics_State::TR));
    EXPECT_TRUE(state->Has(CGraphics_State::Font));
    auto saved = SavedDictionary(doc, state->Save(doc.repository()));
    ASSERT_TRUE(saved);
    // Equality includes both keys of each pair, such as BG beside BG2, although one black
    // generation function is enough in memory.
    EXPECT_TRUE(saved->IsEqual(object.get()));
}

TEST(ExtGStateTest, BG2BeforeBG)
{
    // The two functions run in opposite directions, but the checks tell them apart by object
    // number alone, 11 or 13.
    ElementTestDocument doc("extgstate_bg",
        {{11, "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>"},
            {13, "<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>"}});
    auto both = LoadState(doc, std::unique_ptr<PDFObject>(ParseTestObject("<</BG2 13 0 R/BG 11 0 R>>")).get());
    auto* first = PDFObjectCast<PDFObjectReference>(both->blackGeneration.get());
    ASSERT_TRUE(first);
    // BG2 wins when it holds a function, and object 13 is the one it names.
    EXPECT_EQ(first->GetNumber(), 13u);
    auto old = LoadState(doc, std::unique_ptr<PDFObject>(ParseTestObject("<</BG2/Default/BG 11 0 R>>")).get());
    auto* second = PDFObjectCast<PDFObjectReference>(old->blackGeneration.get());
    ASSERT_TRUE(second);
    // The name Default is not a function, so BG2 is passed over and the older BG supplies object
    // 11.
    EXPECT_EQ(second->GetNumber(), 11u);
}

TEST(ExtGStateTest, ApplyCopiesWhatIsPresent)
{
    ElementTestDocument doc("extgstate_apply");
    auto dash = LoadState(doc, std::unique_ptr<PDFObject>(ParseTestObject("<</D[[3 2]1]/ca .5>>")).get());
    CElement_Graphics_State state;
    // The dash is there to be replaced and the width below to survive, since the resource has a D
    // but no LW.
    state.dashArray = {5};
    state.lineWidth = 7;
    dash->ApplyTo(state);
    EXPECT_EQ(state.dashArray, (std::vector<float>{3, 2}));
    EXPECT_EQ(state.dashPhase, 1);
    EXPECT_EQ(state.fillAlpha, 0.5f);
    // The resource holds a default line width of 1 in memory; copying it without looking at the
    // flag would turn this 7 into 1.
    EXPECT_EQ(state.lineWidth, 7);

    // A soft mask is placed by the element's matrix, each use on its own:
    // the resource's mask stays as read; "None" takes it away again.
    auto masked = std::make_shared<CGraphics_State>();
    auto mask = std::make_shared<SoftMask>();
    mask->luminosity = false;
    masked->SetSoftMask(mask);
    // The last two numbers are the offset, so a mask placed by this matrix has e equal to 5.
    state.matrix = Math::Matrix(2, 0, 0, 2, 5, 5);
    masked->ApplyTo(state);
    ASSERT_TRUE(state.softMask);
    EXPECT_FALSE(state.softMask->luminosity);
    EXPECT_EQ(state.softMask->matrix.e, 5);
    CElement_Graphics_State other;
    other.matrix = Math::Matrix(1, 0, 0, 1, 7, 0);
    masked->ApplyTo(other);
    EXPECT_EQ(other.softMask->matrix.e, 7);
    // Applying the resource to the second element must not move the first one's mask, so each use
    // needs a mask of its own rather than the shared one with its matrix overwritten.
    EXPECT_EQ(state.softMask->matrix.e, 5);
    EXPECT_TRUE(mask->matrix.IsIdentity());
    auto none = LoadState(doc, std::unique_ptr<PDFObject>(ParseTestObject("<</SMask/None>>")).get());
    // The state still has the mask applied above. A flagged but null mask clears it, whereas a
    // resource without SMask would leave it in place.
    none->ApplyTo(state);
    EXPECT_FALSE(state.softMask);
}

// A transparency group (object 20) and the function 1 - x (object 21), and
// a state whose alpha mask uses both.
std::map<int, std::string> MaskObjects()
{
    // The group has an empty content stream of length 0: the tests look only at how the mask
    // refers to it, never at what it draws.
    return {{20,
                "<</Type/XObject/Subtype/Form/BBox[0 0 1 1]/Group<</S/Transparency/CS/DeviceGray>>/Length 0>>stream\n"
                "\nendstream"},
        {21, "<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>"}};
}
// BC has three numbers and the mask names a transfer function, so each optional part of a mask
// dictionary has something to read.
const char* const kAlphaMaskState = "<</SMask<</Type/Mask/S/Alpha/G 20 0 R/BC[0 0 0]/TR 21 0 R>>/ca 1>>";

TEST(ExtGStateTest, SoftMaskKeepsItsTransferFunction)
{
    ElementTestDocument doc("softmask", MaskObjects());
    std::unique_ptr<PDFObject> object(ParseTestObject(kAlphaMaskState));
    auto state = LoadState(doc, object.get());
    ASSERT_TRUE(state->softMask);
    EXPECT_FALSE(state->softMask->luminosity);
    EXPECT_TRUE(state->softMask->group);
    ASSERT_TRUE(state->softMask->backdrop);
    // The backdrop keeps the three components given in BC, although the group's own colour space
    // is DeviceGray.
    EXPECT_EQ(state->softMask->backdrop->GetComponents().size(), 3u);
    EXPECT_TRUE(state->softMask->transfer);
    // Rebuilt around a changed value, the mask still carries /TR.
    state->SetStrokeAlpha(0.5f);
    auto saved = SavedDictionary(doc, state->Save(doc.repository()));
    ASSERT_TRUE(saved);
    auto* mask = GetDictionaryObject(saved->Get("SMask"), doc.file());
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->Get("TR"));
    EXPECT_EQ(NameOf(mask->Get("S")), "Alpha");
}

// The transfer function is made from /TR when the mask is read; a mask
// changed in memory is written from its values, not as it was read.
TEST(ExtGStateTest, ChangedSoftMaskIsWrittenFromItsValues)
{
    ElementTestDocument doc("softmask_changed", MaskObjects());
    std::unique_ptr<PDFObject> object(ParseTestObject(kAlphaMaskState));
    auto state = LoadState(doc, object.get());
    ASSERT_TRUE(state->softMask);
    ASSERT_TRUE(state->softMask->transferFunction);
    const float in = 0.25f;
    float out = 0;
    // With N 1 the function gives C0 + x * (C1 - C0), so 0.25 becomes 1 + 0.25 * (0 - 1) = 0.75.
    state->softMask->transferFunction->Evaluate(&in, &out);
    EXPECT_FLOAT_EQ(out, 0.75f);

    // Changed and marked, the mask is written from its values: S follows
    // the subtype, a function set in memory is written as TR.
    state->softMask->luminosity = true;
    // The mask's fields are plain members, and assigning to them leaves no trace. This call is
    // what makes the save use the values instead of the dictionary that was read.
    state->softMask->MarkChanged();
    // Dropping the object that was read leaves only the function made from it, so a TR in the
    // result must have been written from that function.
    state->softMask->transfer.reset();
    state->softMask->backdrop.reset();
    state->SetStrokeAlpha(0.25f);
    auto changed = SavedDictionary(doc, state->Save(doc.repository()));
    ASSERT_TRUE(changed);
    auto* mask = GetDictionaryObject(changed->Get("SMask"), doc.file());
    ASSERT_TRUE(mask);
    EXPECT_EQ(NameOf(mask->Get("S")), "Luminosity");
    EXPECT_TRUE(mask->Get("TR"));
    // The backdrop was reset above, so a BC found here would be left over from the dictionary that
    // was read.
    EXPECT_FALSE(mask->Get("BC"));
    EXPECT_TRUE(mask->Get("G"));

    // A /TR that names no function (Identity) gives none.
    std::unique_ptr<PDFObject> identity(ParseTestObject("<</SMask<</Type/Mask/S/Luminosity/G 20 0 R/TR/Identity>>>>"));
    auto plain = LoadState(doc, identity.get());
    ASSERT_TRUE(plain->softMask);
    // Callers have to expect a null function for a mask that is otherwise complete; Identity
    // leaves values as they are and needs none.
    EXPECT_FALSE(plain->softMask->transferFunction);
}

TEST(ExtGStateTest, NewSoftMaskWithoutGroupIsLeftOut)
{
    ElementTestDocument doc("softmask_nogroup");
    auto state = std::make_shared<CGraphics_State>();
    state->SetSoftMask(std::make_shared<SoftMask>());
    state->SetFillAlpha(0.5f);
    auto saved = SavedDictionary(doc, state->Save(doc.repository()));
    ASSERT_TRUE(saved);
    // A soft mask dictionary requires a group, so a mask without one is skipped as a whole, while
    // the alpha set on the same state is still written.
    EXPECT_FALSE(saved->Get("SMask"));
    EXPECT_TRUE(saved->Get("ca"));
    auto cleared = std::make_shared<CGraphics_State>();
    // Setting null is a statement of its own: it flags the key and saves as "None", unlike a state
    // whose mask was never set.
    cleared->SetSoftMask(nullptr);
    auto none = SavedDictionary(doc, cleared->Save(doc.repository()));
    EXPECT_EQ(NameOf(none->Get("SMask")), "None");
}

// A new mask places its group untransformed and holds nothing; one read
// from a dictionary without /S is a luminosity mask.
TEST(ExtGStateTest, NewAndUntypedSoftMasks)
{
    const SoftMask mask;
    const Math::Matrix& m = mask.matrix;
    // These are the six numbers of the identity matrix, so a group is placed exactly where its own
    // coordinates say.
    EXPECT_EQ(std::vector<float>({m.a, m.b, m.c, m.d, m.e, m.f}), std::vector<float>({1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(m.observer, nullptr);
    EXPECT_FALSE(mask.group);
    EXPECT_FALSE(mask.backdrop);
    EXPECT_FALSE(mask.transfer);

    ElementTestDocument doc("softmask_untyped",
        {{20, "<</Type/XObject/Subtype/Form/BBox[0 0 1 1]/Group<</S/Transparency>>/Length 0>>stream\n\nendstream"}});
    std::unique_ptr<PDFObject> object(ParseTestObject("<</SMask<</Type/Mask/G 20 0 R>>>>"));
    auto state = LoadState(doc, object.get());
    ASSERT_TRUE(state->softMask);
    // The Alpha masks above turn this flag off, so a missing S must leave it on.
    EXPECT_TRUE(state->softMask->luminosity);
    EXPECT_TRUE(state->softMask->group);
}

TEST(ExtGStateTest, BlendModeNames)
{
    // The order is part of the contract: a name's position is the index stored as the blend mode,
    // so Multiply is 1 and Luminosity 15.
    const char* const names[] = {"Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten", "ColorBurn",
        "ColorDodge", "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color", "Luminosity"};
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(BlendModeFromName(names[i]), i);
        EXPECT_STREQ(BlendModeName(i), names[i]);
    }
    // Compatible is read as Normal, so it does not come back as itself: index 0 is written as
    // "Normal".
    EXPECT_EQ(BlendModeFromName("Compatible"), 0);
    // 16 is the first index past the table and -1 the last one before it; both fall back to Normal
    // instead of reading outside the names.
    EXPECT_STREQ(BlendModeName(16), "Normal");
    EXPECT_STREQ(BlendModeName(-1), "Normal");
}

} // namespace
