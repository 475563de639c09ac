// The "XlsxoutConverter" service of the xlsxout module: its two entries in
// table order, as callers reach them through the service-object record.
//
//   int32_t Convert(ServiceObject* self, Xlsxout::ConvertBlock parameters);
//   int32_t ShowResult(ServiceObject* self, const char16_t* path);
#pragma once

#include "converter/ConvertParameters.h"

#include <cstdint>

namespace Xlsxout {

inline constexpr char kServiceName[] = "XlsxoutConverter";
inline constexpr uint32_t kConvertEntry = 0;
inline constexpr uint32_t kShowResultEntry = 1;

// The fourteen words of Converter::ConvertParameters as a plain aggregate;
// the last word's low byte asks for the office.
struct ConvertBlock : Converter::ConvertBlockHead {
    uint32_t useExcel;
};

inline Converter::ConvertParameters ToConvertParameters(const ConvertBlock& block)
{
    // Only the low byte of the word is read.
    return Converter::ToConvertParameters(block, block.useExcel & 0xFFu);
}

} // namespace Xlsxout
