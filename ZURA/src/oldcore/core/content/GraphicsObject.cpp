#include "content/GraphicsObject.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "resources/PageRepository.h"
#include "graphics/Shading.h"

namespace Core {

void GraphicsObject::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository,
    WrittenStateStack& stack, PDFFile* file)
{
    m_state->WriteOperators(out, stack, file, repository);
}

Math::Rectangle GraphicsObject::GetBBox() const
{
    Math::Tetragon corners(GetLocalBBox());
    m_matrix.TransformTetragon(corners);
    return corners.GetBoundingRect();
}

Math::Tetragon GraphicsObject::GetUnitSquare() const
{
    Math::Tetragon square(Math::Rectangle(0, 0, 1, 1));
    m_matrix.TransformTetragon(square);
    return square;
}

bool WriteMatrixPrefix(OutputBuffer& out, const Math::Matrix& matrix)
{
    if (matrix.IsIdentity())
        return false;
    out.WriteString("q\n");
    out.WriteString(matrix.ToString());
    out.WriteString(" cm\n");
    return true;
}

ShadingImage::ShadingImage(std::string name, const CElement_Graphics_State& state, std::shared_ptr<Shading> shading)
    : GraphicsObject(state), m_name(std::move(name)), m_shading(std::move(shading))
{
}

ShadingImage::~ShadingImage() = default;

Math::Rectangle ShadingImage::GetLocalBBox() const
{
    return m_shading ? m_shading->GetBBox() : Math::Rectangle();
}

void ShadingImage::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    GraphicsObject::Save(out, repository, stack, file);
    const bool wrapped = WriteMatrixPrefix(out, GetMatrix());
    if (m_shading)
        m_name = repository->GetResourceName(m_shading);
    PDFObjectName name(m_name);
    name.Save(out, true);
    out.WriteString(" sh\n");
    if (wrapped)
        out.WriteString("Q\n");
}

} // namespace Core
