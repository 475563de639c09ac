#pragma once
// The image codecs of the filter set, served by outside libraries: JPEG (DCT)
// through libjpeg-turbo, JPEG 2000 (JPX) through OpenJPEG, JBIG2 through
// jbig2dec. Like the other codecs they take (bytes, length) and return a new
// array (freed by the caller with delete[]) and its length with a success
// flag; nothing is thrown. No outside header leaks through this one.
//
// Decoded DCT and JPX data is interleaved 8-bit samples, row by row, one
// byte per component. Decoded JBIG2 data is the page bitmap, one bit per
// pixel, rows padded to whole bytes, with a set bit for white (the inverse
// of the JBIG2 page, so that it reads as a 1-bit DeviceGray image).
//
// Every size a codestream announces is checked before anything is
// allocated for it: width x height x components must fit under the
// process-wide decode output limit (DecodeLimits.h), and the libraries'
// own working memory is held to that limit too, so a small file that claims
// an enormous image fails instead of exhausting memory.
#include <cstdint>
#include <functional>

namespace Core {

// Told the number of colour components a JPEG 2000 image decoded to; answers
// false when the caller cannot take that many, which fails the decode.
using ComponentCheck = std::function<bool(int32_t components)>;

// Decodes JPEG, JP2 or a raw JPEG 2000 codestream, told apart by their first
// bytes. The samples hold the colour components only: alpha channels (the
// soft mask of an image with /SMaskInData) are left out. A JPEG 2000 image's
// component count is offered to `acceptJpeg2000` when one is given. False
// leaves out null and 0.
bool DecodeImageCodestream(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength,
    const ComponentCheck& acceptJpeg2000 = nullptr);

// The samples of DecodeImageCodestream at 1/2^level of the size, with the
// width and height they came out at (each side rounded up) and their
// component count: JPEG scaled by libjpeg while it decodes (level 0 to
// kMaxJpegReduction), JPEG 2000 decoded at a lower resolution level (1 to
// the levels the data has; -1 the deepest of them), which reads only the
// data of that level. False for a level the data cannot give.
constexpr int32_t kMaxJpegReduction = 3;
bool DecodeImageCodestreamReduced(const uint8_t* data, int32_t length, int32_t level, uint8_t*& out, int32_t& outLength,
    int32_t& width, int32_t& height, int32_t& components);

// Decodes embedded JBIG2 data (the /JBIG2Globals bytes, when any, already
// placed before it). Data whose segments ask for more work than their page
// can show is refused before decoding (Jbig2Segments.h). On failure `out`
// holds whatever page was produced.
bool DecodeJBIG2(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

// Encoders of 8-bit samples with 1 or 3 components (grey or RGB),
// interleaved row by row; false for anything else. `qualityIndex` 0 to 4
// picks JPEG quality 50, 75, 80, 95 or 100 (any other: libjpeg's default, 75).
bool EncodeJpegSamples(const uint8_t* samples, int32_t width, int32_t height, int32_t components, int32_t qualityIndex,
    uint8_t*& out, int32_t& outLength);
// JP2 with the irreversible (9/7) wavelet. `rateIndex` 0 to 4 picks a target
// size of 2.4, 4, 6, 9 or 10.7 percent of the uncompressed samples (any
// other: no rate limit); a tile size from 128 to 2048 makes square tiles of
// that size. Fails when the result is larger than the samples plus 448 bytes.
bool EncodeJpeg2000Samples(const uint8_t* samples, int32_t width, int32_t height, int32_t components, int32_t rateIndex,
    int32_t tileSize, uint8_t*& out, int32_t& outLength);

// Copies `count` RGB pixels: with `fourBytes` each becomes B G R 255 (`swap`)
// or 255 R G B; without it B G R (`swap`) or R G B unchanged.
void ConvertRGBRow(const uint8_t* rgb, int32_t count, bool fourBytes, bool swap, uint8_t* out);

} // namespace Core
