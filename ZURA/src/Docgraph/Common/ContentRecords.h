// The handle records of page content: contents, elements, clips, graphics
// states, colour spaces, colours and functions. Each shares the core object
// it wraps; a content opened on a page also holds the page handle and the
// lock over the page's element sequence until its last release.
#pragma once

#include "Common/HandleRecord.h"
#include "Common/PDDocRec.h"

#include <ZURA/PDEContentHFT.h>

#include "content/PageElementSequence.h"
#include "fonts/Text_State.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "pages/Page.h"

#include <memory>
#include <variant>

namespace Core {
class CClipping;
class Color;
class GraphicsObject;
class ColorSpace;
class Function;
class Pattern;
} // namespace Core

struct _PDEContentRec final : public Docgraph::RefCounted<_PDEContentRec> {
    using Lock =
        std::variant<std::monostate, std::unique_ptr<Core::SequenceReadLock>, std::unique_ptr<Core::SequenceWriteLock>>;

    _PDEContentRec(std::shared_ptr<Core::PageElementSequence> content, _PDPageRec* owner, Lock held)
        : RefCounted(content.get()), lock(std::move(held)), sequence(std::move(content)), page(owner)
    {
        if (page != nullptr) {
            page->AddRef();
        }
    }
    ~_PDEContentRec() override
    {
        // Content taken for writing may have been changed through the
        // element handles: the page is written back when the document is
        // saved, else its edits would be lost. The page's lock goes first,
        // while the page is still referenced.
        if (page != nullptr && std::holds_alternative<std::unique_ptr<Core::SequenceWriteLock>>(lock)
            && std::get<std::unique_ptr<Core::SequenceWriteLock>>(lock)->Get()) {
            page->page->SetModified(true);
        }
        lock = std::monostate{};
        sequence.reset();
        if (page != nullptr) {
            page->Release();
        }
    }

    Lock lock;
    std::shared_ptr<Core::PageElementSequence> sequence;
    _PDPageRec* page;
};

struct _PDEElementRec final : public Docgraph::RefCounted<_PDEElementRec> {
    explicit _PDEElementRec(std::shared_ptr<Core::PageElement> core) : RefCounted(core.get()), element(std::move(core))
    {
    }
    std::shared_ptr<Core::PageElement> element;
};

struct _PDEClipRec final : public Docgraph::RefCounted<_PDEClipRec> {
    explicit _PDEClipRec(std::shared_ptr<Core::CClipping> core) : RefCounted(core.get()), clip(std::move(core)) {}
    std::shared_ptr<Core::CClipping> clip;
};

// A graphics state held by value: reading it needs no core lookup.
struct _PDEGStateRec final : public Docgraph::RefCounted<_PDEGStateRec> {
    _PDEGStateRec() : RefCounted(this) {}
    explicit _PDEGStateRec(const Core::CElement_Graphics_State& value) : RefCounted(this), state(value) {}
    Core::CElement_Graphics_State state;
};

struct _PDEColorSpaceRec final : public Docgraph::RefCounted<_PDEColorSpaceRec> {
    explicit _PDEColorSpaceRec(std::shared_ptr<Core::ColorSpace> core) : RefCounted(core.get()), space(std::move(core))
    {
    }
    std::shared_ptr<Core::ColorSpace> space;
};

struct _PDEColorRec final : public Docgraph::RefCounted<_PDEColorRec> {
    explicit _PDEColorRec(std::shared_ptr<Core::Color> core) : RefCounted(core.get()), color(std::move(core)) {}
    std::shared_ptr<Core::Color> color;
};

struct _PDEFunctionRec final : public Docgraph::RefCounted<_PDEFunctionRec> {
    explicit _PDEFunctionRec(std::shared_ptr<Core::Function> core) : RefCounted(core.get()), function(std::move(core))
    {
    }
    std::shared_ptr<Core::Function> function;
};

struct _PDEPatternRec final : public Docgraph::RefCounted<_PDEPatternRec> {
    explicit _PDEPatternRec(std::shared_ptr<Core::Pattern> core) : RefCounted(core.get()), pattern(std::move(core)) {}
    std::shared_ptr<Core::Pattern> pattern;
};

namespace Docgraph {

// A new element handle, or null for no element.
inline PDEElement MakeElement(std::shared_ptr<Core::PageElement> element)
{
    return element ? new _PDEElementRec(std::move(element)) : nullptr;
}

// The element as a drawable object when it is a path, an inline image, an image
// or a shading use; null for every other kind.
Core::GraphicsObject* GraphicsObjectOf(Core::PageElement& element);

// The element's type number of the tables.
int32_t ElementTypeOf(const Core::PageElement& element);

} // namespace Docgraph

namespace Core {
class CPhrase;
}

struct _PDETextItemRec final : public Docgraph::RefCounted<_PDETextItemRec> {
    explicit _PDETextItemRec(std::shared_ptr<Core::CPhrase> core) : RefCounted(core.get()), phrase(std::move(core)) {}
    std::shared_ptr<Core::CPhrase> phrase;
};

// A text state held by value.
struct _PDETextStateRec final : public Docgraph::RefCounted<_PDETextStateRec> {
    _PDETextStateRec() : RefCounted(this) {}
    explicit _PDETextStateRec(const Core::CText_State& value) : RefCounted(this), state(value) {}
    Core::CText_State state;
};

namespace Core {
class XObject;
}

struct _PDEXObjectRec final : public Docgraph::RefCounted<_PDEXObjectRec> {
    explicit _PDEXObjectRec(std::shared_ptr<Core::XObject> core) : RefCounted(core.get()), xobject(std::move(core)) {}
    std::shared_ptr<Core::XObject> xobject;
};

// A form's transparency group, shared with the form that holds it.
struct _PDEXGroupRec final : public Docgraph::RefCounted<_PDEXGroupRec> {
    explicit _PDEXGroupRec(std::shared_ptr<Core::XObjectForm::Group> core)
        : RefCounted(core.get()), group(std::move(core))
    {
    }
    std::shared_ptr<Core::XObjectForm::Group> group;
};

namespace Core {
class FontResource;
}

struct _PDEFontRec final : public Docgraph::RefCounted<_PDEFontRec> {
    explicit _PDEFontRec(std::shared_ptr<Core::FontResource> core) : RefCounted(core.get()), font(std::move(core)) {}
    std::shared_ptr<Core::FontResource> font;
};

namespace Core {
class Shading;
}

struct _PDEShadingRec final : public Docgraph::RefCounted<_PDEShadingRec> {
    explicit _PDEShadingRec(std::shared_ptr<Core::Shading> core) : RefCounted(core.get()), shading(std::move(core)) {}
    std::shared_ptr<Core::Shading> shading;
};
