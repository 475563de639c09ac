#include "content/Clip_Objects.h"

#include "content/TextObject.h"
#include "content/Path_Element.h"
#include "cos/OutputBuffer.h"

#include <cmath>

namespace Core {

CVector_Clip_Object::CVector_Clip_Object(std::shared_ptr<VectorImage> image) : CClip_Object(Path, std::move(image)) {}

Math::Rectangle CVector_Clip_Object::GetBBox() const
{
    return GetElement() ? GetElement()->GetBBox() : Math::Rectangle();
}

void CVector_Clip_Object::Save(OutputBuffer& out, PDFFile*, const std::shared_ptr<PageRepository>&) const
{
    const auto& image = static_cast<const VectorImage&>(*GetElement());
    const Math::Matrix& matrix = image.GetMatrix();
    const Math::Matrix inverse = matrix.GetInverse();
    // A matrix that cannot be inverted maps the path onto a line or a point:
    // the clip then leaves nothing visible, which an empty path says without
    // writing a matrix that cannot be undone.
    const bool invertible = std::isfinite(inverse.a) && std::isfinite(inverse.b) && std::isfinite(inverse.c)
        && std::isfinite(inverse.d) && std::isfinite(inverse.e) && std::isfinite(inverse.f);
    if (!invertible) {
        out.WriteString("0 0 0 0 re\nW n\n");
        return;
    }
    if (!matrix.IsIdentity()) {
        out.WriteString(matrix.ToString());
        out.WriteString(" cm\n");
    }
    image.SavePath(out);
    out.WriteString(image.evenOdd ? "W* " : "W ");
    out.WriteString("n\n");
    if (!inverse.IsIdentity()) {
        out.WriteString(inverse.ToString());
        out.WriteString(" cm\n");
    }
}

CPhrase_Clip_Object::CPhrase_Clip_Object(std::shared_ptr<TextObject> text) : CClip_Object(Text, std::move(text)) {}

Math::Rectangle CPhrase_Clip_Object::GetBBox() const
{
    return GetElement() ? GetElement()->GetBBox() : Math::Rectangle();
}

void CPhrase_Clip_Object::Save(OutputBuffer&, PDFFile*, const std::shared_ptr<PageRepository>&) const {}

} // namespace Core
