// JPEG decoding through the codec glue, under a small output limit so that
// claimed sizes beyond it fail fast; every input that decodes is also
// encoded again.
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
    uint8_t* out = nullptr;
    int32_t length = 0;
    Core::DecodeImageCodestream(data, int32_t(size), out, length, nullptr);
    std::unique_ptr<uint8_t[]> owner(out);
    if (out && length > 0 && length <= (1 << 16)) {
        // Re-encode the samples as a grey image of one row.
        Core::Image image(length, 1, 8, Core::ColorSpaceDeviceGray::Get(), {}, 1, false, false);
        image.FillSamples(out, length);
        uint8_t* encoded = nullptr;
        int32_t encodedLength = 0;
        Core::EncodeDCT(image, size % 6, encoded, encodedLength);
        std::unique_ptr<uint8_t[]> encodedOwner(encoded);
    }
    return 0;
}
