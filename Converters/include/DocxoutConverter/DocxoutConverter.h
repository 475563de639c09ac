// The "DocxoutConverter" service of the docxout module: Convert takes the
// parameter block by value, ShowResult the document's path and whether to
// show it in the office (DocxoutApi holds its slots, entry types and calls).
#pragma once

#include "converter/ConvertParameters.h"

#include <service-common/SlotLists.h>

#include <cstdint>
#include <type_traits>

namespace Docxout {

inline constexpr char kServiceName[] = "DocxoutConverter";

// The parameter block as the entry takes it by value: the fourteen words of
// Converter::ConvertParameters, in their order, as a plain aggregate (a
// by-value argument of the call-by-name list must be one).
struct ConvertBlock {
    CONVERTER_BLOCK_HEAD_WORDS
    uint32_t saveThroughOffice;
};
static_assert(std::is_standard_layout_v<ConvertBlock> && std::is_trivially_copyable_v<ConvertBlock>);

inline Converter::ConvertParameters ToConvertParameters(const ConvertBlock& block)
{
    return Converter::ToConvertParameters(block, block.saveThroughOffice);
}

} // namespace Docxout

#define DOCXOUT_CONVERTER_SLOTS(X)                                                                                     \
    X(0, Convert, ENTRY, (Docxout::ConvertBlock parameters))                                                           \
    X(1, ShowResult, ENTRY, (const char16_t* path, uint32_t openInWord))

namespace DocxoutApi {
SO_DECLARE_SLOTS("DocxoutConverter", DOCXOUT_CONVERTER_SLOTS)
} // namespace DocxoutApi
