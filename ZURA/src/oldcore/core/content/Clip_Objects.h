// The clip objects of page content: Core::CVector_Clip_Object, the path of
// a "W" or "W*" then "n", and Core::CPhrase_Clip_Object, a text object shown
// in one of the clipping render modes (4 to 7). Each holds the element it
// is made of; graphics states list them in a Core::CClipping.
#pragma once

#include "graphics/Clip_Object.h"

#include <memory>

namespace Core {

class TextObject;
class VectorImage;

// A clipping path: its element matrix, the path, "W n" or "W* n", and the
// inverse matrix again, so that the stream's CTM is left as it was.
class CVector_Clip_Object : public CClip_Object {
public:
    explicit CVector_Clip_Object(std::shared_ptr<VectorImage> image);
    Math::Rectangle GetBBox() const override;
    void Save(OutputBuffer& out, PDFFile* file, const std::shared_ptr<PageRepository>& repository) const override;
};

// A clipping text object: the text object itself sets the clip when it is
// written, so the clip object writes nothing.
class CPhrase_Clip_Object : public CClip_Object {
public:
    explicit CPhrase_Clip_Object(std::shared_ptr<TextObject> text);
    Math::Rectangle GetBBox() const override;
    void Save(OutputBuffer& out, PDFFile* file, const std::shared_ptr<PageRepository>& repository) const override;
};

} // namespace Core
