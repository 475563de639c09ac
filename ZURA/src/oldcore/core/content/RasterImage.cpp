#include "content/RasterImage.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "graphics/Image.h"
#include "resources/PageRepository.h"
#include "graphics/XObject.h"

#include <cmath>

namespace Core {

namespace {

bool IsFiniteMatrix(const Math::Matrix& m)
{
    for (float value : {m.a, m.b, m.c, m.d, m.e, m.f}) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

RasterImage::RasterImage(std::string name, const CElement_Graphics_State& state, std::shared_ptr<XObject> xobject)
    : GraphicsObject(state), resourceName_(std::move(name)), xobject_(std::move(xobject))
{
}

RasterImage::~RasterImage() = default;

Math::Rectangle RasterImage::GetLocalBBox() const
{
    return xobject_ ? xobject_->GetBBox() : Math::Rectangle();
}

void RasterImage::UpdateImageResolution()
{
    if (!xobject_ || xobject_->GetXObjectKind() != XObject::Image)
        return;
    const auto image = static_cast<XObjectImage&>(*xobject_).GetImage();
    if (!image)
        return;
    const Math::MatrixDecomposition parts = GetMatrix().Decompose();
    // No resolution follows from a placement of no size or of no number.
    if (!(parts.scaleX > 0) || !(parts.scaleY > 0) || !std::isfinite(parts.scaleX) || !std::isfinite(parts.scaleY))
        return;
    image->SetResolution(static_cast<float>(image->GetWidth()) * 72.0f / parts.scaleX,
        static_cast<float>(image->GetHeight()) * 72.0f / parts.scaleY);
}

void RasterImage::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    // A placement whose matrix holds no number cannot be written as one:
    // the element is left out rather than writing "nan" or "inf".
    if (!xobject_ || !IsFiniteMatrix(GetMatrix()))
        return;
    GraphicsObject::Save(out, repository, stack, file);
    const bool wrapped = WriteMatrixPrefix(out, GetMatrix());
    UpdateImageResolution();
    resourceName_ = repository->GetResourceName(xobject_);
    PDFObjectName name(resourceName_);
    name.Save(out, true);
    out.WriteString(" Do\n");
    if (wrapped)
        out.WriteString("Q\n");
}

} // namespace Core
