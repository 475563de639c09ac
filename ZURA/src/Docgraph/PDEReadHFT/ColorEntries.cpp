// The colour-space and colour entries: families, components and ranges,
// conversions to 8-bit samples and packed RGB through the space's colour
// management, the shared device spaces, and new device colours.
#include "PDEReadHFT/ColorPacking.h"
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"

#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Pattern.h"

#include <algorithm>

namespace Docgraph {

namespace {

// The handle passed as any is only tested for null. Each call makes a new record for the caller to
// release, while the space inside it is shared.
int32_t SharedDevice(HFTHandle any, PDEColorSpace* out, std::shared_ptr<Core::ColorSpace> space)
{
    if (any == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = new _PDEColorSpaceRec(std::move(space));
    return PD_OK;
}

// Makes a new space object on each call, for the three device families only. Any other family
// gives null, which PDEColorSpaceCreateDevice turns into PD_NOT_SUPPORTED; CreateDevice does not
// test for it and is called with the three device families only.
std::shared_ptr<Core::ColorSpace> NewDeviceSpace(int32_t family)
{
    switch (family) {
    case Core::ColorSpace::DeviceGray: return std::make_shared<Core::ColorSpaceDeviceGray>();
    case Core::ColorSpace::DeviceRgb: return std::make_shared<Core::ColorSpaceDeviceRgb>();
    case Core::ColorSpace::DeviceCmyk: return std::make_shared<Core::ColorSpaceDeviceCmyk>();
    default: return nullptr;
    }
}

// A device colour in a space object of its own.
int32_t CreateDevice(int32_t family, std::vector<float> components, PDEColor* out)
{
    if (out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    auto* space = new _PDEColorSpaceRec(NewDeviceSpace(family));
    // The length of the vector goes along as the count, so PDEColorCreate checks it against the
    // space's component count just as it does for a client's array.
    const int32_t result =
        PDEColorCreate(space, components.data(), static_cast<int32_t>(components.size()), nullptr, out);
    // The record served only to pass the space to PDEColorCreate. It is released whatever status
    // came back, and the status is kept aside so that the release can come before the return.
    space->Release();
    return result;
}

} // namespace

// DeviceGray packs its own byte three times, as DeviceRGB packs its own
// bytes: gray g is the RGB colour (g, g, g), which a gray profile's curve
// would darken. Other spaces go through their colour management.
uint32_t PackedColor(const Core::ColorSpace& space, const float* components, int32_t intent)
{
    if (space.GetFamily() == Core::ColorSpace::DeviceGray) {
        uint8_t gray = 0;
        space.ComponentsToBytes(components, &gray);
        // The top byte is opaque alpha, followed by red, green and blue. A gray byte of 0x80 packs
        // as 0xFF808080.
        return 0xFF000000u | static_cast<uint32_t>(gray) << 16 | static_cast<uint32_t>(gray) << 8 | gray;
    }
    return space.ToRgb(components, intent);
}

int32_t ZURA_STDCALL PDEColorSpaceGetFamily(PDEColorSpace space, int32_t* out)
{
    if (space == nullptr || out == nullptr || !space->space) {
        return PD_BAD_ARGUMENT;
    }
    *out = space->space->GetFamily();
    return PD_OK;
}

int32_t ZURA_STDCALL PDEColorSpaceGetNumComponents(PDEColorSpace space, int32_t* out)
{
    if (space == nullptr || out == nullptr || !space->space) {
        return PD_BAD_ARGUMENT;
    }
    *out = space->space->GetComponentCount();
    return PD_OK;
}

// The index is checked: a space asked for a component it does not have
// reads past its ranges.
int32_t ZURA_STDCALL PDEColorSpaceGetComponentRange(PDEColorSpace space, int32_t index, float range[2])
{
    return Guarded("PDEColorSpaceGetComponentRange", [&]() -> int32_t {
        if (space == nullptr || range == nullptr || !space->space) {
            return PD_BAD_ARGUMENT;
        }
        if (index < 0 || index >= space->space->GetComponentCount()) {
            return PD_OUT_OF_RANGE;
        }
        range[0] = space->space->GetRangeMin(index);
        range[1] = space->space->GetRangeMax(index);
        return PD_OK;
    });
}

// No array lengths are passed, so none can be checked here. PDEColorSpaceGetNumComponents tells
// the caller how many components the space has.
int32_t ZURA_STDCALL PDEColorSpaceComponentsToBytes(PDEColorSpace space, const float* components, uint8_t* bytes)
{
    return Guarded("PDEColorSpaceComponentsToBytes", [&]() -> int32_t {
        if (space == nullptr || components == nullptr || bytes == nullptr || !space->space) {
            return PD_BAD_ARGUMENT;
        }
        space->space->ComponentsToBytes(components, bytes);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEColorSpaceBytesToComponents(PDEColorSpace space, const uint8_t* bytes, float* components)
{
    return Guarded("PDEColorSpaceBytesToComponents", [&]() -> int32_t {
        if (space == nullptr || components == nullptr || bytes == nullptr || !space->space) {
            return PD_BAD_ARGUMENT;
        }
        space->space->BytesToComponents(bytes, components);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEColorSpaceColorToPackedRGB(PDEColorSpace space, const float* components, int32_t intent,
    uint32_t* out)
{
    return Guarded("PDEColorSpaceColorToPackedRGB", [&]() -> int32_t {
        if (space == nullptr || components == nullptr || out == nullptr || !space->space) {
            return PD_BAD_ARGUMENT;
        }
        *out = PackedColor(*space->space, components, intent);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEColorSpaceSamplesToRGB(PDEColorSpace space, const uint8_t* samples, int32_t count,
    int32_t intent, uint8_t* rgb)
{
    return Guarded("PDEColorSpaceSamplesToRGB", [&]() -> int32_t {
        // A count of zero is a bad argument here, not an empty success, so a caller with nothing
        // to convert has to skip the call.
        if (space == nullptr || samples == nullptr || rgb == nullptr || count <= 0 || !space->space) {
            return PD_BAD_ARGUMENT;
        }
        space->space->SamplesToRgb(samples, count, intent, rgb);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEColorSpaceGetDeviceGray(HFTHandle any, PDEColorSpace* out)
{
    return Guarded("PDEColorSpaceGetDeviceGray",
        [&]() -> int32_t { return SharedDevice(any, out, Core::ColorSpaceDeviceGray::Get()); });
}

int32_t ZURA_STDCALL PDEColorSpaceGetDeviceRGB(HFTHandle any, PDEColorSpace* out)
{
    return Guarded("PDEColorSpaceGetDeviceRGB",
        [&]() -> int32_t { return SharedDevice(any, out, Core::ColorSpaceDeviceRgb::Get()); });
}

int32_t ZURA_STDCALL PDEColorSpaceGetDeviceCMYK(HFTHandle any, PDEColorSpace* out)
{
    return Guarded("PDEColorSpaceGetDeviceCMYK",
        [&]() -> int32_t { return SharedDevice(any, out, Core::ColorSpaceDeviceCmyk::Get()); });
}

// A colour without a space answers PD_OK with a null handle, so the caller has to test the handle
// as well as the status.
int32_t ZURA_STDCALL PDEColorGetColorSpace(PDEColor color, PDEColorSpace* out)
{
    return Guarded("PDEColorGetColorSpace", [&]() -> int32_t {
        if (color == nullptr || out == nullptr || !color->color) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::ColorSpace>& space = color->color->GetColorSpace();
        *out = space ? new _PDEColorSpaceRec(space) : nullptr;
        return PD_OK;
    });
}

// Counts the values the colour holds, which need not equal the component count of its space:
// PDEColorCreate accepts more values than the space needs.
int32_t ZURA_STDCALL PDEColorGetNumComponents(PDEColor color, int32_t* out)
{
    if (color == nullptr || out == nullptr || !color->color) {
        return PD_BAD_ARGUMENT;
    }
    *out = static_cast<int32_t>(color->color->GetComponents().size());
    return PD_OK;
}

int32_t ZURA_STDCALL PDEColorGetComponent(PDEColor color, int32_t index, float* out)
{
    if (color == nullptr || out == nullptr || !color->color) {
        return PD_BAD_ARGUMENT;
    }
    const std::vector<float>& components = color->color->GetComponents();
    if (index < 0 || static_cast<size_t>(index) >= components.size()) {
        return PD_OUT_OF_RANGE;
    }
    *out = components[static_cast<size_t>(index)];
    return PD_OK;
}

// Writes as many floats as PDEColorGetNumComponents answers. The array comes without a capacity,
// so the caller has to size it from that entry first.
int32_t ZURA_STDCALL PDEColorGetComponents(PDEColor color, float* out)
{
    if (color == nullptr || out == nullptr || !color->color) {
        return PD_BAD_ARGUMENT;
    }
    const std::vector<float>& components = color->color->GetComponents();
    std::copy(components.begin(), components.end(), out);
    return PD_OK;
}

int32_t ZURA_STDCALL PDEColorGetPattern(PDEColor color, PDEPattern* out)
{
    return Guarded("PDEColorGetPattern", [&]() -> int32_t {
        if (color == nullptr || out == nullptr || !color->color) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::Pattern>& pattern = color->color->GetPattern();
        // A pattern is handed out only while the colour's space is the Pattern family. In any
        // other case the answer is PD_OK with a null handle, even if the colour holds a pattern.
        const bool patternSpace =
            color->color->GetColorSpace() && color->color->GetColorSpace()->GetFamily() == Core::ColorSpace::Pattern;
        *out = patternSpace && pattern ? new _PDEPatternRec(pattern) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEColorGetPackedRGB(PDEColor color, int32_t intent, uint32_t* out)
{
    return Guarded("PDEColorGetPackedRGB", [&]() -> int32_t {
        if (color == nullptr || out == nullptr || !color->color || !color->color->GetColorSpace()) {
            return PD_BAD_ARGUMENT;
        }
        // A pattern has no single RGB value, so a colour in a Pattern space is packed by its
        // underlying colour. One without an underlying colour, or whose underlying colour has no
        // space, is a bad argument.
        std::shared_ptr<Core::Color> effective = color->color;
        if (effective->GetColorSpace()->GetFamily() == Core::ColorSpace::Pattern) {
            effective = effective->GetUnderlyingColor();
            if (!effective || !effective->GetColorSpace()) {
                return PD_BAD_ARGUMENT;
            }
        }
        const Core::ColorSpace& space = *effective->GetColorSpace();
        // The space's initial colour sets the length and fills in whatever the colour lacks;
        // surplus values are dropped. With an initial colour of 0, 0, 0, 1, a colour holding only
        // 0.2, 0.5 is packed as 0.2, 0.5, 0, 1, and one holding five values uses its first four.
        std::vector<float> components = space.GetInitialColor();
        const std::vector<float>& given = effective->GetComponents();
        std::copy_n(given.begin(), std::min(given.size(), components.size()), components.begin());
        // Keeps at least one float in the vector, so that data() points at a real element even
        // when the initial colour is empty.
        components.resize(std::max<size_t>(components.size(), 1), 0.0f);
        *out = PackedColor(space, components.data(), intent);
        return PD_OK;
    });
}

// Unlike PDEColorSpaceGetDeviceGray and its RGB and CMYK counterparts, which wrap the space that
// Get() answers, this gives the caller a separate space object on each call.
int32_t ZURA_STDCALL PDEColorSpaceCreateDevice(int32_t family, PDEColorSpace* out)
{
    return Guarded("PDEColorSpaceCreateDevice", [&]() -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::ColorSpace> space = NewDeviceSpace(family);
        if (!space) {
            return PD_NOT_SUPPORTED;
        }
        *out = new _PDEColorSpaceRec(std::move(space));
        return PD_OK;
    });
}

// The order of the checks decides the status when several arguments are wrong. Two components for
// a DeviceRGB space answer PD_OUT_OF_RANGE even if out is null too, because the count is tested
// first.
int32_t ZURA_STDCALL PDEColorCreate(PDEColorSpace space, const float* components, int32_t count, PDEPattern pattern,
    PDEColor* out)
{
    return Guarded("PDEColorCreate", [&]() -> int32_t {
        if (space == nullptr || !space->space) {
            return PD_BAD_ARGUMENT;
        }
        const bool patternSpace = space->space->GetFamily() == Core::ColorSpace::Pattern;
        if (patternSpace && pattern == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const int32_t needed = space->space->GetComponentCount();
        // Only too few components are refused. Four values for a space of three pass, and all four
        // are handed on to the colour.
        if (count < needed) {
            return PD_OUT_OF_RANGE;
        }
        // Null components are accepted only when the space needs none.
        if (out == nullptr || (needed > 0 && components == nullptr)) {
            return PD_BAD_ARGUMENT;
        }
        // For a space that needs no components the count is ignored and the range is empty, so a
        // null pointer is never read.
        std::vector<float> values(components, components + (needed > 0 ? count : 0));
        std::shared_ptr<Core::Pattern> shared = pattern != nullptr ? pattern->pattern : nullptr;
        // The pattern, not the family of the space, picks the way the colour is made. A pattern
        // given with a device space still goes through FromComponentOperands, while a handle whose
        // own pattern is null gives a colour built from the space and values alone.
        std::shared_ptr<Core::Color> color = shared ? Core::Color::FromComponentOperands(values, space->space, shared)
                                                    : std::make_shared<Core::Color>(space->space, values);
        *out = new _PDEColorRec(std::move(color));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEColorCreateGray(float gray, PDEColor* out)
{
    return Guarded("PDEColorCreateGray",
        [&]() -> int32_t { return CreateDevice(Core::ColorSpace::DeviceGray, {gray}, out); });
}

int32_t ZURA_STDCALL PDEColorCreateRGB(float red, float green, float blue, PDEColor* out)
{
    return Guarded("PDEColorCreateRGB", [&]() -> int32_t {
        return CreateDevice(Core::ColorSpace::DeviceRgb, {red, green, blue}, out);
    });
}

// The top byte is ignored. 0xFF804020 gives red 128/255, green 64/255 and blue 32/255, about
// 0.502, 0.251 and 0.125.
int32_t ZURA_STDCALL PDEColorCreateFromPackedRGB(uint32_t packed, PDEColor* out)
{
    const float red = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
    const float green = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
    const float blue = static_cast<float>(packed & 0xFF) / 255.0f;
    // Equal bytes divide to equal floats, so the exact comparison is enough. 0xFF808080 becomes a
    // DeviceGray colour with the single component 0.502, so a caller must not count on three
    // components or on an RGB space.
    if (red == green && green == blue) {
        return PDEColorCreateGray(red, out);
    }
    return PDEColorCreateRGB(red, green, blue, out);
}

} // namespace Docgraph
