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
    explicit CompatibilityElement(std::string asRead) : asRead_(std::move(asRead)) {}
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    Math::Rectangle GetBBox() const override { return {}; }
    PageElementType GetType() const override { return PageElementType::Compatibility; }
    const std::string& GetContent() const { return asRead_; }

private:
    std::string asRead_;
};

} // namespace Core
