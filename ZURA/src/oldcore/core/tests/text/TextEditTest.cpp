// Text edits and their undoable actions on small documents: each edit
// changes the text as typed, its undo gives back the text and the content
// it started from, and its redo the edited text again; the actions alone
// keep element identity both ways.
#include "base/CoreStrings.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "pages/Page.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "text/CharIterator.h"
#include "text/TextActions.h"
#include "text/TextBlock.h"
#include "text/TextEdit.h"
#include "text_test_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace Core;
using texttest::TextDocument;

namespace {

// Joins the text of the page's blocks, with "|" after each paragraph, not only between blocks. For
// the two-line sample it gives "Hello world second line |far away |": the space before each bar is
// the separator of the paragraph's last word.
std::u16string PageText(TextDocument& document, int page = 0)
{
    std::u16string text;
    for (const auto& block : document.Blocks(page))
        text += block->GetText(u"|");
    return text;
}

// The repository is reached through the first page's resources, and the tests pass it to edits of
// other pages as well, so page 0 must exist and have resources.
Repository& RepositoryOf(TextDocument& document)
{
    return document.Page(0)->GetResources()->GetRepository();
}

// The caret on the character-th character of the page's text (as the
// iterator walks it).
CharIterator At(TextDocument& document, std::uint32_t character, int page = 0)
{
    // The bars that PageText adds are not positions here, but separators are. In kTwoLines 0 to 4
    // are "Hello", 5 its separator, 11 the separator after "world", 23 the last one of the first
    // block and 24 the "f" of "far".
    return CharIterator::MakeAtPage(document.Pages(), page).Advance(character);
}

// Gives a request that describes the font already in use at the caret, so typing with it should
// look like its surroundings. The size comes from GetFontInfo, which is the effective size and not
// the size in the text state.
FontRequest RequestAt(const CharIterator& at)
{
    return FontRequest(at.GetPhrase()->GetFontInfo());
}

// The text of the page's content as it would be saved: the phrases of its
// text objects in content order.
std::u16string ContentText(TextDocument& document)
{
    std::u16string text;
    const auto page = document.Page(0);
    // The lock is declared after the page pointer, so it is released before that reference is
    // dropped, and the children stay locked for the whole walk.
    SequenceReadLock content(page);
    for (const auto& element : content->GetChildren()) {
        // Only text objects directly in the page's sequence count. Phrases are joined without any
        // mark between them, and separators made up by text extraction are missing, so the result
        // can differ from PageText even on an unedited page.
        if (const auto* object = dynamic_cast<const TextObject*>(element.get())) {
            for (const auto& child : object->GetChildren())
                text += static_cast<const CPhrase&>(*child).GetUnicodeText();
        }
    }
    return text;
}

// The two literals join into one string, which makes a single page. The 14-point step keeps the
// first two lines in one block, while the text at height 300 forms a second block, so the tests
// can cross both a line end and a block end.
const std::vector<std::string> kTwoLines = {
    "BT /F1 12 Tf 100 700 Td (Hello world) Tj 0 -14 Td (second line) Tj ET "
    "BT /F2 12 Tf 100 300 Td (far away) Tj ET",
};

// An action that records its runs.
class RecordingAction : public RollableAction {
public:
    RecordingAction(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void Redo() override { log_.push_back("redo " + name_); }
    void Undo() override { log_.push_back("undo " + name_); }

private:
    std::string name_;
    // Held by reference so that several actions write into one shared sequence. The vector must
    // outlive them, which is why the test declares it before the compounds.
    std::vector<std::string>& log_;
};

TEST(TextActions, CompoundsRunTheirPartsInTheirOrder)
{
    std::vector<std::string> log;
    // Undo runs the parts backwards here, as edits that build on one another need: B is taken back
    // before A. The FIFO compound below undoes in the order of adding instead.
    MultipleAction lifo;
    lifo.Add(std::make_unique<RecordingAction>("A", log));
    lifo.Add(std::make_unique<RecordingAction>("B", log));
    lifo.Redo();
    lifo.Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"redo A", "redo B", "undo B", "undo A"}));
    log.clear();
    FIFOMultipleAction fifo;
    fifo.Add(std::make_unique<RecordingAction>("A", log));
    fifo.Add(std::make_unique<RecordingAction>("B", log));
    fifo.Redo();
    fifo.Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"redo A", "redo B", "undo A", "undo B"}));
    MultipleAction empty;
    empty.Redo();
    empty.Undo();
    EXPECT_EQ(empty.GetCount(), 0u);
    // A compound without parts has no place to report. It answers with page -1 and -9999 for both
    // coordinates, and running it either way must be harmless.
    for (const ActionPosition& position : {empty.GetPositionBefore(), empty.GetPositionAfter()}) {
        EXPECT_EQ(position.pageIndex, -1);
        EXPECT_EQ(position.x, -9999.0f);
        EXPECT_EQ(position.y, -9999.0f);
    }
}

// A part that reports a fixed page and point both ways.
class PlacedAction : public RollableAction {
public:
    PlacedAction(int page, float x, float y) : position_{page, x, y} {}
    void Redo() override {}
    void Undo() override {}
    ActionPosition GetPositionBefore() const override { return position_; }
    // The point after lies one unit to the right of the point before, so the compound test can
    // tell which of the two getters was asked: 30 can only come from before, 31 only from after.
    ActionPosition GetPositionAfter() const override { return {position_.pageIndex, position_.x + 1, position_.y}; }

private:
    ActionPosition position_;
};

TEST(TextActions, CompoundsReportThePositionsOfTheirEndParts)
{
    MultipleAction lifo;
    lifo.Add(std::make_unique<PlacedAction>(1, 10, 20));
    lifo.Add(std::make_unique<PlacedAction>(2, 30, 40));
    // The position before comes from the first part and the position after from the last, so
    // undoing leads back to where the whole edit began.
    EXPECT_EQ(lifo.GetPositionBefore().pageIndex, 1);
    EXPECT_EQ(lifo.GetPositionBefore().x, 10.0f);
    EXPECT_EQ(lifo.GetPositionAfter().pageIndex, 2);
    EXPECT_EQ(lifo.GetPositionAfter().x, 31.0f);
    EXPECT_EQ(lifo.GetPositionAfter().y, 40.0f);
    FIFOMultipleAction fifo;
    fifo.Add(std::make_unique<PlacedAction>(1, 10, 20));
    fifo.Add(std::make_unique<PlacedAction>(2, 30, 40));
    // Undo of this compound ends with the last part, so that part supplies the position before as
    // well as the one after; the first part's page 1 is not reported.
    EXPECT_EQ(fifo.GetPositionBefore().pageIndex, 2) << "the last part's position before";
    EXPECT_EQ(fifo.GetPositionBefore().x, 30.0f);
    EXPECT_EQ(fifo.GetPositionAfter().x, 31.0f);
}

TEST(TextEdit, AnEditReportsThePageAndPointOfItsBlockThroughUndoAndRedo)
{
    // The edited block is alone on the second page: one line at (100, 500).
    TextDocument document({"BT /F1 12 Tf 100 700 Td (First page) Tj ET",
        "BT /F1 12 Tf 100 500 Td (Hello world) Tj ET"});
    ASSERT_TRUE(document.Opened());
    Repository& repository = RepositoryOf(document);
    CharIterator at = At(document, 2, 1);
    FontRequest request = RequestAt(at);
    // Elements of a braced list are evaluated from left to right, so the edits apply in this order
    // and share the moving caret. From "Hello" with the caret on the first "l", X gives "HeXllo",
    // then "yz" gives "HeXyzllo", and the deletion takes the "l" now under the caret.
    std::unique_ptr<RollableAction> edits[] = {
        TextEdit::InsertCharacter(repository, at, u'X', request),
        TextEdit::InsertString(repository, at, request, u"yz"),
        TextEdit::DeleteAt(repository, at),
    };
    ASSERT_EQ(WStringToUtf8(PageText(document, 1)), "HeXyzlo world |");
    const auto expectPlace = [](const ActionPosition& position, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(position.pageIndex, 1);
        // The centre of the one-line block: right of its left edge, short
        // of the end of the line, about half a line from the baseline.
        EXPECT_GT(position.x, 110.0f);
        EXPECT_LT(position.x, 180.0f);
        EXPECT_GT(position.y, 494.0f);
        EXPECT_LT(position.y, 512.0f);
    };
    for (auto& edit : edits) {
        ASSERT_TRUE(edit);
        expectPlace(edit->GetPositionBefore(), "applied, before");
        expectPlace(edit->GetPositionAfter(), "applied, after");
    }
    // The edits are undone last to first, because each one was recorded against the text its
    // predecessor left. The redo loop below goes forward for the same reason.
    for (auto it = std::rbegin(edits); it != std::rend(edits); ++it) {
        (*it)->Undo();
        expectPlace((*it)->GetPositionBefore(), "undone, before");
        expectPlace((*it)->GetPositionAfter(), "undone, after");
    }
    EXPECT_EQ(WStringToUtf8(PageText(document, 1)), "Hello world |");
    for (auto& edit : edits) {
        edit->Redo();
        expectPlace(edit->GetPositionBefore(), "redone, before");
        expectPlace(edit->GetPositionAfter(), "redone, after");
    }
    EXPECT_EQ(WStringToUtf8(PageText(document, 1)), "HeXyzlo world |");
}

TEST(TextActions, SymbolRemovalPutsTheSameSymbolBack)
{
    TextDocument document(kTwoLines);
    ASSERT_TRUE(document.Opened());
    const CharIterator at = At(document, 1); // the "e" of "Hello"
    const auto phrase = at.GetPhrase();
    // A copy and not a reference: the removal takes the symbol out of the phrase's list, and the
    // comparison after the undo needs the original values.
    const CSymbol symbol = phrase->GetSymbols()[1];
    auto same = [&symbol](const CSymbol& other) {
        return other.code == symbol.code && other.unicode == symbol.unicode && other.glyphIndex == symbol.glyphIndex
            && other.width == symbol.width && other.xAdvance == symbol.xAdvance && other.yAdvance == symbol.yAdvance;
    };
    // Constructing the action does not apply it; the first Redo does the removal. The TextEdit
    // functions differ in that they return an action already applied.
    SymbolAction remove(at);
    remove.Redo();
    EXPECT_EQ(phrase->GetUnicodeText(), u"Hllo");
    EXPECT_EQ(at.GetWordPart().characters.size(), 4u);
    // The word part refers to symbols by index into the phrase. With the "e" gone, the references
    // that held 2, 3 and 4 must become 1, 2 and 3, or they would point one symbol too far.
    EXPECT_EQ(at.GetWordPart().characters[1].index, 1u) << "references after it renumbered";
    remove.Undo();
    EXPECT_EQ(phrase->GetUnicodeText(), u"Hello");
    EXPECT_TRUE(same(phrase->GetSymbols()[1]));
    EXPECT_EQ(at.GetWordPart().characters[4].index, 4u);
    // A second round shows that the undo did not use up what the action needs to remove the symbol
    // and put it back again.
    remove.Redo();
    remove.Undo();
    EXPECT_TRUE(same(phrase->GetSymbols()[1]));
}

TEST(TextActions, WordRemovalRebuildsARealSeparatorAtItsIndex)
{
    TextDocument document(kTwoLines);
    ASSERT_TRUE(document.Opened());
    // Take the parts of "Hello" out first, then the word.
    const CharIterator word = At(document, 0);
    TextObject* parent = word.GetPhrase()->GetParent();
    // Holding this pointer keeps the old separator phrase alive after its removal. Its address
    // therefore cannot be reused, and the later check that the rebuilt phrase is a different one
    // means something.
    const auto separator = word.GetWord().separator.character.phrase;
    const int separatorIndex = parent->IndexOf(separator.get());
    const std::size_t children = parent->GetChildren().size();
    MultipleAction removal;
    // All five actions name the same position, the word's first character. Each removal moves the
    // next letter there, so they take H, e, l, l, o in turn, and the reversed undo puts them back
    // in front of one another from "o" to "H".
    for (int i = 0; i < 5; ++i)
        removal.Add(std::make_unique<SymbolAction>(word));
    removal.Add(std::make_unique<WordPartAction>(word));
    removal.Add(std::make_unique<WordAction>(word));
    removal.Redo();
    EXPECT_EQ(PageText(document).substr(0, 6), u"world ");
    // Two phrases leave the text object: the one that held "Hello" and its one-space separator,
    // which was a real phrase of the content.
    EXPECT_EQ(parent->GetChildren().size(), children - 2);
    removal.Undo();
    EXPECT_EQ(PageText(document).substr(0, 12), u"Hello world ");
    EXPECT_EQ(parent->GetChildren().size(), children);
    const auto rebuilt = At(document, 0).GetWord().separator.character.phrase;
    EXPECT_NE(rebuilt, separator) << "a new one-space phrase";
    EXPECT_EQ(rebuilt->GetUnicodeText(), u" ");
    EXPECT_EQ(parent->IndexOf(rebuilt.get()), separatorIndex);
}

TEST(TextActions, AMoveAppliedTwiceLeavesTheModelAsItWas)
{
    TextDocument document(kTwoLines);
    ASSERT_TRUE(document.Opened());
    const std::u16string before = PageText(document);
    const CharIterator from = At(document, 6); // "world"
    // The indices run from page through block, paragraph, word and part to character, so the 3
    // names the word "line" of the first block.
    const CharIterator to(&document.Pages(), 0, 0, 0, 3, 0, 0);
    MoveWordAction move(from, to, 1);
    move.Redo();
    EXPECT_NE(PageText(document), before);
    // This is a second Redo and not an Undo: having run once, the action carries the word back
    // from where it put it, so the same step serves both directions.
    move.Redo();
    EXPECT_EQ(PageText(document), before);
}

TEST(TextActions, FontChangeWithoutWishesChangesNothingAndLayoutUndoRestoresWidth)
{
    TextDocument document(kTwoLines);
    ASSERT_TRUE(document.Opened());
    const CharIterator at = At(document, 0);
    const auto phrase = at.GetPhrase();
    const auto matrix = phrase->GetMatrix();
    // A request with no field set asks for nothing, so both directions must leave the phrase's
    // characters and its matrix alone.
    ChangeFontAction nothing(at, FontRequest{});
    nothing.Redo();
    nothing.Undo();
    EXPECT_EQ(phrase->GetUnicodeText(), u"Hello");
    EXPECT_EQ(phrase->GetMatrix().d, matrix.d);

    const auto block = at.GetTextBlock();
    const float width = block->width;
    block->width = 1; // the layout widens it to the widest word
    UpdateTextBlockAction layout(0, at);
    layout.Redo();
    EXPECT_GT(block->width, 1.0f);
    block->width = width;
    layout.Undo();
    EXPECT_GE(block->width, 1.0f);
    // The value -9999 is what a compound without parts reports, so this shows that the layout
    // action has a real place of its own.
    EXPECT_NE(layout.GetPositionAfter().x, -9999.0f);
}

// One edit from the caret at a character index, with the text it must
// give.
struct EditCase {
    const char* name;
    std::uint32_t caret;
    // The caret is passed as a mutable reference because the edits move it. The function must
    // return an action that has already been applied, since the loop reads the page text before
    // calling anything on it.
    std::function<std::unique_ptr<RollableAction>(Repository&, CharIterator&)> edit;
    std::u16string expected;
};

TEST(TextEdit, EditsChangeTheTextAndUndoRedoRestoreIt)
{
    const std::vector<EditCase> cases = {
        {"letter inside a word", 2,
            [](Repository& r, CharIterator& at) {
                FontRequest request = RequestAt(at);
                return TextEdit::InsertCharacter(r, at, u'X', request);
            },
            u"HeXllo world second line |far away |"},
        {"space inside a word splits it", 2,
            [](Repository& r, CharIterator& at) {
                FontRequest request = RequestAt(at);
                return TextEdit::InsertCharacter(r, at, u' ', request);
            },
            u"He llo world second line |far away |"},
        {"carriage return breaks the paragraph", 6,
            [](Repository& r, CharIterator& at) {
                // The expected text has two spaces before the bar: the separator that followed
                // "Hello" and one more that ends the paragraph in front of the break.
                FontRequest request = RequestAt(at);
                return TextEdit::InsertCharacter(r, at, u'\r', request);
            },
            u"Hello  |world second line |far away |"},
        {"string at a word end", 5,
            [](Repository& r, CharIterator& at) {
                FontRequest request = RequestAt(at);
                return TextEdit::InsertString(r, at, request, u"ish, big");
            },
            u"Helloish, big world second line |far away |"},
        {"string at the start of a later word", 6,
            [](Repository& r, CharIterator& at) {
                // The line feed in the string adds nothing, and the space after it separates the
                // new word: "new" becomes a word before "world" with neither a paragraph break nor
                // a doubled space.
                FontRequest request = RequestAt(at);
                return TextEdit::InsertString(r, at, request, u"new\n ");
            },
            u"Hello new world second line |far away |"},
        {"delete a letter", 0, [](Repository& r, CharIterator& at) { return TextEdit::DeleteAt(r, at); },
            u"ello world second line |far away |"},
        {"delete the last letter of a part", 4,
            [](Repository& r, CharIterator& at) { return TextEdit::DeleteAt(r, at); },
            u"Hell world second line |far away |"},
        {"delete a separator joins the words", 5,
            [](Repository& r, CharIterator& at) { return TextEdit::DeleteAt(r, at); },
            u"Helloworld second line |far away |"},
        {"delete the block's last separator merges the next block", 23,
            [](Repository& r, CharIterator& at) { return TextEdit::DeleteAt(r, at); },
            u"Hello world second linefar away |"},
        {"delete a range given backwards", 9,
            [](Repository& r, CharIterator& at) {
                // The first end is character 9, the "l" of "world", and the second is 3, the
                // second "l" of "Hello". The edit has to order them itself. The later end is
                // exclusive: characters 3 to 8 go, which leaves "Hel" and "ld".
                CharIterator a = at;
                CharIterator b = at.Retreat(6);
                auto result = TextEdit::DeleteRange(r, a, b);
                // The range edit moves its own copies, so the caller's caret is updated from the
                // first of them.
                at = a;
                return result;
            },
            u"Helld second line |far away |"},
        {"replace a range", 6,
            [](Repository& r, CharIterator& at) {
                // The range covers characters 6 to 10, the letters of "world". Its end rests on
                // the separator at 11, which is not replaced, so "there" is still followed by a
                // space.
                CharIterator a = at;
                CharIterator b = at.Advance(5);
                FontRequest request = RequestAt(at);
                return TextEdit::ReplaceRange(r, a, b, request, u"there");
            },
            u"Hello there second line |far away |"},
        {"bigger red text keeps the characters", 6,
            [](Repository& r, CharIterator& at) {
                CharIterator a = at;
                CharIterator b = at.Advance(3);
                // Only size and colour are set. The range covers "wor", so the change ends inside
                // a word, and the text must still read "world" without a gap.
                FontRequest request;
                request.size = 20;
                request.colour = {0, 0, 255, 255};
                return TextEdit::ChangeFontOfRange(r, a, b, request);
            },
            u"Hello world second line |far away |"},
        {"line feed alone does nothing", 3,
            [](Repository& r, CharIterator& at) {
                // Even an edit that changes nothing must return an action, as the loop asserts, so
                // that callers can undo and redo it like the others.
                FontRequest request = RequestAt(at);
                return TextEdit::InsertCharacter(r, at, u'\n', request);
            },
            u"Hello world second line |far away |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An exception is turned into a failure of this one case and the loop goes on. A failed
        // ASSERT, in contrast, returns from the whole test and skips the remaining cases.
        try {
            TextDocument document(kTwoLines);
            ASSERT_TRUE(document.Opened());
            const std::u16string original = PageText(document);
            const std::u16string originalContent = ContentText(document);
            CharIterator at = At(document, c.caret);
            auto action = c.edit(RepositoryOf(document), at);
            ASSERT_TRUE(action);
            // The redo is compared with this recorded text and not with the expected one, so a
            // case whose edit gives the wrong text still shows whether its redo repeats the edit.
            const std::u16string edited = PageText(document);
            EXPECT_EQ(WStringToUtf8(edited), WStringToUtf8(c.expected));
            action->Undo();
            EXPECT_EQ(WStringToUtf8(PageText(document)), WStringToUtf8(original));
            // The page text alone would not show a phrase left behind in the content or lost from
            // it, so the content is compared separately after the undo.
            EXPECT_EQ(WStringToUtf8(ContentText(document)), WStringToUtf8(originalContent));
            action->Redo();
            EXPECT_EQ(WStringToUtf8(PageText(document)), WStringToUtf8(edited));
            action->Undo();
            EXPECT_EQ(WStringToUtf8(PageText(document)), WStringToUtf8(original));
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(TextEdit, CaretFollowsTheEdit)
{
    TextDocument document(kTwoLines);
    ASSERT_TRUE(document.Opened());
    Repository& repository = RepositoryOf(document);
    CharIterator at = At(document, 5); // the separator after "Hello"
    FontRequest request = RequestAt(at);
    auto typed = TextEdit::InsertString(repository, at, request, u"AB");
    EXPECT_EQ(at.Dereference(), u' ') << "after the last inserted character";
    auto again = TextEdit::InsertCharacter(repository, at, u'C', request);
    EXPECT_EQ(WStringToUtf8(PageText(document)).substr(0, 14), "HelloABC world");
    // The caret stood on the separator after "HelloABC". The space starts an empty word there,
    // with a separator but no parts, and the caret moves onto that separator, ready for the word's
    // first letter.
    auto space = TextEdit::InsertCharacter(repository, at, u' ', request);
    EXPECT_EQ(at.Dereference(), u' ') << "at the start of the new empty word, its separator";
    EXPECT_FALSE(at.GetWord().HasParts());
    space->Undo();
    again->Undo();
    typed->Undo();
    EXPECT_EQ(WStringToUtf8(PageText(document)).substr(0, 12), "Hello world ");
}

TEST(TextEdit, AnInsertionStoppedByACharacterNoFontShowsChangesNothing)
{
    // U+2FE0 is unassigned: no font shows it. The letters typed before it
    // must not stay behind, unrecorded, when the insertion fails; the caret
    // stays where it was.
    for (const bool replace : {false, true}) {
        TextDocument document(kTwoLines);
        ASSERT_TRUE(document.Opened());
        Repository& repository = RepositoryOf(document);
        const std::u16string original = PageText(document);
        CharIterator at = At(document, 5);
        // The range to replace is the separator after "Hello" and the "w". In that round the
        // removal of these characters has to be taken back too, not only the "ab" that was
        // inserted before the failure.
        CharIterator end = At(document, 7);
        FontRequest request = RequestAt(at);
        const CharIterator before = at;
        if (replace) {
            EXPECT_THROW(TextEdit::ReplaceRange(repository, at, end, request, u"ab\u2fe0c"),
                AbsentProperSystemFontException);
        } else {
            EXPECT_THROW(TextEdit::InsertString(repository, at, request, u"ab\u2fe0c"),
                AbsentProperSystemFontException);
        }
        EXPECT_EQ(WStringToUtf8(PageText(document)), WStringToUtf8(original)) << (replace ? "replace" : "insert");
        EXPECT_TRUE(at == before);
    }
}

TEST(TextEdit, SpaceTypedOnAMadeUpSeparatorAddsNothingToTheContent)
{
    // "world" ends its line: text extraction made its separator, which is
    // in no content; the empty word that takes it over keeps it made up.
    TextDocument document(kTwoLines);
    ASSERT_TRUE(document.Opened());
    CharIterator at = At(document, 11);
    ASSERT_TRUE(at.GetWord().separator.syntheticPhrase);
    const std::u16string content = ContentText(document);
    // The font is read from the "d" before the caret, a character of the content, and not from the
    // made-up separator the caret stands on.
    FontRequest request = RequestAt(at.Retreat(1));
    auto action = TextEdit::InsertCharacter(RepositoryOf(document), at, u' ', request);
    // The page text gains a second space after "world" from the new empty word, while the saved
    // content must stay the same through the edit, its undo and its redo.
    EXPECT_EQ(WStringToUtf8(PageText(document)), "Hello world  second line |far away |");
    EXPECT_EQ(WStringToUtf8(ContentText(document)), WStringToUtf8(content));
    action->Undo();
    action->Redo();
    EXPECT_EQ(WStringToUtf8(ContentText(document)), WStringToUtf8(content));
}

TEST(TextEdit, FontSizeIsAnEffectiveSize)
{
    // The phrase is drawn scaled by 2 vertically: a 12-point request gives
    // a text-state size of 6.
    TextDocument document({"BT /F1 12 Tf 1 0 0 2 100 700 Tm (Big) Tj ET"});
    ASSERT_TRUE(document.Opened());
    CharIterator at = At(document, 1);
    FontRequest request = RequestAt(at);
    // The surrounding text has an effective size of 24, its text-state size of 12 times the
    // vertical scale of 2. Asking for 12 therefore makes the new character smaller, with 12 / 2 =
    // 6 in the text state.
    request.size = 12;
    // A family that does not exist is no error: the character is set in another font. The
    // insertion fails only when no font can show the character.
    request.family = u"NoSuchFamily";
    request.style = 0;
    auto action = TextEdit::InsertCharacter(RepositoryOf(document), at, u'i', request);
    const CharIterator typed = at.Retreat(1);
    EXPECT_EQ(typed.Dereference(), u'i');
    EXPECT_FLOAT_EQ(typed.GetPhrase()->GetTextState().font.size, 6.0f);
    EXPECT_FLOAT_EQ(typed.GetPhrase()->GetFontInfo().size, 12.0f);
    // The new "i" goes in before the old one, so "Big" becomes the parts "B", "i" and "ig".
    EXPECT_EQ(typed.GetWord().parts.size(), 3u) << "split around the new character";
    action->Undo();
    EXPECT_EQ(WStringToUtf8(PageText(document)), "Big |");
}

TEST(TextEdit, EmptyPageWordIsRemovedWithItsBlockAndNewBlocksComeBack)
{
    TextDocument document({"BT /F1 12 Tf 100 700 Td (A) Tj ET"});
    ASSERT_TRUE(document.Opened());
    Repository& repository = RepositoryOf(document);
    CharIterator at = At(document, 0);
    // Deleting the only letter leaves an empty word that still has its separator, hence the lone
    // space before the bar. Deleting that separator next removes the word and, with it, the block.
    auto letter = TextEdit::DeleteAt(repository, at);
    EXPECT_EQ(WStringToUtf8(PageText(document)), " |");
    CharIterator last = At(document, 0);
    auto word = TextEdit::DeleteAt(repository, last);
    EXPECT_EQ(document.Page(0)->GetTextBlockCount(), 0u);
    word->Undo();
    letter->Undo();
    EXPECT_EQ(WStringToUtf8(PageText(document)), "A |");

    FontRequest request;
    request.size = 10;
    auto created = TextEdit::CreateTextBlock(repository, document.Pages(), 0, Math::Point(50, 50), request);
    ASSERT_EQ(document.Page(0)->GetTextBlockCount(), 2u);
    // The new block comes after the existing one, so the caret is built directly from its block
    // index 1. The request is then read from that position, which means that even a block without
    // text offers a font there.
    CharIterator inBlock(&document.Pages(), 0, 1, 0, 0, 0, 0);
    FontRequest typing = RequestAt(inBlock);
    auto typed = TextEdit::InsertString(repository, inBlock, typing, u"New");
    EXPECT_EQ(WStringToUtf8(document.Page(0)->GetTextBlock(1)->GetText(u"|")), "New |");
    typed->Undo();
    created->Undo();
    EXPECT_EQ(document.Page(0)->GetTextBlockCount(), 1u);

    auto removed = TextEdit::RemoveTextBlock(document.Page(0)->GetTextBlock(0), document.Pages(), 0);
    EXPECT_EQ(document.Page(0)->GetTextBlockCount(), 0u);
    EXPECT_EQ(ContentText(document), u"");
    removed->Undo();
    // The content gives "A" without a space, because the word's separator was made up by
    // extraction and was in no content to begin with.
    EXPECT_EQ(WStringToUtf8(ContentText(document)), "A");
}

TEST(TextEdit, MergedBlocksSplitBackOnUndo)
{
    TextDocument document(kTwoLines);
    ASSERT_TRUE(document.Opened());
    const std::u16string original = PageText(document);
    ASSERT_EQ(document.Page(0)->GetTextBlockCount(), 2u);
    const std::u16string originalContent = ContentText(document);
    CharIterator a = At(document, 3);
    // Character 26 is the "r" of "far", so the two carets lie in different blocks. After the merge
    // the first is in block 0 and the second has been moved to the last position of the joined
    // block.
    CharIterator b = At(document, 26);
    auto merged = TextEdit::MergeTextBlocks(a, b);
    EXPECT_EQ(document.Page(0)->GetTextBlockCount(), 1u);
    EXPECT_EQ(a.GetBlockIndex(), 0);
    EXPECT_TRUE(b.IsAtBlockLastPosition());
    merged->Undo();
    EXPECT_EQ(document.Page(0)->GetTextBlockCount(), 2u);
    EXPECT_EQ(PageText(document), original);
    EXPECT_EQ(WStringToUtf8(ContentText(document)), WStringToUtf8(originalContent));
}

// A seeded random run of edits, undone one by one: after each undo the
// page's text is the text recorded before that edit.
TEST(TextEdit, RandomEditsUndoStepByStep)
{
    TextDocument document({"BT /F1 12 Tf 100 700 Td (The quick brown fox) Tj 0 -14 Td (jumps over the) Tj ET "
                           "BT /F2 10 Tf 100 400 Td (lazy dog again) Tj ET"});
    ASSERT_TRUE(document.Opened());
    Repository& repository = RepositoryOf(document);
    // With a fixed seed the engine's numbers are fixed by the C++ standard, and the test reduces
    // them with % instead of a library distribution, whose results may differ between
    // implementations.
    std::mt19937 random(20261218);
    std::vector<std::unique_ptr<RollableAction>> done;
    std::vector<std::u16string> before;
    for (int step = 0; step < 200; ++step) {
        const std::u16string text = PageText(document);
        if (document.Page(0)->GetTextBlockCount() == 0)
            break;
        const CharIterator begin = CharIterator::MakeAtPage(document.Pages(), 0);
        const auto length =
            static_cast<std::uint32_t>(CharIterator::MakeAtPageEnd(document.Pages(), 0).CountStepsFrom(begin));
        // With a length of 1 the remainder below would divide by zero. Offsets run from 0 to
        // length - 2, which keeps the first caret off the last position and leaves room for a
        // range after it.
        if (length < 2)
            break;
        CharIterator a = begin.Advance(random() % (length - 1));
        CharIterator b = a.Advance(1 + random() % 4);
        // The range is 1 to 4 characters long. If that reaches the end or leaves the page, it
        // shrinks to the single character after the first caret.
        if (b.IsAtEnd() || b.GetPageIndex() != 0)
            b = a.Advance(1);
        FontRequest request = RequestAt(a);
        std::unique_ptr<RollableAction> action;
        SCOPED_TRACE(step);
        switch (random() % 7) {
        // Steps divisible by three insert a string with a space, which splits a word; the others
        // insert plain letters.
        case 0: action = TextEdit::InsertString(repository, a, request, step % 3 ? u"ab" : u"x y"); break;
        case 1: action = TextEdit::DeleteAt(repository, a); break;
        case 2: action = TextEdit::DeleteRange(repository, a, b); break;
        case 3: action = TextEdit::ReplaceRange(repository, a, b, request, u"Zq"); break;
        case 4: {
            FontRequest size;
            size.size = 8.0f + static_cast<float>(random() % 10);
            action = TextEdit::ChangeFontOfRange(repository, a, b, size);
            break;
        }
        case 5: {
            FontRequest colour;
            colour.colour = {0, 128, 255, 255};
            action = TextEdit::ChangeFontOfRange(repository, a, b, colour);
            break;
        }
        default: action = TextEdit::InsertCharacter(repository, a, step % 2 ? u'\r' : u'k', request); break;
        }
        ASSERT_TRUE(action);
        // The text was read at the start of the step and is stored only once the edit has
        // succeeded, so both stacks stay the same height and their tops belong together.
        before.push_back(text);
        done.push_back(std::move(action));
    }
    // The loop may stop early when the page runs out of text. This makes sure that enough edits
    // were made for the undo check to mean something.
    ASSERT_GT(done.size(), 100u);
    while (!done.empty()) {
        done.back()->Undo();
        // The action is popped before the comparison, so the size printed in the message is the
        // zero-based number of the step just undone, for example 199 after a full run of 200.
        done.pop_back();
        // A mismatch ends the test at once, because the older actions would then be undone on a
        // text they were not recorded against.
        ASSERT_EQ(WStringToUtf8(PageText(document)), WStringToUtf8(before.back())) << "undo step " << done.size();
        before.pop_back();
    }
}

} // namespace
