// The thumbnail maker of "BLService" (its entry 2): entry 5 draws a page of
// a "BLDocument" on white into a bitmap of at most the given size, aspect
// kept; the image it gives tells its size (entry 1) and writes itself as a
// PNG file (entry 12).
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>
#include <vector>

namespace blservice {

SODetails::BasicServiceObjectPtr CreateThumbnailMaker();

// The width and height of a page of `pageWidth` x `pageHeight` points fit
// into `maxWidth` x `maxHeight`, aspect kept, each at least 1 (a part of a
// pixel counts as one).
void FitInto(double pageWidth, double pageHeight, int32_t maxWidth, int32_t maxHeight, int32_t* width, int32_t* height);

// Writes 8-bit RGB rows (width * 3 bytes each) as a PNG file; false when the
// file cannot be written.
bool WriteRgbPng(const char* path, const std::vector<uint8_t>& rgb, int32_t width, int32_t height);

} // namespace blservice
