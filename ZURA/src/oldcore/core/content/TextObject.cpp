#include "content/TextObject.h"

#include "base/Core_Exception.h"
#include "content/Clip_Objects.h"
#include "content/GraphicsObject.h"
#include "content/Phrase.h"
#include "cos/OutputBuffer.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"

#include <optional>
#include <stdexcept>

namespace Core {

void TextObject::Add(std::shared_ptr<GraphicsObject> child)
{
    m_children.push_back(std::move(child));
}

void TextObject::InsertElement(int index, std::shared_ptr<GraphicsObject> child)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_children.size())
        m_children.push_back(std::move(child));
    else
        m_children.insert(m_children.begin() + index, std::move(child));
}

int TextObject::IndexOf(const PageElement* child) const
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

void TextObject::InsertAfter(const PageElement* existing, std::shared_ptr<GraphicsObject> child)
{
    InsertElement(IndexOf(existing) + 1, std::move(child));
}

int TextObject::RemoveElement(const PageElement* child)
{
    const int index = IndexOf(child);
    if (index >= 0)
        m_children.erase(m_children.begin() + index);
    return index;
}

std::shared_ptr<CPhrase> TextObject::SplitPhrase(int index, const std::shared_ptr<CPhrase>& phrase)
{
    SymbolList& symbols = phrase->GetSymbols();
    if (index < 0 || static_cast<std::size_t>(index) > symbols.size())
        throw CContent_Stream_Exception(ECE_IndexOutOfRange, "invalid vector<T> subscript");
    std::shared_ptr<CPhrase> tail = phrase->CreateEmptyCopy();
    InsertAfter(phrase.get(), tail);
    SymbolList& moved = tail->GetSymbols();
    moved.reserve(symbols.size() - static_cast<std::size_t>(index));
    for (auto it = symbols.begin() + index; it != symbols.end(); ++it)
        moved.push_back(std::move(*it));
    symbols.erase(symbols.begin() + index, symbols.end());
    phrase->UpdateAdvances();
    tail->UpdateAdvances();
    const auto& font = phrase->GetTextState().font.font;
    if (font && font->IsVertical()) {
        // The tail starts where the pen stops after the head: down the
        // column, by the head's vertical displacements in text space.
        float down = 0;
        for (const auto& symbol : symbols)
            down += symbol.yAdvance;
        const Math::Matrix step(1, 0, 0, 1, 0, down);
        tail->GetTextMatrix() = step * tail->GetTextMatrix();
        tail->GetMatrix() = step * tail->GetMatrix();
        return tail;
    }
    const Math::Matrix upright = phrase->GetRenderingMatrix();
    tail->MoveOriginTo({upright.e + phrase->GetTextSize().first, upright.f});
    return tail;
}

void TextObject::ClearClipping()
{
    for (const auto& child : m_children) {
        auto& element = static_cast<GraphicsObject&>(*child);
        if (element.GetGraphicsState().clip)
            element.ChangeGraphicsState().clip.reset();
    }
    m_clip.reset();
}

std::shared_ptr<CClipping> TextObject::MakeClipAfterText()
{
    if (auto existing = m_clipAfter.lock())
        return existing;
    auto list = AddClip(m_clip, std::make_shared<CPhrase_Clip_Object>(shared_from_this()));
    m_clipAfter = list;
    return list;
}

void TextObject::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    if (m_children.empty())
        return;
    // Every child is written under the text object's clip, so that no clip
    // change (a "q" or "Q") falls between "BT" and "ET"; the children's own
    // states come back afterwards. Children that share a state share the
    // one written under the text object's clip too.
    std::vector<GraphicsObject::SharedParameters> ownStates;
    ownStates.reserve(m_children.size());
    std::optional<std::size_t> lastMoved;
    GraphicsObject::SharedParameters underTextClip;
    for (const auto& child : m_children) {
        auto& element = static_cast<GraphicsObject&>(*child);
        ownStates.push_back(element.GetSharedGraphicsState());
        if (element.GetGraphicsState().clip == m_clip)
            continue;
        if (!lastMoved || !ownStates[*lastMoved].SharesWith(ownStates.back())) {
            underTextClip.Set(element.GetGraphicsState());
            underTextClip.Change().clip = m_clip;
        }
        lastMoved = ownStates.size() - 1;
        element.SetSharedGraphicsState(underTextClip);
    }
    static_cast<GraphicsObject&>(*m_children.front()).GetGraphicsState().WriteOperators(out, stack, file, repository);
    if (m_textClip) {
        // The clip this text sets at "ET" must be undone by a "Q" later, so
        // the state before it is saved here, as a clipping path's "q" does.
        out.WriteString("q\n");
        stack.push_back(stack.back());
    }
    out.WriteString("BT\n");
    stack.back().inTextObject = true;
    for (const auto& child : m_children)
        child->Save(out, repository, stack, file);
    stack.back().inTextObject = false;
    out.WriteString("ET\n");
    if (m_textClip && stack.back().graphics) {
        // From here on the clip in force is the text's: the list the
        // elements after it share, or, when none is left, a list of its own
        // that no later element has, so that the next one drops it.
        std::shared_ptr<CClipping> after = m_clipAfter.lock();
        if (!after)
            after = AddClip(m_clip, std::make_shared<CPhrase_Clip_Object>(shared_from_this()));
        stack.back().graphics->clip = after;
    }
    for (size_t i = 0; i < m_children.size(); ++i)
        static_cast<GraphicsObject&>(*m_children[i]).SetSharedGraphicsState(ownStates[i]);
}

} // namespace Core
