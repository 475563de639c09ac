// The "DocxoutConverter" service of the docxout module: Convert takes the
// parameter block by value, ShowResult the document's path and whether to
// show it in the office (DocxoutApi holds its slots, entry types and calls).
#pragma once

#include "converter/ConvertParameters.h"

#include <service-common/SlotLists.h>

#include <cstdint>

namespace Docxout {

inline constexpr char kServiceName[] = "DocxoutConverter";

// The parameter block as the entry takes it by value: the fourteen words of
// Converter::ConvertParameters, in their order, as a plain aggregate (a
// by-value argument of the call-by-name list must be one).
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
    uint32_t saveThroughOffice;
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
    parameters.saveThroughOffice = block.saveThroughOffice;
    return parameters;
}

} // namespace Docxout

#define DOCXOUT_CONVERTER_SLOTS(X)                                                                                     \
    X(0, Convert, ENTRY, (Docxout::ConvertBlock parameters))                                                           \
    X(1, ShowResult, ENTRY, (const char16_t* path, uint32_t openInWord))

namespace DocxoutApi {
SO_DECLARE_SLOTS("DocxoutConverter", DOCXOUT_CONVERTER_SLOTS)
} // namespace DocxoutApi
