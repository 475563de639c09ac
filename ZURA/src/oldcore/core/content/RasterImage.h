// Core::RasterImage: the use of an XObject ("Do"), image, form or
// PostScript alike. It keeps the XObject shared with the document's
// resources and the name under which the content that holds it lists the
// XObject; that name is taken again from the resources on every save.
#pragma once

#include "content/GraphicsObject.h"

#include <memory>
#include <string>
#include <utility>

namespace Core {

class XObject;

class RasterImage : public GraphicsObject {
public:
    RasterImage(std::string name, const CElement_Graphics_State& state, std::shared_ptr<XObject> xobject);
    ~RasterImage() override;

    // Nothing without an XObject or with a CTM that holds a value that is
    // not finite; else the state operators, the CTM inside
    // "q" ... "Q" when it is not the identity, and "/name Do".
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    PageElementType GetType() const override { return PageElementType::RasterImage; }
    // The XObject's own box: the unit square for an image, BBox through
    // Matrix for a form, empty for a PostScript XObject or no XObject.
    Math::Rectangle GetLocalBBox() const override;

    const std::shared_ptr<XObject>& GetXObject() const { return xobject_; }
    // Draws another XObject under the same name and state.
    void SetXObject(std::shared_ptr<XObject> xobject) { xobject_ = std::move(xobject); }
    const std::string& GetResourceName() const { return resourceName_; }

    // An image's resolution in dots per inch from its size on the page.
    void UpdateImageResolution();

private:
    std::string resourceName_;
    std::shared_ptr<XObject> xobject_;
};

} // namespace Core
