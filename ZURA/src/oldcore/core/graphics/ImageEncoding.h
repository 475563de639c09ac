#pragma once
// Images through the image codecs: the colour space a decoded JPEG 2000
// image takes, and the samples and filters an image is encoded with. The
// codecs themselves (filters/ImageCodecs.h) know bytes and samples only.
#include "filters/ImageCodecs.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Core {

class Image;
class PDFObjectStream;

// What a JPEG 2000 decode for the image checks (empty without an image):
// the image's colour space is adjusted to the number of components decoded
// (its own space when that has them, the base of an Indexed space that has
// them, else DeviceCMYK, DeviceRGB or DeviceGray for 4, 3 or 1), and a count
// no colour space takes fails the decode.
ComponentCheck ImageComponentCheck(Image* image);

// Encoders for images with 1 or 3 components (grey, or anything converted to
// RGB through its colour space); 8-bit samples. `qualityIndex` 0 to 4 picks
// JPEG quality 50, 75, 80, 95 or 100 (any other: libjpeg's default, 75).
bool EncodeDCT(Image& image, int32_t qualityIndex, uint8_t*& out, int32_t& outLength);
// JP2 with the irreversible (9/7) wavelet. `rateIndex` 0 to 4 picks a target
// size of 2.4, 4, 6, 9 or 10.7 percent of the uncompressed samples (any
// other: no rate limit); a tile size from 128 to 2048 makes square tiles of
// that size. Fails when the result is larger than the samples plus 448 bytes.
bool EncodeJPX(Image& image, int32_t rateIndex, int32_t tileSize, uint8_t*& out, int32_t& outLength);

// The image encoded with a filter kind (numbering of
// PDFObjectStream::GetFilterKind) into a new stream in load state 2 whose
// /Filter names the kind actually used; null on failure. Kinds 1, 2 and 5
// encode the samples as stored with ASCIIHex, ASCII85 or RunLength; 8 and 9
// encode JPEG or JPEG 2000 when the colour space has 1 or 3 components and
// fall back to Flate otherwise; every other kind is Flate.
std::unique_ptr<PDFObjectStream> EncodeImageByKind(int32_t qualityIndex, int32_t filterKind, int32_t tileSize,
    Image& image);
// The same without the lossy choices: 1, 2 and 5 as above, anything else
// Flate (lossless at every bit depth).
std::unique_ptr<PDFObjectStream> EncodeImageLossless(Image& image, int32_t filterKind);

// True when the image has no /Decode pairs and 8 bits per component, so its
// samples can be copied as they are.
bool IsDirectImageData(const Image& image);
// The (min, max) pairs that map the image's samples: its own /Decode pairs;
// else (0, 2^bpc - 1) for an Indexed space (a sample is its index); else the
// colour space's component ranges.
std::vector<std::pair<float, float>> GetImageDecodeRanges(const Image& image);

} // namespace Core
