// The shading and pattern setters of PDEWriteHFT through the tables: which
// shading or pattern type each setter takes, its argument checks, and the
// values read back through PDEReadHFT afterwards.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// Changes shadings and patterns of a freshly written PDF through the write table and checks the
// result codes, then reads values back through the read table. SetUp builds one page whose
// elements 0 to 3 paint shadings of types 1 to 4 and whose elements 4 and 5 are filled with a
// tiling and a shading pattern, and it keeps a handle to each of these for the tests. Two tests
// run tables of setter calls over the types to find which are accepted; the others follow single
// values from setter to getter. Setters work on the handles that the read table gave out, and
// TearDown releases those.
HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

// Setters come from this second table, looked up once like the read table. Handles obtained
// through one are passed to the other as they are.
HFTTable W()
{
    static HFTTable table = Table(ZURA::kPDEWriteServiceName);
    return table;
}

// Shadings of types 1, 2, 3 and 4 painted by "sh", then a rectangle filled
// with a tiling and one with a shading pattern.
const char* kContent = "/S1 sh /S2 sh /S3 sh /S4 sh /Pattern cs /T scn 0 0 10 10 re f /P scn 0 0 10 10 re f";
// The numbers 5 to 10 follow the order of the list in Objects, which SetUp appends behind its four
// page objects. Moving an entry there means renumbering here.
const char* kResources = "/Shading << /S1 5 0 R /S2 6 0 R /S3 7 0 R /S4 8 0 R >> /Pattern << /T 9 0 R /P 10 0 R >>";

std::vector<std::string> Objects()
{
    // Runs from red at 0 to blue at 1. The axial and the radial shading each embed a copy of it.
    const std::string red = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
    // One triangle: flag, x, y, red, green, blue a byte each.
    const std::string mesh = "000000FF000000640000FF000000640000FF>";
    const std::string cell = "0 0 5 5 re f";
    // The first four entries are in order of shading type, which lets SetUp store them so that
    // Shading can find them by type. The last entry, the shading pattern, refers to object 6, the
    // axial shading that /S2 paints too.
    return {
        "<< /ShadingType 1 /ColorSpace /DeviceGray /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 "
        ">> >>",
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10 0] /Function " + red + " >>",
        "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 1 0 0 10] /Function " + red + " >>",
        "<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 "
        "255 0 255 0 1 0 1 0 1] /Filter /ASCIIHexDecode /Length "
            + std::to_string(mesh.size()) + " >>\nstream\n" + mesh + "\nendstream",
        "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5 /Resources << >> /Length "
            + std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream",
        "<< /PatternType 2 /Shading 6 0 R >>",
    };
}

// Gives each test a new document, so changes made by one setter test do not reach the next. The
// handles in content_, shadings_, tiling_ and shadingPattern_ are owned through handles_; the
// named members are just ways to reach them.
class ShadingWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLibrary();
        const std::string content = kContent;
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << ") + kResources
                + " >> /Contents 4 0 R >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        };
        for (const std::string& object : Objects()) {
            objects.push_back(object);
        }
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "in.pdf";
        WriteObjects(path, objects);
        // A failed ASSERT in SetUp makes the framework skip the test body, yet TearDown still runs
        // and releases what was kept so far. The tests can therefore count on four shadings and
        // two patterns being there.
        ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
        PDPage page = nullptr;
        ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page), PD_OK);
        PDEContent content_handle = nullptr;
        ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page, &content_handle), PD_OK);
        // The page handle is not needed once the content is taken, so it is released here and
        // stays out of handles_.
        HFT_PDE_READ(R(), HFTHandleRelease)(page);
        content_ = Keep(content_handle);
        // Element i paints the shading of type i + 1, because the content stream runs /S1 to /S4
        // in that order.
        for (int32_t i = 0; i < 4; ++i) {
            PDEShading shading = nullptr;
            ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingElementGetShading)(Elem(i), &shading), PD_OK);
            shadings_.push_back(Keep(shading));
        }
        // Elements 4 and 5 are the two filled rectangles behind the four shadings.
        tiling_ = FillPattern(4);
        shadingPattern_ = FillPattern(5);
        ASSERT_NE(tiling_, nullptr);
        ASSERT_NE(shadingPattern_, nullptr);
    }
    void TearDown() override
    {
        // Reverse order releases a handle before the one it was obtained from; the document is
        // closed after them.
        for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) {
            HFT_PDE_READ(R(), HFTHandleRelease)(*it);
        }
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
        }
    }
    // Records a handle for release in TearDown and returns it, so that it can wrap a getter's
    // result. Null is returned but not recorded.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }
    // Takes a new handle for the element at each call, even for an index asked for before; each is
    // kept and released by itself.
    PDEElement Elem(int32_t index)
    {
        PDEElement element = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content_, index, &element), PD_OK);
        return Keep(element);
    }
    // Goes from the element to its graphics state, on to the fill colour and then to the pattern,
    // keeping the handle of each step. The index must be that of a pattern-filled element, 4 or 5
    // on this page.
    PDEPattern FillPattern(int32_t index)
    {
        PDEGState gs = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEElementGetGState)(Elem(index), &gs), PD_OK);
        Keep(gs);
        PDEColor color = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateGetFillColor)(gs, &color), PD_OK);
        Keep(color);
        PDEPattern pattern = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEColorGetPattern)(color, &pattern), PD_OK);
        return Keep(pattern);
    }
    // The shading of type 1 to 4.
    PDEShading Shading(int type) const { return shadings_[static_cast<size_t>(type - 1)]; }
    // Borrows the function of the axial shading, as the tests create none of their own. Each call
    // takes another handle, so it must be called while shading 2 still has a function.
    PDEFunction AxialFunction()
    {
        PDEFunction function = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetFunction)(Shading(2), &function), PD_OK);
        return Keep(function);
    }

    PDDoc doc_ = nullptr;
    PDEContent content_ = nullptr;
    // Filled in order of type, with type 1 at index 0.
    std::vector<PDEShading> shadings_;
    PDEPattern tiling_ = nullptr;
    PDEPattern shadingPattern_ = nullptr;
    // The handles to release, in the order they were taken.
    std::vector<void*> handles_;
};

// Every type-specific setter succeeds on its own type only: the others and
// a missing handle answer PD_BAD_ARGUMENT (not PD_WRONG_KIND).
TEST_F(ShadingWriteTest, EachTypedSetterTakesItsOwnShadingTypeOnly)
{
    // Serves as a domain and as a point. As a domain it rises from 0 to 1, so a refusal below is
    // due to the shading and not to the values.
    const float pair[2] = {0, 1};
    PDEFunction function = AxialFunction();
    struct Case {
        const char* name;
        int type;
        std::function<int32_t(PDEShading)> call;
    };
    // The lambdas hold pair and function by reference, which is sound because the list is used up
    // within this test. Null is a valid argument for the matrix and for the free-form function, so
    // both rows can still expect success on their own type.
    const std::vector<Case> cases = {
        {"FunctionDomainX", 1, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEFunctionShadingSetDomainX)(s, pair); }},
        {"FunctionDomainY", 1, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEFunctionShadingSetDomainY)(s, pair); }},
        {"FunctionMatrix", 1,
            [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEFunctionShadingSetMatrix)(s, nullptr); }},
        {"FunctionFunction", 1,
            [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEFunctionShadingSetFunction)(s, function); }},
        {"AxialStart", 2, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEAxialShadingSetStartPoint)(s, pair); }},
        {"AxialEnd", 2, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEAxialShadingSetEndPoint)(s, pair); }},
        {"AxialFunction", 2, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEAxialShadingSetFunction)(s, function); }},
        {"AxialDomain", 2, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEAxialShadingSetDomain)(s, pair); }},
        {"AxialExtendStart", 2, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEAxialShadingSetExtendStart)(s, 1); }},
        {"AxialExtendEnd", 2, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEAxialShadingSetExtendEnd)(s, 1); }},
        {"RadialStart", 3, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDERadialShadingSetStartCenter)(s, pair); }},
        {"RadialStartRadius", 3,
            [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDERadialShadingSetStartRadius)(s, 2); }},
        {"RadialEnd", 3, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDERadialShadingSetEndCenter)(s, pair); }},
        {"RadialEndRadius", 3, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDERadialShadingSetEndRadius)(s, 9); }},
        {"RadialFunction", 3,
            [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDERadialShadingSetFunction)(s, function); }},
        {"RadialDomain", 3, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDERadialShadingSetDomain)(s, pair); }},
        {"RadialExtendStart", 3,
            [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDERadialShadingSetExtendStart)(s, 1); }},
        {"RadialExtendEnd", 3, [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDERadialShadingSetExtendEnd)(s, 1); }},
        {"FreeFormFunction", 4,
            [&](PDEShading s) { return HFT_PDE_WRITE(W(), PDEFreeFormShadingSetFunction)(s, nullptr); }},
    };
    // Each row runs against the four shadings and then a null handle. AxialStart, for instance,
    // must give PD_OK on type 2 and PD_BAD_ARGUMENT on types 1, 3 and 4. The row's name is printed
    // on failure, as the line number is the same for each row.
    for (const Case& c : cases) {
        for (int type = 1; type <= 4; ++type) {
            EXPECT_EQ(c.call(Shading(type)), type == c.type ? PD_OK : PD_BAD_ARGUMENT) << c.name << " on type " << type;
        }
        EXPECT_EQ(c.call(nullptr), PD_BAD_ARGUMENT) << c.name;
    }
    // The lattice and patch setters refuse a free-form mesh.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDELatticeShadingSetFunction)(Shading(4), nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEPatchShadingSetFunction)(Shading(4), nullptr), PD_BAD_ARGUMENT);
}

// A missing pair, function or colour space answers PD_BAD_ARGUMENT and
// leaves the shading as it was.
TEST_F(ShadingWriteTest, MissingArgumentsChangeNothing)
{
    // The missing arguments go to shadings of the right type, so the refusal can only come from
    // the null itself.
    PDEShading axial = Shading(2);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetStartPoint)(axial, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetEndPoint)(axial, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetDomain)(axial, nullptr), PD_BAD_ARGUMENT);
    // Axial, radial and function-based shadings cannot give up their function: null is refused
    // here, whereas on a free-form mesh it removes the function.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetFunction)(axial, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDERadialShadingSetFunction)(Shading(3), nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFunctionShadingSetFunction)(Shading(1), nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFunctionShadingSetDomainX)(Shading(1), nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetColorSpace)(axial, nullptr), PD_BAD_ARGUMENT);
    // From here the shading itself is missing. For the box this matters, because a null box on a
    // real shading is a valid request.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetColorSpace)(nullptr, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetBBox)(nullptr, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetAntiAlias)(nullptr, 1), PD_BAD_ARGUMENT);

    // The -1 values stand out from the expected 10 and 0, which come from /Coords [0 0 10 0], so a
    // getter that wrote nothing would be noticed.
    float out[2] = {-1, -1};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetEndPoint)(axial, out), PD_OK);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 0);
    PDEFunction function = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetFunction)(axial, &function), PD_OK);
    // Keep wraps the handle inside the check so that it is released even though the test has no
    // further use for it.
    EXPECT_NE(Keep(function), nullptr);
}

// Reads each value back on the same handle it was set on. The new values differ from those in the
// file, and the fractions, such as 0.25 and 3.5, are exact in binary, so plain equality is enough.
TEST_F(ShadingWriteTest, SetValuesReadBack)
{
    PDEShading axial = Shading(2);
    const float start[2] = {5, 6};
    const float end[2] = {150, 7};
    const float domain[2] = {0.25f, 0.75f};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetStartPoint)(axial, start), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetEndPoint)(axial, end), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetDomain)(axial, domain), PD_OK);
    // Only the low byte counts: 0x100 is false, 0x101 true.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetExtendStart)(axial, 0x100), PD_OK);
    // 0x101 has the low byte 1 and comes back as exactly 1. 0x100 above is not zero as an int, so
    // it would read as true if the whole number counted.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEAxialShadingSetExtendEnd)(axial, 0x101), PD_OK);
    float out[2] = {};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetStartPoint)(axial, out), PD_OK);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetEndPoint)(axial, out), PD_OK);
    EXPECT_EQ(out[0], 150);
    EXPECT_EQ(out[1], 7);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetDomain)(axial, out), PD_OK);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.75f);
    // 9 is neither result, so reading 0 shows that the getter wrote the flag.
    PDBool flag = 9;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetExtendStart)(axial, &flag), PD_OK);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetExtendEnd)(axial, &flag), PD_OK);
    EXPECT_EQ(flag, 1);

    PDEShading radial = Shading(3);
    // out still holds the axial domain here, so 40 and 50 can only come from the radial getter.
    const float centre[2] = {40, 50};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDERadialShadingSetEndCenter)(radial, centre), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDERadialShadingSetStartRadius)(radial, 3.5f), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDERadialShadingSetEndRadius)(radial, 60), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDERadialShadingGetEndCenter)(radial, out), PD_OK);
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(out[1], 50);
    float radius = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDERadialShadingGetStartRadius)(radial, &radius), PD_OK);
    EXPECT_EQ(radius, 3.5f);
    ASSERT_EQ(HFT_PDE_READ(R(), PDERadialShadingGetEndRadius)(radial, &radius), PD_OK);
    EXPECT_EQ(radius, 60);

    // A function-based shading's matrix: a record, then null for the identity.
    PDEShading functional = Shading(1);
    // The fields run a, b, c, d, e, f: a scale by 2 and a shift by (3, 4).
    const PDEMatrix twice{2, 0, 0, 2, 3, 4};
    PDEMatrix m{};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFunctionShadingSetMatrix)(functional, &twice), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFunctionShadingGetMatrix)(functional, &m), PD_OK);
    EXPECT_EQ(m.a, 2);
    EXPECT_EQ(m.f, 4);
    // Null is accepted and resets the matrix. a falls from 2 to 1, and the shift from (3, 4) to
    // (0, 0), which tells a reset from a call that did nothing.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFunctionShadingSetMatrix)(functional, nullptr), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFunctionShadingGetMatrix)(functional, &m), PD_OK);
    EXPECT_EQ(m.a, 1);
    EXPECT_EQ(m.d, 1);
    EXPECT_EQ(m.e, 0);
    EXPECT_EQ(m.f, 0);
    // A lower bound below zero is accepted and keeps its sign.
    const float domainY[2] = {-1, 2};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFunctionShadingSetDomainY)(functional, domainY), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFunctionShadingGetDomainY)(functional, out), PD_OK);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], 2);

    // A mesh's function: set from another shading, then removed by null.
    PDEShading mesh = Shading(4);
    // The mesh has no /Function in the file, so the function read back afterwards must be the one
    // set here, taken from the axial shading.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFreeFormShadingSetFunction)(mesh, AxialFunction()), PD_OK);
    PDEFunction function = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetFunction)(mesh, &function), PD_OK);
    EXPECT_NE(Keep(function), nullptr);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFreeFormShadingSetFunction)(mesh, nullptr), PD_OK);
    // function still holds the earlier handle, so null after this call means that the getter wrote
    // it. The earlier handle is already kept and is not lost by the overwrite.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFreeFormShadingGetFunction)(mesh, &function), PD_OK);
    EXPECT_EQ(function, nullptr);
}

// The box, anti-alias flag and colour space setters are not tied to one shading type: the mesh
// takes the first two and the axial shading the third.
TEST_F(ShadingWriteTest, CommonPartsOfAnyShading)
{
    PDEShading mesh = Shading(4);
    SLRectF box{};
    // Null clears the box and succeeds even though this mesh has none in the file. The getter then
    // reports PD_NOT_FOUND, a result of its own and not an argument error.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetBBox)(mesh, nullptr), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEShadingGetBBox)(mesh, &box), PD_NOT_FOUND);
    // The record runs left, top, right, bottom, with top the larger number: 50 over 0.
    const SLRectF given{0, 50, 100, 0};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetBBox)(mesh, &given), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingGetBBox)(mesh, &box), PD_OK);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 0);

    PDBool flag = 0;
    // The low byte of 0x201 is 1, so the flag reads back as 1 and not as 513.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetAntiAlias)(mesh, 0x201), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingGetAntiAlias)(mesh, &flag), PD_OK);
    EXPECT_EQ(flag, 1);

    // The colour space of the function-based shading (DeviceGray) shared by
    // the axial one.
    PDEColorSpace gray = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingGetColorSpace)(Shading(1), &gray), PD_OK);
    Keep(gray);
    // The space is passed on by handle from one shading to another; the test's own handle stays in
    // handles_ and is released in TearDown.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEShadingSetColorSpace)(Shading(2), gray), PD_OK);
    PDEColorSpace read = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingGetColorSpace)(Shading(2), &read), PD_OK);
    Keep(read);
    int32_t count = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEColorSpaceGetNumComponents)(read, &count), PD_OK);
    // One component is gray. The axial shading had DeviceRGB with three, so the count shows that
    // the space was replaced.
    EXPECT_EQ(count, 1);
}

// The accepted calls in the table leave their values in the two patterns, and the checks behind
// the loop read those values, so the loop must run first.
TEST_F(ShadingWriteTest, PatternSettersTakeTheirOwnPatternType)
{
    const SLRectF box{1, 30, 21, 2};
    const PDEMatrix matrix{2, 0, 0, 2, 5, 6};
    struct Case {
        const char* name;
        bool tiling;
        std::function<int32_t(PDEPattern)> call;
    };
    // tiling marks the pattern type a setter belongs to: six rows for the tiling pattern and two
    // for the shading pattern.
    const std::vector<Case> cases = {
        {"PaintType", true, [&](PDEPattern p) { return HFT_PDE_WRITE(W(), PDETilingPatternSetPaintType)(p, 2); }},
        {"TilingType", true, [&](PDEPattern p) { return HFT_PDE_WRITE(W(), PDETilingPatternSetTilingType)(p, 3); }},
        {"BBox", true, [&](PDEPattern p) { return HFT_PDE_WRITE(W(), PDETilingPatternSetBBox)(p, &box); }},
        {"XStep", true, [&](PDEPattern p) { return HFT_PDE_WRITE(W(), PDETilingPatternSetXStep)(p, 20); }},
        {"YStep", true, [&](PDEPattern p) { return HFT_PDE_WRITE(W(), PDETilingPatternSetYStep)(p, -30); }},
        {"TilingMatrix", true, [&](PDEPattern p) { return HFT_PDE_WRITE(W(), PDETilingPatternSetMatrix)(p, &matrix); }},
        {"ShadingMatrix", false,
            [&](PDEPattern p) { return HFT_PDE_WRITE(W(), PDEShadingPatternSetMatrix)(p, &matrix); }},
        {"Shading", false,
            [&](PDEPattern p) { return HFT_PDE_WRITE(W(), PDEShadingPatternSetShading)(p, Shading(3)); }},
    };
    // Each setter meets its own pattern type, the other one and null. XStep, for example, gives
    // PD_OK on tiling_ and PD_BAD_ARGUMENT on the other two.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(tiling_), c.tiling ? PD_OK : PD_BAD_ARGUMENT) << c.name;
        EXPECT_EQ(c.call(shadingPattern_), c.tiling ? PD_BAD_ARGUMENT : PD_OK) << c.name;
        EXPECT_EQ(c.call(nullptr), PD_BAD_ARGUMENT) << c.name;
    }
    // Content and graphics state are not replaced: 1 for the right type.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETilingPatternSetContent)(tiling_, nullptr), PD_NOT_SUPPORTED);
    // The pattern type is checked ahead of the missing support: the same null content gives
    // PD_BAD_ARGUMENT on the wrong type and PD_NOT_SUPPORTED on the right one.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETilingPatternSetContent)(shadingPattern_, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingPatternSetGState)(shadingPattern_, nullptr), PD_NOT_SUPPORTED);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingPatternSetGState)(tiling_, nullptr), PD_BAD_ARGUMENT);
    // A tiling pattern must have its box, so null is refused, unlike the box of a shading, which
    // null clears.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDETilingPatternSetBBox)(tiling_, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingPatternSetShading)(shadingPattern_, nullptr), PD_BAD_ARGUMENT);

    SLRectF read{};
    // Reads the box set in the loop. It also shows that the refused null just above left it in
    // place, since the file had [0 0 5 5].
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetBBox)(tiling_, &read), PD_OK);
    EXPECT_EQ(read.left, 1);
    EXPECT_EQ(read.top, 30);
    EXPECT_EQ(read.right, 21);
    EXPECT_EQ(read.bottom, 2);
    float step = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetYStep)(tiling_, &step), PD_OK);
    EXPECT_EQ(step, -30);
    int32_t type = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetTilingType)(tiling_, &type), PD_OK);
    EXPECT_EQ(type, 3);
    // For the matrix null means the identity: a goes from the loop's 2 back to 1, and e from 5 to
    // 0.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDETilingPatternSetMatrix)(tiling_, nullptr), PD_OK);
    PDEMatrix m{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETilingPatternGetMatrix)(tiling_, &m), PD_OK);
    EXPECT_EQ(m.a, 1);
    EXPECT_EQ(m.e, 0);

    PDEShading shared = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingPatternGetShading)(shadingPattern_, &shared), PD_OK);
    Keep(shared);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingGetType)(shared, &type), PD_OK);
    // The file gave this pattern the axial shading, type 2. Type 3 shows that the loop's radial
    // one took its place and that the refused null did not remove it.
    EXPECT_EQ(type, 3);
}

// Makes an element that belongs to no page content, then swaps its shading.
TEST_F(ShadingWriteTest, ShadingElementsOverAShading)
{
    PDEElement element = nullptr;
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingElementCreate)(nullptr, &element), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingElementCreate)(Shading(2), nullptr), PD_BAD_ARGUMENT);
    // On success the caller owns the new element, so it goes to Keep like a handle from a getter.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEShadingElementCreate)(Shading(2), &element), PD_OK);
    Keep(element);
    int32_t type = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetType)(element, &type), PD_OK);
    EXPECT_EQ(type, PDE_ELEMENT_SHADING);

    // Changes from the axial to the radial shading, so the type read back must move from 2 to 3.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEShadingElementSetShading)(element, Shading(3)), PD_OK);
    PDEShading read = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingElementGetShading)(element, &read), PD_OK);
    Keep(read);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingGetType)(read, &type), PD_OK);
    EXPECT_EQ(type, 3);

    // A path is not a shading element; a missing shading is an argument fault.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingElementSetShading)(Elem(4), Shading(2)), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingElementSetShading)(element, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEShadingElementSetShading)(nullptr, Shading(2)), PD_BAD_ARGUMENT);
}

} // namespace
