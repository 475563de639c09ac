// Text built through the write entries, placed on a page, saved and read
// back by qpdf and poppler: a string mixing Latin and CJK characters laid
// out in one font, and an element built item by item.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// The lookup runs once, on the first call.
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

// Null is ignored, so a handle that was never filled in can be passed without a check.
void Release(void* handle)
{
    if (handle != nullptr) {
        HFT_PDE_READ(R(), HFTHandleRelease)(handle);
    }
}

// The lookup's result code is dropped; if it writes nothing, the caller gets -1.
int32_t Atom(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

// Single quotes keep the shell from splitting a path at spaces. A path that itself holds a single
// quote would end the quoting early.
std::string Quote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// A new document of one 300 x 200 page whose content receives the element
// the builder makes; saved to the file.
template <class Make>
void SavePageWith(const std::filesystem::path& out, Make make)
{
    PDDoc doc = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreate)(&doc), PD_OK);
    // The order is left, top, right, bottom with y growing upwards, which gives 300 wide and 200
    // high.
    const SLRectF media{0, 200, 300, 0};
    PDPage page = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocCreatePage)(doc, -1, &media, &page), PD_OK);
    PDEContent content = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageGetContent)(page, &content), PD_OK);
    // The builder gets the document because fonts and laid-out text are created in it. It hands
    // its element over, and this function releases it after adding it.
    PDEElement element = make(doc);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(content, 0, element), PD_OK);
    // The content keeps what was added, so the element's handle can go. Content and page are also
    // let go before the save.
    Release(element);
    Release(content);
    Release(page);
    // The parameters hold a bare pointer to these characters, so the string must live until the
    // save returns.
    const std::u16string path = Wide(out.string());
    // The first field tells the callee the size of the record.
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), 0, nullptr, path.c_str(), nullptr, nullptr, nullptr};
    EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocSave)(doc, &params), PD_OK);
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc);
}

// pdftotext's words of the first page in raw order, joined by single spaces.
std::string Words(const std::filesystem::path& pdf)
{
    std::string text = Output("pdftotext -raw -enc UTF-8 " + Quote(pdf) + " -");
    std::string words;
    for (char c : text) {
        // Line feeds, form feeds and spaces all count as one separator, and runs of them collapse:
        // "Built  from\nitems\f" becomes "Built from items".
        if (c == '\n' || c == '\f' || c == ' ') {
            if (!words.empty() && words.back() != ' ') {
                words += ' ';
            }
        } else {
            words += c;
        }
    }
    // The form feed after the page leaves a space at the end, which is taken off here.
    while (!words.empty() && words.back() == ' ') {
        words.pop_back();
    }
    return words;
}

TEST(TextWriteOracle, LatinAndCjkFromOneStringReadBackInOrder)
{
    InitLibrary();
    const auto out = ScratchFolder("TextWriteOracleCjk") / "cjk.pdf";
    SavePageWith(out, [](PDDoc doc) {
        const PDEFontSpec spec{Atom("Liberation Serif"), 0, 1};
        const float box[4] = {20, 20, 280, 180};
        PDEElement element = nullptr;
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextCreateFromString)(doc, &spec, 14, box, u"Latin 漢字 text\nSecond line",
                      &element),
            PD_OK);
        return element;
    });
    // qpdf exits with 0 only if it finds neither errors nor warnings.
    EXPECT_EQ(docgraphtest::Run("qpdf --check " + Quote(out) + " >/dev/null"), 0);
    // The line feed of the source string shows up as a single space, since Words joins the lines.
    EXPECT_EQ(Words(out), "Latin 漢字 text Second line");
    // Two embedded fonts: the Latin one and the covering one.
    const std::string fonts = Output("pdffonts " + Quote(out) + " | tail -n +3");
    // pdffonts prints two header lines, which tail drops, and then one line for each font, so
    // counting line feeds counts fonts.
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 2) << fonts;
    // Searched as a part of the line, because an embedded subset carries a prefix before its font
    // name.
    EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
}

TEST(TextWriteOracle, AnElementBuiltFromItemsIsSavedWhereItsMatrixPutsIt)
{
    InitLibrary();
    const auto out = ScratchFolder("TextWriteOracleItems") / "items.pdf";
    SavePageWith(out, [](PDDoc doc) {
        // One font serves all three items and is released after the loop, once every state has it.
        PDEFont font = nullptr;
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFontCreate)(doc, Atom("Liberation Sans"), 0, 1, &font), PD_OK);
        PDEElement text = HFT_PDE_WRITE(W(), PDETextCreate)();
        const char* words[] = {"Built", "from", "items"};
        for (int i = 0; i < 3; ++i) {
            PDETextItem item = HFT_PDE_WRITE(W(), PDETextItemCreate)();
            PDETextState state = HFT_PDE_WRITE(W(), PDETextStateCreate)();
            EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextStateSetFont)(state, font), PD_OK);
            EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextStateSetFontSize)(state, 12), PD_OK);
            EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetTextState)(item, state), PD_OK);
            const std::string word = words[i];
            // Each byte becomes one character value, which holds for plain ASCII words like these.
            std::vector<int32_t> units(word.begin(), word.end());
            EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemInsertChars)(item, 0, units.data(),
                          static_cast<uint32_t>(units.size())),
                PD_OK);
            // The items start at x = 20, 80 and 140 on the baseline 150. The words are set apart
            // by these matrices alone, as no item holds a space.
            const PDEMatrix at{1, 0, 0, 1, 20.0f + 60.0f * static_cast<float>(i), 150};
            EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextItemSetMatrix)(item, &at), PD_OK);
            EXPECT_EQ(HFT_PDE_WRITE(W(), PDETextInsertItem)(text, i, item), PD_OK);
            // State and item stay in use through the element that took them; only the local
            // handles end here.
            Release(state);
            Release(item);
        }
        Release(font);
        return text;
    });
    EXPECT_EQ(docgraphtest::Run("qpdf --check " + Quote(out) + " >/dev/null"), 0);
    EXPECT_EQ(Words(out), "Built from items");
    // The second word starts at x = 80, baseline 150 (poppler's box).
    const std::string box = Output("pdftotext -bbox " + Quote(out) + " - | grep '>from<'");
    // The search stops after one decimal, so it accepts any start from 80.0 up to just below 80.1.
    EXPECT_NE(box.find("xMin=\"80.0"), std::string::npos) << box;
}

} // namespace
