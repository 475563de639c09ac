// The "DocManager" interface: the document manager through which modules
// create, open and close documents, read the open dialog's filters and
// register converter factories. 14 entries; booleans in are the low byte of
// a 32-bit argument, booleans out one byte.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>
#include <type_traits>

namespace BLDocManagerApi {
struct OpenDocumentParams;
struct OpenDocumentExParams;
} // namespace BLDocManagerApi

// GetOpenFilters and GetOpenFormats take BLDocManagerApi::FilterFlags and
// write at most `capacity` units into the buffer (the length needed into
// outLength).
#define BL_DOC_MANAGER_SLOTS(X)                                                                                        \
    X(0, CreateDocument, ENTRY, (ServiceObject * *out))                                                                \
    X(1, NewDocument, ENTRY, (ServiceObject * *out))                                                                   \
    X(2, OpenDocument, ENTRY, (const BLDocManagerApi::OpenDocumentParams* params))                                     \
    X(3, OpenDocumentEx, ENTRY, (const BLDocManagerApi::OpenDocumentExParams* params))                                 \
    X(4, CloseDocument, ENTRY, (uint32_t async, ServiceObject * document))                                             \
    X(5, InitRecentDocumentList, ENTRY, ())                                                                            \
    X(6, GetRecentDocumentList, ENTRY, (ServiceObject * *out))                                                         \
    X(7, GetOpenFilters, ENTRY, (uint32_t flags, char16_t* buffer, uint32_t capacity, uint32_t* outLength))            \
    X(8, GetOpenFormats, ENTRY, (uint32_t flags, char16_t* buffer, uint32_t capacity, uint32_t* outLength))            \
    X(9, RegisterScribwellFactory, ENTRY, (ServiceObject * factory))                                                   \
    X(10, UnregisterScribwellFactory, ENTRY, (ServiceObject * factory))                                                \
    X(11, IsSupportedFormat, ENTRY, (const char16_t* extension, uint8_t* out))                                         \
    X(12, IncreaseNewDocsIndex, ENTRY, ())                                                                             \
    X(13, GetNewDocsIndex, ENTRY, (int32_t * out))

// A converter factory as the manager calls it (an outside object): the
// converter for a file extension, whether it reads the extension, and its
// open dialog's filter text and file patterns (option: the flags of
// GetOpenFilters).
#define SCRIBWELL_FACTORY_SLOTS(X)                                                                                     \
    X(0, CreateConverter, ENTRY, (const char16_t* extension, ServiceObject** out))                                     \
    X(1, IsFormatSupported, ENTRY, (const char16_t* extension, uint8_t* out))                                          \
    X(2, GetFilterText, ENTRY, (const char16_t** out, uint32_t option))                                                \
    X(3, GetFormatPatterns, ENTRY, (const char16_t** out, uint32_t option))

// The converter a factory makes: writes the source file as a PDF at target,
// reporting through the task controller.
#define SCRIBWELL_CONVERTER_SLOTS(X)                                                                                   \
    X(0, ConvertFile, ENTRY, (const char16_t* source, const char16_t* target, ServiceObject* controller))

namespace BLDocManagerApi {

constexpr const char* kServiceName = "DocManager";
constexpr const char* kInterfaceName = "BLDocManager";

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

SO_DECLARE_SLOTS("BLDocManager", BL_DOC_MANAGER_SLOTS)
using Entry = Slot;

// The types several entries share.
using DocumentOutFn = CreateDocumentFn;
using NoArgumentFn = InitRecentDocumentListFn;
using FiltersFn = GetOpenFiltersFn;
using FactoryFn = RegisterScribwellFactoryFn;
using IntOutFn = GetNewDocsIndexFn;
static_assert(std::is_same_v<DocumentOutFn, GetRecentDocumentListFn>);
static_assert(std::is_same_v<FiltersFn, GetOpenFormatsFn>);
static_assert(std::is_same_v<FactoryFn, UnregisterScribwellFactoryFn>);
static_assert(std::is_same_v<NoArgumentFn, IncreaseNewDocsIndexFn>);

} // namespace BLDocManagerApi

namespace ScribwellFactoryApi {

SO_DECLARE_SLOTS("ScribwellFactory", SCRIBWELL_FACTORY_SLOTS)
using Entry = Slot;
using TextFn = GetFilterTextFn;
static_assert(std::is_same_v<TextFn, GetFormatPatternsFn>);

} // namespace ScribwellFactoryApi

namespace ScribwellConverterApi {

SO_DECLARE_SLOTS("ScribwellConverter", SCRIBWELL_CONVERTER_SLOTS)
using Entry = Slot;

} // namespace ScribwellConverterApi

// The document manager's own events besides the document events.
namespace BLDocManagerTasks {
inline constexpr const char* kOpenDocument = "Task_OpenDocument";
inline constexpr const char* kCloseDocument = "Task_CloseDocument";
} // namespace BLDocManagerTasks
