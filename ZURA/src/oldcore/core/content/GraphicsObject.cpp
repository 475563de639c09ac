/*
 * Writes and measures elements that paint. The base Save emits the state operators, and a derived
 * element calls it before its own operators. A non-identity matrix goes inside "q" and "Q" after
 * those operators, so the closing "Q" undoes the matrix but leaves the state that was written.
 */
#include "content/GraphicsObject.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "resources/PageRepository.h"
#include "graphics/Shading.h"

namespace Core {

void GraphicsObject::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository,
    WrittenStateStack& stack, PDFFile* file)
{
    state_->WriteOperators(out, stack, file, repository);
}

// Maps the corners before taking bounds, so a rotated box is enclosed whole: a unit square turned
// by 45 degrees measures about 1.41 each way.
Math::Rectangle GraphicsObject::GetBBox() const
{
    Math::Tetragon corners(GetLocalBBox());
    matrix_.TransformTetragon(corners);
    return corners.GetBoundingRect();
}

Math::Tetragon GraphicsObject::GetUnitSquare() const
{
    Math::Tetragon square(Math::Rectangle(0, 0, 1, 1));
    matrix_.TransformTetragon(square);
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
    : GraphicsObject(state), name_(std::move(name)), shading_(std::move(shading))
{
}

ShadingImage::~ShadingImage() = default;

Math::Rectangle ShadingImage::GetLocalBBox() const
{
    return shading_ ? shading_->GetBBox() : Math::Rectangle();
}

void ShadingImage::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    GraphicsObject::Save(out, repository, stack, file);
    const bool wrapped = WriteMatrixPrefix(out, GetMatrix());
    // The name comes from the repository on each save and replaces the parsed one; without a
    // shading the stored name is written.
    if (shading_)
        name_ = repository->GetResourceName(shading_);
    PDFObjectName name(name_);
    name.Save(out, true);
    out.WriteString(" sh\n");
    if (wrapped)
        out.WriteString("Q\n");
}

} // namespace Core
