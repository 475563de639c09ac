// ASCII85 decoding of arbitrary bytes, and the encoder's round trip.
#include "codec_round_trip.h"
#include "filters/Codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzCodecRoundTrip(data, size, Core::ASCII85Decode, Core::ASCII85Encode);
}
