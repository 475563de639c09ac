// Colour values: building them (every component clamped into its range),
// reading and writing PDF colour arrays, comparing them, and the exact
// operator text that makes a colour current in content.
#include "cos_test_file.h"
#include "graphics_test_document.h"

#include "base/ResourcePaths.h"
#include "cos/OutputBuffer.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/DefaultProfiles.h"
#include "graphics/Pattern.h"
#include "resources/PageRepository.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Core;

namespace {

// NaN and infinity stand for the worst component values a caller can pass. The constructors must
// turn them into numbers that can be written.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The object as it is written.
std::string Text(const PDFObject& object)
{
    // Save is called on a non-const object, hence the cast; the text is then taken out of the
    // buffer.
    CMemory_Output_Buffer out;
    const_cast<PDFObject&>(object).Save(out, true);
    return out.TakeString();
}

// Returns the content text that selects the colour, with lower-case operators for fill and
// upper-case ones for stroke. Writing can list a space or a pattern in `resources`, so look up a
// resource name only after this call.
std::string Operators(const Color& color, const std::shared_ptr<PageRepository>& resources, bool fill)
{
    CMemory_Output_Buffer out;
    color.WriteOperators(resources, out, fill);
    return out.TakeString();
}

// A missing colour gives {-99}, which no colour expected here has, so a failed creation shows up
// as a mismatch and not as a null dereference.
std::vector<float> Components(const std::shared_ptr<Color>& color)
{
    return color ? color->GetComponents() : std::vector<float>{-99};
}

// Takes raw pointers because unique_ptr elements cannot be moved out of an initializer list. The
// array adopts each one and owns it from then on, so pass only newly made objects.
std::unique_ptr<PDFObjectArray> Numbers(std::initializer_list<PDFObject*> elements)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (PDFObject* element : elements)
        array->Adopt(element);
    return array;
}

// Sets the resource paths before loading the profiles, since some cases convert between spaces and
// not only compare stored components.
class ColorValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::u16string paths[3] = {Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
        SetResourcePaths(paths);
        ASSERT_TRUE(InitColorProfiles());
    }

    // Fetches the space at object `number`, generation 0. The result may be null, so the callers
    // assert it before use.
    static std::shared_ptr<ColorSpace> Space(GraphicsDocument& doc, int number)
    {
        PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        return doc.repository().GetColorSpace(&reference, nullptr);
    }
};

// One number makes DeviceGray, three DeviceRGB and four DeviceCMYK. Any other count, or an element
// that is not a number, gives no colour at all and not a partial one.
TEST_F(ColorValues, FromArrayChoosesTheDeviceSpaceByCountAndClamps)
{
    CosTestFile file;
    file.Put(1, new PDFObjectReal(0.25f));
    // release() hands the array over as a raw pointer, as the `new` in the line above does.
    file.Put(2, Numbers({new PDFObjectInt(0), new PDFObjectInt(1), new PDFObjectReal(0.5f)}).release());
    struct Case {
        const char* name;
        std::unique_ptr<PDFObject> value;
        int32_t family; // -1: no colour
        std::vector<float> components;
    };
    // Out-of-range numbers are clamped, not refused: [2 0 0] becomes {1, 0, 0} and [-1 0.5 0 3]
    // becomes {0, 0.5, 0, 1}. A wrong type is refused even when the count fits, as with the string
    // among three elements.
    Case cases[] = {
        {"[0.5]", Numbers({new PDFObjectReal(0.5f)}), ColorSpace::DeviceGray, {0.5f}},
        {"[2 0 0]", Numbers({new PDFObjectInt(2), new PDFObjectInt(0), new PDFObjectInt(0)}), ColorSpace::DeviceRgb,
            {1, 0, 0}},
        {"[-1 0.5 0 3]",
            Numbers({new PDFObjectInt(-1), new PDFObjectReal(0.5f), new PDFObjectInt(0), new PDFObjectInt(3)}),
            ColorSpace::DeviceCmyk, {0, 0.5f, 0, 1}},
        {"[1 0]", Numbers({new PDFObjectInt(1), new PDFObjectInt(0)}), -1, {}},
        {"[]", Numbers({}), -1, {}},
        {"[1 0 0 0 0]",
            Numbers({new PDFObjectInt(1), new PDFObjectInt(0), new PDFObjectInt(0), new PDFObjectInt(0),
                new PDFObjectInt(0)}),
            -1, {}},
        {"[1 (a) 0]", Numbers({new PDFObjectInt(1), new PDFObjectLiteral("a"), new PDFObjectInt(0)}), -1, {}},
        {"[/N]", Numbers({new PDFObjectName("N")}), -1, {}},
        {"[true]", Numbers({new PDFObjectBool(true)}), -1, {}},
        // An element behind a reference is read; the array too.
        {"[1 0 R]", Numbers({new PDFObjectReference(1, 0)}), ColorSpace::DeviceGray, {0.25f}},
        {"2 0 R", std::make_unique<PDFObjectReference>(2, 0), ColorSpace::DeviceRgb, {0, 1, 0.5f}},
        {"9 0 R (missing)", std::make_unique<PDFObjectReference>(9, 0), -1, {}},
        {"0.5 (no array)", std::make_unique<PDFObjectReal>(0.5f), -1, {}},
    };
    // Taken by reference because a Case owns its object through a unique_ptr and cannot be copied.
    for (Case& c : cases) {
        const auto color = Color::FromArray(c.value.get(), &file);
        // A negative family expects null, and the `continue` below keeps the later checks from
        // dereferencing it.
        if (c.family < 0) {
            EXPECT_EQ(color, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(color) << c.name;
        EXPECT_EQ(color->GetColorSpace()->GetFamily(), c.family) << c.name;
        EXPECT_EQ(color->GetComponents(), c.components) << c.name;
    }
    // The device spaces are the shared ones, so two readings compare equal.
    auto grey = Numbers({new PDFObjectReal(0.5f)});
    // Compares pointers, not families: the colour has to hold the very object that Get() returns.
    EXPECT_EQ(Color::FromArray(grey.get(), &file)->GetColorSpace(), ColorSpaceDeviceGray::Get());
    EXPECT_TRUE(Color::FromArray(grey.get(), &file)->IsEqual(*Color::MakeGray(0.5f)));
}

TEST_F(ColorValues, FromArrayResolvesThroughTheDocument)
{
    GraphicsDocument doc("colour_from_array", {{10, "[1 0.5 0]"}});
    // The array itself is object 10 here, so the repository has to follow the reference before any
    // element can be counted.
    PDFObjectReference reference(10, 0);
    EXPECT_EQ(Components(Color::FromArray(&reference, &doc.repository())), (std::vector<float>{1, 0.5f, 0}));
    // Without a document a reference cannot be followed.
    EXPECT_EQ(Color::FromArray(&reference, static_cast<Repository*>(nullptr)), nullptr);
}

TEST_F(ColorValues, ConstructorsClampFillAndCutComponents)
{
    EXPECT_EQ(Components(Color::MakeRgb(1.5f, -1, 0.5f)), (std::vector<float>{1, 0, 0.5f}));
    // Every comparison with NaN is false, so a plain std::clamp would let it through. The expected
    // 0 is the lower end of the range.
    EXPECT_EQ(Components(Color::MakeGray(kNaN)), std::vector<float>{0});
    // Infinities go to the nearest end, 1 and 0, while the valid 0.25 is left as it is.
    EXPECT_EQ(Components(Color::MakeCmyk(kInf, -kInf, kNaN, 0.25f)), (std::vector<float>{1, 0, 0, 0.25f}));
    // Missing components take the lower end of their range, extra values
    // are dropped.
    EXPECT_EQ(Components(std::make_shared<Color>(ColorSpaceDeviceRgb::Get(), std::vector<float>{0.5f})),
        (std::vector<float>{0.5f, 0, 0}));
    // An empty list is filled with the lower ends, which in CMYK means no ink. This differs from
    // the initial colour checked below, whose last component is 1.
    EXPECT_EQ(Components(std::make_shared<Color>(ColorSpaceDeviceCmyk::Get(), std::vector<float>{})),
        (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Components(std::make_shared<Color>(ColorSpaceDeviceGray::Get(), std::vector<float>{0.5f, 0.7f})),
        std::vector<float>{0.5f});
    // The initial colour is the space's own, not the lower ends.
    EXPECT_EQ(Components(Color::FromColorSpace(ColorSpaceDeviceCmyk::Get())), (std::vector<float>{0, 0, 0, 1}));
    // A Pattern space without a base has no components of its own, so its initial colour is an
    // empty list.
    EXPECT_TRUE(Color::FromColorSpace(ColorSpacePattern::Get())->GetComponents().empty());

    // A Lab space clamps a and b to its Range and L to 0-100.
    auto lab = std::make_shared<ColorSpaceCieLab>();
    const float white[3] = {0.9642f, 1, 0.8249f}, black[3] = {0, 0, 0}, range[4] = {-50, 50, 0, 20};
    lab->Set(white, black, range);
    const std::shared_ptr<ColorSpace> labSpace = lab;
    // 120 is cut to the L limit 100 and -60 to the a minimum -50. The b value is missing and takes
    // its lower end, 0.
    const auto labColor = std::make_shared<Color>(labSpace, std::vector<float>{120, -60});
    EXPECT_EQ(labColor->GetComponents(), (std::vector<float>{100, -50, 0}));
    EXPECT_EQ(labColor->GetRangeMin(2), 0.0f);
    EXPECT_EQ(labColor->GetRangeMax(2), 20.0f);
    // Indices outside the components answer 0 to 1.
    EXPECT_EQ(labColor->GetRangeMin(3), 0.0f);
    // A negative index has to be caught as well as one past the end.
    EXPECT_EQ(labColor->GetRangeMax(-1), 1.0f);
    EXPECT_EQ(labColor->GetComponentCount(), 3);
}

// Bytes become components by division by 255, so 0x80 is 128 / 255, slightly more than one half.
TEST_F(ColorValues, PackedRgbValues)
{
    const auto color = Color::FromRgbValue(0x00FF8000);
    EXPECT_EQ(color->GetColorSpace(), ColorSpaceDeviceRgb::Get());
    EXPECT_EQ(color->GetComponents(), (std::vector<float>{1.0f, 128 / 255.0f, 0.0f}));
    // The top byte is ignored: 0x7A there gives the same colour as 0x00.
    EXPECT_TRUE(Color::FromRgbValue(0x7AFF8000)->IsEqual(*color));
    // Through a space: DeviceRGB keeps the bytes, DeviceGray converts.
    EXPECT_TRUE(Color::FromPackedRgb(0xFF8000, ColorSpaceDeviceRgb::Get())->IsEqual(*color));
    const auto grey = Color::FromPackedRgb(0xFFFFFF, ColorSpaceDeviceGray::Get());
    ASSERT_EQ(grey->GetComponents().size(), 1u);
    // White comes to gray through a conversion, so the check allows a small error and does not ask
    // for exactly 1.
    EXPECT_GT(grey->GetComponents()[0], 0.95f);
}

TEST_F(ColorValues, ToArrayCountsTheColoursOwnSpace)
{
    // Numbers are written in short form, without the zero before the decimal point.
    EXPECT_EQ(Text(*Color::MakeCmyk(0, 0.5f, 1, 0.25f)->ToArray()), "[0 .5 1 .25]");
    EXPECT_EQ(Text(*Color::MakeGray(1)->ToArray()), "[1]");
    auto tiling = std::make_shared<PatternTiling>();
    tiling->paintType = 2;
    auto patternRgb = std::make_shared<ColorSpacePattern>(ColorSpaceDeviceRgb::Get());
    // The operands are clamped to the underlying DeviceRGB range, so the 2 becomes 1.
    const auto uncoloured = Color::FromComponentOperands({1, 0.5f, 2}, patternRgb, tiling);
    EXPECT_EQ(uncoloured->GetComponents(), (std::vector<float>{1, 0.5f, 1}));
    // The colour's own space is Pattern, which has no components. The array is therefore empty
    // although three underlying values are stored.
    EXPECT_EQ(Text(*uncoloured->ToArray()), "[]");
    EXPECT_EQ(Text(*Color::FromColorSpace(ColorSpacePattern::Get())->ToArray()), "[]");
}

TEST_F(ColorValues, UncolouredPatternsPaintInTheUnderlyingSpace)
{
    auto uncoloured = std::make_shared<PatternTiling>();
    uncoloured->paintType = 2;
    auto coloured = std::make_shared<PatternTiling>();
    coloured->paintType = 1;
    auto patternRgb = std::make_shared<ColorSpacePattern>(ColorSpaceDeviceRgb::Get());

    // One operand is enough: the two missing ones take the lower ends of DeviceRGB, which gives
    // {0.5, 0, 0}.
    const auto color = Color::FromComponentOperands({0.5f}, patternRgb, uncoloured);
    EXPECT_TRUE(color->IsUncolouredTilingPattern());
    EXPECT_EQ(color->GetComponentCount(), 3);
    EXPECT_EQ(color->GetUnderlyingSpace(), ColorSpaceDeviceRgb::Get());
    // The underlying colour is an ordinary DeviceRGB colour without the pattern, so it compares
    // equal to one made directly.
    const auto underlying = color->GetUnderlyingColor();
    ASSERT_TRUE(underlying);
    EXPECT_TRUE(underlying->IsEqual(*Color::MakeRgb(0.5f, 0, 0)));

    // A coloured tiling brings its own colours. The operand is dropped, and there is no underlying
    // space or colour to ask for, although the Pattern space has a base.
    const auto plain = Color::FromComponentOperands({0.5f}, patternRgb, coloured);
    EXPECT_FALSE(plain->IsUncolouredTilingPattern());
    EXPECT_EQ(plain->GetComponentCount(), 0);
    EXPECT_TRUE(plain->GetComponents().empty());
    EXPECT_EQ(plain->GetUnderlyingSpace(), nullptr);
    EXPECT_EQ(plain->GetUnderlyingColor(), nullptr);
}

TEST_F(ColorValues, EqualityBySpaceObjectPatternAndComponents)
{
    // The two ICCBased spaces have the same content but come from different objects.
    GraphicsDocument doc("colour_equality",
        {{10, "[/ICCBased 11 0 R]"}, {11, "<</N 3/Length 3>>stream\nbad\nendstream"}, {12, "[/ICCBased 13 0 R]"},
            {13, "<</N 3/Length 3>>stream\nbad\nendstream"}});
    const auto first = Space(doc, 10);
    const auto second = Space(doc, 12);
    ASSERT_TRUE(first && second);
    // The inequality below proves something only if these really are two space objects.
    ASSERT_NE(first, second);
    const std::vector<float> values{0.25f, 0.5f, 0.75f};
    // `a` and `b` share a space while `c` has the same numbers in the other one, so only the space
    // tells `c` apart.
    const Color a(first, values), b(first, values), c(second, values);
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a.IsEqual(c));
    EXPECT_FALSE(a.IsEqual(Color(first, {0.25f, 0.5f, 0.7f})));
    // Device colours share the process-wide spaces and compare by value.
    EXPECT_TRUE(Color::MakeRgb(1, 0, 0)->IsEqual(*Color::FromRgbValue(0xFF0000)));
    EXPECT_FALSE(Color::MakeRgb(1, 0, 0)->IsEqual(*Color::MakeGray(1)));

    auto uncoloured = std::make_shared<PatternTiling>();
    uncoloured->paintType = 2;
    // Has the same paintType as `uncoloured`, so only the object's identity makes the two patterns
    // differ.
    auto other = std::make_shared<PatternTiling>();
    other->paintType = 2;
    auto shading = std::make_shared<PatternShading>();
    auto patternRgb = std::make_shared<ColorSpacePattern>(ColorSpaceDeviceRgb::Get());
    // Builds each colour in the one shared `patternRgb`, so the space never causes a difference in
    // the checks below.
    auto pattern = [&](std::vector<float> components, std::shared_ptr<Pattern> p) {
        return Color::FromComponentOperands(components, patternRgb, std::move(p));
    };
    EXPECT_TRUE(pattern({1, 0, 0}, uncoloured)->IsEqual(*pattern({1, 0, 0}, uncoloured)));
    EXPECT_FALSE(pattern({1, 0, 0}, uncoloured)->IsEqual(*pattern({0, 1, 0}, uncoloured)));
    EXPECT_FALSE(pattern({1, 0, 0}, uncoloured)->IsEqual(*pattern({1, 0, 0}, other)));
    // A coloured pattern has no components to compare.
    EXPECT_TRUE(pattern({}, shading)->IsEqual(*pattern({}, shading)));
    // A colour with a pattern is not equal to one without, even when neither has components.
    EXPECT_FALSE(pattern({}, shading)->IsEqual(*pattern({}, nullptr)));
}

// Device colours use their own short operators. Other spaces are first selected by name with cs or
// CS, and the components follow with sc or scn for fill and SC or SCN for stroke.
TEST_F(ColorValues, OperatorTextByFamily)
{
    GraphicsDocument doc("colour_operators",
        {{10, "[/ICCBased 11 0 R]"}, {11, "<</N 3/Length 3>>stream\nbad\nendstream"},
            {12, "[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]"},
            {13, "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[1 0 0 0]/N 1>>]"},
            {14, "[/Indexed/DeviceRGB 2 <FF000000FF000000FF>]"}});
    // Shared by the whole test, so names listed by an earlier call stay and later calls find them
    // again.
    auto resources = std::make_shared<PageRepository>(doc.repository());
    const auto icc = Space(doc, 10);
    const auto cal = Space(doc, 12);
    const auto spot = Space(doc, 13);
    const auto indexed = Space(doc, 14);
    ASSERT_TRUE(icc && cal && spot && indexed);

    // The operator follows the family and the purpose: rg for an RGB fill, G for a gray stroke,
    // and k or K for CMYK.
    EXPECT_EQ(Operators(*Color::MakeRgb(1, 0, 0), resources, true), "1 0 0 rg\n");
    EXPECT_EQ(Operators(*Color::MakeGray(0.5f), resources, false), ".5 G\n");
    EXPECT_EQ(Operators(*Color::MakeCmyk(0, 0.25f, 1, 0), resources, true), "0 .25 1 0 k\n");
    EXPECT_EQ(Operators(*Color::MakeCmyk(0, 0.25f, 1, 0), resources, false), "0 .25 1 0 K\n");
    // No NaN reaches the content: the component was clamped when made.
    EXPECT_EQ(Operators(*Color::MakeRgb(kNaN, kInf, 0.5f), resources, true), "0 1 .5 rg\n");
    // The device spaces are never listed in the resources.
    EXPECT_TRUE(resources->GetMap(ResourceKind::ColorSpace).empty());

    // An ICCBased fill is selected by the name it is now listed under.
    EXPECT_EQ(resources->FindResourceName(icc), "");
    // Must run before the name is looked up, because this call is what lists the space.
    const std::string iccText = Operators(Color(icc, {1, 0.5f, 0}), resources, true);
    const std::string iccName = resources->FindResourceName(icc);
    ASSERT_FALSE(iccName.empty());
    EXPECT_EQ(iccText, "/" + iccName + " cs\n1 .5 0 scn\n");
    // The stroke reuses the name that the fill listed, so the space is not added a second time.
    EXPECT_EQ(Operators(Color(icc, {1, 0.5f, 0}), resources, false), "/" + iccName + " CS\n1 .5 0 SCN\n");

    const std::string calText = Operators(Color(cal, {0.5f, 0.5f, 0.5f}), resources, true);
    // CalRGB takes the plain sc operator, whereas ICCBased above and Separation below take scn.
    EXPECT_EQ(calText, "/" + resources->FindResourceName(cal) + " cs\n.5 .5 .5 sc\n");
    const std::string spotText = Operators(Color(spot, {0.75f}), resources, false);
    EXPECT_EQ(spotText, "/" + resources->FindResourceName(spot) + " CS\n.75 SCN\n");
    // Indexed also uses the plain form, and its single component is the palette index 2, not a
    // value from 0 to 1.
    const std::string indexedText = Operators(Color(indexed, {2}), resources, false);
    EXPECT_EQ(indexedText, "/" + resources->FindResourceName(indexed) + " CS\n2 SC\n");

    // Patterns.
    auto coloured = std::make_shared<PatternTiling>();
    coloured->paintType = 1;
    // The plain Pattern space is written by its predefined name, and only the tiling gets a
    // resource name. Without components that pattern name is the only operand. No line break
    // separates the space from it, so the text is compared exactly.
    const std::string colouredText =
        Operators(*Color::FromComponentOperands({}, ColorSpacePattern::Get(), coloured), resources, true);
    const std::string colouredName = resources->FindResourceName(coloured);
    ASSERT_FALSE(colouredName.empty());
    EXPECT_EQ(colouredText, "/Pattern cs/" + colouredName + " scn\n");

    auto uncoloured = std::make_shared<PatternTiling>();
    uncoloured->paintType = 2;
    auto patternRgb = std::make_shared<ColorSpacePattern>(ColorSpaceDeviceRgb::Get());
    // A Pattern space with a base cannot use the predefined name and is listed as a resource of
    // its own. The underlying components come first and the pattern name last.
    const std::string uncolouredText =
        Operators(*Color::FromComponentOperands({1, 0, 0.5f}, patternRgb, uncoloured), resources, false);
    EXPECT_EQ(uncolouredText,
        "/" + resources->FindResourceName(patternRgb) + " CS\n1 0 .5 /" + resources->FindResourceName(uncoloured)
            + " SCN\n");

    // A Pattern space before any pattern is set: only the space is selected.
    EXPECT_EQ(Operators(*Color::FromColorSpace(ColorSpacePattern::Get()), resources, true), "/Pattern cs\n");
    // The space was listed by the uncoloured case above. With no pattern set, neither the
    // components nor an SCN may follow.
    EXPECT_EQ(Operators(*Color::FromColorSpace(patternRgb), resources, false),
        "/" + resources->FindResourceName(patternRgb) + " CS\n");
}

} // namespace
