// The soft-mask entries: a graphics state's SMask read through its handle,
// changed through the write table, shared between handles and states; and
// the colour space of a transparency-group handle.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// The static local fetches the table on the first call and hands the same one back on later calls,
// so the fixture's helpers can call this freely.
HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

HFTTable W()
{
    static HFTTable table = Table(ZURA::kPDEWriteServiceName);
    return table;
}

// The length is counted from the data alone, without the line breaks around it. An empty
// dictionary is allowed, as the page content uses it.
std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Page content: element 0 under a luminosity mask with backdrop and transfer
// function, element 1 under an alpha mask with neither, element 2 under no
// mask, element 3 an image XObject, element 4 a form with a coloured group.
const char* const kContent = "q /Lum gs 0 0 10 10 re f Q q /Alp gs 0 0 10 10 re f Q 0 0 10 10 re f /Im Do /Fm Do";
// The object numbers here are positions in the list that SetUp builds, counted from 1: 5 is the
// mask group, 6 the transfer function, 7 the image and 8 the form. Reordering that list breaks
// these references. Both masks name the same group, object 5.
const char* const kResources =
    "/ExtGState << /Lum << /SMask << /Type /Mask /S /Luminosity /G 5 0 R /BC [0.2 0.4 0.6] /TR 6 0 R >> >> "
    "/Alp << /SMask << /Type /Mask /S /Alpha /G 5 0 R >> >> >> /XObject << /Im 7 0 R /Fm 8 0 R >>";

// Each test gets its own file, document, page and read-only content. The helpers fetch handles
// from that content and pass them through Keep, so the test bodies release nothing themselves.
class SoftMaskEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLibrary();
        // The group dictionary is left open on purpose. Object 5 closes it at once and so has no
        // colour space, while object 8 adds /CS /DeviceRGB first; GroupColourSpace relies on that
        // difference.
        const std::string group = "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency ";
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] /Resources << ") + kResources
                + " >> /Contents 4 0 R >>",
            Stream("", kContent),
            Stream(group + ">>", "0.5 g 0 0 10 10 re f"),
            "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>",
            Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                "\x80"),
            Stream(group + "/CS /DeviceRGB >>", "0 0 10 10 re f"),
        };
        // The folder is named after the running test, so two tests of this fixture do not write to
        // the same in.pdf.
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "in.pdf";
        WriteObjects(path, objects);
        ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
        ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page_), PD_OK);
        ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page_, &content_), PD_OK);
        Keep(content_);
    }
    // Handles go newest first, then the page they were reached from, then the document. The null
    // checks matter because gtest calls TearDown even when an ASSERT ended SetUp early, with the
    // page or document still unset.
    void TearDown() override
    {
        for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) {
            HFT_PDE_READ(R(), HFTHandleRelease)(*it);
        }
        if (page_ != nullptr) {
            HFT_PDE_READ(R(), HFTHandleRelease)(page_);
        }
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
        }
    }
    // Records a handle for release in TearDown and returns it, so a getter's result can be wrapped
    // in place. Null passes through unrecorded, since a missing mask, colour or function is a
    // valid answer. Call it once per handle obtained: each entry in the list is released once.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }
    PDEElement Elem(int32_t index)
    {
        PDEElement element = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content_, index, &element), PD_OK);
        return Keep(element);
    }
    // Each call fetches fresh element and state handles, so two calls with one index give separate
    // handles to compare or change through.
    PDEGState StateOf(int32_t index)
    {
        PDEGState state = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEElementGetGState)(Elem(index), &state), PD_OK);
        return Keep(state);
    }
    // Returns null for a state without a mask; the getter must still answer PD_OK then.
    PDESoftMask MaskOf(PDEGState state)
    {
        PDESoftMask mask = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateGetSoftMask)(state, &mask), PD_OK);
        return Keep(mask);
    }
    // The one getter serves both the image at index 3 and the form at index 4.
    PDEXObject XObjectOf(int32_t index)
    {
        PDEXObject xobject = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetXObject)(Elem(index), &xobject), PD_OK);
        return Keep(xobject);
    }
    // Runs one of the mask getters that hand out a handle, expects PD_OK and keeps the result.
    template <class Out, class Getter>
    Out Get(Getter getter, PDESoftMask mask)
    {
        // The out value starts as a non-null address, so a null result proves that the getter
        // wrote null and did not just leave the variable alone.
        Out out = reinterpret_cast<Out>(&handles_);
        EXPECT_EQ(getter(mask, &out), PD_OK);
        return Keep(out);
    }

    PDDoc doc_ = nullptr;
    PDPage page_ = nullptr;
    PDEContent content_ = nullptr;
    // In order of acquisition, which TearDown reverses. The address of this member also serves the
    // tests as a non-null filler for out values.
    std::vector<void*> handles_;
};

// Element 0 has each optional mask entry and element 1 has none, so both the present and the
// absent answer of each getter are covered.
TEST_F(SoftMaskEntriesTest, MasksReadAsTheFileHasThem)
{
    PDESoftMask lum = MaskOf(StateOf(0));
    ASSERT_NE(lum, nullptr);
    int32_t type = -1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetType)(lum, &type), PD_OK);
    EXPECT_EQ(type, 1);
    PDEXObject group = Get<PDEXObject>(HFT_PDE_READ(R(), PDESoftMaskGetGroup), lum);
    ASSERT_NE(group, nullptr);
    int32_t subtype = -1;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEXObjectGetSubtype)(group, &subtype), PD_OK);
    EXPECT_EQ(subtype, 0);
    PDEColor backdrop = Get<PDEColor>(HFT_PDE_READ(R(), PDESoftMaskGetBackdropColor), lum);
    ASSERT_NE(backdrop, nullptr);
    int32_t components = 0;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEColorGetNumComponents)(backdrop, &components), PD_OK);
    // The /BC array holds three numbers, although the mask's group names no colour space.
    EXPECT_EQ(components, 3);
    PDEFunction transfer = Get<PDEFunction>(HFT_PDE_READ(R(), PDESoftMaskGetTransferFunction), lum);
    ASSERT_NE(transfer, nullptr);
    const float in = 0.25f;
    float out = 0;
    // With C0 1, C1 0 and N 1 the function gives 1 + 0.25 * (0 - 1) = 0.75, so an ignored or
    // identity function, giving 0.25, would show.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEFunctionEval)(transfer, &in, &out), PD_OK);
    EXPECT_FLOAT_EQ(out, 0.75f);

    PDESoftMask alpha = MaskOf(StateOf(1));
    ASSERT_NE(alpha, nullptr);
    ASSERT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetType)(alpha, &type), PD_OK);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(Get<PDEColor>(HFT_PDE_READ(R(), PDESoftMaskGetBackdropColor), alpha), nullptr);
    EXPECT_EQ(Get<PDEFunction>(HFT_PDE_READ(R(), PDESoftMaskGetTransferFunction), alpha), nullptr);

    // MaskOf starts from null and could not tell a written null from an untouched variable, so
    // this call is made directly with a non-null start.
    PDESoftMask none = reinterpret_cast<PDESoftMask>(&handles_);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateGetSoftMask)(StateOf(2), &none), PD_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(SoftMaskEntriesTest, MissingArgumentsAndWrongKinds)
{
    PDESoftMask mask = MaskOf(StateOf(0));
    ASSERT_NE(mask, nullptr);
    int32_t type = 0;
    PDEXObject xobject = nullptr;
    PDEColor color = nullptr;
    PDEFunction function = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetType)(nullptr, &type), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetType)(mask, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetGroup)(nullptr, &xobject), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetGroup)(mask, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetBackdropColor)(nullptr, &color), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetTransferFunction)(mask, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetTransferFunction)(nullptr, &function), PD_BAD_ARGUMENT);
    // The mask is the out argument here and is used again below, so the later checks also need the
    // rejected call to leave it as it was.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateGetSoftMask)(nullptr, &mask), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetType)(nullptr, 0), PD_BAD_ARGUMENT);
    // The null mask is what gets refused: a null colour or function on a real mask is a valid
    // request that removes the entry, as ChangesAreSharedByHandlesAndStates shows.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetBackdropColor)(nullptr, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetTransferFunction)(nullptr, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetSoftMask)(nullptr, mask), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetSoftMaskMatrix)(StateOf(0), nullptr), PD_BAD_ARGUMENT);

    // A group must be a form: an image or nothing changes nothing.
    PDEXObject before = Get<PDEXObject>(HFT_PDE_READ(R(), PDESoftMaskGetGroup), mask);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetGroup)(mask, XObjectOf(3)), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetGroup)(mask, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetGroup)(nullptr, XObjectOf(4)), PD_BAD_ARGUMENT);
    PDEXObject after = Get<PDEXObject>(HFT_PDE_READ(R(), PDESoftMaskGetGroup), mask);
    // The two handles come from separate calls; a comparison of 0 says they stand for the same
    // group, so none of the refused calls replaced it.
    EXPECT_EQ(HFT_PDE_READ(R(), HFTHandleCompare)(before, after), 0);
}

// Handles of one mask share it: a change through one is seen through
// another, and through every state that holds the mask.
TEST_F(SoftMaskEntriesTest, ChangesAreSharedByHandlesAndStates)
{
    PDEGState source = StateOf(0);
    PDESoftMask first = MaskOf(source);
    PDESoftMask second = MaskOf(source);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // All changes go through the first handle and all checks below read through the second. Null
    // removes the backdrop and the transfer function that the file gave this mask.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetType)(first, 0), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetBackdropColor)(first, nullptr), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetTransferFunction)(first, nullptr), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetGroup)(first, XObjectOf(4)), PD_OK);
    int32_t type = -1;
    EXPECT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetType)(second, &type), PD_OK);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(Get<PDEColor>(HFT_PDE_READ(R(), PDESoftMaskGetBackdropColor), second), nullptr);
    EXPECT_EQ(Get<PDEFunction>(HFT_PDE_READ(R(), PDESoftMaskGetTransferFunction), second), nullptr);
    PDEXObject group = Get<PDEXObject>(HFT_PDE_READ(R(), PDESoftMaskGetGroup), second);
    EXPECT_EQ(HFT_PDE_READ(R(), HFTHandleCompare)(group, XObjectOf(4)), 0);
    // Any number other than 0 is a luminosity mask.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDESoftMaskSetType)(first, 2), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDESoftMaskGetType)(second, &type), PD_OK);
    EXPECT_EQ(type, 1);

    // A new state takes the mask; its matrix is the mask's own.
    PDEGState made = Keep(HFT_PDE_WRITE(W(), PDEGStateCreate)());
    ASSERT_NE(made, nullptr);
    const PDEMatrix scale{2, 0, 0, 3, 4, 5};
    PDEMatrix read{};
    // Without a mask the call still answers PD_OK but stores nothing: the matrix reads back as
    // identity, a = 1 and e = 0, not the 2 and 4 passed in.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetSoftMaskMatrix)(made, &scale), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateGetSoftMaskMatrix)(made, &read), PD_OK);
    EXPECT_EQ(read.a, 1);
    EXPECT_EQ(read.e, 0);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetSoftMask)(made, first), PD_OK);
    PDESoftMask taken = MaskOf(made);
    EXPECT_EQ(HFT_PDE_READ(R(), HFTHandleCompare)(taken, second), 0);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetSoftMaskMatrix)(made, &scale), PD_OK);
    // The matrix was set through the new state and is read through the one from the file. Seeing
    // 2, 3 and 5 there shows that it belongs to the shared mask, not to either state.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateGetSoftMaskMatrix)(source, &read), PD_OK);
    EXPECT_EQ(read.a, 2);
    EXPECT_EQ(read.d, 3);
    EXPECT_EQ(read.f, 5);
    // Null takes the mask off this state, and the getter then answers null with PD_OK.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetSoftMask)(made, nullptr), PD_OK);
    EXPECT_EQ(MaskOf(made), nullptr);
}

// Compares a group that names a colour space, the form at element 4, with one that names none, the
// mask's group.
TEST_F(SoftMaskEntriesTest, GroupColourSpace)
{
    PDEXGroup group = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetGroup)(XObjectOf(4), &group), PD_OK);
    ASSERT_NE(Keep(group), nullptr);
    PDEColorSpace space = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEXGroupGetColorSpace)(group, &space), PD_OK);
    ASSERT_NE(Keep(space), nullptr);
    int32_t family = -1;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEColorSpaceGetFamily)(space, &family), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEXGroupGetColorSpace)(nullptr, &space), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEXGroupGetColorSpace)(group, nullptr), PD_BAD_ARGUMENT);

    PDESoftMask mask = MaskOf(StateOf(0));
    PDEXObject maskGroup = Get<PDEXObject>(HFT_PDE_READ(R(), PDESoftMaskGetGroup), mask);
    PDEXGroup plain = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetGroup)(maskGroup, &plain), PD_OK);
    ASSERT_NE(Keep(plain), nullptr);
    // The earlier space is already in the release list, so the variable can be reused. The
    // non-null start makes the null below a real answer: a group without /CS is no error.
    space = reinterpret_cast<PDEColorSpace>(&handles_);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEXGroupGetColorSpace)(plain, &space), PD_OK);
    EXPECT_EQ(space, nullptr);
}

} // namespace
