#include "forms/VariableText.h"

#include "content/TextObject.h"

#include <algorithm>
#include <utility>

namespace Core {

namespace {

// A character past the first plane is a pair of UTF-16 code units; no edit
// may keep one half of it.
bool IsLeadSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsTrailSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A cut of the text before the index falls inside a pair.
bool SplitsSurrogatePair(const std::u16string& text, std::size_t index)
{
    return index > 0 && index < text.size() && IsLeadSurrogate(text[index - 1]) && IsTrailSurrogate(text[index]);
}

} // namespace

// ---- Commands ----

VariableText::TextCommand::TextCommand(VariableText& owner, std::u16string text, uint32_t position,
    uint32_t caretBefore, uint32_t anchorBefore)
    : owner_(owner), text_(std::move(text)), position_(position), caretBefore_(caretBefore), anchorBefore_(anchorBefore)
{
}

void VariableText::TextCommand::InsertStep()
{
    const std::size_t lengthBefore = owner_.text_.size();
    const uint32_t start = std::min<uint32_t>(position_, static_cast<uint32_t>(lengthBefore));
    const uint32_t end = owner_.ClipToMaxLen(position_, text_);
    // MaxLen or a NUL may have cut the text short: keep only what went in,
    // so that taking it out again removes no character that was there
    // before.
    text_.resize(owner_.text_.size() - lengthBefore);
    position_ = start;
    owner_.caret_ = end;
    owner_.KeepCaretVisible();
    owner_.anchor_ = end;
}

void VariableText::TextCommand::RemoveStep()
{
    const uint32_t position = owner_.EraseRange(position_, static_cast<uint32_t>(text_.size()));
    owner_.caret_ = position;
    owner_.KeepCaretVisible();
    owner_.anchor_ = position;
}

void VariableText::TextCommand::RestoreSelection()
{
    owner_.caret_ = caretBefore_;
    owner_.KeepCaretVisible();
    owner_.anchor_ = anchorBefore_;
}

// ---- VariableText ----

VariableText::VariableText() = default;

VariableText::~VariableText() = default;

void VariableText::Configure(const std::u16string& text, const Math::Rectangle& box, bool multiline, int32_t quadding,
    std::shared_ptr<TextObject> layout)
{
    layout_ = std::move(layout);
    text_ = text;
    multiline_ = multiline;
    quadding_ = quadding;
    topLine_ = 0;
    box_ = box;
    dirty_ = true;
}

uint32_t VariableText::SetText(const std::u16string& text)
{
    text_.clear();
    dirty_ = true;
    return ClipToMaxLen(0, text);
}

void VariableText::ClampSelection()
{
    const auto length = static_cast<uint32_t>(text_.size());
    caret_ = std::min(caret_, length);
    anchor_ = std::min(anchor_, length);
    // A position inside a pair (a point hit its second half) stands after
    // the pair.
    if (SplitsSurrogatePair(text_, caret_))
        ++caret_;
    if (SplitsSurrogatePair(text_, anchor_))
        ++anchor_;
}

void VariableText::InsertText(const std::u16string& text)
{
    // A caret that was never set (or lies past a text that became shorter)
    // stands at the end; left as it is, widening it by one below would
    // wrap around to 0 and select the whole text.
    ClampSelection();
    if (caret_ != anchor_)
        DeleteText(false);
    const uint32_t position = std::min(caret_, anchor_);
    auto command = std::make_shared<InsertCommand>(*this, text, position, caret_, anchor_);
    PushCommand(command);
    command->Do();
}

void VariableText::DeleteText(bool backward)
{
    ClampSelection();
    const uint32_t caretBefore = caret_, anchorBefore = anchor_;
    if (caret_ == anchor_) {
        // One character: both units of a pair.
        const uint32_t last = std::max(caret_, anchor_);
        if (!backward)
            SetCaret(last + (SplitsSurrogatePair(text_, last + 1) ? 2 : 1));
        else if (last != 0)
            SetCaret(last - (SplitsSurrogatePair(text_, last - 1) ? 2 : 1));
    }
    auto command =
        std::make_shared<DeleteCommand>(*this, GetSelectedText(), std::min(caret_, anchor_), caretBefore, anchorBefore);
    PushCommand(command);
    command->Do();
}

void VariableText::SetMaxLen(uint32_t maxLen)
{
    if (maxLen == maxLen_)
        return;
    if (maxLen != 0 && (maxLen_ == 0 || maxLen < maxLen_) && text_.size() > maxLen)
        text_.resize(SplitsSurrogatePair(text_, maxLen) ? maxLen - 1 : maxLen);
    maxLen_ = maxLen;
    dirty_ = true;
}

uint32_t VariableText::ClipToMaxLen(uint32_t position, const std::u16string& text)
{
    const std::size_t length = text_.size();
    // A text longer than the limit (handed to Configure) leaves no room,
    // not a room that wraps around.
    const std::size_t room = maxLen_ == 0 ? text.size() : (maxLen_ > length ? maxLen_ - length : 0);
    dirty_ = true;
    if (room == 0)
        return position;
    std::u16string piece = text.substr(0, text.find(u'\0'));
    if (piece.size() > room)
        piece.resize(SplitsSurrogatePair(piece, room) ? room - 1 : room);
    const std::size_t at = std::min<std::size_t>(position, length);
    text_.insert(at, piece);
    return static_cast<uint32_t>(at + piece.size());
}

uint32_t VariableText::EraseRange(uint32_t position, uint32_t count)
{
    dirty_ = true;
    if (position >= text_.size())
        return static_cast<uint32_t>(text_.size());
    text_.erase(position, count);
    return position;
}

std::u16string VariableText::GetSelectedText() const
{
    const std::size_t from = std::min(caret_, anchor_);
    const std::size_t to = std::min<std::size_t>(std::max(caret_, anchor_), text_.size());
    return from < to ? text_.substr(from, to - from) : std::u16string();
}

void VariableText::SetCaret(uint32_t position)
{
    caret_ = position;
    KeepCaretVisible();
}

void VariableText::SetPassword(bool password)
{
    password_ = password;
    dirty_ = true;
}

void VariableText::SetComb(bool comb)
{
    comb_ = comb;
    dirty_ = true;
}

} // namespace Core
