// Embedded JBIG2 decoding through the codec glue; the first byte splits
// the input into globals and page data, as the filter step joins them.
#include "filters/DecodeLimits.h"
#include "filters/ImageCodecs.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    Core::SetDecodeOutputLimit(16 << 20);
    uint8_t* out = nullptr;
    int32_t length = 0;
    Core::DecodeJBIG2(data + 1, int32_t(size - 1), out, length);
    std::unique_ptr<uint8_t[]> owner(out);
    return 0;
}
