// The "DocxoutConverter" service of the docxout module: its two entries in
// table order, as callers reach them through the service-object record.
//
//   int32_t Convert(ServiceObject* self, Converter::ConvertParameters parameters);
//   int32_t ShowResult(ServiceObject* self, const char16_t* path, uint32_t openInWord);
#pragma once

#include "converter/ConvertParameters.h"

#include <cstdint>

namespace Docxout {

inline constexpr char kServiceName[] = "DocxoutConverter";
inline constexpr uint32_t kConvertEntry = 0;
inline constexpr uint32_t kShowResultEntry = 1;

} // namespace Docxout
