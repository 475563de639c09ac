// RunLength decoding of arbitrary bytes, and the encoder's round trip.
#include "filters/Codecs.h"
#include "filters/DecodeLimits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    Core::SetDecodeOutputLimit(16 << 20);
    uint8_t* out = nullptr;
    int32_t length = 0;
    Core::RunLengthDecode(size ? data : nullptr, int32_t(size), out, length);
    std::unique_ptr<uint8_t[]> owner(out);

    // What the encoder writes decodes back to the same bytes.
    uint8_t* enc = nullptr;
    int32_t encLength = 0;
    if (!Core::RunLengthEncode(data, int32_t(size), enc, encLength))
        return 0;
    std::unique_ptr<uint8_t[]> encOwner(enc);
    uint8_t* dec = nullptr;
    int32_t decLength = 0;
    const bool ok = Core::RunLengthDecode(enc, encLength, dec, decLength);
    std::unique_ptr<uint8_t[]> decOwner(dec);
    if (!ok || size_t(decLength) != size || (size && std::memcmp(dec, data, size) != 0))
        std::abort();
    return 0;
}
