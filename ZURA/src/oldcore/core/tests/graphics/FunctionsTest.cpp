/*
 * Checks PDF functions of types 0, 2, 3 and 4 by their results. The calculator tests hand program
 * text straight to Parse and run it on caller-sized buffers. The other tests write small documents
 * of numbered objects, load them through Function::Create and look at the values, at a null result
 * or at a raised load error. One test also sends loaded functions through Save, a written file and
 * a second load, and compares both copies on a grid.
 */
#include "graphics_test_document.h"

#include "base/Core_Exception.h"
#include "graphics/Function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace Core;

namespace {

// /Length is taken from the data, so samples may hold zero bytes, provided the caller built the
// string with an explicit size. The newline before endstream is not counted.
std::string Stream(const std::string& entries, const std::string& data)
{
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

// Fills in by hand the fields that a type 4 dictionary would supply, so that a program can run
// without a document. The bounds of -1000 to 1000 are wide enough that the expected values below
// are not clipped. A program that does not parse is reported, but the function is still returned.
std::shared_ptr<FunctionPostScript> Calculator(const std::string& program, int inputs, int outputs)
{
    auto function = std::make_shared<FunctionPostScript>();
    function->type = 4;
    function->m = inputs;
    function->n = outputs;
    function->hasDomain = function->hasRange = true;
    // Domain and range are flat lists of minimum and maximum, two numbers for each input or
    // output.
    for (int i = 0; i < inputs; ++i)
        function->domain.insert(function->domain.end(), {-1000.0f, 1000.0f});
    for (int i = 0; i < outputs; ++i)
        function->range.insert(function->range.end(), {-1000.0f, 1000.0f});
    EXPECT_TRUE(function->Parse(program)) << program;
    return function;
}

// The expected values start from the bottom of the stack. The check loop runs over the outputs, so
// expected must hold at least that many values.
struct CalculatorCase {
    const char* program;
    int outputs;
    std::vector<float> expected;
};

TEST(CalculatorFunction, OperatorsLeaveTheValuesOfTheRules)
{
    // Some results that are easy to get wrong: rolling three values by 4 equals rolling by 1, as 4
    // mod 3 is 1; atan answers in 0 to 360 degrees, so -1 1 gives 315 and not -45; -1.5 rounds up
    // to -1; mod takes the sign of the dividend, so -7 2 gives -1; a negative shift goes right, so
    // 16 by -2 is 4. Booleans leave as 1 and 0, while not on the integer 5 flips its bits to -6.
    const CalculatorCase cases[] = {
        {"{ 2 3 add }", 1, {5}},
        {"{ 1 2 exch }", 2, {2, 1}},
        {"{ 0.5 }", 1, {0.5f}},
        {"{ -.5 }", 1, {-0.5f}},
        {"{ 3 cvi 2 idiv }", 1, {1}},
        {"{ 7 true { 2 } if }", 2, {7, 2}},
        {"{ 1 { 2 } if }", 1, {2}},
        {"{ false { 1 } { 2 } ifelse }", 1, {2}},
        {"{ 5 not }", 1, {-6}},
        {"{ true not }", 1, {0}},
        {"{ 2.5 not }", 1, {0}},
        {"{ 1 2 3 3 1 roll }", 3, {3, 1, 2}},
        {"{ 1 2 3 3 4 roll }", 3, {3, 1, 2}},
        {"{ 1 2 3 3 -1 roll }", 3, {2, 3, 1}},
        {"{ 90 sin }", 1, {1}},
        {"{ 1 1 atan }", 1, {45}},
        {"{ -1 1 atan }", 1, {315}},
        {"{ 2 3 exp }", 1, {8}},
        {"{ -1.5 floor }", 1, {-2}},
        {"{ -1.5 round }", 1, {-1}},
        {"{ 2 ceiling }", 1, {2}},
        {"{ -7 2 mod }", 1, {-1}},
        {"{ 1 3 bitshift 16 -2 bitshift }", 2, {8, 4}},
        {"{ 1 2 2 copy }", 4, {1, 2, 1, 2}},
        {"{ 4 5 6 2 index }", 4, {4, 5, 6, 4}},
        {"{ 12 10 and 12 10 or 12 10 xor }", 3, {8, 14, 6}},
        {"{ 1 2 lt 2 2 le 3 2 gt 1 1 ne }", 4, {1, 1, 1, 0}},
    };
    for (const CalculatorCase& c : cases) {
        auto function = Calculator(c.program, 0, c.outputs);
        // No case expects -99, so an output that Evaluate leaves unwritten fails the comparison.
        std::vector<float> out(static_cast<size_t>(c.outputs), -99.0f);
        // With m at 0 there is no input to read, which is why a null pointer can stand for the
        // inputs.
        function->Evaluate(nullptr, out.data());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-5) << c.program << " output " << i;
    }
}

TEST(CalculatorFunction, UnderflowAndRangeErrorsAreRaised)
{
    // These programs parse, which Calculator checks, and fail when run. Popping an empty stack or
    // rolling five values when there are two is an underflow. An index or copy that reaches below
    // the bottom gives the index message, and so does a program that leaves one value where two
    // outputs are wanted.
    struct ErrorCase {
        const char* program;
        int outputs;
        const char* message;
    } cases[] = {
        {"{ pop }", 1, "PostScript function: stack underflow"},
        {"{ add }", 1, "PostScript function: stack underflow"},
        {"{ 1 2 5 1 roll }", 1, "PostScript function: stack underflow"},
        {"{ 1 }", 2, "PostScript function: stack index out of range"},
        {"{ 1 5 index }", 1, "PostScript function: stack index out of range"},
        {"{ 1 3 copy }", 1, "PostScript function: stack index out of range"},
    };
    for (const ErrorCase& c : cases) {
        auto function = Calculator(c.program, 0, c.outputs);
        std::vector<float> out(static_cast<size_t>(c.outputs));
        try {
            function->Evaluate(nullptr, out.data());
            // Reached when Evaluate returns normally. An exception not derived from
            // std::runtime_error passes the handler below and fails the test as a whole.
            ADD_FAILURE() << c.program << " raised nothing";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.program;
        }
    }
}

TEST(CalculatorFunction, InputsAndOutputsAreClippedAndTheTextRoundTrips)
{
    auto function = Calculator("{ 2 mul }", 1, 1);
    // The bounds are replaced after Parse, so Evaluate has to use those in force at the call.
    // Input 5 is clipped to 1, doubled to 2 and clipped to 1.5; input 0.25 gives 0.5, which lies
    // inside both.
    function->domain = {0, 1};
    function->range = {0, 1.5f};
    float out = 0;
    const float in = 5;
    function->Evaluate(&in, &out);
    EXPECT_FLOAT_EQ(out, 1.5f);
    const float half = 0.25f;
    function->Evaluate(&half, &out);
    EXPECT_FLOAT_EQ(out, 0.5f);

    // Covers nested blocks, negative and fractional numbers and both branches. Input 0.75 takes
    // the first branch: (0.75 - 1) * -0.125 = 0.03125. Input 0.25 takes the second: 0.25 + 3.75 =
    // 4, and the 1 pushed by the inner if is popped again.
    auto nested = Calculator("{ dup 0.5 gt { 1 sub -0.125 mul } { 3.75 add true { 1 } if pop } ifelse }", 1, 1);
    const std::string text = nested->ProgramText();
    EXPECT_EQ(text, "{ dup 0.5 gt { 1 sub -0.125 mul } { 3.75 add true { 1 } if pop } ifelse }");
    auto again = Calculator(text, 1, 1);
    EXPECT_EQ(again->ProgramText(), text);
    // Two inputs fall on each side of the 0.5 test. The results must be equal to the last bit,
    // because writing the program out may not change its numbers.
    for (float x : {0.0f, 0.25f, 0.75f, 1.0f}) {
        float a = 0, b = 0;
        nested->Evaluate(&x, &a);
        again->Evaluate(&x, &b);
        EXPECT_EQ(a, b);
    }
}

TEST(CalculatorFunction, RealsPastTheFloatRangeStayFiniteInTheText)
{
    // About 1e60, while a float ends near 3.4e38; the .5 makes it a real in the source. A plain
    // conversion would give infinity, which has no spelling as a number in a program.
    const std::string huge = "1" + std::string(60, '0') + ".5";
    auto function = Calculator("{ pop " + huge + " -" + huge + " }", 1, 2);
    const std::string text = function->ProgramText();
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    // The written text must parse again and then settle: a second round trip changes nothing.
    auto again = Calculator(text, 1, 2);
    EXPECT_EQ(again->ProgramText(), text);
}

TEST(CalculatorFunction, ProgramsBeyondTheBoundsAreRefused)
{
    // Parse reports refusal by returning false and does not throw. The cases are nesting 100
    // blocks deep, an unknown operator, a missing closing brace and a missing opening one.
    FunctionPostScript function;
    EXPECT_FALSE(function.Parse(std::string(100, '{') + std::string(100, '}')));
    EXPECT_FALSE(function.Parse("{ 1 2 frobnicate }"));
    EXPECT_FALSE(function.Parse("{ 1 2 add"));
    EXPECT_FALSE(function.Parse("1 2 add"));
    // A program that pushes without end stops at the stack bound.
    std::string many = "{";
    for (int i = 0; i < 2000; ++i)
        many += " 1";
    // 2000 numbers still parse; the bound is met when they are pushed, so it is Evaluate that
    // throws.
    auto deep = Calculator(many + " }", 0, 1);
    float out = 0;
    EXPECT_THROW(deep->Evaluate(nullptr, &out), std::runtime_error);
}

TEST(Functions, FactoryGivesEmptyResultsForWrongKindsAndTypes)
{
    // Each object has one thing that makes it no usable function: 10 and 11 are dictionaries where
    // the type needs a stream, 12 and 13 are streams where it needs a dictionary, 14 has no type,
    // 15 no domain, 16 no range for a calculator, and 17 an unknown type. These give null, not an
    // exception.
    GraphicsDocument doc("functions_factory",
        {{10, "<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 8>>"},
            {11, "<</FunctionType 4/Domain[0 1]/Range[0 1]>>"}, {12, Stream("/FunctionType 2/Domain[0 1]/N 1", "")},
            {13, Stream("/FunctionType 3/Domain[0 1]/Functions[]/Bounds[]/Encode[]", "")}, {14, "<</Domain[0 1]/N 1>>"},
            {15, "<</FunctionType 2/N 1>>"}, {16, Stream("/FunctionType 4/Domain[0 1]", "{ }")},
            {17, "<</FunctionType 7/Domain[0 1]>>"}});
    for (int number = 10; number <= 17; ++number)
        EXPECT_EQ(Function::Create(doc.Object(number), &doc.file()), nullptr) << number;
}

TEST(Functions, SampledExponentialAndStitchingFollowTheRules)
{
    // The sample strings get explicit lengths because they begin with zero bytes, at which a plain
    // literal would end.
    GraphicsDocument doc("functions_rules",
        {{10, Stream("/FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 8", std::string("\x00\xff", 2))},
            {11, "<</FunctionType 2/Domain[0 1]/N 1>>"},
            {12, "<</FunctionType 2/Domain[0 1]/Range[0 1]/C0[0 0 0]/N 2>>"},
            {13, "<</FunctionType 3/Domain[0 1]/Functions[14 0 R 15 0 R]/Bounds[0.5]/Encode[0 1 0 1]>>"},
            {14, "<</FunctionType 2/Domain[0 1]/C0[0]/C1[0.25]/N 1>>"},
            {15, "<</FunctionType 2/Domain[0 1]/C0[1]/C1[2]/N 1>>"},
            {16, "<</FunctionType 3/Domain[0 1]/Functions[14 0 R]/Bounds[]/Encode[0 1]>>"},
            {17,
                Stream("/FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 32",
                    std::string("\x00\x00\x00\x00\xff\xff\xff\xff", 8))}});
    // Two samples, 0 and 255, decode to 0 and 1, so 0.5 lands halfway between them. Inputs -3 and
    // 7 are clipped to the ends of the domain.
    auto sampled = Function::Create(doc.Object(10), &doc.file());
    ASSERT_TRUE(sampled);
    EXPECT_FLOAT_EQ(sampled->Evaluate({0.5f})[0], 0.5f);
    EXPECT_FLOAT_EQ(sampled->Evaluate({-3.0f})[0], 0.0f);
    EXPECT_FLOAT_EQ(sampled->Evaluate({1.0f})[0], 1.0f);
    EXPECT_FLOAT_EQ(sampled->Evaluate({7.0f})[0], 1.0f);
    // At 32 bits the largest sample, 0xFFFFFFFF, must still decode to 1 and not to a negative
    // number.
    auto wide = Function::Create(doc.Object(17), &doc.file());
    ASSERT_TRUE(wide);
    EXPECT_NEAR(wide->Evaluate({0.5f})[0], 0.5f, 1e-6);

    // Without C0 and C1 the function runs from 0 to 1 and has one output.
    auto exponent = Function::Create(doc.Object(11), &doc.file());
    ASSERT_TRUE(exponent);
    EXPECT_EQ(exponent->n, 1);
    EXPECT_FLOAT_EQ(exponent->Evaluate({0.5f})[0], 0.5f);
    // The three entries of C0 set the number of outputs. C1 is missing and counts as 1 for the
    // outputs, so the third is 0.5 squared, 0.25.
    auto three = Function::Create(doc.Object(12), &doc.file());
    ASSERT_TRUE(three);
    EXPECT_EQ(three->n, 3);
    EXPECT_FLOAT_EQ(three->Evaluate({0.5f})[2], 0.25f);

    auto stitching = Function::Create(doc.Object(13), &doc.file());
    ASSERT_TRUE(stitching);
    // 0.25 lies in the first half, is encoded to 0.5 and gives 0.25 * 0.5 = 0.125. At 0.5 the
    // first member would give 0.25; the second gets 0 and gives 1.
    EXPECT_FLOAT_EQ(stitching->Evaluate({0.25f})[0], 0.125f);
    EXPECT_FLOAT_EQ(stitching->Evaluate({0.5f})[0], 1.0f); // a bound belongs to the member above
    EXPECT_FLOAT_EQ(stitching->Evaluate({0.75f})[0], 1.5f);
    // With one member Bounds is empty, and the upper end of the domain still belongs to that
    // member.
    auto single = Function::Create(doc.Object(16), &doc.file());
    ASSERT_TRUE(single);
    EXPECT_FLOAT_EQ(single->Evaluate({1.0f})[0], 0.25f);
}

// Here the object has a known type, but its entries are missing or do not fit together. That
// raises a load error, in contrast to the null results of the factory test.
TEST(Functions, MalformedEntriesAreLoadErrors)
{
    GraphicsDocument doc("functions_bounds",
        {// samples shorter than Size calls for
            {10, Stream("/FunctionType 0/Domain[0 1]/Range[0 1]/Size[4]/BitsPerSample 8", "ab")},
            // a table of 2^40 samples
            {11, Stream("/FunctionType 0/Domain[0 1 0 1]/Range[0 1]/Size[1048576 1048576]/BitsPerSample 8", "ab")},
            {12, Stream("/FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 0", "ab")},
            {13, Stream("/FunctionType 0/Domain[0 1]/Range[0 1]/BitsPerSample 8", "ab")},
            {14, "<</FunctionType 2/Domain[0 1]>>"}, {15, "<</FunctionType 3/Domain[0 1]/Bounds[]/Encode[0 1]>>"},
            // a stitching function that contains itself
            {16, "<</FunctionType 3/Domain[0 1]/Functions[16 0 R]/Bounds[]/Encode[0 1]>>"},
            // Encode shorter than the members need
            {17, "<</FunctionType 3/Domain[0 1]/Functions[18 0 R 18 0 R]/Bounds[0.5]/Encode[0 1]>>"},
            {18, "<</FunctionType 2/Domain[0 1]/N 1>>"},
            {19, Stream("/FunctionType 0/Domain[0 1]/Range[0 1]/Size[0]/BitsPerSample 8", "ab")}});
    // Object 18 is left out because it is valid: it serves as the member of 17, so that 17 fails
    // for its short Encode alone.
    for (int number : {10, 11, 12, 13, 14, 15, 16, 17, 19}) {
        try {
            auto function = Function::Create(doc.Object(number), &doc.file());
            ADD_FAILURE() << number << " loaded";
        } catch (const CObjects_Exception& e) {
            EXPECT_EQ(e.GetCode(), ECE_CannotLoadObject) << number;
        }
    }
}

TEST(Functions, SavedFunctionsEvaluateTheSameOnAGrid)
{
    // 3 * 4 grid points with two outputs of one byte each make 24 bytes.
    std::string samples;
    for (int i = 0; i < 3 * 4 * 2; ++i)
        samples += static_cast<char>((i * 37) & 0xFF);
    // 2 * 3 grid points at 12 bits are 72 bits, or 9 bytes, so samples straddle byte borders.
    std::string samples12;
    for (int i = 0; i < 9; ++i)
        samples12 += static_cast<char>((i * 91 + 7) & 0xFF);
    // The first Encode pair of 12 runs backwards, from 1 to 0. The program in 13 computes a * b +
    // |a - b|: for 0.5 and 1 that is 0.5 + 0.5 = 1.
    GraphicsDocument doc("functions_save",
        {{10,
             Stream("/FunctionType 0/Domain[0 1 -1 1]/Range[0 1 0 2]/Size[3 4]/BitsPerSample 8/Decode[0 1 0.5 2]",
                 samples)},
            {11, "<</FunctionType 2/Domain[0 1]/C0[0.1 0.2]/C1[0.9 0.3]/N 2.5>>"},
            {12, "<</FunctionType 3/Domain[0 1]/Functions[11 0 R 11 0 R]/Bounds[0.3]/Encode[1 0 0 1]>>"},
            {13, Stream("/FunctionType 4/Domain[0 1 0 1]/Range[-2 2]", "{ 2 copy mul 3 1 roll sub abs add }")},
            {14, Stream("/FunctionType 0/Domain[0 1 0 1]/Range[0 1]/Size[2 3]/BitsPerSample 12", samples12)}});
    std::vector<std::shared_ptr<Function>> functions;
    std::vector<std::unique_ptr<PDFObject>> saved;
    for (int number = 10; number <= 14; ++number) {
        functions.push_back(Function::Create(doc.Object(number), &doc.file()));
        ASSERT_TRUE(functions.back()) << number;
        saved.push_back(functions.back()->Save(doc.repository()));
        ASSERT_TRUE(saved.back()) << number;
    }
    const std::string path = doc.SaveWith("functions_saved", saved);
    TestDocument reread;
    ASSERT_TRUE(reread.Open(path));
    for (size_t k = 0; k < functions.size(); ++k) {
        // Save hands back a reference, and its object number is looked up in the written file, so
        // the number must survive the save.
        auto* reference = PDFObjectCast<PDFObjectReference>(saved[k].get());
        auto again = Function::Create(reread.GetFile().LoadObjByRef(*reference), &reread.GetFile());
        ASSERT_TRUE(again) << k;
        // Both results go into buffers sized by the reread function's n, so unequal counts must
        // stop the test before the original writes into them.
        ASSERT_EQ(again->m, functions[k]->m);
        ASSERT_EQ(again->n, functions[k]->n);
        for (int i = 0; i <= 16; ++i) {
            for (int j = 0; j <= 16; ++j) {
                // The second number runs from -1 to 1 to cover the second domain of object 10. For
                // 13 and 14 its negative half lies outside the domain and exercises clipping.
                const float in[2] = {i / 16.0f, j / 16.0f * 2 - 1};
                std::vector<float> a(static_cast<size_t>(again->n)), b(a.size());
                functions[k]->Evaluate(in, a.data());
                again->Evaluate(in, b.data());
                for (size_t o = 0; o < a.size(); ++o)
                    ASSERT_NEAR(a[o], b[o], 1e-6) << k << " at " << i << "," << j;
            }
        }
    }
}

// A tint transform takes one input per colorant, and DeviceN has up to 32:
// functions of 9 to 32 inputs load and evaluate, 33 are refused. A sampled
// table linear in its inputs is reproduced exactly between its samples,
// whether the cell's corners are blended (up to 8 inputs between samples)
// or the simplex around the input (more).
TEST(Functions, UpToThirtyTwoInputsAreEvaluated)
{
    auto domain = [](int inputs) {
        std::string text = "/Domain[";
        for (int i = 0; i < inputs; ++i)
            text += "0 1 ";
        return text + "]";
    };
    // Two samples per input give a table of 2^inputs corners. A corner's byte is 20 for each input
    // that is at 1, at most 12 * 20 = 240, and Decode over 0 to 255 returns the byte as it is. The
    // function therefore equals 20 times the sum of its inputs.
    auto sampled = [&](int inputs) {
        std::string sizes = "/Size[";
        std::string samples;
        for (int i = 0; i < inputs; ++i)
            sizes += "2 ";
        for (int corner = 0; corner < (1 << inputs); ++corner)
            samples += static_cast<char>(__builtin_popcount(static_cast<unsigned>(corner)) * 20);
        return Stream("/FunctionType 0" + domain(inputs) + "/Range[0 255]/Decode[0 255]" + sizes + "]/BitsPerSample 8",
            samples);
    };
    // 31 additions bring 32 inputs down to one value. Object 12 reuses the program with 33 inputs,
    // but it is refused at loading and never runs.
    std::string sum = "{";
    for (int i = 1; i < 32; ++i)
        sum += " add";
    sum += " }";
    GraphicsDocument doc("functions_inputs",
        {{10, Stream("/FunctionType 4" + domain(9) + "/Range[0 9]", "{ add add add add add add add add }")},
            {11, Stream("/FunctionType 4" + domain(32) + "/Range[0 32]", sum)},
            {12, Stream("/FunctionType 4" + domain(33) + "/Range[0 33]", sum)}, {13, sampled(8)}, {14, sampled(10)},
            {15, sampled(12)}});
    auto nine = Function::Create(doc.Object(10), &doc.file());
    ASSERT_TRUE(nine);
    EXPECT_FLOAT_EQ(nine->Evaluate({1, 0, 0, 0, 0, 0, 0, 0, 1})[0], 2.0f);
    auto thirtyTwo = Function::Create(doc.Object(11), &doc.file());
    ASSERT_TRUE(thirtyTwo);
    EXPECT_FLOAT_EQ(thirtyTwo->Evaluate(std::vector<float>(32, 0.5f))[0], 16.0f);
    EXPECT_EQ(Function::Create(doc.Object(12), &doc.file()), nullptr);
    for (int number = 13; number <= 15; ++number) {
        auto function = Function::Create(doc.Object(number), &doc.file());
        ASSERT_TRUE(function) << number;
        std::vector<float> in(static_cast<size_t>(function->m));
        for (int trial = 0; trial < 20; ++trial) {
            float expected = 0;
            for (size_t i = 0; i < in.size(); ++i) {
                // Gives steps of 1/16 from 0 to 1; trial 1 and input 2 make 33 % 17 = 16, so 1.0.
                // Up to 17 inputs get distinct values, so at most two of them sit on a sample. The
                // 12-input table thus has ten or more inputs between samples in each trial, the
                // 8-input table never more than eight.
                in[i] = static_cast<float>((trial * 7 + static_cast<int>(i) * 13) % 17) / 16.0f;
                expected += 20 * in[i];
            }
            EXPECT_NEAR(function->Evaluate(in)[0], expected, 1e-3) << number << " trial " << trial;
        }
    }
}

} // namespace
