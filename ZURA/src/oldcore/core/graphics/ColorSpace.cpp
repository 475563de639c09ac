#include "graphics/ColorSpace.h"

#include "cos/PDF_Objects.h"
#include "file/PDF_File.h"
#include "graphics/Repository.h"

namespace Core {

namespace {

PDFObject* Element(PDFObject* object, size_t index)
{
    auto* array = PDFObjectCast<PDFObjectArray>(object);
    return array ? array->Get(index) : nullptr;
}

std::shared_ptr<ColorSpace> NestedSpace(Repository& repository, PDFObject* object)
{
    return object ? repository.GetColorSpace(object, nullptr) : nullptr;
}

} // namespace

std::shared_ptr<ColorSpaceDeviceGray> ColorSpaceDeviceGray::Get()
{
    static const auto instance = std::make_shared<ColorSpaceDeviceGray>();
    return instance;
}

std::shared_ptr<ColorSpaceDeviceRgb> ColorSpaceDeviceRgb::Get()
{
    static const auto instance = std::make_shared<ColorSpaceDeviceRgb>();
    return instance;
}

std::shared_ptr<ColorSpaceDeviceCmyk> ColorSpaceDeviceCmyk::Get()
{
    static const auto instance = std::make_shared<ColorSpaceDeviceCmyk>();
    return instance;
}

std::shared_ptr<ColorSpacePattern> ColorSpacePattern::Get()
{
    static const auto instance = std::make_shared<ColorSpacePattern>();
    return instance;
}

std::unique_ptr<PDFObject> ColorSpaceDeviceGray::DoSave(Repository&)
{
    return std::make_unique<PDFObjectName>("DeviceGray");
}

std::unique_ptr<PDFObject> ColorSpaceDeviceRgb::DoSave(Repository&)
{
    return std::make_unique<PDFObjectName>("DeviceRGB");
}

std::unique_ptr<PDFObject> ColorSpaceDeviceCmyk::DoSave(Repository&)
{
    return std::make_unique<PDFObjectName>("DeviceCMYK");
}

void ColorSpaceIndexed::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    m_base = NestedSpace(repository, Element(object, 1));
}

void ColorSpacePattern::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    m_underlying = NestedSpace(repository, Element(object, 1));
}

void ColorSpaceSeparation::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    m_alternate = NestedSpace(repository, Element(object, 2));
}

void ColorSpaceDeviceN::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    auto* names = PDFObjectCast<PDFObjectArray>(ResolveObject(Element(object, 1), &repository.GetFile()));
    if (names)
        m_components = static_cast<int32_t>(names->GetCount());
    m_alternate = NestedSpace(repository, Element(object, 2));
}

void ColorSpaceIccBased::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    auto* stream = PDFObjectCast<PDFObjectStream>(ResolveObject(Element(object, 1), &repository.GetFile()));
    if (!stream)
        return;
    // ICC profiles have at most 15 colour channels; any other count is damage.
    PDFObject* n = ResolveObject(stream->GetEntry("N"), &repository.GetFile());
    if (n && n->IsNumber() && GetIntegerValue(n) >= 1 && GetIntegerValue(n) <= 15)
        m_n = static_cast<int32_t>(GetIntegerValue(n));
    m_alternate = NestedSpace(repository, stream->GetEntry("Alternate"));
    if (m_alternate)
        return;
    switch (m_n) {
    case 1: m_alternate = ColorSpaceDeviceGray::Get(); break;
    case 3: m_alternate = ColorSpaceDeviceRgb::Get(); break;
    case 4: m_alternate = ColorSpaceDeviceCmyk::Get(); break;
    default: break;
    }
}

} // namespace Core
