// Turns a bitmap of the graphics service into a PDF image XObject, and into
// an image element sized by the bitmap's resolution, through the document
// model's content tables.
//
// The bitmap is read through its entries (pixel format 0, size 1,
// resolution 2 and 3, palette 5, lock 6 and unlock 7) and its palette's
// colours (palette entry 2). The pixel formats are numbered as
// `ImagePixelFormat` lists them. Colour formats become DeviceRGB 8-bit
// images, one-byte formats DeviceGray 8-bit, one-bit formats DeviceGray
// 1-bit; the formats that carry an alpha (straight or premultiplied ARGB,
// and the indexed ones through their palette) get an 8-bit soft mask only
// when some alpha is below 255.
//
// Nothing throws out of these functions: each returns a status and, on a
// failure, stores its text as the calling thread's last error.
#pragma once
#include <ZURA/HFTTypes.h>
#include <ZURA/PDEContentHFT.h>

#include <cstdint>

struct ServiceObject;

namespace domainset {

// The pixel formats a bitmap reports (entry 0) and the builder reads.
enum ImagePixelFormat : int32_t {
    kPixelBgr24 = 1,    // blue, green, red
    kPixelPbgra32 = 2,  // blue, green, red, alpha; colours premultiplied by alpha
    kPixelBgra32 = 3,   // blue, green, red, alpha; straight alpha
    kPixelBgrx32 = 4,   // blue, green, red, one byte that is ignored
    kPixelMask8 = 5,    // one byte, written as an image mask
    kPixelIndexed8 = 6, // one palette-index byte
    kPixelGray8 = 7,    // one gray byte
    kPixelMask1 = 8,    // one bit, most significant first, written as an image mask
    kPixelIndexed1 = 9, // one palette-index bit
    kPixelGray1 = 10,   // one gray bit
};

// The status of a bitmap whose pixel format is none of the above: no image
// is made.
inline constexpr int32_t kImageFormatNotSupported = 0x80004;

// The resolution, in dots per inch, at which a bitmap is placed when it
// reports none (0, negative or not finite).
inline constexpr float kFallbackResolution = 72.0f;

// The tables the builder calls: the content-read table ("PDEReadService")
// and the content-write table ("PDEWriteService").
struct ImageBuilderTables {
    HFTTable read = nullptr;
    HFTTable write = nullptr;
};

// Builds the image XObject of `bitmap` into `*out` (the caller releases it
// through the read table's XObject release entry). 0 on success; 3 for a
// null argument or table, or a width or height of 0 or less;
// kImageFormatNotSupported for an unknown pixel format; a too large image
// fails with 4; any other failure of the bitmap or of a table entry is
// returned with its own code. `*out` stays null on every failure.
int32_t BuildImageXObject(ServiceObject* bitmap, const ImageBuilderTables& tables, PDEXObject* out) noexcept;

// The image element of `bitmap` (PDEImageCreate over BuildImageXObject's
// XObject) with the matrix [width x 72 / dpiX, 0, 0, height x 72 / dpiY, 0,
// 0]: the bitmap's size in points at its resolution, at the origin; a
// resolution the bitmap does not report or that is not usable counts as
// kFallbackResolution. The caller owns the element (release through the
// read table's element release entry). Same statuses as BuildImageXObject.
int32_t CreateImageElement(ServiceObject* bitmap, const ImageBuilderTables& tables, PDEElement* out) noexcept;

} // namespace domainset
