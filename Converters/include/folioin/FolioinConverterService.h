// The "FolioinConverter" service: one entry, Convert, that turns an e-book
// (FB2, EPUB, HTML or plain text) into a Letter-sized PDF document on the
// caller's thread and answers how it went. Its parameter block and result
// codes are shared with the modules and programs that call it; its slot
// list is in folioin/FolioinConverterSlots.h.
#pragma once

#include "converter/ConvertParameters.h"
#include "platform/abi.h"

#include <cstdint>

struct ServiceObject;

namespace Converter {

inline constexpr const char kFolioinConverterName[] = "FolioinConverter";

// The block Convert takes by value: eight words. Text is UTF-16.
struct EBookConvertParameters {
    const char16_t* inputPath = nullptr;
    // The first part document is saved here from its first save on.
    const char16_t* outputPath = nullptr;
    // May be null: no progress and nobody can cancel.
    const ProgressCallbacks* progressCallbacks = nullptr;
    void* progressContext = nullptr;
    // The core's temporary folder; the book's working folder and the part
    // files of the second and later workers are made in it.
    const char16_t* tempFolder = nullptr;
    const char16_t* appDataFolder = nullptr;
    // Its "resources" folder is the core's resource folder, which holds the
    // part documents' template ("Templates/empty.template").
    const char16_t* applicationFolder = nullptr;
    // Written as both Creator and Producer of the PDF.
    const char16_t* applicationName = nullptr;
};

// What Convert answers (besides the framework's 3 for a missing path and 4
// for a standard exception that left the conversion).
enum EBookConvertResult : int32_t {
    kEBookConvertOk = 0,
    // Failure or cancellation.
    kEBookConvertFailed = 0xD0002,
    // An EPUB whose encryption the e-book engine does not read.
    kEBookConvertEncrypted = 0xD0003,
};

} // namespace Converter
