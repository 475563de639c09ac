// The picture extractors of the Word converter: raster images (their own
// JPEG bytes when they can be copied, else a bitmap saved as a temporary
// file), groups of elements rendered together, and shadings. Temporary
// pictures go to the working folder and are held open by the conversion's
// file locker until the writer has copied them.
#pragma once

#include "converter/ExtractedObjects.h"
#include "wordrender/RegionRenderer.h"

#include "base/Matrix.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Common {
class FileLocker;
}

namespace Core {
class Page;
class PageElement;
} // namespace Core

namespace graphics {
class Bitmap;
}

namespace Converter {

// Saves the bitmap as a new file of the working folder with the extension
// and makes a picture object of it: the locker creates and holds the file
// first. No object when there is no bitmap or locker, the path is empty or
// the bitmap cannot be saved (the file is then released and removed).
std::shared_ptr<RasterImageObject> SaveBitmapPicture(const std::shared_ptr<graphics::Bitmap>& bitmap,
    const ObjectFrame& frame, const std::u16string& extension, Common::FileLocker* locker);

// Whether the bytes hold a whole JPEG stream: its markers in order from
// the start of the image to its end marker.
bool IsCompleteJpeg(const std::vector<uint8_t>& bytes);
bool IsCompleteJpeg(const uint8_t* bytes, size_t size);

// The page's /Rotate, 0 without a page object.
int PageRotation(const Core::Page& page);

// Whether the element is one of the page content's top-level raster images
// (not one inside a form XObject or marked content).
bool StandsInPageContent(const std::shared_ptr<Core::Page>& page, const std::shared_ptr<Core::PageElement>& element);

class RasterImageExtractor : public Preprocessing::RasterImageExtractor {
public:
    RasterImageExtractor(std::shared_ptr<Core::Document> document, float scale);

    // True unless the decomposed matrix neither shears (by 0.001 or more)
    // nor mirrors.
    virtual bool IsSheared(const Math::MatrixDecomposition& decomposition) const;

    std::shared_ptr<RasterImageObject> Extract(const Math::Matrix& pageMatrix, Common::FileLocker* locker,
        const std::shared_ptr<Core::PageElement>& element, const std::shared_ptr<Core::Page>& page);

private:
    // A DCT-encoded image XObject whose bytes stop before the end of the
    // image.
    bool HoldsBrokenJpeg(const std::shared_ptr<Core::PageElement>& element) const;

    float scale_;
};

class ComplexImageExtractor {
public:
    explicit ComplexImageExtractor(float scale) : scale_(scale) {}

    // The group's elements, in drawing order, rendered as one picture.
    std::shared_ptr<RasterImageObject> Extract(const std::vector<std::shared_ptr<Core::PageElement>>& group,
        const Math::Matrix& pageMatrix, Common::FileLocker* locker, const std::shared_ptr<Core::Page>& page) const;

private:
    float scale_;
};

class ShadingImageExtractor {
public:
    // The shading rendered over its box, or over the page box when its box
    // has no area.
    std::shared_ptr<RasterImageObject> Extract(const Math::Matrix& pageMatrix, Common::FileLocker* locker,
        const std::shared_ptr<Core::PageElement>& element, const std::shared_ptr<Core::Page>& page) const;
};

} // namespace Converter
