// The "XlsxoutConverter" service of the xlsxout module: Convert takes the
// parameter block by value, ShowResult the workbook's path (XlsxoutApi holds
// its slots, entry types and calls).
#pragma once

#include "converter/ConvertParameters.h"

#include <service-common/SlotLists.h>

#include <cstdint>
#include <type_traits>

namespace Xlsxout {

inline constexpr char kServiceName[] = "XlsxoutConverter";

// The fourteen words of Converter::ConvertParameters as a plain aggregate;
// the last word's low byte asks for the office.
struct ConvertBlock {
    CONVERTER_BLOCK_HEAD_WORDS
    uint32_t useExcel;
};
static_assert(std::is_standard_layout_v<ConvertBlock> && std::is_trivially_copyable_v<ConvertBlock>);

inline Converter::ConvertParameters ToConvertParameters(const ConvertBlock& block)
{
    // Only the low byte of the word is read.
    return Converter::ToConvertParameters(block, block.useExcel & 0xFFu);
}

} // namespace Xlsxout

#define XLSXOUT_CONVERTER_SLOTS(X)                                                                                     \
    X(0, Convert, ENTRY, (Xlsxout::ConvertBlock parameters))                                                           \
    X(1, ShowResult, ENTRY, (const char16_t* path))

namespace XlsxoutApi {
SO_DECLARE_SLOTS("XlsxoutConverter", XLSXOUT_CONVERTER_SLOTS)
} // namespace XlsxoutApi
