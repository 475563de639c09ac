// The "XlsxoutConverter" service of the xlsxout module: Convert takes the
// parameter block by value, ShowResult the workbook's path (XlsxoutApi holds
// its slots, entry types and calls).
#pragma once

#include "converter/ConvertParameters.h"

#include <service-common/SlotLists.h>

#include <cstdint>

namespace Xlsxout {

inline constexpr char kServiceName[] = "XlsxoutConverter";

// The fourteen words of Converter::ConvertParameters as a plain aggregate;
// the last word's low byte asks for the office.
struct ConvertBlock {
    const char16_t* inputPath;
    uint32_t firstPage;
    uint32_t lastPage;
    const Converter::ProgressCallbacks* progress;
    void* progressContext;
    const char16_t* password;
    const char16_t* applicationDataFolder;
    const char16_t* temporaryFolder;
    const char16_t* applicationFolder;
    Converter::PartialSaveCallback partialSave;
    uintptr_t callerValue;
    const char16_t* outputPath;
    Converter::OfficeDialogCallback officeDialog;
    uint32_t useExcel;
};

inline Converter::ConvertParameters ToConvertParameters(const ConvertBlock& block)
{
    Converter::ConvertParameters parameters;
    parameters.inputPath = block.inputPath;
    parameters.firstPage = block.firstPage;
    parameters.lastPage = block.lastPage;
    parameters.progress = block.progress;
    parameters.progressContext = block.progressContext;
    parameters.password = block.password;
    parameters.applicationDataFolder = block.applicationDataFolder;
    parameters.temporaryFolder = block.temporaryFolder;
    parameters.applicationFolder = block.applicationFolder;
    parameters.partialSave = block.partialSave;
    parameters.callerValue = block.callerValue;
    parameters.outputPath = block.outputPath;
    parameters.officeDialog = block.officeDialog;
    // Only the low byte of the word is read.
    parameters.saveThroughOffice = block.useExcel & 0xFFu;
    return parameters;
}

} // namespace Xlsxout

#define XLSXOUT_CONVERTER_SLOTS(X)                                                                                     \
    X(0, Convert, ENTRY, (Xlsxout::ConvertBlock parameters))                                                           \
    X(1, ShowResult, ENTRY, (const char16_t* path))

namespace XlsxoutApi {
SO_DECLARE_SLOTS("XlsxoutConverter", XLSXOUT_CONVERTER_SLOTS)
} // namespace XlsxoutApi
