// Core::CompatibilityElement: content of a "BX" ... "EX" section that the
// core does not understand (the markers and the unknown operators with their
// operands), kept exactly as read so that rewriting the content keeps it in
// place. It draws nothing and takes no room.
#pragma once

#include "content/PageElement.h"

#include <string>

namespace Core {

class CompatibilityElement : public PageElement {
public:
    explicit CompatibilityElement(std::string asRead) : m_asRead(std::move(asRead)) {}
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    Math::Rectangle GetBBox() const override { return {}; }
    PageElementType GetType() const override { return PageElementType::Compatibility; }
    const std::string& GetContent() const { return m_asRead; }

private:
    std::string m_asRead;
};

} // namespace Core
