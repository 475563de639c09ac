#pragma once
// Colour spaces as far as the core's image code needs them: the family, the
// number of components and each component's range. The page-content model
// adds the other families.
#include <cstdint>

namespace Core {

class ColorSpace {
public:
    enum Family : int32_t {
        DeviceGray = 0, DeviceRgb = 1, DeviceCmyk = 2, CieGray = 3, CieRgb = 4, CieLab = 5,
        IccBased = 6, Indexed = 7, Pattern = 8, Separation = 9, DeviceN = 10,
    };
    virtual ~ColorSpace() = default;
    virtual int32_t GetFamily() const = 0;
    virtual int32_t GetComponentCount() const = 0;
    virtual float GetRangeMin(int32_t component) const { return 0.0f; }
    virtual float GetRangeMax(int32_t component) const { return 1.0f; }
};

// The device spaces: 1, 3 and 4 components, each ranging from 0 to 1.
class ColorSpaceDeviceGray : public ColorSpace {
public:
    int32_t GetFamily() const override { return DeviceGray; }
    int32_t GetComponentCount() const override { return 1; }
};

class ColorSpaceDeviceRgb : public ColorSpace {
public:
    int32_t GetFamily() const override { return DeviceRgb; }
    int32_t GetComponentCount() const override { return 3; }
};

class ColorSpaceDeviceCmyk : public ColorSpace {
public:
    int32_t GetFamily() const override { return DeviceCmyk; }
    int32_t GetComponentCount() const override { return 4; }
};

} // namespace Core
