// What the widget entries of the forms table share: the widget a handle
// names, colours packed for the tables and the widget creators' common
// steps.
#pragma once

#include <ZURA/AcroFormHFT.h>

#include "base/Rectangle.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Core {
class PDFActionTree;
class Color;
class CPDF_Root;
class Repository;
class WidgetAnnotation;
} // namespace Core

namespace Docgraph {

// The widget a handle names; null for a null handle or an annotation that
// is not a widget.
std::shared_ptr<Core::WidgetAnnotation> WidgetOfHandle(PDAnnot annot);

// A new action handle on the first action of the tree; null for an absent
// or empty tree.
PDAction FirstActionHandle(_PDDocRec* doc, const std::shared_ptr<Core::PDFActionTree>& tree);

// A colour as 0xFFRRGGBB.
uint32_t PackedColor(const std::shared_ptr<Core::Color>& color);

// Makes the widget of a kind for the document over the normalised
// rectangle.
using WidgetFactory =
    std::function<std::shared_ptr<Core::WidgetAnnotation>(Core::Repository&, Core::CPDF_Root*, const Math::Rectangle&)>;

// A widget creator: 3 for a null argument, 1 when the document has no form
// or its form no /DR (nothing is made then). The new widget is added to
// the field (which draws its appearance) and takes DR's default system
// font as its DA font; it is not placed on a page.
int32_t MakeWidget(const char* entry, PDDoc doc, AFPDField field, const AFRectRec* rect, PDAnnot* out,
    const WidgetFactory& make);

} // namespace Docgraph
