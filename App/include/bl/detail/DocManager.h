// The "DocManager" interface: the document manager through which modules
// create, open and close documents, read the open dialog's filters and
// register converter factories. 14 entries; booleans in are the low byte of
// a 32-bit argument, booleans out one byte.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>

#include <cstdint>

namespace BLDocManagerApi {

constexpr const char* kServiceName = "DocManager";
constexpr const char* kInterfaceName = "BLDocManager";
// 14 entries of 4.
constexpr uint32_t kTableSize = 56;

enum Entry : uint32_t {
    kCreateDocument = 0,
    kNewDocument,
    kOpenDocument,
    kOpenDocumentEx,
    kCloseDocument,
    kInitRecentDocumentList,
    kGetRecentDocumentList,
    kGetOpenFilters,
    kGetOpenFormats,
    kRegisterScribwellFactory,
    kUnregisterScribwellFactory,
    kIsSupportedFormat,
    kIncreaseNewDocsIndex,
    kGetNewDocsIndex,
};

// Open flags, carried in every open-related event payload.
enum OpenFlags : int32_t {
    kOpenAsync = 0x01,
    kOpenSendEvents = 0x02,
    kOpenNoProgress = 0x04,
    kOpenRegister = 0x10,
    kOpenTempFile = 0x20,
    kOpenCloud = 0x40,
    kOpenNotRecent = 0x80,
};

// Flags of GetOpenFilters and GetOpenFormats.
enum FilterFlags : uint32_t {
    kFilterNoPdf = 0x01,
    kFilterNoConverters = 0x02,
    kFilterNoAllFiles = 0x04,
    kFilterNoAllSupported = 0x08,
    kFilterFactoryOption = 0x10,
};

// The password callback of an open: (context, out password) -> status.
using PasswordCallback = int32_t(SL_STDCALL*)(void* context, const char16_t** password);

struct OpenDocumentParams {
    const char16_t* path;
    uint32_t async; // low byte
    ServiceObject** outDocument;
};

struct OpenDocumentExParams {
    const char16_t* path;
    const char16_t* title; // empty or null: the file name gives the title
    int32_t flags;
    PasswordCallback passwordCallback;
    void* passwordContext;
    ServiceObject** outDocument; // required when synchronous
    int32_t* outId;              // may be null
};

using DocumentOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject** out);
using OpenDocumentFn = int32_t(SL_STDCALL*)(ServiceObject*, const OpenDocumentParams* params);
using OpenDocumentExFn = int32_t(SL_STDCALL*)(ServiceObject*, const OpenDocumentExParams* params);
using CloseDocumentFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t async, ServiceObject* document);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject*);
using FiltersFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t flags, char16_t* buffer, uint32_t capacity,
    uint32_t* outLength);
using FactoryFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* factory);
using IsSupportedFormatFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* extension, uint8_t* out);
using IntOutFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t* out);

inline constexpr auto& CreateDocument = SODetails::EntryProxy<DocumentOutFn, kCreateDocument>::Call;
inline constexpr auto& NewDocument = SODetails::EntryProxy<DocumentOutFn, kNewDocument>::Call;
inline constexpr auto& OpenDocument = SODetails::EntryProxy<OpenDocumentFn, kOpenDocument>::Call;
inline constexpr auto& OpenDocumentEx = SODetails::EntryProxy<OpenDocumentExFn, kOpenDocumentEx>::Call;
inline constexpr auto& CloseDocument = SODetails::EntryProxy<CloseDocumentFn, kCloseDocument>::Call;
inline constexpr auto& InitRecentDocumentList = SODetails::EntryProxy<NoArgumentFn, kInitRecentDocumentList>::Call;
inline constexpr auto& GetRecentDocumentList = SODetails::EntryProxy<DocumentOutFn, kGetRecentDocumentList>::Call;
inline constexpr auto& GetOpenFilters = SODetails::EntryProxy<FiltersFn, kGetOpenFilters>::Call;
inline constexpr auto& GetOpenFormats = SODetails::EntryProxy<FiltersFn, kGetOpenFormats>::Call;
inline constexpr auto& RegisterScribwellFactory = SODetails::EntryProxy<FactoryFn, kRegisterScribwellFactory>::Call;
inline constexpr auto& UnregisterScribwellFactory = SODetails::EntryProxy<FactoryFn, kUnregisterScribwellFactory>::Call;
inline constexpr auto& IsSupportedFormat = SODetails::EntryProxy<IsSupportedFormatFn, kIsSupportedFormat>::Call;
inline constexpr auto& IncreaseNewDocsIndex = SODetails::EntryProxy<NoArgumentFn, kIncreaseNewDocsIndex>::Call;
inline constexpr auto& GetNewDocsIndex = SODetails::EntryProxy<IntOutFn, kGetNewDocsIndex>::Call;

} // namespace BLDocManagerApi

// A converter factory as the manager calls it (an outside object), and the
// converter it makes.
namespace ScribwellFactoryApi {

enum Entry : uint32_t {
    kCreateConverter = 0,
    kIsFormatSupported,
    kGetFilterText,
    kGetFormatPatterns,
};

using CreateConverterFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* extension, ServiceObject** out);
using IsFormatSupportedFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* extension, uint8_t* out);
using TextFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t** out, uint32_t option);

} // namespace ScribwellFactoryApi

namespace ScribwellConverterApi {

enum Entry : uint32_t { kConvertFile = 0 };

using ConvertFileFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* source, const char16_t* target,
    ServiceObject* controller);

} // namespace ScribwellConverterApi

// The document manager's own events besides the document events.
namespace BLDocManagerTasks {
inline constexpr const char* kOpenDocument = "Task_OpenDocument";
inline constexpr const char* kCloseDocument = "Task_CloseDocument";
} // namespace BLDocManagerTasks
