// The Excel converter's extraction chain: the links that turn one analysed
// page into the objects the driver writes. The page-element link only keeps
// per-page state; the text link builds cell texts; the table link turns each
// table the page analysis detected into an Excel table; the four image links
// yield nothing, since images, drawings and shadings never reach a workbook.
#pragma once

#include "xlsxout/ExcelTable.h"

#include "converter/PageElementExtractor.h"

#include "base/Matrix.h"
#include "base/Rectangle.h"

#include <memory>
#include <vector>

namespace Core {
class PageElement;
class TextBlock;
} // namespace Core

namespace Converter {
class ConvDocument;
class Table;
struct PageContext;
} // namespace Converter

namespace Converter::ExcelConverter {

using ExtractedObjectList = std::vector<std::shared_ptr<ExtractedObject>>;

// Page elements are not walked for workbooks: tables and text come from the
// page analysis, so nothing is kept at the end of a page.
class PageElementExtractor : public Preprocessing::PageElementExtractor {
public:
    void FinishPage() override {}
};

// Cell text: text objects from text blocks, merged and aligned per cell.
class TextExtractor {
public:
    explicit TextExtractor(std::shared_ptr<ConvDocument> document) : document_(std::move(document)) {}

    std::shared_ptr<TextObject> BuildTextObject(const Core::TextBlock& block, const Math::Matrix& matrix,
        float pageRotation) const;
    void ArrangeCellText(std::vector<std::shared_ptr<TextObject>>& texts, const Box& cell) const;
    static bool SameTextParams(const TextRun& first, const TextRun& second);

private:
    std::shared_ptr<ConvDocument> document_;
};

// Detected tables as Excel tables, their cell texts by the text link.
class TableExtractor {
public:
    explicit TableExtractor(std::shared_ptr<TextExtractor> text) : text_(std::move(text)) {}

    std::shared_ptr<TableObject> CreateTable(const ::Converter::Table& source, const Math::Matrix& matrix,
        int rotation) const;

private:
    std::shared_ptr<TextExtractor> text_;
};

// The image links: no object for any element.
class ImageStep {
public:
    std::shared_ptr<ExtractedObject> Extract(const std::shared_ptr<Core::PageElement>&) const { return nullptr; }
};
class RasterImageExtractor : public ImageStep {};
class VectorImageExtractor : public ImageStep {};
class ComplexImageExtractor : public ImageStep {};
class ShadingImageExtractor : public ImageStep {};

class Extractor {
public:
    Extractor(float scale, std::shared_ptr<PageElementExtractor> pageElements, std::shared_ptr<TextExtractor> text,
        std::shared_ptr<RasterImageExtractor> rasterImages, std::shared_ptr<VectorImageExtractor> vectorImages,
        std::shared_ptr<ComplexImageExtractor> complexImages, std::shared_ptr<TableExtractor> tables,
        std::shared_ptr<ShadingImageExtractor> shadingImages);

    // Forgets the page before.
    void Reset();
    // Page space to the grid's space: scaled, y flipped, turned by the page
    // rotation and moved so that the crop box starts at the origin.
    Math::Matrix PageMatrix(int rotation, const Math::Rectangle& cropBox) const;
    // The page's tables in the order the page analysis found them; tables
    // without rows are left out.
    ExtractedObjectList Extract(PageContext& page, const Math::Matrix& matrix, int rotation) const;

    const std::shared_ptr<TextExtractor>& Text() const { return text_; }

private:
    float scale_;
    std::shared_ptr<PageElementExtractor> pageElements_;
    std::shared_ptr<TextExtractor> text_;
    std::shared_ptr<RasterImageExtractor> rasterImages_;
    std::shared_ptr<VectorImageExtractor> vectorImages_;
    std::shared_ptr<ComplexImageExtractor> complexImages_;
    std::shared_ptr<TableExtractor> tables_;
    std::shared_ptr<ShadingImageExtractor> shadingImages_;
};

// The chain of a conversion, over centimetres.
std::shared_ptr<Extractor> MakeExtractorChain(std::shared_ptr<ConvDocument> document);

} // namespace Converter::ExcelConverter
