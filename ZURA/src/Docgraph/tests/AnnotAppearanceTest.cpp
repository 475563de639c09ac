// An annotation's appearance streams as form XObjects through the read
// table: the stream of a mode and state (with the fall-back to N), the
// annotation's own selection kept, and the kinds that take a form.
#include "DocgraphTestSupport.h"

#include <ZURA/DocgraphAnnotHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// Writes a small PDF by hand for each test and reads annotation appearances back from it through
// the PDE read table. Document, page and annotation handles come from the Docgraph table, the
// forms from the table fetched here. Every hand-made form has its own box width, so a lookup is
// checked by the number it yields. The fixture gathers the forms met during a test and releases
// them in TearDown, ahead of the annotations, the page and the document.
HFTTable R()
{
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

int32_t Atom(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

std::string Stream(const std::string& dictionary, const std::string& data)
{
    // Length counts the data alone; the line break before endstream is not part of it, so empty
    // data gives 0.
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A form whose box's right edge tells the streams apart.
std::string Form(int right)
{
    // Form(11) has the box [0 0 11 10], which Right reads back as 11.
    return Stream("/Type /XObject /Subtype /Form /BBox [0 0 " + std::to_string(right) + " 10]", "0 0 5 5 re f");
}

class AnnotAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLibrary();
        // An object's number is its place in this list, counted from 1: 5 to 7 are the
        // annotations, 8 to 11 the forms. So the widget's N gives 11 for On and 12 for Off, its D
        // gives 13 for On, and the square's N gives 14. An object put in the middle would shift
        // these references.
        const std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R 7 0 R] /Contents 4 0 R >>",
            Stream("", ""),
            "<< /Type /Annot /Subtype /Widget /FT /Btn /T (b) /Rect [0 0 10 10] /AS /Off "
            "/AP << /N << /On 8 0 R /Off 9 0 R >> /D << /On 10 0 R >> >> >>",
            "<< /Type /Annot /Subtype /Square /Rect [20 20 30 30] /AP << /N 11 0 R >> >>",
            "<< /Type /Annot /Subtype /Stamp /Rect [40 40 50 50] /Name /Draft >>",
            Form(11),
            Form(12),
            Form(13),
            Form(14),
        };
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "in.pdf";
        WriteObjects(path, objects);
        ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
        ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page_), PD_OK);
        // The index follows the order of Annots: widget, square, stamp.
        for (int32_t i = 0; i < 3; ++i) {
            ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDPageGetAnnot)(page_, i, &annots_[i]), PD_OK);
        }
    }
    void TearDown() override
    {
        for (void* handle : handles_) {
            HFT_PDE_READ(R(), HFTHandleRelease)(handle);
        }
        // TearDown also runs after a failed assertion in SetUp, when some of these are still null.
        for (PDAnnot annot : annots_) {
            if (annot != nullptr) {
                HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(annot);
            }
        }
        HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(page_);
        HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
    }
    // The right edge of the box of the appearance of that mode and state;
    // 0 for none.
    float Right(PDAnnot annot, int32_t mode, int32_t state)
    {
        // Starts as a non-null pointer that is no form, so that the null for a missing appearance
        // has to be written by the entry itself.
        PDEXObject form = reinterpret_cast<PDEXObject>(&handles_);
        EXPECT_EQ(HFT_PDE_READ(R(), PDAnnotGetAppearanceXObject)(annot, mode, state, &form), PD_OK);
        if (form == nullptr) {
            return 0;
        }
        handles_.push_back(form);
        SLRectF box{};
        EXPECT_EQ(HFT_PDE_READ(R(), PDEFormGetBBox)(form, &box), PD_OK);
        return box.right;
    }

    PDDoc doc_ = nullptr;
    PDPage page_ = nullptr;
    PDAnnot annots_[3] = {};
    std::vector<void*> handles_;
};

TEST_F(AnnotAppearanceTest, StreamsByModeAndStateKeepTheSelection)
{
    PDAnnot widget = annots_[0];
    struct Lookup {
        int32_t mode;
        const char* state;
        float right;
    };
    // R has no stream: N's; an unknown state has none.
    for (const Lookup& l : {Lookup{0, "On", 11}, Lookup{0, "Off", 12}, Lookup{2, "On", 13}, Lookup{1, "On", 11},
             Lookup{2, "Off", 12}, Lookup{0, "Nope", 0}}) {
        EXPECT_EQ(Right(widget, l.mode, Atom(l.state)), l.right) << l.mode << " " << l.state;
    }
    // The lookups above asked for other modes and states; AS is still Off and the mode still 0.
    int32_t state = -1;
    int32_t mode = -1;
    EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDAnnotGetAppearanceState)(widget, &state), PD_OK);
    EXPECT_EQ(state, Atom("Off"));
    EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDAnnotGetAppearanceMode)(widget, &mode), PD_OK);
    EXPECT_EQ(mode, 0);

    PDEXObject form = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDAnnotGetAppearanceXObject)(nullptr, 0, -1, &form), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDAnnotGetAppearanceXObject)(widget, 0, -1, nullptr), PD_BAD_ARGUMENT);
}

TEST_F(AnnotAppearanceTest, OnlyStampsTakeAForm)
{
    PDAnnot square = annots_[1];
    PDAnnot stamp = annots_[2];
    PDEXObject form = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDAnnotGetAppearanceXObject)(annots_[0], 0, Atom("On"), &form), PD_OK);
    ASSERT_NE(form, nullptr);
    handles_.push_back(form);

    // The square answers PD_OK but keeps its own form: the box is still 14, not the 11 of the form
    // given.
    EXPECT_EQ(HFT_PDE_READ(R(), PDAnnotSetAppearanceXObject)(square, 0, -1, form), PD_OK);
    EXPECT_EQ(Right(square, 0, -1), 14);
    // The stamp had no AP at all, so the 11 can come just from the form set here.
    EXPECT_EQ(HFT_PDE_READ(R(), PDAnnotSetAppearanceXObject)(stamp, 0, -1, form), PD_OK);
    EXPECT_EQ(Right(stamp, 0, -1), 11);

    EXPECT_EQ(HFT_PDE_READ(R(), PDAnnotSetAppearanceXObject)(nullptr, 0, -1, form), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDAnnotSetAppearanceXObject)(stamp, 0, -1, nullptr), PD_BAD_ARGUMENT);
}

} // namespace
