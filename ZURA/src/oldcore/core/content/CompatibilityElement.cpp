/*
 * Writes the stored text unchanged, then a newline separating it from whatever follows.
 */
#include "content/CompatibilityElement.h"

#include "cos/OutputBuffer.h"

namespace Core {

void CompatibilityElement::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>&, WrittenStateStack&, PDFFile*)
{
    out.WriteString(asRead_);
    out.WriteString("\n");
}

} // namespace Core
