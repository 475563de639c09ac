// Forms whose content draws text, opened in a page's working copy: a page
// whose body is painted by a form XObject (pages imported from another
// document, scanned pages with a text layer) then gives its text, lines
// and pictures to the converters like any page content, instead of one
// picture of the whole form.
#pragma once

#include <memory>

namespace Core {
class OCConfig;
class PageElementSequence;
} // namespace Core

namespace Converter {

// Forms within forms are opened this deep; deeper ones stay whole.
constexpr int kMaxOpenedFormDepth = 12;

// Replaces, in the sequence (a page's working copy, flat), every use of a
// form XObject whose content draws text by copies of the content's
// elements moved into the space of the use: each element's matrix times
// the form's matrix times the CTM of the use, and the use's clip in place
// of the clips the content set (they are in the form's space). Nested
// forms are opened alike; a form that only draws graphics, one that draws
// itself, and one with a knockout group stay whole, to be drawn as one
// picture. With an optional-content configuration (the document's
// default), the use of an image or form its layer hides is dropped, at the
// top level and inside the forms opened, and a form that holds such a use
// is opened, so that no picture shows a hidden layer.
void ExpandTextForms(Core::PageElementSequence& sequence, const std::shared_ptr<Core::OCConfig>& config = nullptr);

} // namespace Converter
