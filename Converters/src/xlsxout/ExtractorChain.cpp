/*
 * Turns the tables found on a page into Excel table objects. MakeExtractorChain wires the
 * extractors together, Extract hands the page's tables one by one to the table extractor, and the
 * text and table extractors forward to free functions of the namespace. The table extractor holds
 * the same text extractor as the chain itself.
 */
#include "xlsxout/ExtractorChain.h"

#include "converter/BaseConverter.h"
#include "converter/TableModel.h"
#include "xlsxout/CellText.h"
#include "xlsxout/ExcelExtraction.h"

namespace Converter::ExcelConverter {

std::shared_ptr<TextObject> TextExtractor::BuildTextObject(const Core::TextBlock& block, const Math::Matrix& matrix,
    float pageRotation) const
{
    // The qualified name reaches the namespace function; unqualified, the call would find this
    // method first and recurse without end. The other forwarding methods do the same.
    return ExcelConverter::BuildTextObject(block, matrix, pageRotation);
}

void TextExtractor::ArrangeCellText(std::vector<std::shared_ptr<TextObject>>& texts, const Box& cell) const
{
    ExcelConverter::ArrangeCellText(texts, cell);
}

bool TextExtractor::SameTextParams(const TextRun& first, const TextRun& second)
{
    return ExcelConverter::SameTextParams(first, second);
}

std::shared_ptr<TableObject> TableExtractor::CreateTable(const ::Converter::Table& source, const Math::Matrix& matrix,
    int rotation) const
{
    return ExcelConverter::CreateTable(source, matrix, rotation);
}

Extractor::Extractor(float scale, std::shared_ptr<PageElementExtractor> pageElements,
    std::shared_ptr<TextExtractor> text, std::shared_ptr<RasterImageExtractor> rasterImages,
    std::shared_ptr<VectorImageExtractor> vectorImages, std::shared_ptr<ComplexImageExtractor> complexImages,
    std::shared_ptr<TableExtractor> tables, std::shared_ptr<ShadingImageExtractor> shadingImages)
    : scale_(scale),
      pageElements_(std::move(pageElements)),
      text_(std::move(text)),
      rasterImages_(std::move(rasterImages)),
      vectorImages_(std::move(vectorImages)),
      complexImages_(std::move(complexImages)),
      tables_(std::move(tables)),
      shadingImages_(std::move(shadingImages))
{
}

void Extractor::Reset()
{
    if (pageElements_)
        pageElements_->Reset();
}

Math::Matrix Extractor::PageMatrix(int rotation, const Math::Rectangle& cropBox) const
{
    return ExcelConverter::PageMatrix(rotation, cropBox, scale_);
}

// The result keeps the order of the page's list but can be shorter: null entries, failed
// conversions and tables without rows are left out. Without a table extractor it is empty.
ExtractedObjectList Extractor::Extract(PageContext& page, const Math::Matrix& matrix, int rotation) const
{
    ExtractedObjectList objects;
    if (!tables_)
        return objects;
    for (const auto& [table, layer] : page.tableList) {
        if (!table)
            continue;
        if (auto converted = tables_->CreateTable(*table, matrix, rotation); converted && !converted->rows.empty())
            objects.push_back(std::move(converted));
    }
    return objects;
}

std::shared_ptr<Extractor> MakeExtractorChain(std::shared_ptr<ConvDocument> document)
{
    auto text = std::make_shared<TextExtractor>(std::move(document));
    // Copied here, not moved, because the chain built below needs the same text extractor.
    auto tables = std::make_shared<TableExtractor>(text);
    return std::make_shared<Extractor>(kCentimetresPerPoint, std::make_shared<PageElementExtractor>(), std::move(text),
        std::make_shared<RasterImageExtractor>(), std::make_shared<VectorImageExtractor>(),
        std::make_shared<ComplexImageExtractor>(), std::move(tables), std::make_shared<ShadingImageExtractor>());
}

} // namespace Converter::ExcelConverter
