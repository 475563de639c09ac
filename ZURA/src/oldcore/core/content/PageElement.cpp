/*
 * Implements what page elements share: uniting child boxes, dispatching a visitor by element type,
 * and writing sequences and marked content. Saving walks the tree depth first, and one output
 * buffer and one written-state stack pass through all children in order, so each child works with
 * the state its predecessors left. Groups write their opening operator, then the children, then
 * "EMC". The visitor walks the same tree, choosing a handler by GetType and descending into
 * sequences, marked-content groups and text objects.
 */
#include "content/PageElement.h"

#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/TextObject.h"
#include "content/Path_Element.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "resources/PageRepository.h"
#include "optcontent/OCG.h"

#include <cmath>

namespace Core {

namespace {

constexpr float kThinnest = 0.0001f;

// Absolute differences let a box with swapped corners count as having area.
bool HasArea(const Math::Rectangle& box)
{
    return std::fabs(box.x2 - box.x1) >= kThinnest && std::fabs(box.y2 - box.y1) >= kThinnest;
}

void WriteName(OutputBuffer& out, const std::string& name)
{
    PDFObjectName object(name);
    object.Save(out, true);
}

} // namespace

// Boxes without area, such as those of marked-content points, must not stretch the result towards
// the origin. With an empty box, then (0,0,10,10), then (5,5,5,20), the second replaces the first
// and the third is ignored for its zero width, leaving (0,0,10,10).
Math::Rectangle UniteChildBoxes(const PageElementList& children)
{
    Math::Rectangle box;
    for (const auto& child : children) {
        const Math::Rectangle childBox = child->GetBBox();
        if (!HasArea(box))
            box = childBox;
        else if (HasArea(childBox))
            box.Unite(childBox);
    }
    return box;
}

// ---- visitor ----

void PageElementVisitor::Visit(const std::shared_ptr<PageElement>& element)
{
    // The casts are unchecked, so GetType must name the element's real class; a wrong answer here
    // is undefined behaviour. Phrases, inline images and raster images are handed on as plain page
    // elements, and compatibility elements are skipped.
    switch (element->GetType()) {
    case PageElementType::Sequence: return VisitSequence(std::static_pointer_cast<PageElementSequence>(element));
    case PageElementType::Phrase: return VisitPhrase(element);
    case PageElementType::TextObject: return VisitTextObject(std::static_pointer_cast<TextObject>(element));
    case PageElementType::MP: return VisitMPElement(std::static_pointer_cast<MPElement>(element));
    case PageElementType::DP: return VisitDPElement(std::static_pointer_cast<DPElement>(element));
    case PageElementType::BMC: return VisitBMCElement(std::static_pointer_cast<BMCElement>(element));
    case PageElementType::BDC: return VisitBDCElement(std::static_pointer_cast<BDCElement>(element));
    case PageElementType::VectorImage: return VisitVectorImage(std::static_pointer_cast<VectorImage>(element));
    case PageElementType::InlineImage: return VisitInlineImage(element);
    case PageElementType::RasterImage: return VisitRasterImage(element);
    case PageElementType::ShadingImage: return VisitShadingImage(std::static_pointer_cast<ShadingImage>(element));
    case PageElementType::Compatibility: return;
    }
}

void PageElementVisitor::VisitSequence(const std::shared_ptr<PageElementSequence>& element)
{
    for (const auto& child : element->GetChildren())
        Visit(child);
}

// By default the group is transparent: its children are visited as in a plain sequence and its tag
// plays no part.
void PageElementVisitor::VisitBMCElement(const std::shared_ptr<BMCElement>& element)
{
    VisitSequence(element);
}

void PageElementVisitor::VisitBDCElement(const std::shared_ptr<BDCElement>& element)
{
    VisitSequence(element);
}

// Children go straight to VisitPhrase, without the dispatch on type that sequences use.
void PageElementVisitor::VisitTextObject(const std::shared_ptr<TextObject>& element)
{
    for (const auto& child : element->GetChildren())
        VisitPhrase(child);
}

// ---- sequences ----

void PageElementSequence::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository,
    WrittenStateStack& stack, PDFFile* file)
{
    SaveChildren(out, repository, stack, file);
}

// Shared by the plain sequence and the marked-content groups, which put their operators around
// this call.
void PageElementSequence::SaveChildren(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository,
    WrittenStateStack& stack, PDFFile* file)
{
    for (const auto& child : children_)
        child->Save(out, repository, stack, file);
}

// ---- marked content ----

void MarkedContentProperties::Save(OutputBuffer& out) const
{
    // The space separates the properties from the tag written just before. An inline dictionary
    // takes precedence over a property name.
    out.WriteChar(' ');
    if (inlineProperties)
        inlineProperties->Save(out, true);
    else
        WriteName(out, propertyName);
}

void MPElement::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>&, WrittenStateStack&, PDFFile*)
{
    WriteName(out, tag_);
    out.WriteString(" MP\n");
}

DPElement::DPElement(std::string tag, const PDFObject* properties) : tag_(std::move(tag))
{
    // The clone leaves the caller's object with the caller.
    if (properties)
        properties_.inlineProperties.reset(properties->Clone());
}

DPElement::DPElement(std::string tag, std::string propertyName) : tag_(std::move(tag))
{
    properties_.propertyName = std::move(propertyName);
}

DPElement::~DPElement() = default;

void DPElement::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>&, WrittenStateStack&, PDFFile*)
{
    WriteName(out, tag_);
    properties_.Save(out);
    out.WriteString(" DP\n");
}

void BMCElement::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    WriteName(out, tag_);
    out.WriteString(" BMC\n");
    SaveChildren(out, repository, stack, file);
    // Written after all children, so nested groups close in reverse order of opening.
    out.WriteString("EMC\n");
}

BDCElement::BDCElement(std::string tag, const PDFObject* properties) : tag_(std::move(tag))
{
    if (properties)
        properties_.inlineProperties.reset(properties->Clone());
}

BDCElement::BDCElement(std::string tag, std::string propertyName) : tag_(std::move(tag))
{
    properties_.propertyName = std::move(propertyName);
}

BDCElement::BDCElement(std::shared_ptr<OCMembership> membership) : membership_(std::move(membership)) {}

BDCElement::~BDCElement() = default;

void BDCElement::SetInlineProperties(const PDFObject* properties)
{
    // The clone is made before the old object is released, so passing the group's own current
    // properties works.
    properties_.inlineProperties.reset(properties ? properties->Clone() : nullptr);
    // Without this, null would bring back an earlier property name, since Save falls back to it
    // when there is no inline object.
    properties_.propertyName.clear();
}

void BDCElement::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    // A membership overrides tag and properties, even a tag set later. Its resource name is
    // fetched at writing time, so this branch needs a repository, while the other uses it only to
    // pass it to the children.
    if (membership_) {
        out.WriteString("/OC");
        out.WriteChar(' ');
        WriteName(out, repository->GetResourceName(membership_));
    } else {
        WriteName(out, tag_);
        properties_.Save(out);
    }
    out.WriteString(" BDC\n");
    SaveChildren(out, repository, stack, file);
    out.WriteString("EMC\n");
}

} // namespace Core
