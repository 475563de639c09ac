// Core::VariableText: the editable text of a text, choice or signature
// widget. It owns the field text as the widget shows it, the caret and the
// selection, the maximum length and the flags that shape the layout, and it
// lays the text out into the lines of the widget's appearance.
//
// The widget builds the appearance container (form, background, border,
// marked content), makes a text object holding one phrase (its first line:
// font, size and colour from the default appearance, placed with its
// baseline one font size below the top of the text box) and hands both to
// Configure:
//
//   text.Configure(u"", textBox, multiline, quadding, textObject);
//   text.SetPassword(password);
//   text.SetComb(comb);
//   text.SetFontSource(&repository);   // optional: fonts for other scripts
//   text.SetMaxLen(maxLen);
//   text.VariableText::SetText(value);
//   text.BuildAppearance();
//   text.SetTopLine(firstVisibleLineBefore);
//
// The geometry queries answer in the appearance's space; the widget maps
// page points and quads through its appearance-to-page matrix.
//
// Layout: every UTF-16 code unit of the text becomes one symbol of one line
// (line breaks included, shown as spaces), so a character index is also a
// symbol index counted across the lines. A single-line field has one line,
// shrunk to fit and centred vertically; a multiline field wraps at spaces
// and breaks at CR, LF and CR LF; a comb field puts one character in each
// of MaxLen cells across the box. A password field shows one "*" per
// character and its characters never reach the layout. Scrolling moves the
// text by whole lines.
//
// Typed insertion and deletion run as undoable commands recorded in the
// widget's command history (Core::CommandInterface); undoing one gives back
// the text, caret and anchor as they were before it.
//
// Positions are unsigned 32-bit character indexes. A position past the end
// of the text stands for the end: insertion appends there, removal does
// nothing.
#pragma once

#include "base/Rectangle.h"
#include "base/Tetragon.h"
#include "forms/CommandInterface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Core {

class CPhrase;
class Repository;
class TextObject;

class VariableText : public virtual CommandInterface {
public:
    // The caret and anchor before any is set, and the maximum length before
    // the widget sets one (no limit in practice).
    static constexpr uint32_t kNoPosition = 0xFFFFFFFF;

    // A position in the layout: a line and a symbol within it. The end
    // position has line -1 and symbol -1; a cursor made for a pair outside
    // the layout is the end position.
    class CharCursor {
    public:
        CharCursor(std::shared_ptr<TextObject> layout, int32_t line, int32_t symbol);

        // Line 0, symbol 0; the first symbol of a later line when line 0 has
        // none; the end position when no line has one.
        static CharCursor Start(std::shared_ptr<TextObject> layout);
        static CharCursor End(std::shared_ptr<TextObject> layout);

        // To the next symbol of the line; past a line's last symbol to the
        // first symbol of the next line that has one; past the last such
        // line to the end position, which stays where it is.
        void Advance();

        bool IsEnd() const { return line_ < 0; }
        int32_t GetLine() const { return line_; }
        int32_t GetSymbol() const { return symbol_; }
        bool operator==(const CharCursor& other) const
        {
            return layout_ == other.layout_ && line_ == other.line_ && symbol_ == other.symbol_;
        }

    private:
        // The first symbol of the first line from `line` on that has one.
        void SeekFrom(int32_t line);

        std::shared_ptr<TextObject> layout_;
        int32_t line_ = -1;
        int32_t symbol_ = -1;
    };

    // What the insert and delete commands share: the text, the position
    // and the selection to give back on undo, and the two steps, which the
    // commands use crosswise (insertion is the undo of deletion and the
    // other way round).
    class TextCommand : public CommandInterface::Command {
    public:
        // The text at the position; caretBefore and anchorBefore are the
        // selection before the edit that makes the command.
        TextCommand(VariableText& owner, std::u16string text, uint32_t position, uint32_t caretBefore,
            uint32_t anchorBefore);

        const std::u16string& GetText() const { return text_; }
        uint32_t GetPosition() const { return position_; }

    protected:
        // Inserts the text at the position (within MaxLen); caret and
        // anchor after it. The command keeps what was inserted, so that the
        // removal takes out exactly that.
        void InsertStep();
        // Removes as many characters at the position as the text has; caret
        // and anchor at the position.
        void RemoveStep();
        // The caret and anchor as they were before the command first ran.
        void RestoreSelection();

    private:
        VariableText& owner_;
        std::u16string text_;
        uint32_t position_;
        uint32_t caretBefore_;
        uint32_t anchorBefore_;
    };

    class InsertCommand final : public TextCommand {
    public:
        using TextCommand::TextCommand;
        void Do() override { InsertStep(); }
        void Undo() override
        {
            RemoveStep();
            RestoreSelection();
        }
    };

    class DeleteCommand final : public TextCommand {
    public:
        using TextCommand::TextCommand;
        void Do() override { RemoveStep(); }
        void Undo() override
        {
            InsertStep();
            RestoreSelection();
        }
    };

    VariableText();
    ~VariableText() override;
    VariableText(const VariableText&) = delete;
    VariableText& operator=(const VariableText&) = delete;

    // Shares the layout (a text object whose first child is the first
    // line), replaces the text, sets the flags and the box, scrolls back to
    // the first line and marks the text for layout.
    void Configure(const std::u16string& text, const Math::Rectangle& box, bool multiline, int32_t quadding,
        std::shared_ptr<TextObject> layout);

    // ---- Editing ----

    // Replaces the text (within MaxLen) and answers the position after it;
    // no layout, no command.
    virtual uint32_t SetText(const std::u16string& text);
    // Replaces the selection by the text: a deletion command for a
    // selection, then an insertion command, each recorded and run.
    virtual void InsertText(const std::u16string& text);
    // Deletes the selection, or the character after (before, when
    // backward) the caret, as a recorded command; at the start of the text
    // a backward deletion removes nothing but is still recorded.
    virtual void DeleteText(bool backward);
    // 0 lifts the limit. A smaller limit cuts the text. No layout runs.
    virtual void SetMaxLen(uint32_t maxLen);

    // Inserts the text, up to its first NUL and within the room MaxLen
    // leaves, at the position (appends past the end); answers the position
    // after what was inserted, or the position unchanged when there is no
    // room.
    uint32_t ClipToMaxLen(uint32_t position, const std::u16string& text);
    // Removes up to count characters at the position and answers it; the
    // length of the text for a position past it. Records no command.
    uint32_t EraseRange(uint32_t position, uint32_t count);

    std::u16string GetText() const { return text_; }
    // The characters between caret and anchor, stopping at the end.
    std::u16string GetSelectedText() const;
    // Moves the caret (the anchor stays) and scrolls its line into view.
    void SetCaret(uint32_t position);
    void SetAnchor(uint32_t position) { anchor_ = position; }
    uint32_t GetCaret() const { return caret_; }
    uint32_t GetAnchor() const { return anchor_; }
    uint32_t GetMaxLen() const { return maxLen_; }

    void SetPassword(bool password);
    void SetComb(bool comb);
    bool IsPassword() const { return password_; }
    bool IsComb() const { return comb_; }
    const Math::Rectangle& GetBox() const { return box_; }
    bool IsDirty() const { return dirty_; }
    // The previous layout did not fit into the box.
    bool IsScrolled() const { return scrolled_; }

    // Where the layout finds a font for characters that the first line's
    // font cannot show (the document's resources); none by default, and
    // then every character is shown in that font.
    void SetFontSource(Repository* repository) { fontSource_ = repository; }

    // ---- Layout and geometry ----
    //
    // The queries lay the text out first when it changed.

    // Lays the text out when there is a layout with a line and the text
    // changed since the last layout.
    void BuildAppearance();
    // Lays out and answers the layout.
    std::shared_ptr<TextObject> GetLayout();

    // Scrolls so that the line is the first visible one (limited to the
    // last line); a comb field stays at line 0.
    void SetTopLine(uint32_t line);
    uint32_t GetTopLine() const { return topLine_; }
    // The line holding the character; the last line for the end.
    uint32_t GetLineOfChar(uint32_t position);
    // The index of the line's first character; the text's length for a
    // line past the last.
    uint32_t GetLineStart(uint32_t line);
    uint32_t GetLineCount() const;
    // The font size of the first line; 0 without a line.
    float GetLineHeight() const;
    // The box height over the line height, at least 1.
    uint32_t GetVisibleLineCount();
    // The caret position at a point of the appearance's space.
    uint32_t GetCharIndexAtPoint(float x, float y);
    // The quadrilateral of a character in the appearance's space: (left,
    // descent), (left, ascent), (right, ascent), (right, descent). For the
    // end, a quad of no width after the last character.
    Math::Tetragon GetCharQuad(uint32_t position);
    // The cursor of a character index; the end cursor past the text.
    CharCursor GetCursorAt(uint32_t position);

protected:
    // The laid-out text: its children are the lines, each a phrase; its
    // clipping holds the clip of the text box.
    std::shared_ptr<TextObject> layout_;
    // The field text as shown, before password masking.
    std::u16string text_;
    // The text box in the appearance's space.
    Math::Rectangle box_;
    uint32_t caret_ = kNoPosition;
    // The other end of the selection.
    uint32_t anchor_ = kNoPosition;
    // The text, its limit or the scroll position changed since the last
    // layout.
    bool dirty_ = true;
    bool multiline_ = false;
    // 0: no limit.
    uint32_t maxLen_ = kNoPosition;
    // 0 left, 1 centred, 2 right.
    int32_t quadding_ = 0;
    uint32_t topLine_ = 0;
    bool scrolled_ = false;
    bool password_ = false;
    bool comb_ = false;

private:
    // Caret and anchor past the end move to the end.
    void ClampSelection();
    // Scrolls the caret's line into view.
    void KeepCaretVisible();
    // The layout's lines, in order; the first one must be a phrase.
    std::shared_ptr<CPhrase> GetFirstLine() const;
    CPhrase& LineAt(uint32_t index) const;
    // Cells across the box: the comb flag on a single-line field with a
    // usable maximum length.
    bool HasCombCells() const;
    // The code the layout shows for a character of the text.
    char16_t ShownCode(char16_t character) const;
    // Gives the first line a font that shows every character when its own
    // font cannot and the font source has one.
    void ChooseFont(CPhrase& line);
    // Checks the first line after a layout: back to line 0 when everything
    // fits, up so that the last line is visible when scrolled past it.
    void ScrollAfterLayout();

    Repository* fontSource_ = nullptr;
};

} // namespace Core
