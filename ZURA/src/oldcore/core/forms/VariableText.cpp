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
    : m_owner(owner),
      m_text(std::move(text)),
      m_position(position),
      m_caretBefore(caretBefore),
      m_anchorBefore(anchorBefore)
{
}

void VariableText::TextCommand::InsertStep()
{
    const std::size_t lengthBefore = m_owner.m_text.size();
    const uint32_t start = std::min<uint32_t>(m_position, static_cast<uint32_t>(lengthBefore));
    const uint32_t end = m_owner.ClipToMaxLen(m_position, m_text);
    // MaxLen or a NUL may have cut the text short: keep only what went in,
    // so that taking it out again removes no character that was there
    // before.
    m_text.resize(m_owner.m_text.size() - lengthBefore);
    m_position = start;
    m_owner.m_caret = end;
    m_owner.KeepCaretVisible();
    m_owner.m_anchor = end;
}

void VariableText::TextCommand::RemoveStep()
{
    const uint32_t position = m_owner.EraseRange(m_position, static_cast<uint32_t>(m_text.size()));
    m_owner.m_caret = position;
    m_owner.KeepCaretVisible();
    m_owner.m_anchor = position;
}

void VariableText::TextCommand::RestoreSelection()
{
    m_owner.m_caret = m_caretBefore;
    m_owner.KeepCaretVisible();
    m_owner.m_anchor = m_anchorBefore;
}

// ---- VariableText ----

VariableText::VariableText() = default;

VariableText::~VariableText() = default;

void VariableText::Configure(const std::u16string& text, const Math::Rectangle& box, bool multiline, int32_t quadding,
    std::shared_ptr<TextObject> layout)
{
    m_layout = std::move(layout);
    m_text = text;
    m_multiline = multiline;
    m_quadding = quadding;
    m_topLine = 0;
    m_box = box;
    m_dirty = true;
}

uint32_t VariableText::SetText(const std::u16string& text)
{
    m_text.clear();
    m_dirty = true;
    return ClipToMaxLen(0, text);
}

void VariableText::ClampSelection()
{
    const auto length = static_cast<uint32_t>(m_text.size());
    m_caret = std::min(m_caret, length);
    m_anchor = std::min(m_anchor, length);
    // A position inside a pair (a point hit its second half) stands after
    // the pair.
    if (SplitsSurrogatePair(m_text, m_caret))
        ++m_caret;
    if (SplitsSurrogatePair(m_text, m_anchor))
        ++m_anchor;
}

void VariableText::InsertText(const std::u16string& text)
{
    // A caret that was never set (or lies past a text that became shorter)
    // stands at the end; left as it is, widening it by one below would
    // wrap around to 0 and select the whole text.
    ClampSelection();
    if (m_caret != m_anchor)
        DeleteText(false);
    const uint32_t position = std::min(m_caret, m_anchor);
    auto command = std::make_shared<InsertCommand>(*this, text, position, m_caret, m_anchor);
    PushCommand(command);
    command->Do();
}

void VariableText::DeleteText(bool backward)
{
    ClampSelection();
    const uint32_t caretBefore = m_caret, anchorBefore = m_anchor;
    if (m_caret == m_anchor) {
        // One character: both units of a pair.
        const uint32_t last = std::max(m_caret, m_anchor);
        if (!backward)
            SetCaret(last + (SplitsSurrogatePair(m_text, last + 1) ? 2 : 1));
        else if (last != 0)
            SetCaret(last - (SplitsSurrogatePair(m_text, last - 1) ? 2 : 1));
    }
    auto command = std::make_shared<DeleteCommand>(*this, GetSelectedText(), std::min(m_caret, m_anchor), caretBefore,
        anchorBefore);
    PushCommand(command);
    command->Do();
}

void VariableText::SetMaxLen(uint32_t maxLen)
{
    if (maxLen == m_maxLen)
        return;
    if (maxLen != 0 && (m_maxLen == 0 || maxLen < m_maxLen) && m_text.size() > maxLen)
        m_text.resize(SplitsSurrogatePair(m_text, maxLen) ? maxLen - 1 : maxLen);
    m_maxLen = maxLen;
    m_dirty = true;
}

uint32_t VariableText::ClipToMaxLen(uint32_t position, const std::u16string& text)
{
    const std::size_t length = m_text.size();
    // A text longer than the limit (handed to Configure) leaves no room,
    // not a room that wraps around.
    const std::size_t room = m_maxLen == 0 ? text.size() : (m_maxLen > length ? m_maxLen - length : 0);
    m_dirty = true;
    if (room == 0)
        return position;
    std::u16string piece = text.substr(0, text.find(u'\0'));
    if (piece.size() > room)
        piece.resize(SplitsSurrogatePair(piece, room) ? room - 1 : room);
    const std::size_t at = std::min<std::size_t>(position, length);
    m_text.insert(at, piece);
    return static_cast<uint32_t>(at + piece.size());
}

uint32_t VariableText::EraseRange(uint32_t position, uint32_t count)
{
    m_dirty = true;
    if (position >= m_text.size())
        return static_cast<uint32_t>(m_text.size());
    m_text.erase(position, count);
    return position;
}

std::u16string VariableText::GetSelectedText() const
{
    const std::size_t from = std::min(m_caret, m_anchor);
    const std::size_t to = std::min<std::size_t>(std::max(m_caret, m_anchor), m_text.size());
    return from < to ? m_text.substr(from, to - from) : std::u16string();
}

void VariableText::SetCaret(uint32_t position)
{
    m_caret = position;
    KeepCaretVisible();
}

void VariableText::SetPassword(bool password)
{
    m_password = password;
    m_dirty = true;
}

void VariableText::SetComb(bool comb)
{
    m_comb = comb;
    m_dirty = true;
}

} // namespace Core
