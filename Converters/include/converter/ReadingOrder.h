// The reading order of right-to-left text taken from a page.
#pragma once

#include <string>

namespace Converter {

// A PDF draws right-to-left text (Hebrew, Arabic) glyph by glyph from left
// to right, so the text taken from it holds such words in visual order,
// reversed; an office reader lays a text's characters out by the Unicode
// bidirectional algorithm and would turn them round once more. The text in
// logical order (the inverse of that algorithm in a left-to-right
// paragraph); text without right-to-left letters is returned as it is.
std::u16string ToLogicalOrder(const std::u16string& visual);

} // namespace Converter
