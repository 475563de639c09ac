// Editing a field's text: the maximum length, typed insertion and deletion
// as recorded commands, and undoing and redoing them, which must give back
// the text, caret and anchor exactly.
#include "field_text_test_util.h"

#include "forms/CommandInterface.h"
#include "forms/VariableText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace Core;

namespace {

constexpr uint32_t kUnset = VariableText::kNoPosition;

struct State {
    std::u16string text;
    uint32_t caret;
    uint32_t anchor;
};

void ExpectState(const VariableText& text, const State& expected, const char* when)
{
    SCOPED_TRACE(when);
    EXPECT_EQ(text.GetText(), expected.text);
    EXPECT_EQ(text.GetCaret(), expected.caret);
    EXPECT_EQ(text.GetAnchor(), expected.anchor);
}

enum class Edit { Insert, DeleteForward, DeleteBackward };

TEST(VariableTextTest, EditsAreRecordedAndUndoRestoresTextCaretAndAnchor)
{
    struct Case {
        const char* name;
        State before;
        uint32_t maxLen;
        Edit edit;
        std::u16string typed;
        State after;
        size_t commands;
    };
    const Case cases[] = {
        {"insert in the middle", {u"abcd", 2, 2}, 0, Edit::Insert, u"XY", {u"abXYcd", 4, 4}, 1},
        {"typing over a selection", {u"abcdef", 4, 1}, 0, Edit::Insert, u"Z", {u"aZef", 2, 2}, 2},
        {"delete a selection", {u"abcdef", 1, 4}, 0, Edit::DeleteForward, u"", {u"aef", 1, 1}, 1},
        {"backspace in the middle", {u"abc", 2, 2}, 0, Edit::DeleteBackward, u"", {u"ac", 1, 1}, 1},
        {"backspace at the start", {u"abc", 0, 0}, 0, Edit::DeleteBackward, u"", {u"abc", 0, 0}, 1},
        {"delete at the end", {u"abc", 3, 3}, 0, Edit::DeleteForward, u"", {u"abc", 3, 3}, 1},
        // A caret never set stands at the end; widening it by one must not
        // wrap around and select the whole text.
        {"delete with no caret", {u"abc", kUnset, kUnset}, 0, Edit::DeleteForward, u"", {u"abc", 3, 3}, 1},
        {"backspace with no caret", {u"abc", kUnset, kUnset}, 0, Edit::DeleteBackward, u"", {u"ab", 2, 2}, 1},
        {"room for three of five", {u"ab", 1, 1}, 5, Edit::Insert, u"VWXYZ", {u"aVWXb", 4, 4}, 1},
        {"typed text up to a NUL", {u"ab", 2, 2}, 0, Edit::Insert, std::u16string(u"X\0Y", 3), {u"abX", 3, 3}, 1},
        {"no room at the limit", {u"abc", 1, 1}, 3, Edit::Insert, u"Z", {u"abc", 1, 1}, 1},
        // A character past the first plane is two code units, kept together.
        {"backspace after a pair", {u"a\U0001F600b", 3, 3}, 0, Edit::DeleteBackward, u"", {u"ab", 1, 1}, 1},
        {"delete before a pair", {u"a\U0001F600b", 1, 1}, 0, Edit::DeleteForward, u"", {u"ab", 1, 1}, 1},
        {"typing inside a pair", {u"a\U0001F600b", 2, 2}, 0, Edit::Insert, u"x", {u"a\U0001F600xb", 4, 4}, 1},
        {"room for half a pair", {u"ab", 2, 2}, 3, Edit::Insert, u"\U0001F600", {u"ab", 2, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariableText text;
        text.SetMaxLen(c.maxLen);
        text.SetText(c.before.text);
        text.SetCaret(c.before.caret);
        text.SetAnchor(c.before.anchor);
        switch (c.edit) {
        case Edit::Insert: text.InsertText(c.typed); break;
        case Edit::DeleteForward: text.DeleteText(false); break;
        case Edit::DeleteBackward: text.DeleteText(true); break;
        }
        ExpectState(text, c.after, "after the edit");
        const auto commands = text.GetUndoCommands();
        ASSERT_EQ(commands.size(), c.commands);
        EXPECT_TRUE(text.GetRedoCommands().empty());
        const bool inserted = c.edit == Edit::Insert;
        EXPECT_EQ(dynamic_cast<VariableText::InsertCommand*>(commands.front().get()) != nullptr, inserted);

        // Newest first back to the start: the caret and anchor as they
        // were (a caret never set as the end it stood for, one inside a
        // pair as the position after the pair).
        for (const auto& command : commands)
            command->Undo();
        const auto standing = [&](uint32_t position) {
            position = std::min(position, static_cast<uint32_t>(c.before.text.size()));
            const bool insidePair = position > 0 && position < c.before.text.size()
                && c.before.text[position - 1] >= 0xD800 && c.before.text[position - 1] <= 0xDBFF;
            return insidePair ? position + 1 : position;
        };
        ExpectState(text, {c.before.text, standing(c.before.caret), standing(c.before.anchor)}, "after undo");
        // And forward again, oldest first.
        for (auto it = commands.rbegin(); it != commands.rend(); ++it)
            (*it)->Do();
        ExpectState(text, c.after, "after redo");
    }
}

// With a layout: the commands lay the text out again as they run, and
// undoing them gives back the lines as well.
TEST(VariableTextTest, UndoGivesBackTheLaidOutLines)
{
    fieldtest::FieldSetup setup;
    setup.box = {0, 0, 100, 40};
    setup.multiline = true;
    const std::u16string value = u"one\ntwo\nthree\nfour\nfive\nsix";
    fieldtest::FieldText field(std::make_shared<fieldtest::RoundFont>(), setup, value);
    const auto lines = field.Lines();
    ASSERT_EQ(lines.size(), 6u);
    // From inside "two" to inside "six", typed over.
    field.text.SetCaret(5);
    field.text.SetAnchor(26);
    field.text.InsertText(u"X");
    EXPECT_EQ(field.text.GetText(), u"one\ntXx");
    EXPECT_EQ(field.Lines(), (std::vector<std::u16string>{u"one ", u"tXx"}));
    for (const auto& command : field.text.GetUndoCommands())
        command->Undo();
    EXPECT_EQ(field.text.GetText(), value);
    EXPECT_EQ(field.Lines(), lines);
    EXPECT_EQ(field.text.GetCaret(), 5u);
    EXPECT_EQ(field.text.GetAnchor(), 26u);
    // The caret's line (two) is in view.
    EXPECT_LE(field.text.GetTopLine(), 1u);
}

// An insertion that MaxLen cut short records what went in: undoing it
// removes those characters and none that were there before.
TEST(VariableTextTest, ClippedInsertionKeepsWhatWentIn)
{
    VariableText text;
    text.SetMaxLen(5);
    text.SetText(u"ab");
    text.SetCaret(2);
    text.SetAnchor(2);
    text.InsertText(u"cdefg");
    ASSERT_EQ(text.GetText(), u"abcde");
    const auto& command = static_cast<const VariableText::InsertCommand&>(*text.GetUndoCommands().front());
    EXPECT_EQ(command.GetText(), u"cde");
    EXPECT_EQ(command.GetPosition(), 2u);
    text.GetUndoCommands().front()->Undo();
    EXPECT_EQ(text.GetText(), u"ab");
}

TEST(VariableTextTest, NewCommandComesFirst)
{
    VariableText text;
    text.SetText(u"a");
    text.SetCaret(1);
    text.SetAnchor(1);
    text.InsertText(u"b");
    text.DeleteText(true);
    const auto& commands = text.GetUndoCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_NE(dynamic_cast<VariableText::DeleteCommand*>(commands[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<VariableText::InsertCommand*>(commands[1].get()), nullptr);
}

TEST(VariableTextTest, MaxLenCutsLiftsAndLimits)
{
    struct Case {
        const char* name;
        uint32_t first;
        uint32_t second;
        std::u16string expected;
    };
    const Case cases[] = {
        {"smaller limit cuts", 0, 3, u"abc"},
        {"0 lifts the limit and keeps the text", 4, 0, u"abcd"},
        {"larger limit keeps", 4, 9, u"abcd"},
        {"limit from none cuts", 0, 2, u"ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariableText text;
        text.SetMaxLen(c.first);
        text.SetText(u"abcdef");
        text.SetMaxLen(c.second);
        EXPECT_EQ(text.GetText(), c.expected);
        EXPECT_EQ(text.GetMaxLen(), c.second);
        EXPECT_TRUE(text.IsDirty());
    }
    // A cut inside a pair drops the whole character.
    VariableText pair;
    pair.SetText(u"a\U0001F600b");
    pair.SetMaxLen(2);
    EXPECT_EQ(pair.GetText(), u"a");

    // A new text is inserted within the limit and the answer is the
    // position after it.
    VariableText text;
    text.SetMaxLen(3);
    EXPECT_EQ(text.SetText(u"abcdef"), 3u);
    EXPECT_EQ(text.GetText(), u"abc");
}

TEST(VariableTextTest, DirectEditsClampPositions)
{
    VariableText text;
    text.SetText(u"abc");
    // Past the end: insertion appends, removal does nothing.
    EXPECT_EQ(text.ClipToMaxLen(99, u"de"), 5u);
    EXPECT_EQ(text.GetText(), u"abcde");
    EXPECT_EQ(text.EraseRange(99, 2), 5u);
    EXPECT_EQ(text.EraseRange(3, 99), 3u);
    EXPECT_EQ(text.GetText(), u"abc");
    EXPECT_TRUE(text.GetUndoCommands().empty());

    text.SetCaret(3);
    text.SetAnchor(1);
    EXPECT_EQ(text.GetSelectedText(), u"bc");
    text.SetCaret(kUnset);
    EXPECT_EQ(text.GetSelectedText(), u"bc");
}

} // namespace
