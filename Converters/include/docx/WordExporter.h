// Writes the objects of one page that are not part of its main flow, each
// as an absolutely positioned VML object anchored to the page: text blocks
// and tables in text frames, rotated text as WordArt, pictures and drawings
// as images and shapes. The driver brackets them in the page's picture
// block and hands them over in drawing order.
#pragma once

#include "converter/ExtractedObjects.h"
#include "docx/GlobalContext.h"
#include "docx/Utf16Stream.h"

#include <memory>
#include <optional>
#include <string>

namespace Converter::WordConverter {

// The widest table a frame holds: Word keeps at most 63 columns, here 62
// grid columns between 63 boundaries.
inline constexpr size_t kMaxColumnBoundaries = 63;

class WordExporter : public ExtractedObjectVisitor {
public:
    WordExporter(std::shared_ptr<GlobalContext> context, int32_t zIndex) : context_(std::move(context)), zIndex_(zIndex)
    {
    }
    virtual ~WordExporter() = default;

    void Visit(RotatedTextObject& object) override;
    void Visit(TextObject& object) override;
    void Visit(VectorImageObject& object) override;
    void Visit(RasterImageObject& object) override;
    void Visit(TableObject& object) override;

private:
    Common::Utf16Stream& Out();

    std::shared_ptr<GlobalContext> context_;
    int32_t zIndex_;
};

// A frame at rect (page centimetres, y2 the top edge) holding content;
// angle (degrees) is given for text blocks only and turns the text box's
// flow at right angles. Nothing is written for empty content; a frame the
// stream refuses is taken back.
void WriteTextFrame(Common::Utf16Stream& out, const std::u16string& content, const Math::Rectangle& rect,
    std::optional<float> angle, int32_t zIndex);

} // namespace Converter::WordConverter
