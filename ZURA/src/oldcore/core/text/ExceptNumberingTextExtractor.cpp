/*
 * Turns a content tree into text blocks in two stages: a visitor walks the elements and files
 * closed phrase runs by orientation, then an assembler reads the finished map. Both stages share
 * that one map, held by reference, so every child must be visited before the assembler runs.
 */
#include "text/ExceptNumberingTextExtractor.h"

#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/TextObject.h"
#include "cos/PDFObject.h"
#include "text/TextBlock.h"
#include "text/TextBlockAssembler.h"

#include <array>
#include <string_view>

namespace Core {

void TextElementExtractor::VisitTextObject(const std::shared_ptr<TextObject>& element)
{
    ProcessTextObject(*element, map_);
}

void ExceptNumberingTextExtractor::VisitBDCElement(const std::shared_ptr<BDCElement>& element)
{
    if (IsPaginationArtifact(*element))
        return;
    PageElementVisitor::VisitBDCElement(element);
}

bool IsPaginationArtifact(const BDCElement& element)
{
    if (element.GetTag() != "Artifact")
        return false;
    // Only properties written inline are looked at; with none, the element is no pagination
    // artifact and its text is extracted.
    const auto* properties = PDFObjectCast<PDFObjectDictionary>(element.GetProperties().inlineProperties.get());
    if (!properties)
        return false;
    const auto* type = PDFObjectCast<PDFObjectName>(properties->Get("Type"));
    if (!type || type->GetValue() != "Pagination")
        return false;
    const auto* subtype = PDFObjectCast<PDFObjectName>(properties->Get("Subtype"));
    if (!subtype)
        return false;
    static constexpr std::array<std::string_view, 5> kSkipped{
        "Background", "Page numbering", "PageNumber", "Watermark", "Header"};
    // Names must match whole and in case: a subtype of "Footer" is not listed, so that text stays.
    for (std::string_view name : kSkipped) {
        if (subtype->GetValue() == name)
            return true;
    }
    return false;
}

void BuildTextBlocks(const PageElementSequence& content, std::vector<std::shared_ptr<TextBlock>>& blocks,
    const Math::Rectangle* visible)
{
    TextOrientationMap map;
    ExceptNumberingTextExtractor extractor(map);
    // Set before the visits, since phrases are cut to the box while they are grouped.
    if (visible)
        extractor.SetVisibleBox(*visible);
    for (const auto& child : content.GetChildren())
        extractor.Visit(child);
    TextBlockAssembler assembler;
    assembler.AssembleTextBlocks(blocks, map, nullptr);
}

} // namespace Core
