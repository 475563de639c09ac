// The payloads of the document events: "BLDocManagerNotification" (the open,
// close and save events) and "BLDocumentPassword" (the password request).
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>
#include <type_traits>

// Flags out are one byte; GetDocumentOpenFlags writes the open's
// BLDocManagerApi::OpenFlags.
#define BL_DOC_MANAGER_NOTIFICATION_SLOTS(X)                                                                           \
    X(0, GetDocumentID, ENTRY, (int32_t * out))                                                                        \
    X(1, GetDocumentPath, ENTRY, (const char16_t** out))                                                               \
    X(2, HaveDocument, ENTRY, (uint8_t * out))                                                                         \
    X(3, GetDocument, ENTRY, (ServiceObject * *out))                                                                   \
    X(4, HaveError, ENTRY, (uint8_t * out))                                                                            \
    X(5, GetError, ENTRY, (ServiceObjectErrorInfo * out))                                                              \
    X(6, GetDocumentOpenFlags, ENTRY, (int32_t * out))

// The two entries move text in opposite directions, so their argument types differ by one level of
// pointer. SetPassword takes a pointer to UTF-16 text, while GetPassword takes the address of the
// caller's pointer and fills it in. No length goes with the text in either direction, and the
// table has no entry for releasing the pointer that GetPassword hands back.
#define BL_DOCUMENT_PASSWORD_SLOTS(X)                                                                                  \
    X(0, SetPassword, ENTRY, (const char16_t* password))                                                               \
    X(1, GetPassword, ENTRY, (const char16_t** out))

namespace BLDocManagerNotificationApi {

// The same text is passed to SO_DECLARE_SLOTS below as a separate literal, so a change to one
// needs the same change to the other. A namespace-scope constexpr pointer has internal linkage, so
// each source file that includes the header gets its own copy of it; compare interface names by
// their text, not by address.
constexpr const char* kInterfaceName = "BLDocManagerNotification";

// Turns the X rows into this namespace's Slot type and one function type per entry, such as
// GetDocumentIDFn, from which the aliases below are made. HaveDocument and HaveError write one
// byte, so a caller must pass a real uint8_t. If the address of an int32_t holding 0x11111111 were
// passed, an answer of 0 would change one byte and the integer would still read as true.
SO_DECLARE_SLOTS("BLDocManagerNotification", BL_DOC_MANAGER_NOTIFICATION_SLOTS)
using Entry = Slot;

// The types several entries share.
using IntOutFn = GetDocumentIDFn;
using TextOutFn = GetDocumentPathFn;
using FlagOutFn = HaveDocumentFn;
using ObjectOutFn = GetDocumentFn;
using ErrorOutFn = GetErrorFn;
// IntOutFn is taken from GetDocumentID but also serves GetDocumentOpenFlags, and both write an
// int32_t. The build stops here if one of the two rows gets a different parameter list.
static_assert(std::is_same_v<IntOutFn, GetDocumentOpenFlagsFn>);
// Ties HaveError to the one-byte result of HaveDocument. Widening just one of them would otherwise
// let a call through FlagOutFn write past the caller's single byte.
static_assert(std::is_same_v<FlagOutFn, HaveErrorFn>);

} // namespace BLDocManagerNotificationApi

namespace BLDocumentPasswordApi {

// Repeats the literal given to SO_DECLARE_SLOTS below; the two must stay equal. This namespace
// uses the same constant name as BLDocManagerNotificationApi, so qualify it where both are
// visible.
constexpr const char* kInterfaceName = "BLDocumentPassword";

// Declares slots 0 and 1 in the order of the table. The generated names, including Slot, live
// inside this namespace, which is why the same macro can be used for several interfaces in one
// header without clashes.
SO_DECLARE_SLOTS("BLDocumentPassword", BL_DOCUMENT_PASSWORD_SLOTS)
using Entry = Slot;

} // namespace BLDocumentPasswordApi

// The names of the document events sent through the notification service.
namespace BLDocumentEvents {
// The text ends in "_Open", as kOpen does, so a handler that serves several events must compare
// the whole string; a test of the ending would take one event for the other.
inline constexpr const char* kPrepareToOpen = "BLDocManager_Notification_Document_Prepare_To_Open";
// Sender and subscriber meet through this exact text, so changing it on one side alone breaks the
// link without a build error.
inline constexpr const char* kOpen = "BLDocManager_Notification_Document_Open";
// Declared inline, so the constant is one object across the source files of a program, unlike the
// kInterfaceName constants above.
inline constexpr const char* kClose = "BLDocManager_Notification_Document_Close";
// Shares the payload interface of the open and close events, so a handler can read it through the
// same BLDocManagerNotificationApi types.
inline constexpr const char* kSave = "BLDocManager_Notification_Document_Save";
// Has neither the prefix of the other names nor their payload: its object is a BLDocumentPassword.
// A handler that picks events by the common prefix would miss it, and reading its payload through
// the notification slots would call the wrong entries, since slot 0 is SetPassword here and
// GetDocumentID there.
inline constexpr const char* kShowPasswordDialog = "ShowPasswordDialog_Event";
} // namespace BLDocumentEvents
