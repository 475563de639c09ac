// Converter::Preprocessing::Extractor: one analysed page becomes the list
// of extracted objects, in drawing order, that the driver lays out and
// writes. It computes the page matrix (PDF page space to output space:
// centimetres from the displayed page's top-left corner, y downwards, times
// the page scale), builds the page's hyperlinks from its link annotations
// and runs the per-kind tools.
#pragma once

#include "converter/BaseConverter.h"
#include "converter/ExtractedObjects.h"
#include "docxout/ImageExtractors.h"
#include "docxout/TableExtractor.h"
#include "docxout/VectorImageExtractor.h"

#include "base/Matrix.h"

#include <memory>
#include <string>

namespace Core {
class Annotation;
class Page;
} // namespace Core

namespace Converter {

class TextExtractor;

// The object a text item becomes: a text block when its angle relative to
// the page is within 0.1 degree of a multiple of 90 other than 180, else
// rotated text.
bool IsFlowTextAngle(float relativeAngle);

// One text item as a text block or as rotated text; empty when the item
// shows nothing.
ExtractedObjectPtr ExtractText(TextExtractor& extractor, const struct TextItem& item, const Math::Matrix& pageMatrix,
    int pageRotation, const LinkList& links);

// The URI and launch links of the page's link annotations, in their order;
// launch paths made absolute against the folder of documentPath.
LinkList CollectPageLinks(const std::vector<std::shared_ptr<Core::Annotation>>& annotations,
    const std::u16string& documentPath);

namespace Preprocessing {
struct SequenceRange;
} // namespace Preprocessing

class PageElementExtractor;

// A text block range of the page-element extraction as a text item.
struct TextItem ToTextItem(const Preprocessing::SequenceRange& range);

namespace Preprocessing {

class Extractor {
public:
    // Without a raster-image extractor the page's images are left out.
    Extractor(float unitScale, std::shared_ptr<::Converter::PageElementExtractor> pageElements,
        std::shared_ptr<TextExtractor> textExtractor, std::u16string documentPath,
        std::shared_ptr<::Converter::RasterImageExtractor> rasterImages = nullptr);

    // rotation: the page's /Rotate; cropBox in PDF page space.
    Math::Matrix PageMatrix(int rotation, const Math::Rectangle& cropBox, float pageScale) const;
    // The page's objects in drawing order. Temporary pictures are held by
    // the locker; without one, pictures that need a file are left out.
    ExtractedObjectList Extract(PageContext& page, const Math::Matrix& pageMatrix,
        Common::FileLocker* locker = nullptr);

private:
    float unitScale_;
    std::shared_ptr<::Converter::PageElementExtractor> pageElements_;
    std::shared_ptr<TextExtractor> textExtractor_;
    TableExtractor tableExtractor_;
    std::u16string documentPath_;
    std::shared_ptr<::Converter::RasterImageExtractor> rasterImages_;
    ::Converter::ComplexImageExtractor complexImages_;
    ::Converter::ShadingImageExtractor shadingImages_;
    ::Converter::VectorImageExtractor vectorImages_;
};

} // namespace Preprocessing

} // namespace Converter
