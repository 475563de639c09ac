// Conversions the annotation entries and the annotation creators share.
#pragma once

#include <ZURA/DocgraphAnnotHFT.h>

#include "base/Rectangle.h"
#include "base/Tetragon.h"

#include <memory>
#include <vector>

namespace Core {
class Annotation;
struct BorderStyle;
} // namespace Core

namespace Docgraph {

// left = smaller x, bottom = smaller y, right = larger x, top = larger y.
Math::Rectangle NormalisedRect(const SLRectF& rect);
// The stored corners as (smaller x, larger y, larger x, smaller y).
SLRectF InterfaceRect(const Math::Rectangle& rect);
// The model keeps a quad's corners as P2, P0, P1, P3; a quad read back
// equals the quad written.
Math::Tetragon ModelQuad(const PDQuadRec& quad);
PDQuadRec InterfaceQuad(const Math::Tetragon& quad);
std::vector<Math::Point> ModelPoints(const PDPointRec* points, uint32_t count);
// The subtype atom of the annotation's kind; -1 for kinds without one.
int32_t SubtypeAtom(const Core::Annotation& annotation);
// A new border style (width 1, solid, dash [3]) with the record's style,
// width (when 0 or more) and dashes; 0x2000a for a style above 4 or more
// than 11 dashes, nothing made then.
int32_t SetBorderStyleFrom(const PDAnnotBorderStyleRec& record, std::shared_ptr<Core::BorderStyle>& style);
// The border style into the record (a missing one reads as the default);
// 0x2000a for a style outside 0-4 or more than 11 dashes.
int32_t WriteBorderStyle(const Core::BorderStyle* style, PDAnnotBorderStyleRec* out);

} // namespace Docgraph
