// Colour components to the packed 0xFFRRGGBB value the tables hand out.
#pragma once

#include <cstdint>

namespace Core {
class ColorSpace;
}

namespace Docgraph {

// DeviceGray packs its own byte three times, as DeviceRGB packs its own
// bytes; other spaces go through their colour management for the intent.
uint32_t PackedColor(const Core::ColorSpace& space, const float* components, int32_t intent);

} // namespace Docgraph
