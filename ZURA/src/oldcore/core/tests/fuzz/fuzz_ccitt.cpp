// CCITT fax decoding: the first bytes choose K, the flags, the columns and
// the rows; the filter step runs both decoders when the first one fails.
#include "filters/CCITTFaxDecoder.h"
#include "filters/DecodeLimits.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > (1u << 18))
        return 0;
    Core::SetDecodeOutputLimit(16 << 20);
    const int32_t k = int32_t(int8_t(data[0])) % 5;
    const uint8_t flags = data[1];
    const int32_t columns = data[2] == 255 ? 0x7FFFFFFF : (int32_t(data[2]) << 4 | (data[3] & 15)) - 8;
    const int32_t rows = data[3] >> 4;
    Core::CCITTFaxDecoder decoder(k, flags & 1, flags & 2, columns, rows, !(flags & 4), flags & 8);
    uint8_t* out = nullptr;
    int32_t length = 0;
    decoder.Decode(data + 4, int32_t(size - 4), out, length);
    std::unique_ptr<uint8_t[]> owner(out);
    return 0;
}
