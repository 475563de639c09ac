// Core::PageElementSequence: the ordered children of a content stream (and
// the base of the marked-content sequences).
#pragma once

#include "content/Page_Element.h"

namespace Core {

class PageElementSequence : public PageElement {
public:
    PageElementSequence() = default;

    // Each child in order.
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    Math::Rectangle GetBBox() const override { return UniteChildBoxes(m_children); }
    PageElementType GetType() const override { return PageElementType::Sequence; }

    void Add(std::shared_ptr<PageElement> element) { m_children.push_back(std::move(element)); }
    const PageElementList& GetChildren() const { return m_children; }
    PageElementList& GetChildren() { return m_children; }

protected:
    void SaveChildren(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file);

private:
    PageElementList m_children;
};

} // namespace Core
