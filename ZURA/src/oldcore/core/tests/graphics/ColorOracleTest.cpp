// The core's colours and functions against outside tools: pdfprobe colour
// against Little CMS's transicc with the same profiles and intent, the
// calculator against Ghostscript's evaluation of the same procedure, and
// saved colour spaces against qpdf --check and --show-object.
#include "graphics_test_document.h"
#include "oracle_test_util.h"

#include "base/ResourcePaths.h"
#include "graphics/ColorSpace.h"
#include "graphics/Function.h"
#include "graphics/DefaultProfiles.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace Core;
using namespace oracletest;

namespace {

// Defined before kSrgb and kSwop because they are built from it: globals of one source file are
// initialized in the order they stand.
const std::string kColour = std::string(ZURA_RESOURCES_DIR) + "/Color/";
const std::string kSrgb = kColour + "sRGB Color Space Profile.icm";
const std::string kSwop = kColour + "USWebCoatedSWOP.icc";
// An installed system profile, not one of the test resources. On a machine without it ReadFile
// returns an empty string and the colour test ends at its check of the ICC bytes.
const std::string kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// Opened in binary mode because the bytes go into a PDF stream unchanged. A file that cannot be
// opened gives an empty string, so callers must check for that.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TestPath(const std::string& name)
{
    return std::string(ZURA_TEST_BINARY_DIR) + "/" + name;
}

// Writes the profile the core built, so that transicc reads the same one.
std::string DumpProfile(const IccProfile& profile, const std::string& name)
{
    const std::string path = TestPath(name);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // failed save is recorded and the path is still returned.
    EXPECT_TRUE(cmsSaveProfileToFile(profile.GetHandle(), path.c_str()));
    return path;
}

// transicc's RGB (0-255 reals) for one input line, relative colorimetric
// with black point compensation, as the core converts.
std::vector<double> Transicc(const std::string& in, const std::string& input)
{
    // With -n transicc prints bare numbers, which the stream below can read directly; its stderr
    // is dropped so that no message mixes with them.
    auto [out, status] = Capture("echo " + Quote(input) + " | transicc -t1 -b -n -i " + Quote(in) + " -o "
        + Quote(kSrgb) + " 2>/dev/null");
    EXPECT_EQ(status, 0) << out;
    std::istringstream values(out);
    std::vector<double> rgb(3, -1);
    values >> rgb[0] >> rgb[1] >> rgb[2];
    return rgb;
}

// One colour in two scales. The content operands run from 0 to 1, while transicc takes ink in
// percent and RGB as 0 to 255: 0.2 0.4 0.6 0 k is 20 40 60 0, and 0.2 0.6 0.8 in CalRGB is 51 153
// 204. Lab values are the same in both.
struct Sample {
    std::string operators; // content setting the colour
    std::string family;    // what pdfprobe prints
    std::string profile;   // transicc's input profile
    std::string input;     // transicc's input values
};

// Puts every sample colour into the content of one page, runs pdfprobe once, and pairs its output
// lines with the samples by position. The order of the samples is therefore the order of the
// expected lines.
TEST(ColorOracle, PdfprobeColorsMatchTransicc)
{
    const std::u16string paths[3] = {Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
    SetResourcePaths(paths);
    ASSERT_TRUE(InitColorProfiles());
    // These numbers must stay equal to the /Cal dictionary of object 11 below, or the two sides
    // convert different spaces. The matrix lists X, Y and Z of red, then green, then blue, and the
    // three add up to the white point: for X, 0.4124 + 0.3576 + 0.1805 = 0.9505.
    const float d65[3] = {0.9505f, 1.0f, 1.089f};
    const float gamma[3] = {1.8f, 2.2f, 2.4f};
    const float matrix[9] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f};
    const std::string calRgb = DumpProfile(*CreateCalRgbProfile(d65, gamma, matrix), "oracle_calrgb.icc");
    // The white point of the /Lab dictionary in object 11; the two must change together.
    const float d50[3] = {0.9642f, 1.0f, 0.8249f};
    const std::string lab = DumpProfile(*CreateLabProfile(d50), "oracle_lab.icc");

    const Sample samples[] = {
        {"0.2 0.4 0.6 0 k", "DeviceCMYK", kSwop, "20 40 60 0"},
        {"0 0.8 1 0.2 K", "DeviceCMYK", kSwop, "0 80 100 20"},
        {"1 1 1 1 k", "DeviceCMYK", kSwop, "100 100 100 100"},
        {"0.6 0 0.2 0.4 k", "DeviceCMYK", kSwop, "60 0 20 40"},
        // Colours that Little CMS's precomputed 17^4 grid misses by 8 to
        // 10 levels (where the press gamut meets sRGB's edge): single
        // colours follow the profiles exactly.
        {"0.8 0.2 0.2 0 k", "DeviceCMYK", kSwop, "80 20 20 0"},
        {"0.8 0.2 0.4 0 k", "DeviceCMYK", kSwop, "80 20 40 0"},
        {"0.8 0 0.8 0 k", "DeviceCMYK", kSwop, "80 0 80 0"},
        {"/Cal cs 0.2 0.6 0.8 sc", "CalRGB", calRgb, "51 153 204"},
        {"/Cal cs 1 0.4 0 sc", "CalRGB", calRgb, "255 102 0"},
        {"/Lab cs 40 20 -30 sc", "Lab", lab, "40 20 -30"},
        {"/Lab cs 80 -50 60 sc", "Lab", lab, "80 -50 60"},
        {"/Icc cs 0.2 0.6 0.8 sc", "ICCBased", kAdobe, "51 153 204"},
        {"/Icc cs 1 0 0.4 sc", "ICCBased", kAdobe, "255 0 102"},
    };
    std::string content;
    for (const Sample& sample : samples)
        content += sample.operators + "\n";
    // One more colour after the samples, with no transicc counterpart: device RGB should come out
    // as its plain levels.
    content += "0.2 0.4 0.6 rg\n";
    const std::string icc = ReadFile(kAdobe);
    ASSERT_FALSE(icc.empty());
    GraphicsDocument doc("colour_oracle",
        {{10, "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream"},
            {11,
                "<</ColorSpace<</Cal[/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[1.8 2.2 2.4]"
                "/Matrix[0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]>>]"
                "/Lab[/Lab<</WhitePoint[0.9642 1 0.8249]/Range[-128 127 -128 127]>>]/Icc[/ICCBased 12 0 R]>>>>"},
            {12, "<</N 3/Length " + std::to_string(icc.size()) + ">>stream\n" + icc + "\nendstream"}},
        "/Contents 10 0 R/Resources 11 0 R");
    auto [out, status] = Capture(kProbe + " colour " + Quote(doc.path) + " 1");
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    std::string line;
    size_t index = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        ASSERT_GE(fields.size(), 5u) << line;
        // The levels are taken from the end of the line because the number of operands before them
        // varies, three for RGB and four for CMYK. The five fields required above are the first
        // word, the family and these three.
        const int r = std::stoi(fields[fields.size() - 3]);
        const int g = std::stoi(fields[fields.size() - 2]);
        const int b = std::stoi(fields[fields.size() - 1]);
        // The line after the last sample is the device RGB one, compared as whole text: 0.2, 0.4
        // and 0.6 times 255 are 51, 102 and 153. Moving index past the samples makes any further
        // line fail the bound check below.
        if (index == std::size(samples)) {
            EXPECT_EQ(line, "fill DeviceRGB 0.2 0.4 0.6 51 102 153");
            ++index;
            continue;
        }
        ASSERT_LT(index, std::size(samples)) << line;
        const Sample& sample = samples[index++];
        EXPECT_EQ(fields[1], sample.family) << line;
        const std::vector<double> expected = Transicc(sample.profile, sample.input);
        // pdfprobe prints whole levels and transicc reals, so one level of difference is allowed.
        EXPECT_NEAR(r, expected[0], 1.0) << line;
        EXPECT_NEAR(g, expected[1], 1.0) << line;
        EXPECT_NEAR(b, expected[2], 1.0) << line;
    }
    // The loop only checks lines that were printed; this catches missing ones. The 13 samples and
    // the RGB line make 14.
    EXPECT_EQ(index, std::size(samples) + 1);
}

// Ghostscript runs the procedure on the inputs and prints the stack.
std::vector<double> Ghostscript(const std::string& program, const std::vector<float>& inputs)
{
    // Builds a line such as "0.500000 0.125000 { ... } exec count { = } repeat". The count is
    // taken once, after the procedure has run, and each = pops and prints the top, so the results
    // come out last first.
    std::string code;
    for (float input : inputs)
        code += std::to_string(input) + " ";
    code += program + " exec count { = } repeat";
    auto [out, status] = Capture("gs -q -dNODISPLAY -dBATCH -dNOSAFER -c " + Quote(code) + " 2>&1");
    EXPECT_EQ(status, 0) << out;
    std::istringstream values(out);
    std::vector<double> stack;
    // Ghostscript prints booleans as words, which std::stod would throw on; they become 1 and 0.
    for (std::string word; values >> word;)
        stack.push_back(word == "true" ? 1.0 : word == "false" ? 0.0 : std::stod(word));
    return stack; // the top first
}

TEST(ColorOracle, CalculatorMatchesGhostscript)
{
    struct Program {
        const char* text;
        int inputs;
        int outputs;
    } programs[] = {
        {"{ 2 copy mul 3 1 roll sub abs add }", 2, 1},
        {"{ dup 0.5 gt { 1 exch sub } if 360 mul sin }", 1, 1},
        {"{ exch 3 exp exch 2.5 mul atan 100 div }", 2, 1},
        {"{ 10 mul cvi 3 mod 7 idiv }", 1, 1},
        {"{ 100 mul round 17 mul floor 2 sqrt div ceiling 1 add log }", 1, 1},
        {"{ 0.5 add dup ln exch 3 mul cvi 2 bitshift cvr add 45 cos mul neg truncate }", 1, 1},
        {"{ 2 index 2 index add 3 1 roll exch sub 3 -1 roll }", 3, 3},
        {"{ dup 0.3 ge exch 0.7 le and { 1 0 0 } { 0 0.5 1 } ifelse }", 1, 3},
        {"{ 2 copy lt { exch } if pop dup mul cvr 255 mul cvi 15 and 15 div }", 2, 1},
        {"{ 3 1 roll 2 copy eq { pop pop } { ne not pop } ifelse 0.25 mul }", 3, 1},
    };
    // Each value is exact both as a float and in the six decimals of std::to_string, so
    // Ghostscript and the core start from the same numbers.
    const float grid[] = {0.0f, 0.125f, 0.375f, 0.5f, 0.8125f, 1.0f};
    for (const Program& program : programs) {
        auto function = std::make_shared<FunctionPostScript>();
        function->m = program.inputs;
        function->n = program.outputs;
        // Ghostscript runs the bare procedure without clipping, so the limits must not change
        // anything here: the domain 0 to 1 holds the whole grid, and the range is far wider than
        // the results.
        function->hasDomain = function->hasRange = true;
        for (int i = 0; i < program.inputs; ++i)
            function->domain.insert(function->domain.end(), {0.0f, 1.0f});
        for (int i = 0; i < program.outputs; ++i)
            function->range.insert(function->range.end(), {-1000.0f, 1000.0f});
        ASSERT_TRUE(function->Parse(program.text)) << program.text;
        for (float x : grid) {
            std::vector<float> inputs(static_cast<size_t>(program.inputs));
            // The first input comes from x, and each further one lies two grid places on, wrapping
            // round, so up to three inputs of a call differ. For x = 0.8125 the place is 4, then 6
            // % 6 = 0, giving 0.8125 and 0.
            for (size_t i = 0; i < inputs.size(); ++i)
                inputs[i] = grid[(static_cast<size_t>(x * 5) + i * 2) % std::size(grid)];
            const std::vector<double> stack = Ghostscript(program.text, inputs);
            // A procedure must leave exactly its outputs on the stack; the reversed indexing below
            // also relies on this size.
            ASSERT_EQ(stack.size(), static_cast<size_t>(program.outputs)) << program.text;
            const std::vector<float> outputs = function->Evaluate(inputs);
            // The function's outputs run from the bottom of the stack up, Ghostscript's from the
            // top down: with three outputs, output 0 is compared with stack[2].
            for (int o = 0; o < program.outputs; ++o)
                EXPECT_NEAR(outputs[static_cast<size_t>(o)], stack[static_cast<size_t>(program.outputs - 1 - o)], 1e-5)
                    << program.text << " input " << inputs[0];
        }
    }
}

// Saves one space of each kind through the core, lets qpdf check the file as a whole, then looks
// for the expected entries in each saved object.
TEST(ColorOracle, SavedSpacesPassQpdf)
{
    GraphicsDocument doc("colour_save_oracle");
    const float white[3] = {0.9505f, 1, 1.089f}, black[3] = {0, 0.1f, 0}, zero[3] = {0, 0, 0};
    const float gamma[3] = {1.8f, 2.2f, 2.4f}, matrix[9] = {0.4f, 0.2f, 0.02f, 0.36f, 0.7f, 0.1f, 0.2f, 0.07f, 0.95f};
    const float range[4] = {-50, 50, -60, 60};
    auto calGray = std::make_shared<ColorSpaceCieGray>();
    calGray->Set(white, zero, 2.2f);
    auto calRgb = std::make_shared<ColorSpaceCieRgb>();
    calRgb->Set(white, zero, gamma, matrix);
    auto lab = std::make_shared<ColorSpaceCieLab>();
    lab->Set(white, black, range);
    auto indexed = std::make_shared<ColorSpaceIndexed>();
    // The length is given because the first byte is zero, where a plain C string would end. The
    // highest index 1 means two entries of three RGB components, hence six bytes.
    indexed->Set(calRgb, 1, std::string("\x00\x10\x20\xff\xee\xdd", 6));
    auto tint = std::make_shared<FunctionExponent>();
    tint->type = 2;
    tint->m = 1;
    // Four outputs, one for each component of the DeviceCMYK alternate space. With exponent 1 the
    // result is linear between c0 and c1: tint 0.5 gives 0.05 0.45 0.1 0.
    tint->n = 4;
    tint->hasDomain = true;
    tint->domain = {0, 1};
    tint->c0 = {0, 0, 0, 0};
    tint->c1 = {0.1f, 0.9f, 0.2f, 0};
    tint->exponent = 1;
    auto separation = std::make_shared<ColorSpaceSeparation>();
    separation->Set("Spot Red", ColorSpaceDeviceCmyk::Get(), tint);
    // The order matters: show(k) and saved[k] below use these positions, 0 for gray up to 4 for
    // the separation.
    std::vector<std::shared_ptr<ColorSpace>> spaces = {calGray, calRgb, lab, indexed, separation};
    std::vector<std::unique_ptr<PDFObject>> saved;
    for (const auto& space : spaces) {
        saved.push_back(space->Save(doc.repository()));
        // Each space must be saved as an indirect object. The ASSERT also protects the casts
        // below, which use the reference without checking it.
        ASSERT_TRUE(PDFObjectCast<PDFObjectReference>(saved.back().get()));
    }
    const std::string path = doc.SaveWith("colour_saved_spaces", saved);
    // qpdf exits with a nonzero status for warnings too, so the file must pass without either.
    auto [check, status] = Capture("qpdf --check " + Quote(path) + " 2>&1");
    EXPECT_EQ(status, 0) << check;

    auto show = [&](size_t k) {
        const auto number = PDFObjectCast<PDFObjectReference>(saved[k].get())->GetNumber();
        return Capture("qpdf --show-object=" + std::to_string(number) + " " + Quote(path) + " 2>&1").first;
    };
    const std::string gray = show(0);
    EXPECT_NE(gray.find("/CalGray"), std::string::npos) << gray;
    // Matched as text, so spacing and number form count as well as the value: 0.4 is expected as
    // .4 in the checks that follow.
    EXPECT_NE(gray.find("/Gamma 2.2"), std::string::npos) << gray;
    EXPECT_NE(gray.find("/BlackPoint [ 0 0 0 ]"), std::string::npos) << gray;
    const std::string rgb = show(1);
    EXPECT_NE(rgb.find("/Matrix [ .4 .2 .02 .36 .7 .1 .2 .07 .95 ]"), std::string::npos) << rgb;
    const std::string labText = show(2);
    EXPECT_NE(labText.find("/Range [ -50 50 -60 60 ]"), std::string::npos) << labText;
    EXPECT_NE(labText.find("/BlackPoint [ 0 .1 0 ]"), std::string::npos) << labText;
    const std::string index = show(3);
    // The base must be a reference to the very object calRgb was saved as, not a second copy of
    // it, so its number is taken from saved[1].
    EXPECT_NE(index.find("/Indexed " + std::to_string(PDFObjectCast<PDFObjectReference>(saved[1].get())->GetNumber())
                  + " 0 R 1 <001020ffeedd>"),
        std::string::npos)
        << index;
    const std::string sep = show(4);
    // A space cannot stand in a PDF name, so "Spot Red" must be written with the escape #20.
    EXPECT_NE(sep.find("/Separation /Spot#20Red /DeviceCMYK"), std::string::npos) << sep;
}

} // namespace
