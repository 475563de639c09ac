/*
 * Every box stored by field-wise construction or copying passes through one helper, which carries
 * over the four coordinates and sets both flags whatever the source held. Copy assignment goes
 * through the copy constructor, so it follows the same rule.
 */
#include "standard-fonts/FontDescription.h"

#include <utility>

namespace Core {

namespace {

Math::Rectangle BoxWithFlagsSet(const Math::Rectangle& box)
{
    Math::Rectangle result(box.x1, box.y1, box.x2, box.y2);
    result.flag1 = true;
    result.flag2 = true;
    return result;
}

} // namespace

FontDescription::FontDescription(const std::string& fontName, const std::u16string& fontFamily, float fontWeight,
    std::int32_t flags, const Math::Rectangle& fontBBox, float ascent, float descent, FontFile file, float missingWidth)
    : FontName(fontName),
      FontFamily(fontFamily),
      FontWeight(fontWeight),
      Flags(flags),
      FontBBox(BoxWithFlagsSet(fontBBox)),
      Ascent(ascent),
      Descent(descent),
      fontFile(std::move(file)),
      MissingWidth(missingWidth)
{
}

FontDescription::FontDescription(const FontDescription& source)
    : FontName(source.FontName),
      FontFamily(source.FontFamily),
      FontWeight(source.FontWeight),
      Flags(source.Flags),
      FontBBox(BoxWithFlagsSet(source.FontBBox)),
      Ascent(source.Ascent),
      Descent(source.Descent),
      fontFile(source.fontFile),
      MissingWidth(source.MissingWidth)
{
}

FontDescription& FontDescription::operator=(const FontDescription& source)
{
    // The temporary is complete before this object changes, so a failed allocation leaves the old
    // value intact. Being an rvalue, it selects the move assignment and does not call this
    // operator again.
    if (this != &source)
        *this = FontDescription(source);
    return *this;
}

} // namespace Core
