// Core::PageElementSequence: the ordered children of a content stream (and
// the base of the marked-content sequences).
#pragma once

#include "content/PageElement.h"

#include <cstddef>
#include <functional>

namespace Core {

class PDFObject;

class PageElementSequence : public PageElement {
public:
    PageElementSequence() = default;

    // A new sequence built from a /Contents value (a stream, or an array
    // whose references name streams, joined with nothing between them),
    // with names resolved through the resources. What the parse skips
    // (damaged tokens, arrays nested past the limit, unknown operators,
    // failing operators) is reported in the file's diagnostics, and the
    // parse goes on. An operator that fails for want of a CMap (core
    // exception ECE_CMapMissing) is dropped like any failing operator;
    // cmapMissing, when given, is set to whether that happened, so that the
    // caller can report it. incomplete, when given, is set when a stream
    // could not be read: what was built then lacks content the file holds
    // and must not be written back in its place.
    static std::shared_ptr<PageElementSequence> LoadFromContents(PDFObject* contents,
        const std::shared_ptr<PageRepository>& resources, bool* cmapMissing = nullptr, bool* incomplete = nullptr);

    // As LoadFromContents, each element of the top level handed to the sink
    // as soon as it is complete rather than kept (see
    // PageElementSequenceBuilder::SetElementSink); false from the sink ends
    // the parse.
    static void StreamFromContents(PDFObject* contents, const std::shared_ptr<PageRepository>& resources,
        const std::function<bool(const std::shared_ptr<PageElement>&)>& sink, bool* cmapMissing = nullptr,
        bool* incomplete = nullptr);
    // Inserts before index; an index at or past the end appends.
    void Insert(std::size_t index, std::shared_ptr<PageElement> element);

    // Set when the content ran "d0" or "d1" while this sequence was being
    // built (a Type 3 glyph description).
    bool IsGlyphDescription() const { return glyphDescription_; }
    void SetGlyphDescription(bool value) { glyphDescription_ = value; }

    // Each child in order.
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    Math::Rectangle GetBBox() const override { return UniteChildBoxes(children_); }
    PageElementType GetType() const override { return PageElementType::Sequence; }

    void Add(std::shared_ptr<PageElement> element) { children_.push_back(std::move(element)); }
    const PageElementList& GetChildren() const { return children_; }
    PageElementList& GetChildren() { return children_; }

protected:
    void SaveChildren(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file);

private:
    PageElementList children_;
    bool glyphDescription_ = false;
};

} // namespace Core
