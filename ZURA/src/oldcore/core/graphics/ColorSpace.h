#pragma once
// Colour spaces: resources of kind 1 that report their family, their number
// of components and each component's range. The three device spaces and
// the plain Pattern space are process-wide shared instances. The other
// families load the spaces they are built on (an Indexed space its base, a
// Separation or DeviceN space its alternate, an ICCBased space its
// alternate, a Pattern space its underlying space); their own tables,
// profiles and conversions are read by the colour-conversion code.
#include "graphics/Resource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Core {

class ColorSpace : public Resource {
public:
    enum Family : int32_t {
        DeviceGray = 0, DeviceRgb = 1, DeviceCmyk = 2, CieGray = 3, CieRgb = 4, CieLab = 5,
        IccBased = 6, Indexed = 7, Pattern = 8, Separation = 9, DeviceN = 10,
    };
    ColorSpace() : Resource(ResourceKind::ColorSpace) {}
    ~ColorSpace() override = default;

    virtual int32_t GetFamily() const = 0;
    virtual int32_t GetComponentCount() const = 0;
    virtual float GetRangeMin(int32_t component) const { return 0.0f; }
    virtual float GetRangeMax(int32_t component) const { return 1.0f; }
    virtual std::vector<float> GetInitialColor() const { return std::vector<float>(GetComponentCount(), 0.0f); }

protected:
    // Reads nothing: the device spaces have nothing to read.
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override {}
    // Spaces written back as they were read: the remembered reference.
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override { return CopyReference(); }
    void DoUnload() override {}
};

// The device spaces: 1, 3 and 4 components, each ranging from 0 to 1,
// written as their family name.
class ColorSpaceDeviceGray : public ColorSpace {
public:
    // The process-wide instance.
    static std::shared_ptr<ColorSpaceDeviceGray> Get();
    int32_t GetFamily() const override { return DeviceGray; }
    int32_t GetComponentCount() const override { return 1; }

protected:
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
};

class ColorSpaceDeviceRgb : public ColorSpace {
public:
    static std::shared_ptr<ColorSpaceDeviceRgb> Get();
    int32_t GetFamily() const override { return DeviceRgb; }
    int32_t GetComponentCount() const override { return 3; }

protected:
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
};

class ColorSpaceDeviceCmyk : public ColorSpace {
public:
    static std::shared_ptr<ColorSpaceDeviceCmyk> Get();
    int32_t GetFamily() const override { return DeviceCmyk; }
    int32_t GetComponentCount() const override { return 4; }
    std::vector<float> GetInitialColor() const override { return {0, 0, 0, 1}; }

protected:
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;
};

class ColorSpaceCieGray : public ColorSpace {
public:
    int32_t GetFamily() const override { return CieGray; }
    int32_t GetComponentCount() const override { return 1; }
};

class ColorSpaceCieRgb : public ColorSpace {
public:
    int32_t GetFamily() const override { return CieRgb; }
    int32_t GetComponentCount() const override { return 3; }
};

class ColorSpaceCieLab : public ColorSpace {
public:
    int32_t GetFamily() const override { return CieLab; }
    int32_t GetComponentCount() const override { return 3; }
};

class ColorSpaceIccBased : public ColorSpace {
public:
    int32_t GetFamily() const override { return IccBased; }
    int32_t GetComponentCount() const override { return m_n; }
    const std::shared_ptr<ColorSpace>& GetAlternate() const { return m_alternate; }

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;

private:
    int32_t m_n = 0;
    std::shared_ptr<ColorSpace> m_alternate;
};

class ColorSpaceIndexed : public ColorSpace {
public:
    int32_t GetFamily() const override { return Indexed; }
    int32_t GetComponentCount() const override { return 1; }
    const std::shared_ptr<ColorSpace>& GetBase() const { return m_base; }

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;

private:
    std::shared_ptr<ColorSpace> m_base;
};

class ColorSpacePattern : public ColorSpace {
public:
    // The process-wide plain Pattern space (no underlying space).
    static std::shared_ptr<ColorSpacePattern> Get();
    int32_t GetFamily() const override { return Pattern; }
    int32_t GetComponentCount() const override { return 0; }
    const std::shared_ptr<ColorSpace>& GetUnderlying() const { return m_underlying; }

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;

private:
    std::shared_ptr<ColorSpace> m_underlying;
};

class ColorSpaceSeparation : public ColorSpace {
public:
    int32_t GetFamily() const override { return Separation; }
    int32_t GetComponentCount() const override { return 1; }
    std::vector<float> GetInitialColor() const override { return {1.0f}; }
    const std::shared_ptr<ColorSpace>& GetAlternate() const { return m_alternate; }

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;

private:
    std::shared_ptr<ColorSpace> m_alternate;
};

class ColorSpaceDeviceN : public ColorSpace {
public:
    int32_t GetFamily() const override { return DeviceN; }
    int32_t GetComponentCount() const override { return m_components; }
    std::vector<float> GetInitialColor() const override { return std::vector<float>(m_components, 1.0f); }
    const std::shared_ptr<ColorSpace>& GetAlternate() const { return m_alternate; }

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;

private:
    int32_t m_components = 0;
    std::shared_ptr<ColorSpace> m_alternate;
};

} // namespace Core
