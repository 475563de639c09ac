// The thumbnail maker of "BLService" (its entries in bl/BLServiceSlots.h).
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
