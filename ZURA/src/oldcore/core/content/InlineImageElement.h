// Core::InlineImage: the page element of an inline image ("BI" dictionary
// "ID" data "EI"). The data is decoded once, when the content is built, into
// a shared Core::Image; the element is written back as a new inline image
// whose samples are Flate-compressed, whatever filter it was read with.
#pragma once

#include "content/GraphicsObject.h"

#include <memory>
#include <string>

namespace Core {

class Image;
class PDFFile;
class PDFObject;
class PDFObjectDictionary;

class InlineImage : public GraphicsObject {
public:
    // From parsed content. The image stays empty when the dictionary gives
    // no usable size or colour space (the builder then drops the element).
    InlineImage(const PDFObjectDictionary& dictionary, const std::string& data, PDFFile& file,
        const std::shared_ptr<PageRepository>& page, const CElement_Graphics_State& state);
    // An image made elsewhere, used as passed.
    InlineImage(const CElement_Graphics_State& state, std::shared_ptr<Image> image);
    ~InlineImage() override;

    // The state operators, the element matrix inside "q" ... "Q" when it is
    // not the identity, and the image; nothing of the image when it has no
    // samples or cannot be compressed.
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    PageElementType GetType() const override { return PageElementType::InlineImage; }
    Math::Rectangle GetLocalBBox() const override { return {0, 0, 1, 1}; }

    // The image's resolution in dots per inch from its size on the page.
    void UpdateResolution();

    const std::shared_ptr<Image>& GetImage() const { return image_; }
    // The filter and decode-parameter entries as read (null when absent).
    const PDFObject* GetFilter() const { return filter_.get(); }
    const PDFObject* GetDecodeParms() const { return decodeParms_.get(); }

private:
    std::shared_ptr<Image> image_;
    std::unique_ptr<PDFObject> filter_;
    std::unique_ptr<PDFObject> decodeParms_;
};

} // namespace Core
