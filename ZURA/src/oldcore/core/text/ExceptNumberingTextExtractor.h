// Text extraction of a page or form XObject: Core::TextElementExtractor
// visits the element tree and hands every text object to the run grouping;
// Core::ExceptNumberingTextExtractor leaves out pagination artifacts
// (backgrounds, page numbers, watermarks, headers). BuildTextBlocks runs the
// whole pipeline into a text-block list.
#pragma once

#include "content/PageElement.h"
#include "text/ElementsExtractor.h"

#include <memory>
#include <vector>

namespace Core {

class BDCElement;
class TextBlock;

class TextElementExtractor : public ElementsExtractor, public PageElementVisitor {
public:
    // The map is the caller's and outlives the extractor.
    explicit TextElementExtractor(TextOrientationMap& map) : map_(map) {}

    void OnRunClosed(const std::shared_ptr<PhrasesStoreWrapper>&) override {}
    void VisitTextObject(const std::shared_ptr<TextObject>& element) override;
    // A phrase outside a text object is not extracted.
    void VisitPhrase(const std::shared_ptr<PageElement>&) override {}

protected:
    TextOrientationMap& map_;
};

class ExceptNumberingTextExtractor : public TextElementExtractor {
public:
    using TextElementExtractor::TextElementExtractor;

    // A pagination artifact is skipped with everything inside it.
    void VisitBDCElement(const std::shared_ptr<BDCElement>& element) override;
};

// An "Artifact" whose inline properties say /Type /Pagination with a
// /Subtype of Background, Page numbering, PageNumber, Watermark or Header.
bool IsPaginationArtifact(const BDCElement& element);

// Extracts the text of the content and appends its blocks to the list;
// with a visible box (page space), only the glyphs that meet it.
void BuildTextBlocks(const PageElementSequence& content, std::vector<std::shared_ptr<TextBlock>>& blocks,
    const Math::Rectangle* visible = nullptr);

} // namespace Core
