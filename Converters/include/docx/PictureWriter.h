// Raster images and vector drawings as VML elements of the page's picture
// block. A picture's bytes travel as a media part of the package (DOCX
// body: the shape's v:imagedata names its relationship) or as Base64 in a
// w:binData element that the v:image names (2003 body). A drawing's
// segments are replayed into the VML path builder, which writes one
// v:shape with its path.
#pragma once

#include "converter/ExtractedObjects.h"
#include "converter/PathSegments.h"
#include "docx/GlobalContext.h"
#include "docx/Utf16Stream.h"
#include "docx/VmlShape.h"

#include <cstdint>
#include <string>

namespace Converter::WordConverter {

// Base64 with the standard alphabet and no padding: a last group of one
// or two bytes ends in two or three characters whose bits beyond the data
// are set to 1.
std::u16string EncodeBase64Unpadded(const uint8_t* data, size_t size);

void InitImageShape(VmlShape& shape, const ObjectFrame& placement, int32_t zIndex, const LinkPtr& link);
// The 2003 dialect's v:image; false when the stream refused it.
bool WriteImageElement(VmlShape& shape);
// The DOCX dialect's v:shape with its v:imagedata; false when the stream
// refused it.
bool WriteImageShape(VmlShape& shape, const std::u16string& relationshipId);
bool WriteBinDataFromMemory(Common::Utf16Stream& out, const std::u16string& name, const uint8_t* data, size_t size);
// False, and nothing written, when the file does not exist.
bool WriteBinDataFromFile(Common::Utf16Stream& out, const std::u16string& path, const std::u16string& name);

// JPEG bytes held in memory. Throws CriticalPageException when the media
// file cannot be written.
void WriteRasterImage(Common::Utf16Stream& out, GlobalContext& context, const uint8_t* data, size_t size,
    const ObjectFrame& placement, int32_t zIndex, const LinkPtr& link);
// A temporary image file, consumed: released and deleted once its picture
// is written. When it cannot be copied into the package, no shape and no
// media entry are written and the file stays held until the locker lets go.
void WriteImageFile(Common::Utf16Stream& out, GlobalContext& context, const std::u16string& path,
    const ObjectFrame& placement, int32_t zIndex, const LinkPtr& link);

void InitVectorShape(VmlShape& shape, const GraphicsParametrs& parameters, int32_t zIndex, const LinkPtr& link);
void WriteVectorImage(Common::Utf16Stream& out, const PathList& segments, int32_t zIndex,
    const GraphicsParametrs& parameters, const LinkPtr& link);

} // namespace Converter::WordConverter
