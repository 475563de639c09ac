// XObjects: the resources page content paints with "Do". Core::XObject is
// the base of image XObjects, form XObjects and PostScript XObjects.
#pragma once

#include "base/Math_Matrix.h"
#include "graphics/Resource.h"

#include <memory>

namespace Core {

class ColorSpace;
class OCMembership;
class PageRepository;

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

// An image XObject as far as its resources go: its colour space, its /Mask
// and /SMask images and its optional content, each obtained through the
// document's repository. It is painted in the unit square.
class XObjectImage : public XObject {
public:
    XObjectImage() = default;

    int32_t GetXObjectKind() const override { return Image; }
    Math::Rectangle GetBBox() const override { return Math::Rectangle(0, 0, 1, 1); }
    Math::Tetragon GetCorners() const override { return Math::Tetragon(Math::Rectangle(0, 0, 1, 1)); }
    std::shared_ptr<OCMembership> GetOptionalContent() const override { return m_optionalContent; }

    const std::shared_ptr<ColorSpace>& GetColorSpace() const { return m_colorSpace; }
    const std::shared_ptr<XObjectImage>& GetMask() const { return m_mask; }
    const std::shared_ptr<XObjectImage>& GetSoftMask() const { return m_softMask; }

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override { return CopyReference(); }
    void DoUnload() override;

private:
    std::shared_ptr<ColorSpace> m_colorSpace;
    std::shared_ptr<XObjectImage> m_mask;
    std::shared_ptr<XObjectImage> m_softMask;
    std::shared_ptr<OCMembership> m_optionalContent;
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
// them, those of the content that first draws it). Loading it loads the
// resources its content names through its own Core::PageRepository.
class XObjectForm : public XObject {
public:
    XObjectForm() = default;

    int32_t GetXObjectKind() const override { return Form; }
    Math::Rectangle GetBBox() const override { return m_bbox; }
    // The box's corners through the form's matrix.
    Math::Tetragon GetCorners() const override;
    std::shared_ptr<OCMembership> GetOptionalContent() const override { return m_optionalContent; }

    const std::shared_ptr<PageRepository>& GetRepository() const { return m_resources; }
    const Math::Matrix& GetMatrix() const { return m_matrix; }

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override { return CopyReference(); }
    void DoUnload() override;

private:
    std::shared_ptr<PageRepository> m_resources;
    Math::Rectangle m_bbox;
    Math::Matrix m_matrix;
    std::shared_ptr<OCMembership> m_optionalContent;
};

} // namespace Core
