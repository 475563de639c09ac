// Core::TextObject: a text object ("BT" ... "ET"). Its children are the
// phrases shown inside it, each with its own graphics state; it holds the
// clipping in force at "BT" and whether its text becomes a clip at "ET"
// (render modes 4 to 7).
//
// A clipping text object is written inside a "q" of its own: the clip it
// sets at "ET" is then dropped by the "Q" that ends the elements it clips,
// as with a clipping path. The clip list that holds the text's clip is made
// here (MakeClipAfterText) so that the writer can tell which elements it
// clips.
#pragma once

#include "content/PageElement.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Core {

class CClipping;
class CPhrase;
class GraphicsObject;

class TextObject : public PageElement, public std::enable_shared_from_this<TextObject> {
public:
    explicit TextObject(std::shared_ptr<CClipping> clip) : clip_(std::move(clip)) {}

    // Nothing for an empty text object; else the first child's graphics
    // state, "BT", every child, "ET".
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    Math::Rectangle GetBBox() const override { return UniteChildBoxes(children_); }
    PageElementType GetType() const override { return PageElementType::TextObject; }

    // Children are drawable elements (phrases).
    void Add(std::shared_ptr<GraphicsObject> child);
    const PageElementList& GetChildren() const { return children_; }

    // Appends.
    void AddElement(std::shared_ptr<GraphicsObject> child) { Add(std::move(child)); }
    // Before the index; an index below 0 or past the last child appends.
    void InsertElement(int index, std::shared_ptr<GraphicsObject> child);
    // The position of the first child that is this very element, -1 when
    // none is.
    int IndexOf(const PageElement* child) const;
    // Right after the existing child; first when it is not a child.
    void InsertAfter(const PageElement* existing, std::shared_ptr<GraphicsObject> child);
    // Removes the child and answers its former position (-1 when it is not
    // a child).
    int RemoveElement(const PageElement* child);
    // Keeps the first count children and drops the others.
    void Truncate(std::size_t count)
    {
        if (count < children_.size())
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(count), children_.end());
    }
    // Moves the symbols of the phrase (a child) from the index on into a new
    // phrase placed after it, which starts where the phrase now ends, and
    // answers the new phrase. An index past the symbol count throws
    // CContent_Stream_Exception ECE_IndexOutOfRange and changes nothing.
    std::shared_ptr<CPhrase> SplitPhrase(int index, const std::shared_ptr<CPhrase>& phrase);
    // The same at every cut (symbol indices of the phrase, in ascending
    // order) at once, as SplitPhrase at each cut in turn: answers the new
    // phrases in order, each placed after the one before it. A cut out of
    // order or past the symbol count throws CContent_Stream_Exception
    // ECE_IndexOutOfRange and changes nothing.
    std::vector<std::shared_ptr<CPhrase>> SplitPhraseAt(const std::shared_ptr<CPhrase>& phrase,
        const std::vector<std::size_t>& cuts);
    // Drops the clip of every child and of the text object.
    void ClearClipping();

    const std::shared_ptr<CClipping>& GetClip() const { return clip_; }
    // Replaces the clipping in force at "BT" (its children are written
    // under it).
    void SetClip(std::shared_ptr<CClipping> clip) { clip_ = std::move(clip); }
    bool IsTextClip() const { return textClip_; }
    void SetTextClip(bool textClip) { textClip_ = textClip; }

    // The clipping in force after "ET" of a clipping text object: the clip
    // at "BT" and this text. Made once; the builder makes it the current
    // clip, and the elements it hands it to share it.
    std::shared_ptr<CClipping> MakeClipAfterText();

private:
    PageElementList children_;
    std::shared_ptr<CClipping> clip_;
    bool textClip_ = false;
    // Held weakly: the list holds this text object.
    std::weak_ptr<CClipping> clipAfter_;
};

} // namespace Core
