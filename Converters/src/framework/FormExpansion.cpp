/*
 * Replaces uses of form XObjects by moved copies of what the forms draw, where a form holds text
 * or the use of a hidden XObject, and drops hidden uses on the way. ExpandTextForms first looks,
 * without changing anything, for a reason to do the work, and only then lets an Expander fill a
 * new sequence whose children take the place of the old ones. Add and OpenForm call each other
 * down the nested forms, carrying the matrix that leads to page space. The search and the
 * expansion each keep a chain of the forms they are inside, which stops a form that draws itself
 * and limits the depth.
 */
#include "converter/FormExpansion.h"

#include "content/GraphicsObject.h"
#include "content/InlineImageElement.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

#include <vector>

namespace Converter {

namespace {

// A form use arrives as a RasterImage element, as an image does, and the dynamic_cast tells them
// apart. Null stands for an image, a missing XObject or a form without content, so callers may
// dereference GetContent() unchecked. The pointer does not own the form.
const Core::XObjectForm* FormOf(const Core::PageElement& element)
{
    if (element.GetType() != Core::PageElementType::RasterImage)
        return nullptr;
    const auto& use = static_cast<const Core::RasterImage&>(element);
    const auto* form = dynamic_cast<const Core::XObjectForm*>(use.GetXObject().get());
    return form && form->GetContent() ? form : nullptr;
}

// The use of an image or form XObject whose optional content the
// configuration hides. Without a configuration nothing is hidden.
bool IsHiddenUse(const Core::PageElement& element, const std::shared_ptr<Core::OCConfig>& config)
{
    if (!config || element.GetType() != Core::PageElementType::RasterImage)
        return false;
    const auto& xobject = static_cast<const Core::RasterImage&>(element).GetXObject();
    const auto membership = xobject ? xobject->GetOptionalContent() : nullptr;
    // An XObject without optional content membership counts as visible.
    return membership && !membership->IsVisible(config);
}

// The forms being opened, outermost first: a form that draws itself is
// not opened again.
using FormChain = std::vector<const Core::XObjectForm*>;

// Forms are compared by address, so two distinct forms with equal content do not block each other.
bool InChain(const FormChain& chain, const Core::XObjectForm* form)
{
    for (const Core::XObjectForm* open : chain) {
        if (open == form)
            return true;
    }
    return false;
}

// The content draws text, or holds the use of a hidden XObject (which a
// picture of the whole form would show), itself or in a form it draws.
bool NeedsOpening(const Core::PageElementSequence& content, FormChain& chain,
    const std::shared_ptr<Core::OCConfig>& config)
{
    // The chain already includes the form whose content is asked about. With a limit of 3, the
    // first and second form are searched and the third answers false. Marked content and nested
    // sequences add nothing to the chain, so they do not use up depth.
    if (chain.size() >= static_cast<size_t>(kMaxOpenedFormDepth))
        return false;
    for (const auto& element : content.GetChildren()) {
        if (!element)
            continue;
        switch (element->GetType()) {
        case Core::PageElementType::TextObject:
            // A text object without children is no reason to open a form.
            if (!static_cast<const Core::TextObject&>(*element).GetChildren().empty())
                return true;
            break;
        case Core::PageElementType::Sequence:
        case Core::PageElementType::BMC:
        case Core::PageElementType::BDC:
            if (NeedsOpening(static_cast<const Core::PageElementSequence&>(*element), chain, config))
                return true;
            break;
        case Core::PageElementType::RasterImage:
            if (IsHiddenUse(*element, config))
                return true;
            if (const Core::XObjectForm* form = FormOf(*element); form && !InChain(chain, form)) {
                chain.push_back(form);
                // The answer is held until after the pop, so the chain returns to the caller as it
                // came, whichever way the search ends.
                const bool open = NeedsOpening(*form->GetContent(), chain, config);
                chain.pop_back();
                if (open)
                    return true;
            }
            break;
        default: break;
        }
    }
    return false;
}

// A knockout group draws its members over each other in a way that copies
// drawn one by one do not.
bool KeepsWhole(const Core::XObjectForm& form)
{
    const auto& group = form.GetTransparencyGroup();
    return group && group->knockout;
}

// The state of an element of a form's content, moved into the use's space.
void MoveState(Core::GraphicsObject& element, const Math::Matrix& toUse, const std::shared_ptr<Core::CClipping>& clip)
{
    // The left matrix applies first. If the element shifts x by 10 and toUse doubles it, x = 1
    // goes to 11 and then 22; the other order would give 12.
    element.GetMatrix() = element.GetMatrix() * toUse;
    element.ChangeGraphicsState().clip = clip;
}

class Expander {
public:
    Expander(Core::PageElementSequence& out, std::shared_ptr<Core::OCConfig> config)
        : out_(out), config_(std::move(config))
    {
    }

    // Appends the element of a content at depth (0: the page) moved by
    // toUse; a form that draws text is opened.
    void Add(const std::shared_ptr<Core::PageElement>& element, const Math::Matrix* toUse,
        const std::shared_ptr<Core::CClipping>& clip)
    {
        // Asked before the type is looked at and at each level, so a hidden form is dropped whole
        // and its content is never visited.
        if (!element || IsHiddenUse(*element, config_))
            return;
        switch (element->GetType()) {
        case Core::PageElementType::Sequence:
        case Core::PageElementType::BMC:
        case Core::PageElementType::BDC:
            // The children are added in order in the wrapper's place, and the wrapper itself is
            // not put out.
            for (const auto& child : static_cast<const Core::PageElementSequence&>(*element).GetChildren())
                Add(child, toUse, clip);
            return;
        case Core::PageElementType::RasterImage:
            if (const Core::XObjectForm* form = FormOf(*element)) {
                // A form that is not opened falls through and is kept as a single use, like an
                // image.
                if (OpenForm(element, *form, toUse, clip))
                    return;
            }
            break;
        default: break;
        }
        // No matrix means page level, where coordinates are already right: the element itself is
        // passed on, not a copy.
        if (!toUse) {
            out_.Add(element);
            return;
        }
        if (auto moved = Moved(*element, *toUse, clip))
            out_.Add(std::move(moved));
    }

private:
    bool OpenForm(const std::shared_ptr<Core::PageElement>& element, const Core::XObjectForm& form,
        const Math::Matrix* toUse, const std::shared_ptr<Core::CClipping>& clip)
    {
        // False leaves the output untouched and tells Add to keep the use whole.
        if (InChain(chain_, &form) || KeepsWhole(form))
            return false;
        {
            // NeedsOpening expects the form in the chain it is given. A copy is used so that
            // chain_ does not gain a form that is then refused.
            FormChain probe = chain_;
            probe.push_back(&form);
            if (!NeedsOpening(*form.GetContent(), probe, config_))
                return false;
        }
        const auto& use = static_cast<const Core::RasterImage&>(*element);
        const Core::GraphicsParameters& state = use.GetGraphicsState();
        // The content is in the form's space: the form's matrix, then the
        // CTM of the use (itself in its content's space at a nested level).
        Math::Matrix inner = form.GetMatrix() * use.GetMatrix();
        // For x = 10, a form matrix that doubles, a use that shifts by 100 and an outer toUse that
        // halves give 20, 120 and then 60.
        if (toUse)
            inner = inner * *toUse;
        const std::shared_ptr<Core::CClipping> innerClip = toUse ? clip : state.clip;
        // On the chain only while its children are added: a use of the form inside itself is not
        // opened, while a later sibling use can be.
        chain_.push_back(&form);
        for (const auto& child : form.GetContent()->GetChildren())
            Add(child, &inner, innerClip);
        chain_.pop_back();
        return true;
    }

    // Works on copies because the same form may be drawn by several uses, each with its own
    // matrix; moving the originals would add up the moves.
    static std::shared_ptr<Core::PageElement> Moved(const Core::PageElement& element, const Math::Matrix& toUse,
        const std::shared_ptr<Core::CClipping>& clip)
    {
        switch (element.GetType()) {
        case Core::PageElementType::TextObject: {
            auto copy = std::make_shared<Core::TextObject>(nullptr);
            for (const auto& child : static_cast<const Core::TextObject&>(element).GetChildren()) {
                if (!child || child->GetType() != Core::PageElementType::Phrase)
                    continue;
                auto phrase = std::make_shared<Core::CPhrase>(static_cast<const Core::CPhrase&>(*child));
                phrase->SetParent(copy.get());
                // The text object gets no matrix of its own here, so each phrase is moved, and
                // this must come before std::move empties the pointer.
                MoveState(*phrase, toUse, clip);
                copy->Add(std::move(phrase));
            }
            return copy;
        }
        case Core::PageElementType::VectorImage: {
            auto copy = static_cast<const Core::VectorImage&>(element).Clone();
            MoveState(*copy, toUse, clip);
            return copy;
        }
        case Core::PageElementType::RasterImage: {
            const auto& use = static_cast<const Core::RasterImage&>(element);
            // Also reached by a nested form that stays whole: the copy draws the same XObject, and
            // only the matrix of the use is moved.
            auto copy = std::make_shared<Core::RasterImage>(use.GetResourceName(), use.GetFullGraphicsState(),
                use.GetXObject());
            MoveState(*copy, toUse, clip);
            return copy;
        }
        case Core::PageElementType::InlineImage: {
            const auto& image = static_cast<const Core::InlineImage&>(element);
            auto copy = std::make_shared<Core::InlineImage>(image.GetFullGraphicsState(), image.GetImage());
            MoveState(*copy, toUse, clip);
            return copy;
        }
        case Core::PageElementType::ShadingImage: {
            const auto& shading = static_cast<const Core::ShadingImage&>(element);
            auto copy = std::make_shared<Core::ShadingImage>(shading.GetName(), shading.GetFullGraphicsState(),
                shading.GetShading());
            MoveState(*copy, toUse, clip);
            return copy;
        }
        // Markers and what a compatibility section holds draw nothing.
        default: return nullptr;
        }
    }

    Core::PageElementSequence& out_;
    std::shared_ptr<Core::OCConfig> config_;
    // Empty at page level; otherwise the forms whose children are being added, outermost first.
    FormChain chain_;
};

} // namespace

void ExpandTextForms(Core::PageElementSequence& sequence, const std::shared_ptr<Core::OCConfig>& config)
{
    bool any = false;
    FormChain chain;
    for (const auto& element : sequence.GetChildren()) {
        if (!element)
            continue;
        if (IsHiddenUse(*element, config)) {
            any = true;
            break;
        }
        if (const Core::XObjectForm* form = FormOf(*element)) {
            // Starts the chain afresh with this form alone, as OpenForm does for a form used
            // directly on the page.
            chain.assign(1, form);
            if (NeedsOpening(*form->GetContent(), chain, config)) {
                any = true;
                break;
            }
        }
    }
    // With nothing to open or hide, the sequence keeps its elements and its marked content
    // wrappers as they are.
    if (!any)
        return;
    Core::PageElementSequence expanded;
    Expander expander(expanded, config);
    for (const auto& element : sequence.GetChildren())
        expander.Add(element, nullptr, nullptr);
    // Only the children are exchanged, after the loop over the old ones has ended, so the caller's
    // sequence object stays the same.
    sequence.GetChildren() = std::move(expanded.GetChildren());
}

} // namespace Converter
