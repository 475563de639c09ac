// JPEG 2000 decoding (JP2 files and raw codestreams) through the codec glue,
// with an image whose colour space the decoder may replace.
#include "filters/DecodeLimits.h"
#include "graphics/ImageEncoding.h"
#include "graphics/ColorSpace.h"
#include "graphics/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    Core::SetDecodeOutputLimit(16 << 20);
    Core::Image image(1, 1, 8, Core::ColorSpaceDeviceGray::Get(), {}, 1, false, false);
    uint8_t* out = nullptr;
    int32_t length = 0;
    Core::DecodeImageCodestream(data, int32_t(size), out, length, Core::ImageComponentCheck(&image));
    std::unique_ptr<uint8_t[]> owner(out);
    return 0;
}
