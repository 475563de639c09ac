#include "graphics/XObject.h"

#include "content/Content_Bytes.h"
#include "content/Content_Resource_Loader.h"
#include "content/Content_Stream_Parser.h"
#include "content/Cos_Exception.h"
#include "cos/PDF_Objects.h"
#include "file/PDF_File.h"
#include "graphics/ColorSpace.h"
#include "graphics/Page_Repository.h"
#include "graphics/Repository.h"
#include "optcontent/OCG.h"

#include <stdexcept>

namespace Core {

namespace {

// The image XObject an entry names, through the document's repository;
// empty for anything else.
std::shared_ptr<XObjectImage> ImageEntry(Repository& repository, PDFObject* entry)
{
    std::shared_ptr<XObject> xobject = entry ? repository.GetXObject(entry, nullptr) : nullptr;
    if (!xobject || xobject->GetXObjectKind() != XObject::Image)
        return nullptr;
    return std::static_pointer_cast<XObjectImage>(xobject);
}

std::shared_ptr<OCMembership> OptionalContentEntry(Repository& repository, PDFObject* entry)
{
    if (!entry)
        return nullptr;
    auto membership = std::make_shared<OCMembership>();
    membership->Load(entry, repository, nullptr);
    return membership;
}

} // namespace

void XObjectImage::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    auto* stream = PDFObjectCast<PDFObjectStream>(object);
    if (!stream)
        return;
    PDFObject* colorSpace = stream->GetEntry("ColorSpace");
    m_colorSpace = colorSpace ? repository.GetColorSpace(colorSpace, nullptr) : nullptr;
    if (!m_colorSpace)
        m_colorSpace = ColorSpaceDeviceGray::Get();
    m_softMask = ImageEntry(repository, stream->GetEntry("SMask"));
    PDFObject* mask = stream->GetEntry("Mask");
    m_mask = PDFObjectCast<PDFObjectReference>(mask) ? ImageEntry(repository, mask) : nullptr;
    m_optionalContent = OptionalContentEntry(repository, stream->GetEntry("OC"));
}

void XObjectImage::DoUnload()
{
    for (std::shared_ptr<XObjectImage>* mask : {&m_mask, &m_softMask}) {
        if (*mask)
            (*mask)->Unload();
        mask->reset();
    }
    m_optionalContent.reset();
}

Math::Tetragon XObjectForm::GetCorners() const
{
    Math::Tetragon corners(m_bbox);
    m_matrix.TransformTetragon(corners);
    return corners;
}

void XObjectForm::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    auto* stream = PDFObjectCast<PDFObjectStream>(object);
    if (!stream)
        return;
    IPDFFile* file = &repository.GetFile();
    m_resources = std::make_shared<PageRepository>(repository);
    if (PDFObjectDictionary* resources = GetDictionaryObject(stream->GetEntry("Resources"), file))
        m_resources->SetResources(std::shared_ptr<PDFObjectDictionary>(resources->Clone()));
    else
        m_resources->Attach(false, context);
    if (auto* bbox = PDFObjectCast<PDFObjectArray>(ResolveObject(stream->GetEntry("BBox"), file)))
        m_bbox = bbox->GetRectangle(file);
    if (auto* matrix = PDFObjectCast<PDFObjectArray>(ResolveObject(stream->GetEntry("Matrix"), file))) {
        try {
            m_matrix = matrix->GetMatrix(file);
        } catch (const std::runtime_error&) {
            // Not six numbers: the identity stays.
        }
    }
    m_optionalContent = OptionalContentEntry(repository, stream->GetEntry("OC"));

    const std::string content = ReadContentBytes(object, repository.GetFile());
    ContentResourceLoader loader(m_resources);
    try {
        ParseContentStream(std::make_shared<MemoryContentStream>(content), loader);
    } catch (const Cos::Exception&) {
        // What was read before the damage stays loaded.
    }
}

void XObjectForm::DoUnload()
{
    // A form without Resources holds the dictionary that loaded it, which
    // may list the form: letting go of it too breaks that cycle.
    if (m_resources) {
        m_resources->Clear();
        m_resources->Attach(false, nullptr);
    }
    m_optionalContent.reset();
}

} // namespace Core
