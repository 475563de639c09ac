// The body the byte-codec fuzz targets share: decoding arbitrary bytes must
// not fault, and what the encoder writes must decode back to the same bytes.
#pragma once

#include "filters/DecodeLimits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using CodecFunction = bool (*)(const uint8_t*, int32_t, uint8_t*&, int32_t&);

inline int FuzzCodecRoundTrip(const uint8_t* data, size_t size, CodecFunction decode, CodecFunction encode)
{
    if (size > (1u << 20))
        return 0;
    Core::SetDecodeOutputLimit(16 << 20);
    uint8_t* out = nullptr;
    int32_t length = 0;
    decode(size ? data : nullptr, int32_t(size), out, length);
    std::unique_ptr<uint8_t[]> owner(out);

    uint8_t* enc = nullptr;
    int32_t encLength = 0;
    if (!encode(data, int32_t(size), enc, encLength))
        return 0;
    std::unique_ptr<uint8_t[]> encOwner(enc);
    uint8_t* dec = nullptr;
    int32_t decLength = 0;
    const bool ok = decode(enc, encLength, dec, decLength);
    std::unique_ptr<uint8_t[]> decOwner(dec);
    if (!ok || size_t(decLength) != size || (size && std::memcmp(dec, data, size) != 0))
        std::abort();
    return 0;
}
