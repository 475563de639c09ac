// The drawing extractor of the Word converter: a vector path becomes a
// drawing object with its outline in output space and its stroke and fill
// parameters.
#pragma once

#include "converter/ExtractedObjects.h"

#include "base/Matrix.h"

#include <memory>

namespace Core {
class Page;
class PageElement;
class VectorImage;
} // namespace Core

namespace Converter {

// The stroke and fill parameters of a drawing: its graphics state's line
// style, colours (as 0xRRGGBB) and opacities, its painting operator, and
// the line width scaled by the element's matrix.
GraphicsParametrs MakeGraphicsParametrs(const Core::VectorImage& drawing);

class VectorImageExtractor {
public:
    // Empty for anything but a path.
    std::shared_ptr<VectorImageObject> Extract(const Math::Matrix& pageMatrix,
        const std::shared_ptr<Core::PageElement>& element, const std::shared_ptr<Core::Page>& page) const;
};

} // namespace Converter
