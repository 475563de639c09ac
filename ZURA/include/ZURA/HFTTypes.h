/* The ground rules every function table of the document model shares: the
 * calling convention, the text and boolean types, the result codes, the
 * opaque handle types, the shared entries and the four services that hand
 * the tables out. The module and its clients compile the same header, so
 * both sides agree on every word that crosses between them.
 *
 * Decisions for 64-bit builds:
 * - UTF-16 text is char16_t, zero-terminated unless an entry takes a count;
 * - records that begin with their own size carry sizeof of the record as
 *   compiled here, and the entries check it against sizeof;
 * - an entry that takes or gives a pointer takes a pointer-sized word; a
 *   slot never shares its function with another only because two argument
 *   lists had the same 32-bit layout;
 * - ZURA_STDCALL is empty: x86-64 has one calling convention. */
#pragma once

#include <platform/abi.h>

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#include <uchar.h>
#endif

#define ZURA_STDCALL SL_STDCALL

#ifdef __cplusplus
extern "C" {
#endif

struct ServiceObject;

/* A boolean out: one byte holding 0 or 1. Booleans in are the low byte of
 * a 32-bit argument. */
typedef uint8_t PDBool;

/* Result codes of the entries. */
enum PDResult {
    PD_OK = 0,
    PD_NOT_SUPPORTED = 1, /* or the object has no such part */
    PD_MISSING_PART = 2,  /* no form, annotation list, outline ... */
    PD_BAD_ARGUMENT = 3,  /* null handle or pointer, wrong record size, value out of its set */
    PD_FAILED = 4,        /* failed without a more precise reason */
    PD_OUT_OF_RANGE = 5,  /* index out of range */
    PD_NOT_FOUND = 6,
    PD_NOT_AUTHORIZED = 7, /* wrong password, permission not granted */
    PD_ALREADY_PRESENT = 8,
    PD_BUFFER_TOO_SMALL = 9, /* the full length is still written */
    PD_STOPPED = 10,         /* a callback asked to stop, or the user cancelled */
    PD_OPEN_FAILED = 0x20004,
    PD_SAVE_REOPEN_FAILED = 0x20005,
    PD_SAVE_WRITE_FAILED = 0x20006,
    PD_CREATE_FAILED = 0x20007,
    PD_SAVE_REPLACE_FAILED = 0x20008,
    PD_SAVE_TARGET_FAILED = 0x20009,
    PD_WRONG_KIND = 0x2000a,
    PD_FONT_MISSING = 0x2000b,
    PD_SAVE_NO_PAGES = 0x2000c,
    PD_SUBSTITUTE_FONT_USED = 0x2000d,
    PD_NO_SYSTEM_FONT = 0x2000e
};

/* One slot of a table and a table: an array of entry addresses, each cast
 * to its own Proc type before the call. */
typedef void (*HFTEntry)(void);
typedef HFTEntry* HFTTable;

/* Opaque handles. Each is a reference-counted record of the module; the
 * caller owns every handle an entry gives and releases it through the
 * kind's Release slot. */
typedef struct _PDDocRec* PDDoc;
typedef struct _PDPageRec* PDPage;
typedef struct _PDAnnotRec* PDAnnot;
typedef struct _PDActionRec* PDAction;
typedef struct _PDDestRec* PDDest;
typedef void* HFTHandle;

/* The shared entries (several slots each). */
typedef void ZURA_STDCALL HFTHandleAddRefProc(HFTHandle handle);
typedef void ZURA_STDCALL HFTHandleReleaseProc(HFTHandle handle);
typedef PDBool ZURA_STDCALL HFTHandleEqualProc(HFTHandle a, HFTHandle b);
typedef int32_t ZURA_STDCALL HFTHandleCompareProc(HFTHandle a, HFTHandle b);
typedef int32_t ZURA_STDCALL HFTReturnNotSupported2Proc(void*, void*);
typedef int32_t ZURA_STDCALL HFTReturnNotSupported3Proc(void*, void*, void*);
typedef int32_t ZURA_STDCALL HFTReturnNotSupported4Proc(void*, void*, void*, void*);
typedef int32_t ZURA_STDCALL HFTReturnNotSupported5Proc(void*, void*, void*, void*, void*);
typedef int32_t ZURA_STDCALL HFTCheckedNotSupported2Proc(HFTHandle handle, void* out);
typedef int32_t ZURA_STDCALL HFTCheckedNotSupported3Proc(HFTHandle handle, void* ignored, void* out);

/* The one method of the four table services: the address of the service's
 * table, built on the first call and the same on every later one. The
 * table lives as long as the service object. The services' tables are made
 * from this list, X(slot, Name, kind, (parameters after the object)), and
 * the module that serves them checks the type and slot number below
 * against it. */
#define ZURA_HFT_SERVICE_SLOTS(X) X(0, ProvideHFT, ENTRY, (HFTTable * table))
typedef int32_t(SL_STDCALL* ProvideHFTFn)(struct ServiceObject* service, HFTTable* table);

#ifdef __cplusplus
} /* extern "C" */

namespace ZURA {

// The four services, in the order the module registers them.
inline constexpr const char* kDocgraphServiceName = "DocgraphService";
inline constexpr const char* kPDEReadServiceName = "PDEReadService";
inline constexpr const char* kPDEWriteServiceName = "PDEWriteService";
inline constexpr const char* kAcroFormServiceName = "AcroFormService";
inline constexpr const char* kDocgraphInterfaceName = "DocgraphHFTService";
inline constexpr const char* kPDEReadInterfaceName = "PDEReadHFTService";
inline constexpr const char* kPDEWriteInterfaceName = "PDEWriteHFTService";
inline constexpr const char* kAcroFormInterfaceName = "AcroFormHFTService";
// ProvideHFT is entry 0 of each service.
inline constexpr uint32_t kProvideHFTEntry = 0;

} // namespace ZURA
#endif
