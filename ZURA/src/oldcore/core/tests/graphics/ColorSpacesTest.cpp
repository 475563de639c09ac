/*
 * Checks how colour spaces turn components and sample bytes into packed 0xFFRRGGBB values or RGB
 * bytes, what they write when saved, and when a pattern colour counts as uncoloured. The device
 * spaces are process-wide objects, so the fixture points to the resources, loads the profiles and
 * then drops their cached transforms, in that order, before each case. Spaces that need a PDF
 * array come from a small document built from numbered object texts and are fetched by object
 * number. Expected values are exact where the arithmetic is fixed and loose bounds where a profile
 * decides the result.
 */
#include "graphics_test_document.h"

#include "base/ResourcePaths.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Function.h"
#include "graphics/DefaultProfiles.h"
#include "resources/PageRepository.h"
#include "graphics/Pattern.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Core;

namespace {

// Sets the process-wide paths, of which only the first varies here. Call it before
// InitColorProfiles, which looks for the profile files under that root.
void UseResourceRoot(const std::string& root)
{
    const std::u16string paths[3] = {Utf8ToWString(root), u"/tmp", u"/tmp"};
    SetResourcePaths(paths);
}

// Every case starts from the real resource root, even after the case that points the root at a
// missing directory, because SetUp sets it again.
class ColorSpaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseResourceRoot(ZURA_RESOURCES_DIR);
        // A fatal failure here keeps the test body from running, so no case converts colours
        // without its profiles.
        ASSERT_TRUE(InitColorProfiles());
        // The shared spaces keep transforms built on earlier profiles.
        ColorSpaceDeviceGray::Get()->ClearCaches();
        ColorSpaceDeviceCmyk::Get()->ClearCaches();
    }

    // Fetches the space whose array is object `number`, generation 0. The reference is a local
    // that lives only for this call. Callers that go on to use the space mostly assert it first,
    // since a failed load would otherwise be dereferenced.
    std::shared_ptr<ColorSpace> Space(GraphicsDocument& doc, int number)
    {
        PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        return doc.repository().GetColorSpace(&reference, nullptr);
    }
};

// Takes the components by value so that a test can pass a braced list. The result holds 0xFF in
// the top byte, then red, green and blue, so {1, 0, 0} in RGB is 0xFFFF0000.
uint32_t Rgb(const ColorSpace& space, std::vector<float> components)
{
    return space.ToRgb(components);
}

// Components are clamped and then truncated, not rounded: 0.5 * 255 = 127.5 gives 127. Without the
// clamp 1.004 * 255 = 256.02 would become 256, which wraps to 0 in a byte and turns white into
// black.
TEST_F(ColorSpaces, ComponentsAboveOneStayAtTheTopByte)
{
    uint8_t byte = 0;
    const float values[] = {1.0f, 0.5f, 1.004f, 1.0001f, -0.2f};
    const uint8_t expected[] = {255, 127, 255, 255, 0};
    for (size_t i = 0; i < 5; ++i) {
        // Gray has one component, so the address of a single float and a single byte serve as
        // whole arrays.
        ColorSpaceDeviceGray::Get()->ComponentsToBytes(&values[i], &byte);
        EXPECT_EQ(byte, expected[i]) << values[i];
    }
    // The same clamp must hold on the packed path: a red of 1.0001 stays 0xFF and does not spill
    // into the byte above.
    EXPECT_EQ(Rgb(*ColorSpaceDeviceRgb::Get(), {1.0001f, 0, 1}), 0xFFFF00FFu);
    EXPECT_EQ(Rgb(*ColorSpaceDeviceGray::Get(), {1.0001f}), 0xFFFFFFFFu);
}

TEST_F(ColorSpaces, DeviceRgbConvertsToItselfAndOthersThroughTheProfiles)
{
    // Truncation again gives the exact bytes: 63.75 is 0x3F, 127.5 is 0x7F and 191.25 is 0xBF.
    EXPECT_EQ(Rgb(*ColorSpaceDeviceRgb::Get(), {0.25f, 0.5f, 0.75f}), 0xFF3F7FBFu);
    EXPECT_EQ(Rgb(*ColorSpaceDeviceGray::Get(), {0}), 0xFF000000u);
    EXPECT_EQ(Rgb(*ColorSpaceDeviceGray::Get(), {1}), 0xFFFFFFFFu);
    // Full black ink is not white: the CMYK profile is there.
    const uint32_t black = Rgb(*ColorSpaceDeviceCmyk::Get(), {0, 0, 0, 1});
    // Only an upper bound on the blue byte, because the profile's black is dark but need not be
    // zero.
    EXPECT_LT(black & 0xFF, 90u);
    // Two CMYK pixels of four bytes each, first no ink and then full black, which become two RGB
    // pixels of three bytes.
    uint8_t samples[8] = {0, 0, 0, 0, 0, 0, 0, 255};
    uint8_t rgb[6];
    ColorSpaceDeviceCmyk::Get()->SamplesToRgb(samples, 2, IntentRelativeColorimetric, rgb);
    EXPECT_GT(rgb[0], 240);
    // rgb[3] is the red of the second pixel. It must equal the red byte of the single colour, so
    // the sample run and the one-colour path agree on black.
    EXPECT_EQ(rgb[3], (black >> 16) & 0xFF);
    float back[4];
    // The way back from RGB: white must need almost no black ink. The bound is loose because the
    // value comes through the profile.
    ColorSpaceDeviceCmyk::Get()->FromRgb(0xFFFFFF, IntentRelativeColorimetric, back);
    EXPECT_LT(back[3], 0.05f);
}

TEST_F(ColorSpaces, MissingProfilesAreAStartUpErrorNotWhite)
{
    // SetUp has already loaded the profiles, so this also shows that a second InitColorProfiles
    // looks at the new root and does not report the earlier success.
    UseResourceRoot(std::string(ZURA_TEST_BINARY_DIR) + "/no-such-resources");
    std::vector<std::string> missing;
    EXPECT_FALSE(InitColorProfiles(&missing));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("USWebCoatedSWOP.icc"), std::string::npos);
    // The RGB end is built in memory, so gray and Cal colours still convert.
    ColorSpaceDeviceGray::Get()->ClearCaches();
    EXPECT_EQ(Rgb(*ColorSpaceDeviceGray::Get(), {0}), 0xFF000000u);
    // Set directly with a white point, a black point and gamma 2.2, without any document. Zero
    // raised to the gamma is still zero, so black stays exact.
    ColorSpaceCieGray cal;
    const float white[3] = {0.9505f, 1.0f, 1.089f};
    const float black[3] = {0, 0, 0};
    cal.Set(white, black, 2.2f);
    EXPECT_EQ(Rgb(cal, {0}), 0xFF000000u);
}

// An initial component is 0, or the nearest end of its range when the range leaves 0 out.
TEST_F(ColorSpaces, InitialColorsAndRangesFollowTheFamilies)
{
    ColorSpaceCieLab lab;
    EXPECT_EQ(lab.GetInitialColor(), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(lab.GetRangeMin(1), -100.0f);
    EXPECT_EQ(lab.GetRangeMax(0), 100.0f);
    // The Lab range lists the a minimum and maximum, then those of b. With 0 to 50 and 10 to 20, a
    // can start at 0 but b has to start at 10.
    const float white[3] = {0.9642f, 1, 0.8249f}, black[3] = {0, 0, 0}, range[4] = {0, 50, 10, 20};
    lab.Set(white, black, range);
    EXPECT_EQ(lab.GetInitialColor(), (std::vector<float>{0, 0, 10}));
    // Constructed, never loaded: no profile, white.
    ColorSpaceCieRgb unloaded;
    EXPECT_EQ(Rgb(unloaded, {0, 0, 0}), 0xFFFFFFFFu);

    const std::string profile = "<</N 3/Length 3>>stream\nbad\nendstream";
    // Each even object is an ICCBased array that points to the odd stream after it. The three
    // stream bytes are no ICC profile, so what the spaces answer comes from the dictionary entries
    // N and Range and from the fallbacks. The Range of object 19 is never closed.
    GraphicsDocument doc("colour_ranges",
        {{10, "[/ICCBased 11 0 R]"}, {11, profile}, {12, "[/ICCBased 13 0 R]"},
            {13, "<</N 3/Range[-1 1 2 3 -5 -4]/Length 3>>stream\nbad\nendstream"}, {14, "[/ICCBased 15 0 R]"},
            {15, "<</N 4/Length 3>>stream\nbad\nendstream"}, {16, "[/ICCBased 17 0 R]"},
            {17, "<</N 2/Length 3>>stream\nbad\nendstream"}, {18, "[/ICCBased 19 0 R]"},
            {19, "<</N 1/Range[0 1 5/Length 3>>stream\nbad\nendstream"}});
    // The static cast does not check the type and relies on the array text above. A null result
    // passes through it, which is why the assertion comes after.
    auto plain = std::static_pointer_cast<ColorSpaceIccBased>(Space(doc, 10));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetInitialColor(), (std::vector<float>{0, 0, 0}));
    uint8_t bytes[3];
    // With no Range entry the components run from 0 to 1, so -0.5 and 1.5 end at 0 and 255.
    const float values[3] = {-0.5f, 1.5f, 0.5f};
    plain->ComponentsToBytes(values, bytes);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 127);
    // An unusable profile converts through DeviceRGB's own transform.
    EXPECT_EQ(Rgb(*plain, {1, 0, 0}), 0xFFFF0000u);
    // The ranges are -1 to 1, 2 to 3 and -5 to -4. Zero fits the first, while the others start at
    // their nearest ends, 2 and -4.
    EXPECT_EQ(Space(doc, 12)->GetInitialColor(), (std::vector<float>{0, 2, -4}));
    // Without an Alternate entry the device space is chosen by N, and four components give the
    // shared DeviceCMYK object itself.
    EXPECT_EQ(std::static_pointer_cast<ColorSpaceIccBased>(Space(doc, 14))->GetAlternate(),
        ColorSpaceDeviceCmyk::Get());
    // No device space has two components, so there is no alternate to convert through and the
    // colour comes out white.
    auto two = std::static_pointer_cast<ColorSpaceIccBased>(Space(doc, 16));
    EXPECT_EQ(two->GetAlternate(), nullptr);
    EXPECT_EQ(Rgb(*two, {0.5f, 0.5f}), 0xFFFFFFFFu);
    // The damaged Range must not cost the space its component count.
    EXPECT_EQ(Space(doc, 18)->GetComponentCount(), 1);
}

TEST_F(ColorSpaces, IndexedSeparationAndDeviceNConvertThroughTheirOtherSpaces)
{
    // Objects 10 and 11 describe the same three-colour palette, once as a hex string and once as a
    // stream. The stream bytes are built with an explicit length of 9, because a plain C string
    // would end at the first zero byte.
    GraphicsDocument doc("colour_special",
        {{10, "[/Indexed/DeviceRGB 2 <FF000000FF000000FF>]"}, {11, "[/Indexed/DeviceRGB 2 12 0 R]"},
            {12, "<</Length 9>>stream\n" + std::string("\xff\0\0\0\xff\0\0\0\xff", 9) + "\nendstream"},
            {13, "[/Indexed/DeviceRGB 200 <FF0000>]"}, {14, "[/Separation/Spot/DeviceCMYK 15 0 R]"},
            {15, "<</FunctionType 4/Domain[0 1]/Range[0 1 0 1 0 1 0 1]/Length 9>>stream\n{ pop pop }\nendstream"},
            {16,
                "[/DeviceN[/Magenta/Spot1]/DeviceCMYK 18 0 R<</Subtype/NChannel/Colorants<</Spot1 17 0 R>>"
                "/Process<</ColorSpace/DeviceCMYK/Components[/Cyan/Magenta/Yellow/Black]>>>>]"},
            {17, "[/Separation/Spot1/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0.5 0.75 0 0]/N 1>>]"},
            {18, "<</FunctionType 2/Domain[0 1 0 1]/C0[0 0 0 0]/C1[0 0 0 0]/N 1>>"},
            {19,
                "[/DeviceN[/A/B]/DeviceRGB<</FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]/Length 21>>"
                "stream\n{ pop pop 0 }\nendstream]"}});
    auto indexed = Space(doc, 10);
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->GetRangeMax(0), 2.0f);
    // The index is truncated, not rounded: 2.9 selects entry 2, whose bytes 0000FF are blue.
    EXPECT_EQ(Rgb(*indexed, {2.9f}), 0xFF0000FFu);
    EXPECT_EQ(Rgb(*indexed, {7}), 0xFF0000FFu); // clamped to hival
    // Indexed samples are palette indices, one byte per pixel, so three samples give nine RGB
    // bytes.
    uint8_t in[3] = {0, 1, 2}, a[9], b[9];
    indexed->SamplesToRgb(in, 3, 1, a);
    Space(doc, 11)->SamplesToRgb(in, 3, 1, b);
    // Comparing as strings with both ends given covers all nine bytes, zeros included.
    EXPECT_EQ(std::string(a, a + 9), std::string(b, b + 9));
    // Entries past a short table read as zero bytes.
    EXPECT_EQ(Rgb(*Space(doc, 13), {150}), 0xFF000000u);
    // The table of object 13 holds one entry although indices up to 200 are allowed. Index 0 gives
    // its red, while index 199 would start at byte 597 and reads as black.
    const uint8_t high[2] = {0, 199};
    uint8_t out[6];
    Space(doc, 13)->SamplesToRgb(high, 2, 1, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], 0);

    // A failing tint transform gives the alternate's initial colour (0 0 0 1).
    auto separation = std::static_pointer_cast<ColorSpaceSeparation>(Space(doc, 14));
    ASSERT_TRUE(separation);
    // Filled with 0.5 first, so the check fails if ToAlternate leaves any of the four values
    // untouched.
    std::vector<float> alternate(4, 0.5f);
    separation->ToAlternate({0.3f}, alternate);
    EXPECT_EQ(alternate, (std::vector<float>{0, 0, 0, 1}));

    auto deviceN = std::static_pointer_cast<ColorSpaceDeviceN>(Space(doc, 16));
    ASSERT_TRUE(deviceN);
    // Magenta is the second name in the Process components, hence index 1. Spot1 is not among them
    // and gets -1.
    EXPECT_EQ(deviceN->GetProcessIndex(0), 1);
    EXPECT_EQ(deviceN->GetProcessIndex(1), -1);
    std::vector<float> cmyk(4);
    // Magenta 0.5 goes straight to its process component. Spot1 at 0.8 runs through its own
    // Separation function, giving cyan 0.8 * 0.5 = 0.4 and magenta 0.8 * 0.75 = 0.6. The tint
    // transform in object 18 yields only zeros, so these sums prove that the colorants were used
    // in its place.
    const float tints[2] = {0.5f, 0.8f};
    deviceN->ToAlternate(tints, cmyk);
    EXPECT_FLOAT_EQ(cmyk[0], 0.4f);
    EXPECT_FLOAT_EQ(cmyk[1], 1.0f); // 0.5 + 0.6, clamped
    EXPECT_FLOAT_EQ(cmyk[2], 0.0f);

    auto plain = std::static_pointer_cast<ColorSpaceDeviceN>(Space(doc, 19));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetComponentCount(), 2);
    // DeviceN starts with every tint at 1, unlike the spaces above that start at or near 0.
    EXPECT_EQ(plain->GetInitialColor(), (std::vector<float>{1, 1}));
    // The program leaves one value for three outputs: the error reaches the caller.
    EXPECT_THROW(Rgb(*plain, {0.5f, 0.5f}), std::runtime_error);
}

// The arrays saved spaces write, read back from a saved file.
TEST_F(ColorSpaces, SavingWritesTheArraysAndKeepsWhatWasRead)
{
    GraphicsDocument doc("colour_save",
        {{10, "[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 2.2>>]"}, {11, "[/Pattern/DeviceRGB]"},
            {12, "<</ColorSpace<</DN[/DeviceN[/A/B]/DeviceRGB 13 0 R]>>>>"},
            {13,
                "<</FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]/Length 17>>stream\n{ pop pop 0 0 0 "
                "}\nendstream"}},
        "/Resources 12 0 R");
    auto loaded = Space(doc, 10);
    ASSERT_TRUE(loaded);
    // A space read from an indirect object is saved as a reference to that same object 10, not as
    // a new copy.
    auto reference = loaded->Save(doc.repository());
    ASSERT_TRUE(PDFObjectCast<PDFObjectReference>(reference.get()));
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(reference.get())->GetNumber(), 10u);

    // [/Pattern base] keeps its base.
    auto pattern = Space(doc, 11)->Save(doc.repository());
    // A raw view into what `pattern` owns, so `pattern` has to stay alive while it is used.
    auto* patternArray = PDFObjectCast<PDFObjectArray>(pattern.get());
    ASSERT_TRUE(patternArray);
    EXPECT_EQ(PDFObjectCast<PDFObjectName>(patternArray->Get(1))->GetValue(), "DeviceRGB");
    // The shared Pattern space has no base and is written as a plain name, not as an array.
    EXPECT_TRUE(PDFObjectCast<PDFObjectName>(ColorSpacePattern::Get()->Save(doc.repository()).get()));

    // A DeviceN space read from a direct array writes that array back.
    auto page = std::make_shared<PageRepository>(doc.repository());
    // The page gets a clone of the resource dictionary, so it does not share ownership of the
    // object that belongs to the document.
    page->SetResources(std::shared_ptr<PDFObjectDictionary>(PDFObjectCast<PDFObjectDictionary>(doc.Object(12))
                                                                ->Clone()));
    auto deviceN = std::dynamic_pointer_cast<ColorSpace>(page->GetResource("DN", ResourceKind::ColorSpace));
    ASSERT_TRUE(deviceN);
    auto direct = deviceN->Save(doc.repository());
    ASSERT_TRUE(PDFObjectCast<PDFObjectArray>(direct.get()));
    auto* spaces =
        PDFObjectCast<PDFObjectDictionary>(PDFObjectCast<PDFObjectDictionary>(doc.Object(12))->Get("ColorSpace"));
    // Compared by content with the document's own array, since the page read the space from a
    // clone.
    EXPECT_TRUE(direct->IsEqual(spaces->Get("DN")));

    // A new CalGray saved twice adds one object; Lab writes WhitePoint only by default.
    ColorSpaceCieGray fresh;
    const float white[3] = {0.9505f, 1, 1.089f}, black[3] = {0, 0, 0};
    fresh.Set(white, black, 1.8f);
    auto first = fresh.Save(doc.repository());
    auto second = fresh.Save(doc.repository());
    // Equal references mean that the second Save reused the object made by the first.
    EXPECT_TRUE(first->IsEqual(second.get()));
    ColorSpaceCieLab lab;
    // These are the Lab default limits, so Range is left out when saving, and so is the all-zero
    // black point. That leaves WhitePoint as the one entry counted below.
    const float range[4] = {-100, 100, -100, 100};
    lab.Set(white, black, range);
    auto labSaved = lab.Save(doc.repository());
    auto* labArray =
        PDFObjectCast<PDFObjectArray>(doc.file().LoadObjByRef(*PDFObjectCast<PDFObjectReference>(labSaved.get())));
    ASSERT_TRUE(labArray);
    auto* labDictionary = PDFObjectCast<PDFObjectDictionary>(labArray->Get(1));
    ASSERT_TRUE(labDictionary);
    EXPECT_EQ(labDictionary->GetCount(), 1u);
    EXPECT_TRUE(labDictionary->Get("WhitePoint"));
}

} // namespace

// A colour is uncoloured when its space has an underlying space and its pattern is a tiling with a
// paintType other than 1. The damaged value 7 therefore counts as uncoloured, like 2.
TEST_F(ColorSpaces, OnlyTilingPatternsWithoutTheirOwnColorsAreUncolored)
{
    auto uncoloured = std::make_shared<PatternTiling>();
    uncoloured->paintType = 2;
    auto coloured = std::make_shared<PatternTiling>();
    coloured->paintType = 1;
    auto damaged = std::make_shared<PatternTiling>();
    damaged->paintType = 7;
    auto shading = std::make_shared<PatternShading>();
    auto withBase = std::make_shared<ColorSpacePattern>(ColorSpaceDeviceRgb::Get());
    auto plain = ColorSpacePattern::Get();
    struct Case {
        std::shared_ptr<ColorSpace> space;
        std::shared_ptr<Pattern> pattern;
        bool expected;
    };
    const Case cases[] = {
        {withBase, uncoloured, true},
        {withBase, damaged, true},
        {withBase, coloured, false},
        {withBase, shading, false},
        {withBase, nullptr, false},
        // Without an underlying space there are no components to paint with.
        {plain, uncoloured, false},
        {ColorSpaceDeviceRgb::Get(), uncoloured, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The operands are the same in each case, so only the space and the pattern can change the
        // answer.
        const auto color = Color::FromComponentOperands({1, 0, 0}, cases[i].space, cases[i].pattern);
        EXPECT_EQ(color->IsUncolouredTilingPattern(), cases[i].expected) << "case " << i;
    }
}

// A run of Lab samples converts as each sample's components do, whether the
// Range makes the samples Little CMS's own Lab bytes or not.
TEST_F(ColorSpaces, LabSampleRunsMatchSingleColors)
{
    const float white[3] = {0.9642f, 1.0f, 0.8249f}, black[3] = {0, 0, 0};
    // The first range spans 255, so one byte step is one whole unit. The other two need scaling,
    // and the last is also uneven, which would show a and b limits that were swapped.
    const float ranges[][4] = {{-128, 127, -128, 127}, {-100, 100, -100, 100}, {-50, 20, 0, 90}};
    const uint8_t samples[] = {0, 0, 0, 255, 255, 255, 128, 40, 200, 77, 128, 128, 200, 250, 3};
    // Fifteen bytes at three per Lab sample make five samples. The RGB output also takes three
    // bytes per pixel, so its buffer has the same size.
    const int32_t count = sizeof samples / 3;
    for (const auto& range : ranges) {
        ColorSpaceCieLab lab;
        lab.Set(white, black, range);
        uint8_t rgb[sizeof samples];
        lab.SamplesToRgb(samples, count, IntentRelativeColorimetric, rgb);
        for (int32_t i = 0; i < count; ++i) {
            float components[3];
            // The reference path: one sample is decoded to components with the space's own range
            // and converted alone, with the same intent as the run.
            lab.BytesToComponents(samples + 3 * i, components);
            const uint32_t one = lab.ToRgb(components, IntentRelativeColorimetric);
            // Packs the three run bytes as 0xRRGGBB. The mask drops the 0xFF top byte of the
            // single colour, which the run does not produce.
            EXPECT_EQ((uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2], one & 0xFFFFFF)
                << range[0] << " sample " << i;
        }
    }
}
