// Border style dictionaries (/BS): the defaults, what each entry of a read
// dictionary changes, and the dictionary written back, dashes as reals.
#include "annots/BorderStyle.h"
#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "cos/PDFObjectParser.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Core;

namespace {

std::unique_ptr<PDFObjectDictionary> Parse(const std::string& text)
{
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    std::unique_ptr<PDFObject> object = PDFObjectParser(buffer, nullptr).Load_Object(0, 0);
    EXPECT_TRUE(object && object->Is(EPOT_Dictionary)) << text;
    return std::unique_ptr<PDFObjectDictionary>(static_cast<PDFObjectDictionary*>(object.release()));
}

std::string Saved(const BorderStyle& style)
{
    CMemory_Output_Buffer out;
    style.SaveDictionary()->Save(out, true);
    return out.TakeString();
}

BorderStyle Loaded(const std::string& text, BorderStyle style = BorderStyle())
{
    EXPECT_TRUE(style.LoadDictionary(*Parse(text)));
    return style;
}

} // namespace

TEST(BorderStyle, Defaults)
{
    const BorderStyle style;
    EXPECT_EQ(style.width, 1.0f);
    EXPECT_EQ(style.style, BorderStyle::Solid);
    EXPECT_EQ(style.dash, std::vector<float>{3.0f});
    EXPECT_EQ(Saved(style), "<</D[3]/S/S/W 1>>");

    const BorderStyle widget(2.5f);
    EXPECT_EQ(widget.width, 2.5f);
    EXPECT_EQ(widget.style, BorderStyle::Solid);
    EXPECT_EQ(widget.dash, std::vector<float>{3.0f});
}

TEST(BorderStyle, LoadTable)
{
    struct Case {
        const char* bs;
        float width;
        int32_t style;
        std::vector<float> dash;
    };
    const Case cases[] = {
        {"<</W 2/S/D/D[4[2 1]]>>", 2, BorderStyle::Dashed, {4, 2, 1}},
        {"<</S/D/D[3 1.5]>>", 1, BorderStyle::Dashed, {3, 1.5f}},
        {"<</S/D/D[]>>", 1, BorderStyle::Dashed, {}},
        // Only numbers, at any depth, make the dash.
        {"<</S/D/D[1 /N (2) [[0.5] true] null]>>", 1, BorderStyle::Dashed, {1, 0.5f}},
        // D is read for the dashed style only, and only as an array.
        {"<</S/D>>", 1, BorderStyle::Dashed, {3}},
        {"<</S/S/D[5]>>", 1, BorderStyle::Solid, {3}},
        {"<</S/D/D 5>>", 1, BorderStyle::Dashed, {3}},
        {"<</S/B>>", 1, BorderStyle::Beveled, {3}},
        {"<</S/I>>", 1, BorderStyle::Inset, {3}},
        {"<</S/U/W 0>>", 0, BorderStyle::Underline, {3}},
        {"<</W 0.75>>", 0.75f, BorderStyle::Solid, {3}},
        // Entries of the wrong kind keep their values; references are not
        // followed.
        {"<</W/Thick/S(D)>>", 1, BorderStyle::Solid, {3}},
        {"<</W 3 0 R>>", 1, BorderStyle::Solid, {3}},
        {"<</S 1 0 R/D[2]>>", 1, BorderStyle::Solid, {3}},
        {"<</S/D/D 4 0 R>>", 1, BorderStyle::Dashed, {3}},
    };
    for (const Case& c : cases) {
        const BorderStyle style = Loaded(c.bs);
        EXPECT_EQ(style.width, c.width) << c.bs;
        EXPECT_EQ(style.style, c.style) << c.bs;
        EXPECT_EQ(style.dash, c.dash) << c.bs;
    }
}

TEST(BorderStyle, UnknownStyleNameKeepsThePreviousStyle)
{
    BorderStyle inset;
    inset.style = BorderStyle::Inset;
    EXPECT_EQ(Loaded("<</S/X>>", inset).style, BorderStyle::Inset);
    // A dashed record reads D even when S names no style.
    BorderStyle dashed;
    dashed.style = BorderStyle::Dashed;
    EXPECT_EQ(Loaded("<</S/X/D[6 2]>>", dashed).dash, (std::vector<float>{6, 2}));
}

TEST(BorderStyle, SaveWritesRealsAndEveryDash)
{
    BorderStyle style;
    style.width = 1.5f;
    style.style = BorderStyle::Dashed;
    style.dash = {3, 1.5f};
    // The dash keeps its fraction.
    EXPECT_EQ(Saved(style), "<</D[3 1.5]/S/D/W 1.5>>");
    auto saved = style.SaveDictionary();
    ASSERT_TRUE(PDFObjectCast<PDFObjectArray>(saved->Get("D")));
    EXPECT_TRUE(PDFObjectCast<PDFObjectArray>(saved->Get("D"))->Get(0)->Is(EPOT_Real));
    EXPECT_TRUE(saved->Get("W")->Is(EPOT_Real));

    // Read back, the record is the same.
    const BorderStyle again = Loaded(Saved(style));
    EXPECT_EQ(again.width, 1.5f);
    EXPECT_EQ(again.style, BorderStyle::Dashed);
    EXPECT_EQ(again.dash, (std::vector<float>{3, 1.5f}));

    // D is written for every style, empty too; a code outside the table
    // writes no S.
    style.style = BorderStyle::Underline;
    style.dash.clear();
    EXPECT_EQ(Saved(style), "<</D[]/S/U/W 1.5>>");
    style.style = 7;
    EXPECT_EQ(Saved(style), "<</D[]/W 1.5>>");
    style.style = -1;
    EXPECT_EQ(Saved(style), "<</D[]/W 1.5>>");

    // No NaN or infinity reaches the file.
    style.width = std::numeric_limits<float>::quiet_NaN();
    style.dash = {std::numeric_limits<float>::infinity(), 2};
    EXPECT_EQ(Saved(style), "<</D[0 2]/W 0>>");
}
