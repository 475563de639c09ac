// The entry of "FolioinConverter": Convert takes the parameter block by
// value and answers an EBookConvertResult (folioin/FolioinConverterService.h).
#pragma once
#include "folioin/FolioinConverterService.h"

#include <service-common/SlotLists.h>

#define FOLIOIN_CONVERTER_SLOTS(X) X(0, Convert, ENTRY, (Converter::EBookConvertParameters parameters))

namespace FolioinApi {
SO_DECLARE_SLOTS("FolioinConverter", FOLIOIN_CONVERTER_SLOTS)
} // namespace FolioinApi
