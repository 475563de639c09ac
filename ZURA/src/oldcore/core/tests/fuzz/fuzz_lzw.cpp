// LZW decoding with predictors: the first bytes choose the parameters.
#include "filters/DecodeLimits.h"
#include "filters/LZW_Filter.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Turns a four-byte header into filter parameters, then decodes the remaining bytes once under a
// 16 MiB output limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 20))
        return 0;
    Core::SetDecodeOutputLimit(16 << 20);
    static const int32_t predictors[] = {1, 2, 10, 12, 15, 3};
    const int32_t predictor = predictors[data[0] % 6];
    const int32_t columns = data[1];
    const int32_t colors = (data[2] & 7) + 1;
    const int32_t bits = data[3] % 17;
    // Byte 0 also picks the predictor, so the two are tied: 131 gives index 5, predictor 3, and
    // early change 1.
    const int32_t earlyChange = data[0] >> 7;
    auto filter = std::make_unique<Core::CLZW_Filter>(predictor, columns, colors, bits, earlyChange);
    uint8_t* out = nullptr;
    int32_t length = 0;
    filter->DecodeBytes(data + 4, int32_t(size - 4), out, length);
    // Deletes the decoded array on return; out may still be null here.
    std::unique_ptr<uint8_t[]> owner(out);
    return 0;
}
