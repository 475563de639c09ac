// The payloads of the document events: "BLDocManagerNotification" (the open,
// close and save events) and "BLDocumentPassword" (the password request).
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>

#include <cstdint>

namespace BLDocManagerNotificationApi {

// Typed access to two event payload objects, plus the names of the events they travel with. In
// each namespace an enum gives an entry's slot, a function type gives its signature, and an
// EntryProxy reference joins the two into something callers use like a function. A receiver takes
// the payload object from an event and reads it through these calls; the password payload can also
// be written.
constexpr const char* kInterfaceName = "BLDocManagerNotification";

// Only the first value is written out, the rest count up from it, so GetDocumentOpenFlags is slot
// 6. A name inserted in the middle would shift every later slot away from the table that objects
// provide.
enum Entry : uint32_t {
    kGetDocumentID = 0,
    kGetDocumentPath,
    kHaveDocument,
    kGetDocument,
    kHaveError,
    kGetError,
    kGetDocumentOpenFlags,
};

using IntOutFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t* out);
using TextOutFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t** out);
using FlagOutFn = int32_t(SL_STDCALL*)(ServiceObject*, uint8_t* out);
using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject** out);
using ErrorOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObjectErrorInfo* out);

inline constexpr auto& GetDocumentID = SODetails::EntryProxy<IntOutFn, kGetDocumentID>::Call;
inline constexpr auto& GetDocumentPath = SODetails::EntryProxy<TextOutFn, kGetDocumentPath>::Call;
inline constexpr auto& HaveDocument = SODetails::EntryProxy<FlagOutFn, kHaveDocument>::Call;
inline constexpr auto& GetDocument = SODetails::EntryProxy<ObjectOutFn, kGetDocument>::Call;
inline constexpr auto& HaveError = SODetails::EntryProxy<FlagOutFn, kHaveError>::Call;
inline constexpr auto& GetError = SODetails::EntryProxy<ErrorOutFn, kGetError>::Call;
// The value combines BLDocManagerApi::OpenFlags bits: 0x13, for example, is kOpenAsync,
// kOpenSendEvents and kOpenRegister together. Test single bits instead of comparing the whole
// value.
inline constexpr auto& GetDocumentOpenFlags = SODetails::EntryProxy<IntOutFn, kGetDocumentOpenFlags>::Call;

} // namespace BLDocManagerNotificationApi

namespace BLDocumentPasswordApi {

constexpr const char* kInterfaceName = "BLDocumentPassword";

enum Entry : uint32_t { kSetPassword = 0, kGetPassword };

using SetPasswordFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* password);
using GetPasswordFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t** out);

inline constexpr auto& SetPassword = SODetails::EntryProxy<SetPasswordFn, kSetPassword>::Call;
inline constexpr auto& GetPassword = SODetails::EntryProxy<GetPasswordFn, kGetPassword>::Call;

} // namespace BLDocumentPasswordApi

// The names of the document events sent through the notification service.
namespace BLDocumentEvents {
inline constexpr const char* kPrepareToOpen = "BLDocManager_Notification_Document_Prepare_To_Open";
inline constexpr const char* kOpen = "BLDocManager_Notification_Document_Open";
inline constexpr const char* kClose = "BLDocManager_Notification_Document_Close";
inline constexpr const char* kSave = "BLDocManager_Notification_Document_Save";
inline constexpr const char* kShowPasswordDialog = "ShowPasswordDialog_Event";
} // namespace BLDocumentEvents
