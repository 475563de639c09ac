#include "content/TextObject.h"

#include "base/Core_Exception.h"
#include "content/Clip_Objects.h"
#include "content/GraphicsObject.h"
#include "content/Phrase.h"
#include "cos/OutputBuffer.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace Core {

void TextObject::Add(std::shared_ptr<GraphicsObject> child)
{
    children_.push_back(std::move(child));
}

void TextObject::InsertElement(int index, std::shared_ptr<GraphicsObject> child)
{
    if (index < 0 || static_cast<std::size_t>(index) >= children_.size())
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
}

int TextObject::IndexOf(const PageElement* child) const
{
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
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
        children_.erase(children_.begin() + index);
    return index;
}

std::shared_ptr<CPhrase> TextObject::SplitPhrase(int index, const std::shared_ptr<CPhrase>& phrase)
{
    if (index < 0)
        throw CContent_Stream_Exception(ECE_IndexOutOfRange, "invalid vector<T> subscript");
    return SplitPhraseAt(phrase, {static_cast<std::size_t>(index)}).front();
}

namespace {

// Puts the tail where the pen stops after the head: down the column in
// vertical writing, by the head's vertical displacements in text space;
// else at the head's upright origin plus its upright width.
void PlaceAfter(const CPhrase& head, CPhrase& tail, bool vertical)
{
    if (vertical) {
        float down = 0;
        for (const auto& symbol : head.GetSymbols())
            down += symbol.yAdvance;
        const Math::Matrix step(1, 0, 0, 1, 0, down);
        tail.GetTextMatrix() = step * tail.GetTextMatrix();
        tail.GetMatrix() = step * tail.GetMatrix();
        return;
    }
    const Math::Matrix upright = head.GetRenderingMatrix();
    tail.MoveOriginTo({upright.e + head.GetTextSize().first, upright.f});
}

} // namespace

std::vector<std::shared_ptr<CPhrase>> TextObject::SplitPhraseAt(const std::shared_ptr<CPhrase>& phrase,
    const std::vector<std::size_t>& cuts)
{
    SymbolList& symbols = phrase->GetSymbols();
    std::size_t previous = 0;
    for (const std::size_t cut : cuts) {
        if (cut < previous || cut > symbols.size())
            throw CContent_Stream_Exception(ECE_IndexOutOfRange, "invalid vector<T> subscript");
        previous = cut;
    }
    std::vector<std::shared_ptr<CPhrase>> tails;
    if (cuts.empty())
        return tails;
    // Every symbol moves once, to the piece it ends in, and every piece's
    // advances are computed once: cutting a line into its words one cut at
    // a time would move and measure the rest of the line again at each.
    std::vector<SymbolList> moved(cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const std::size_t end = k + 1 < cuts.size() ? cuts[k + 1] : symbols.size();
        moved[k].reserve(end - cuts[k]);
        for (std::size_t i = cuts[k]; i < end; ++i)
            moved[k].push_back(std::move(symbols[i]));
    }
    symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(cuts.front()), symbols.end());
    phrase->UpdateAdvances();
    const auto& font = phrase->GetTextState().font.font;
    const bool vertical = font && font->IsVertical();
    // Each piece is a copy of the one before it, made once that one has its
    // place, and starts where it ends.
    tails.reserve(cuts.size());
    const CPhrase* head = phrase.get();
    for (SymbolList& pieceSymbols : moved) {
        std::shared_ptr<CPhrase> tail = head->CreateEmptyCopy();
        tail->SetSymbols(std::move(pieceSymbols));
        tail->UpdateAdvances();
        PlaceAfter(*head, *tail, vertical);
        head = tail.get();
        tails.push_back(std::move(tail));
    }
    // Right after the phrase, in order; first when it is not a child.
    const std::size_t at = std::min(static_cast<std::size_t>(IndexOf(phrase.get()) + 1), children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), tails.begin(), tails.end());
    return tails;
}

void TextObject::ClearClipping()
{
    for (const auto& child : children_) {
        auto& element = static_cast<GraphicsObject&>(*child);
        if (element.GetGraphicsState().clip)
            element.ChangeGraphicsState().clip.reset();
    }
    clip_.reset();
}

std::shared_ptr<CClipping> TextObject::MakeClipAfterText()
{
    if (auto existing = clipAfter_.lock())
        return existing;
    auto list = AddClip(clip_, std::make_shared<CPhrase_Clip_Object>(shared_from_this()));
    clipAfter_ = list;
    return list;
}

void TextObject::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    if (children_.empty())
        return;
    // Every child is written under the text object's clip, so that no clip
    // change (a "q" or "Q") falls between "BT" and "ET"; the children's own
    // states come back afterwards. Children that share a state share the
    // one written under the text object's clip too.
    std::vector<GraphicsObject::SharedParameters> ownStates;
    ownStates.reserve(children_.size());
    std::optional<std::size_t> lastMoved;
    GraphicsObject::SharedParameters underTextClip;
    for (const auto& child : children_) {
        auto& element = static_cast<GraphicsObject&>(*child);
        ownStates.push_back(element.GetSharedGraphicsState());
        if (element.GetGraphicsState().clip == clip_)
            continue;
        if (!lastMoved || !ownStates[*lastMoved].SharesWith(ownStates.back())) {
            underTextClip.Set(element.GetGraphicsState());
            underTextClip.Change().clip = clip_;
        }
        lastMoved = ownStates.size() - 1;
        element.SetSharedGraphicsState(underTextClip);
    }
    static_cast<GraphicsObject&>(*children_.front()).GetGraphicsState().WriteOperators(out, stack, file, repository);
    if (textClip_) {
        // The clip this text sets at "ET" must be undone by a "Q" later, so
        // the state before it is saved here, as a clipping path's "q" does.
        out.WriteString("q\n");
        stack.push_back(stack.back());
    }
    out.WriteString("BT\n");
    stack.back().inTextObject = true;
    for (const auto& child : children_)
        child->Save(out, repository, stack, file);
    stack.back().inTextObject = false;
    out.WriteString("ET\n");
    if (textClip_ && stack.back().graphics) {
        // From here on the clip in force is the text's: the list the
        // elements after it share, or, when none is left, a list of its own
        // that no later element has, so that the next one drops it.
        std::shared_ptr<CClipping> after = clipAfter_.lock();
        if (!after)
            after = AddClip(clip_, std::make_shared<CPhrase_Clip_Object>(shared_from_this()));
        stack.back().graphics->clip = after;
    }
    for (size_t i = 0; i < children_.size(); ++i)
        static_cast<GraphicsObject&>(*children_[i]).SetSharedGraphicsState(ownStates[i]);
}

} // namespace Core
