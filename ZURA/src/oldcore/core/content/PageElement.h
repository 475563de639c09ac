// Core::PageElement: one node of the tree a content stream is held as in
// memory (text objects and their phrases, paths, images, shading uses and
// marked content), each able to write itself back as content operators.
// Core::PageElementVisitor walks the tree by element type.
#pragma once

#include "base/Rectangle.h"
#include "graphics/WrittenState.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Core {

class OutputBuffer;
class PageRepository;
class PDFFile;

// Visitors, the document-model tables and the converters switch on these
// numbers; they never change.
enum class PageElementType : int32_t {
    Sequence = 0,
    Phrase = 1,
    TextObject = 2,
    MP = 3,
    DP = 4,
    BMC = 5,
    BDC = 6,
    VectorImage = 7,
    InlineImage = 8,
    RasterImage = 9,
    ShadingImage = 10,
    // Markers and unknown operators of a "BX" ... "EX" section, as read.
    Compatibility = 11,
};

class PageElement {
public:
    virtual ~PageElement() = default;

    // Writes the element's operators. Resource names come from the page
    // repository; the stack's top holds the state written so far (each
    // element writes only what differs); the file receives the objects of
    // resources the element writes itself.
    virtual void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) = 0;
    // The box in page space.
    virtual Math::Rectangle GetBBox() const = 0;
    virtual PageElementType GetType() const = 0;

protected:
    PageElement() = default;
};

using PageElementList = std::vector<std::shared_ptr<PageElement>>;

// The union of the children's boxes: the first with an area (each side at
// least 0.0001) starts it, later ones that thin never widen it.
Math::Rectangle UniteChildBoxes(const PageElementList& children);

class PageElementSequence;
class TextObject;
class MPElement;
class DPElement;
class BMCElement;
class BDCElement;
class VectorImage;
class ShadingImage;

// One operation per element type. The defaults walk sequences, marked-content
// sequences and text objects and do nothing for the rest.
class PageElementVisitor {
public:
    virtual ~PageElementVisitor() = default;

    virtual void VisitShadingImage(const std::shared_ptr<ShadingImage>& element) {}
    // Image elements and phrases are handed on as page elements: their
    // classes live with images and fonts.
    virtual void VisitRasterImage(const std::shared_ptr<PageElement>& element) {}
    virtual void VisitInlineImage(const std::shared_ptr<PageElement>& element) {}
    virtual void VisitVectorImage(const std::shared_ptr<VectorImage>& element) {}
    virtual void VisitBDCElement(const std::shared_ptr<BDCElement>& element);
    virtual void VisitBMCElement(const std::shared_ptr<BMCElement>& element);
    virtual void VisitDPElement(const std::shared_ptr<DPElement>& element) {}
    virtual void VisitMPElement(const std::shared_ptr<MPElement>& element) {}
    virtual void VisitTextObject(const std::shared_ptr<TextObject>& element);
    virtual void VisitPhrase(const std::shared_ptr<PageElement>& element) {}
    virtual void VisitSequence(const std::shared_ptr<PageElementSequence>& element);

    // The operation of the element's type.
    void Visit(const std::shared_ptr<PageElement>& element);
};

} // namespace Core
