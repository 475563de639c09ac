// Helpers the colour-space sources share; not part of the colour-space
// interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Core {

class ColorSpace;
class PDFObject;
class PDFObjectArray;
class Repository;

// Element index of an array object (not resolved); null otherwise.
PDFObject* ColorSpaceElement(PDFObject* object, size_t index);
// The space the object names, through the repository; null for null.
std::shared_ptr<ColorSpace> NestedColorSpace(Repository& repository, PDFObject* object);
// A value from 0 to 1 as a byte, clamped first, truncated.
uint8_t UnitToByte(float value);
// Adds the array as a new indirect object and returns its reference.
std::unique_ptr<PDFObject> SaveNewArray(Repository& repository, std::shared_ptr<PDFObjectArray> array);

} // namespace Core
