// The parameter block of a converter's "Convert" method, the host's table of
// progress callbacks it names, and the result codes a conversion ends with.
// Pointers, strings and callbacks are pointer-sized; text is UTF-16.
#pragma once

#include "platform/abi.h"

#include <cstdint>

namespace Converter {

// The host's progress table: plain function pointers, each taking the
// context of the parameter block first. Slots the converters never call stay
// in place so that the table keeps the host's layout; any entry may be null.
struct ProgressCallbacks {
    void* reserved0;
    void(SL_STDCALL* Begin)(void* context);
    void(SL_STDCALL* End)(void* context, int32_t result);
    void(SL_STDCALL* SetRange)(void* context, int32_t minimum, int32_t maximum);
    void* reserved4;
    void(SL_STDCALL* SetPercent)(void* context, int32_t percent);
    void* reserved6;
    void* reserved7;
    // Non-zero: the user cancelled.
    uint8_t(SL_STDCALL* IsCancelled)(void* context);
};

// Asked after a cancel whether the pages converted so far are to be saved;
// non-zero answers yes. Takes the caller's value of the parameter block.
using PartialSaveCallback = uint8_t(SL_STDCALL*)(uintptr_t callerValue);
// Told that the Office application shows a dialog of its own.
using OfficeDialogCallback = void(SL_STDCALL*)(uintptr_t callerValue);

// The fourteen arguments of "Convert", in their order. The base converter
// reads the first ten; the format's driver reads the rest.
struct ConvertParameters {
    const char16_t* inputPath = nullptr;
    // 0-based, inclusive; a last page past the document means "to the end".
    uint32_t firstPage = 0;
    uint32_t lastPage = 0;
    const ProgressCallbacks* progress = nullptr;
    void* progressContext = nullptr;
    // Tried only after the empty password failed.
    const char16_t* password = nullptr;
    const char16_t* applicationDataFolder = nullptr;
    const char16_t* temporaryFolder = nullptr;
    // The core's resources are under its "resources" folder.
    const char16_t* applicationFolder = nullptr;
    PartialSaveCallback partialSave = nullptr;
    // Handed unchanged to the partial-save and Office dialog callbacks.
    uintptr_t callerValue = 0;
    const char16_t* outputPath = nullptr;
    OfficeDialogCallback officeDialog = nullptr;
    // Non-zero: save through the installed Office application.
    uint32_t saveThroughOffice = 0;
};

// The first thirteen words of "Convert" as the services' entries take them
// by value, in ConvertParameters' order: each service's block spells them
// with this list and adds the fourteenth word under its own name (it asks
// for the office). A list rather than a base class: a block with a base
// holding members is not standard-layout, and a by-value argument of the
// call-by-name list must be a plain aggregate.
#define CONVERTER_BLOCK_HEAD_WORDS                                                                                     \
    const char16_t* inputPath;                                                                                         \
    uint32_t firstPage;                                                                                                \
    uint32_t lastPage;                                                                                                 \
    const Converter::ProgressCallbacks* progress;                                                                      \
    void* progressContext;                                                                                             \
    const char16_t* password;                                                                                          \
    const char16_t* applicationDataFolder;                                                                             \
    const char16_t* temporaryFolder;                                                                                   \
    const char16_t* applicationFolder;                                                                                 \
    Converter::PartialSaveCallback partialSave;                                                                        \
    uintptr_t callerValue;                                                                                             \
    const char16_t* outputPath;                                                                                        \
    Converter::OfficeDialogCallback officeDialog;

// The parameters of a block's words, the fourteenth given as it is to be read.
template <class Block>
ConvertParameters ToConvertParameters(const Block& block, uint32_t saveThroughOffice)
{
    ConvertParameters parameters;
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
    parameters.saveThroughOffice = saveThroughOffice;
    return parameters;
}

// What Run answers (and reports through End where the run gets that far).
enum ConvertResult : int32_t {
    kConvertOk = 0,
    // The input could not be opened: no document, a wrong password, a
    // damaged file or one without pages.
    kConvertNoDocument = 0x70002,
    // The driver could not prepare its output.
    kConvertPrepareFailed = 0x70003,
    kConvertCancelledPartialSaved = 0x70005,
    kConvertCancelledNothingSaved = 0x70006,
    // A driver gave the document up.
    kConvertCriticalDocumentError = 0x70008,
};

} // namespace Converter
