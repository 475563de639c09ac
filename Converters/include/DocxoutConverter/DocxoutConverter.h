// The "DocxoutConverter" service of the docxout module: its two entries in
// table order, as callers reach them through the service-object record.
//
//   int32_t Convert(ServiceObject* self, Docxout::ConvertBlock parameters);
//   int32_t ShowResult(ServiceObject* self, const char16_t* path, uint32_t openInWord);
#pragma once

#include "converter/ConvertParameters.h"

#include <cstdint>

namespace Docxout {

inline constexpr char kServiceName[] = "DocxoutConverter";
inline constexpr uint32_t kConvertEntry = 0;
inline constexpr uint32_t kShowResultEntry = 1;

// The parameter block as the entry takes it by value: the fourteen words of
// Converter::ConvertParameters, in their order, as a plain aggregate (a
// by-value argument of the call-by-name list must be one).
struct ConvertBlock : Converter::ConvertBlockHead {
    uint32_t saveThroughOffice;
};

inline Converter::ConvertParameters ToConvertParameters(const ConvertBlock& block)
{
    return Converter::ToConvertParameters(block, block.saveThroughOffice);
}

} // namespace Docxout
