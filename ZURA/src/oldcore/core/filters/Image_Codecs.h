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
#include <memory>
#include <utility>
#include <vector>

namespace Core {

class Image;
class PDFObjectStream;

// Decodes JPEG, JP2 or a raw JPEG 2000 codestream, told apart by their first
// bytes. The samples hold the colour components only: alpha channels (the
// soft mask of an image with /SMaskInData) are left out. With an image, its
// colour space is adjusted to the number of components decoded (see the
// .cpp), and a count no colour space takes fails. False leaves out null and 0.
bool DecodeImageCodestream(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength, Image* image);

// Decodes embedded JBIG2 data (the /JBIG2Globals bytes, when any, already
// placed before it). Data whose segments ask for more work than their page
// can show is refused before decoding (Jbig2_Segments.h). On failure `out`
// holds whatever page was produced.
bool DecodeJBIG2(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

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

// Copies `count` RGB pixels: with `fourBytes` each becomes B G R 255 (`swap`)
// or 255 R G B; without it B G R (`swap`) or R G B unchanged.
void ConvertRGBRow(const uint8_t* rgb, int32_t count, bool fourBytes, bool swap, uint8_t* out);

} // namespace Core
