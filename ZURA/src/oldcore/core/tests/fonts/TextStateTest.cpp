// The text-state writer: the operators that turn the text state last written
// into a new one, each change written once and in a fixed order; the font
// selection's name taken from the resources it is written with; and copies
// of text states.
#include "font_test_util.h"
#include "graphics/element_test_document.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "fonts/FontResource.h"
#include "fonts/Text_State.h"
#include "graphics/WrittenState.h"
#include "resources/PageRepository.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace Core;

namespace {

struct TextStateDocument : ElementTestDocument {
    TextStateDocument(const std::string& name)
        : ElementTestDocument(name,
            {{4, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
                {5, "<</Type/Font/Subtype/Type1/BaseFont/Courier>>"}})
    {
        fonttest::UseBuildResources();
        PDFObjectReference helvetica(4, 0);
        PDFObjectReference courier(5, 0);
        first = repository().GetFont(&helvetica, nullptr);
        second = repository().GetFont(&courier, nullptr);
        EXPECT_TRUE(first && second);
    }

    // What writing the state on the stack gives.
    std::string Written(WrittenStateStack& stack, CText_State& state)
    {
        CMemory_Output_Buffer out;
        WriteTextState(out, stack, state, page);
        return out.GetString();
    }

    std::shared_ptr<FontResource> first;
    std::shared_ptr<FontResource> second;
};

CText_State WithFont(const std::shared_ptr<FontResource>& font, const std::string& name, float size)
{
    CText_State state;
    state.font = CCore_Font(font, name);
    state.font.size = size;
    return state;
}

} // namespace

// Each state written after a previous one, then written again: the second
// write must give nothing, whatever the first one wrote.
TEST(TextState, WritesEachChangeOnce)
{
    TextStateDocument doc("text_state_changes");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(CText_State&)> previous; // null: an empty stack
        std::function<void(CText_State&)> next;
        const char* written;
    };
    const auto base = [&](CText_State& s) { s = WithFont(doc.first, "F7", 12); };
    const Case cases[] = {
        // Without a font nothing selects one: no "Tf" naming no font.
        {"default", nullptr, [](CText_State&) {}, ""},
        {"font and scale", nullptr,
            [&](CText_State& s) {
                base(s);
                s.horizontalScale = 90;
            },
            "/F0 12 Tf\n90 Tz\n"},
        {"every operator, in order", nullptr,
            [&](CText_State& s) {
                base(s);
                s.rise = 0.5f;
                s.renderMode = 7;
                s.leading = 14;
                s.horizontalScale = 90;
                s.wordSpacing = 2;
                s.charSpacing = -0.5f;
            },
            "/F0 12 Tf\n-.5 Tc\n2 Tw\n90 Tz\n14 TL\n7 Tr\n.5 Ts\n"},
        {"back to the defaults",
            [&](CText_State& s) {
                base(s);
                s.charSpacing = 1;
                s.renderMode = 3;
            },
            base, "0 Tc\n0 Tr\n"},
        {"knockout is not written", base,
            [&](CText_State& s) {
                base(s);
                s.knockout = false;
            },
            ""},
        // The repository names one font one way, whatever the records hold.
        {"same font under another name", base, [&](CText_State& s) { s = WithFont(doc.first, "", 12); }, ""},
        {"another font of the same name", base, [&](CText_State& s) { s = WithFont(doc.second, "F7", 12); },
            "/F1 12 Tf\n"},
        {"another size", base, [&](CText_State& s) { s = WithFont(doc.first, "F7", 9.75f); }, "/F0 9.75 Tf\n"},
        // Without a font resource the name is what is written.
        {"names without a resource", [](CText_State& s) { s = WithFont(nullptr, "F1", 12); },
            [](CText_State& s) { s = WithFont(nullptr, "F2", 12); }, "/F2 12 Tf\n"},
        // A value that is not finite is written as 0, and only once.
        {"not finite", base,
            [&](CText_State& s) {
                base(s);
                s.charSpacing = nan;
                s.rise = inf;
                s.font.size = nan;
                s.wordSpacing = 3;
            },
            "/F0 0 Tf\n3 Tw\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrittenStateStack stack;
        if (c.previous) {
            CText_State previous;
            c.previous(previous);
            doc.Written(stack, previous);
        }
        CText_State next;
        c.next(next);
        EXPECT_EQ(doc.Written(stack, next), c.written);
        ASSERT_EQ(stack.size(), 1u);
        ASSERT_TRUE(stack.back().text);
        // The entry holds the state just written, knockout included.
        EXPECT_EQ(stack.back().text->knockout, next.knockout);
        EXPECT_EQ(doc.Written(stack, next), "");
        CText_State copy(next);
        EXPECT_EQ(doc.Written(stack, copy), "");
        EXPECT_EQ(stack.size(), 1u);
    }
}

// The stack entry below the top is not touched; the graphics state beside
// the text state stays.
TEST(TextState, ReplacesOnlyTheTopTextState)
{
    TextStateDocument doc("text_state_stack");
    WrittenStateStack stack;
    stack.emplace_back(nullptr, std::make_unique<CText_State>(WithFont(doc.second, "", 5)));
    auto graphics = std::make_unique<CElement_Graphics_State>();
    graphics->lineWidth = 3;
    stack.emplace_back(std::move(graphics), std::make_unique<CText_State>(WithFont(doc.second, "", 5)));
    CText_State state = WithFont(doc.first, "", 8);
    EXPECT_EQ(doc.Written(stack, state), "/F0 8 Tf\n");
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack.back().graphics->lineWidth, 3);
    EXPECT_EQ(stack.back().text->font.font, doc.first);
    EXPECT_EQ(stack.front().text->font.font, doc.second);
}

// Writing "Tf" takes the name from the repository into the record; a font
// that stands in for a missing one keeps the name the content gave it, and
// a name is written with the name escapes.
TEST(TextState, FontNameComesFromTheResourcesWhenWritten)
{
    TextStateDocument doc("text_state_names");
    struct Case {
        std::shared_ptr<FontResource> font;
        std::string name;
        bool substitute;
        const char* written;
        const char* nameAfter;
    };
    const Case cases[] = {
        {doc.first, "Old", false, "/F0 12 Tf\n", "F0"},
        {doc.second, "", false, "/F1 12 Tf\n", "F1"},
        {doc.first, "Missing", true, "/Missing 12 Tf\n", "Missing"},
        {nullptr, "A B", false, "/A#20B 12 Tf\n", "A B"},
    };
    for (const Case& c : cases) {
        CCore_Font font(c.font, c.name);
        EXPECT_EQ(font.size, 0);
        font.size = 12;
        font.substitute = c.substitute;
        CMemory_Output_Buffer out;
        font.WriteOperator(out, doc.page);
        EXPECT_EQ(out.GetString(), c.written);
        EXPECT_EQ(font.resourceName, c.nameAfter);
    }

    // Through the state writer the name changes only when "Tf" is written.
    WrittenStateStack stack;
    CText_State first = WithFont(doc.first, "F9", 10);
    doc.Written(stack, first);
    EXPECT_EQ(first.font.resourceName, "F0");
    EXPECT_EQ(stack.back().text->font.resourceName, "F0");
    CText_State same = WithFont(doc.first, "Kept", 10);
    EXPECT_EQ(doc.Written(stack, same), "");
    EXPECT_EQ(same.font.resourceName, "Kept");
}
