// XObjects: the resources page content paints with "Do". Core::XObject is
// the base of image XObjects, form XObjects and PostScript XObjects.
#pragma once

#include "base/Matrix.h"
#include "resources/Resource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Core {

class ColorSpace;
class Image;
class OCMembership;
class PDFFile;
class PageElementSequence;
class PageRepository;
struct SaveOptions;
class TextBlock;

class XObject : public Resource {
public:
    enum XObjectKind : int32_t { Image = 0, Form = 1, PostScript = 2 };

    virtual int32_t GetXObjectKind() const = 0;
    virtual Math::Rectangle GetBBox() const = 0;
    virtual Math::Tetragon GetCorners() const = 0;
    virtual std::shared_ptr<OCMembership> GetOptionalContent() const = 0;

protected:
    XObject() : Resource(ResourceKind::XObject) {}
};

// An image XObject: its decoded image (Core::Image) with the /Mask and
// /SMask images, the colour key and /Matte values and its optional content,
// read from the image stream. Saving keeps the stream it was read from
// unless the image changed or an optimised save asks for new encoding;
// otherwise the image is encoded anew. It is painted in the unit square.
class XObjectImage : public XObject {
public:
    using ColorKey = std::vector<std::pair<uint16_t, uint16_t>>;

    XObjectImage() = default;
    // An image made in memory: modified, filter kind DCT, so that the first
    // save encodes it.
    explicit XObjectImage(std::shared_ptr<Core::Image> image);

    int32_t GetXObjectKind() const override { return Image; }
    Math::Rectangle GetBBox() const override { return Math::Rectangle(0, 0, 1, 1); }
    Math::Tetragon GetCorners() const override { return Math::Tetragon(Math::Rectangle(0, 0, 1, 1)); }
    std::shared_ptr<OCMembership> GetOptionalContent() const override { return optionalContent_; }

    // The image's colour space (null for an image not loaded).
    std::shared_ptr<ColorSpace> GetColorSpace() const;
    const std::shared_ptr<XObjectImage>& GetMask() const { return mask_; }
    const std::shared_ptr<XObjectImage>& GetSoftMask() const { return softMask_; }
    // As a soft mask: one value per colour component of the image it masks
    // (`FitMatte`), or none.
    const std::vector<float>& GetMatte() const { return matte_; }
    // Fits the /Matte values to the component count of the image this one
    // masks: extra values are dropped, too few drop them all.
    void FitMatte(int32_t components);
    const ColorKey& GetColorKey() const { return colorKey_; }
    // The filter kind of the stream the image was last read from or written
    // to (numbering of PDFObjectStream::GetFilterKind).
    int32_t GetFilterKind() const { return filterKind_; }
    bool IsModified() const { return modified_; }
    void SetModified() { modified_ = true; }

    // A copy of the image pointer, taken under the image's lock.
    std::shared_ptr<Core::Image> GetImage() const;
    // The largest width (height) of the image and its masks.
    int32_t GetMaxWidth() const;
    int32_t GetMaxHeight() const;
    // Replace the /Mask or /SMask image (empty removes it); the image is
    // then written anew on save.
    void SetMask(std::shared_ptr<XObjectImage> mask);
    void SetSoftMask(std::shared_ptr<XObjectImage> softMask);
    // Replace the colour-key ranges, the /Matte values or the optional
    // content; the image is then written anew on save. SetMatte changes
    // nothing and answers false when the values are those already held.
    void SetColorKey(ColorKey key);
    bool SetMatte(std::vector<float> matte);
    void SetOptionalContent(std::shared_ptr<OCMembership> membership);

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    // A reference to the kept or newly written stream. Throws
    // CResources_Exception ECE_WriteFailed when the image has nothing that can be written, so
    // that a save never drops an image the content still draws.
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    void DoUnload() override;

private:
    void LoadSamples(PDFObjectStream& stream, PDFFile& file, std::shared_ptr<Core::Image> image);
    bool NeedsReencoding(const SaveOptions& options) const;
    void Downsample(const SaveOptions& options);
    std::unique_ptr<PDFObjectStream> BuildStream(int32_t filterKind, const SaveOptions& options) const;
    std::unique_ptr<PDFObject> WriteStream(Repository& repository, std::unique_ptr<PDFObjectStream> stream);
    std::unique_ptr<PDFObject> KeepExisting(Repository& repository);

    std::shared_ptr<Core::Image> image_;
    std::shared_ptr<XObjectImage> mask_;
    std::shared_ptr<XObjectImage> softMask_;
    std::vector<float> matte_;
    ColorKey colorKey_;
    bool modified_ = false;
    int32_t filterKind_ = 0;
    std::shared_ptr<OCMembership> optionalContent_;
    mutable std::mutex lock_;
};

// A PostScript XObject: nothing but the reference of its stream.
class XObjectPostScript : public XObject {
public:
    int32_t GetXObjectKind() const override { return PostScript; }
    Math::Rectangle GetBBox() const override { return Math::Rectangle(); }
    Math::Tetragon GetCorners() const override { return Math::Tetragon(); }
    std::shared_ptr<OCMembership> GetOptionalContent() const override { return nullptr; }

protected:
    void DoLoad(PDFObject*, Repository&, const std::shared_ptr<PageRepository>&) override {}
    std::unique_ptr<PDFObject> DoSave(Repository&) override { return CopyReference(); }
    void DoUnload() override {}
};

// A form XObject: a content stream with its own Resources (or, without
// them, those of the content that first draws it), a bounding box and a
// matrix. Loading parses the content into a page-element sequence, whose
// resources load through the form's own Core::PageRepository; saving writes
// the form as a new Flate-compressed stream, unless it already has a
// reference and its own resources (then the object it came from stays).
class XObjectForm : public XObject {
public:
    // The transparency group (/Group with /S /Transparency).
    struct Group {
        std::shared_ptr<ColorSpace> colorSpace;
        bool isolated = false;
        bool knockout = false;
    };

    XObjectForm();
    ~XObjectForm() override;

    int32_t GetXObjectKind() const override { return Form; }
    // The smallest rectangle holding the box's corners through the matrix.
    Math::Rectangle GetBBox() const override;
    // The box's corners through the form's matrix, in the order (x1, y1),
    // (x1, y2), (x2, y2), (x2, y1).
    Math::Tetragon GetCorners() const override;
    std::shared_ptr<OCMembership> GetOptionalContent() const override { return optionalContent_; }
    // The membership written as /OC; null writes none.
    void SetOptionalContent(std::shared_ptr<OCMembership> membership) { optionalContent_ = std::move(membership); }

    const std::shared_ptr<PageRepository>& GetResources() const { return resources_; }
    void SetResources(std::shared_ptr<PageRepository> resources) { resources_ = std::move(resources); }
    // The same as GetResources.
    const std::shared_ptr<PageRepository>& GetRepository() const { return resources_; }
    const std::shared_ptr<PageElementSequence>& GetContent() const { return content_; }
    // New content replaces what was read, whole.
    void SetContent(std::shared_ptr<PageElementSequence> content)
    {
        content_ = std::move(content);
        contentIncomplete_ = false;
    }

    int32_t GetFormType() const { return formType_; }
    // The box as read, normalised (min x, min y, max x, max y).
    const Math::Rectangle& GetFormBBox() const { return bbox_; }
    void SetFormBBox(const Math::Rectangle& bbox) { bbox_ = bbox; }
    const Math::Matrix& GetMatrix() const { return matrix_; }
    void SetMatrix(const Math::Matrix& matrix) { matrix_ = matrix; }
    const std::shared_ptr<Group>& GetTransparencyGroup() const { return group_; }
    // Makes the group when the form has none, then sets its values.
    void SetTransparencyGroup(bool isolated, bool knockout, std::shared_ptr<ColorSpace> colorSpace);
    const PDFObjectReference* GetMetadata() const { return metadata_.get(); }
    // True when the form had no Resources and uses those of the content that
    // draws it; false again once the form is written with its own.
    bool HasInheritedResources() const { return resourcesInherited_; }
    const std::string& GetCompoundType() const { return compoundType_; }
    void SetCompoundType(std::string compoundType) { compoundType_ = std::move(compoundType); }

    bool AreTextBlocksBuilt() const { return textBlocksBuilt_; }
    size_t GetTextBlockCount() const { return textBlocks_.size(); }
    // Callers keep the index in range (an insert at the count appends).
    const std::shared_ptr<TextBlock>& GetTextBlock(size_t index) const { return textBlocks_[index]; }
    void InsertTextBlock(size_t index, std::shared_ptr<TextBlock> block);
    void RemoveTextBlock(size_t index);

protected:
    // Throws CObjects_Exception ECE_WrongObjectValue "Array not matrix" for a /Matrix array that
    // does not hold exactly six numbers.
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
    void DoUnload() override;

private:
    std::unique_ptr<PDFObjectStream> WriteStream(Repository& repository);

    std::shared_ptr<PageRepository> resources_;
    std::shared_ptr<PageElementSequence> content_;
    int32_t formType_ = 1;
    Math::Rectangle bbox_{0, 0, 0, 0};
    Math::Matrix matrix_;
    std::shared_ptr<Group> group_;
    std::unique_ptr<PDFObjectReference> metadata_;
    std::shared_ptr<OCMembership> optionalContent_;
    bool resourcesInherited_ = false;
    // Some of the content could not be read (a resource or CMap that did
    // not load): the form is written back as the stream it was read from.
    bool contentIncomplete_ = false;
    std::string compoundType_;
    bool textBlocksBuilt_ = false;
    std::vector<std::shared_ptr<TextBlock>> textBlocks_;
    // Set while the form writes itself: a form that draws itself through
    // other forms answers the re-entering save with the object it has
    // instead of writing itself without end.
    bool saving_ = false;
};

} // namespace Core
