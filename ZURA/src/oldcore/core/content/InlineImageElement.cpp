/*
 * Builds an inline image element from parsed content or a ready image and writes it back. Both
 * constructors set the resolution from the element matrix, and Save sets it again because the
 * matrix can be changed in between. The page repository is needed both to load the image and to
 * write it.
 */
#include "content/InlineImageElement.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "graphics/Image.h"
#include "graphics/InlineImage.h"
#include "resources/PageRepository.h"

namespace Core {

namespace {

// The abbreviated key wins when both are present. The clone belongs to the element, so it does not
// depend on the parsed dictionary's lifetime.
std::unique_ptr<PDFObject> CopyEntry(const PDFObjectDictionary& dictionary, const char* abbreviation, const char* name)
{
    const PDFObject* value = dictionary.Get(abbreviation);
    if (!value)
        value = dictionary.Get(name);
    return value ? std::unique_ptr<PDFObject>(value->Clone()) : nullptr;
}

} // namespace

InlineImage::InlineImage(const PDFObjectDictionary& dictionary, const std::string& data, PDFFile& file,
    const std::shared_ptr<PageRepository>& page, const CElement_Graphics_State& state)
    : GraphicsObject(state),
      filter_(CopyEntry(dictionary, "F", "Filter")),
      decodeParms_(CopyEntry(dictionary, "DP", "DecodeParms"))
{
    if (page)
        image_ = LoadInlineImage(dictionary, data, file, *page);
    UpdateResolution();
}

InlineImage::InlineImage(const CElement_Graphics_State& state, std::shared_ptr<Image> image)
    : GraphicsObject(state), image_(std::move(image))
{
    UpdateResolution();
}

InlineImage::~InlineImage() = default;

void InlineImage::UpdateResolution()
{
    if (!image_)
        return;
    const Math::MatrixDecomposition parts = GetMatrix().Decompose();
    // A matrix that flattens the image has no usable size to divide by, so the earlier resolution
    // stays.
    if (parts.scaleX == 0 || parts.scaleY == 0)
        return;
    // An image 300 pixels wide with a horizontal scale of 144 gets 300 * 96 / 144 = 200.
    image_->SetResolution(static_cast<float>(image_->GetWidth()) * 96.0f / parts.scaleX,
        static_cast<float>(image_->GetHeight()) * 96.0f / parts.scaleY);
}

void InlineImage::Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
    PDFFile* file)
{
    // The state operators go out even when no image follows.
    GraphicsObject::Save(out, repository, stack, file);
    if (!image_ || !repository)
        return;
    UpdateResolution();
    // Written aside first: an image that cannot be written leaves no "q"
    // or half an image behind.
    CMemory_Output_Buffer image(1024);
    if (!WriteInlineImage(image, *image_, *repository))
        return;
    const bool wrapped = WriteMatrixPrefix(out, GetMatrix());
    out.WriteString(image.GetString());
    if (wrapped)
        out.WriteString("Q\n");
}

} // namespace Core
