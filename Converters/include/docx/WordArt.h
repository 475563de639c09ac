// Text at an angle a text frame cannot show, written as VML WordArt: a
// shape of a type carrying a text path, so that the line is drawn
// stretched across the shape's box and turned by the shape's rotation. The
// shape type is written once per document, then one shape per line.
#pragma once

#include "converter/ExtractedObjects.h"
#include "converter/TextParams.h"
#include "docx/Utf16Stream.h"
#include "docx/VmlShape.h"

#include <vector>

namespace Converter {
class FontRepository;
} // namespace Converter

namespace Converter::WordConverter {

void WriteWordArtShapeType(Common::Utf16Stream& out);
// rect: the line's box in page centimetres (y2 the top edge).
void WriteWordArt(Common::Utf16Stream& out, FontRepository* fonts, float angle,
    const std::vector<Preprocessing::TextParams>& runs, float mirror, const Math::Rectangle& rect, int32_t zIndex,
    const LinkPtr& link);
void WriteWordArtShape(VmlShape& description, const std::u16string& text);

} // namespace Converter::WordConverter
