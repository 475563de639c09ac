// The "BLDocument" interface: an open document as other modules reach it.
// 52 entries and 12 events (three slots each); the enum gives each entry's
// slot. Booleans in are the low byte of a 32-bit argument; booleans out are
// one byte.
#pragma once
#include <ZURA/AcroFormHFT.h>
#include <ZURA/DocgraphHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/EventSubscription.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace BLDocumentApi {

// Both sides of the document interface are described here, and they must agree slot by slot.
// Callers go through the EntryProxy references, which pair a function type with a slot from the
// enum, and through the typed subscriptions, which do the same for events. An implementing class
// instead passes itself to the Interface template, which lists its methods and event fields in
// table order. The function types and subscriber lists fix the arguments that cross between the
// two. A change to an entry therefore touches the enum, its type, the template list and the proxy
// together.
constexpr const char* kInterfaceName = "BLDocument";
// 52 entries of 4 and 12 events of 12.
constexpr uint32_t kTableSize = 352;

// Values are written out because an event fills three slots, so the number after an event jumps:
// OnUndoRedo is 26 and occupies 26 to 28, which puts ExecuteTask at 29. Two events in a row show
// the same step, OnPageLoaded at 35 and OnPagesChanged at 38. Inserting or removing an entry moves
// all slots behind it and breaks callers built against the old numbers.
enum Entry : uint32_t {
    kRequestPermissions = 0,
    kSave = 1,
    kSaveAs = 2,
    kGetNumPages = 3,
    kGetPage = 4,
    kPurgeCaches = 5,
    kGetRenderSharedData = 6,
    kGetTitle = 7,
    kGetSearchEngine = 8,
    kGetVersion = 9,
    kGetInfo = 10,
    kGetFilePath = 11,
    kGetFileSize = 12,
    kGetPDDoc = 13,
    kCreatePage = 14,
    kCreatePages = 15,
    kDeletePages = 16,
    kInsertPages = 17,
    kGetCommandStack = 18,
    // The Do family names its command by a 32-bit number and passes untyped user data, whereas the
    // Execute family receives a ready task object. In the function types, the Ex forms place a
    // handler object just before the future they write.
    kDo = 19,
    kDoAsync = 20,
    kDoAsyncEx = 21,
    kBeginCommandTransaction = 22,
    kEndCommandTransaction = 23,
    kUndo = 24,
    kRedo = 25,
    kOnUndoRedo = 26,
    kExecuteTask = 29,
    kExecuteTaskAsync = 30,
    kExecuteTaskAsyncWithCompletionHandler = 31,
    kExecute = 32,
    kExecuteAsync = 33,
    kExecuteAsyncEx = 34,
    kOnPageLoaded = 35,
    kOnPagesChanged = 38,
    kSuspendPageContentNotifications = 41,
    kResumePageContentNotifications = 42,
    // Takes the same page, rectangle array and count, in the same order, that subscribers of
    // OnPageContentChanged receive. The count belongs to the rectangles, not to pages.
    kNotifyPageContentChanged = 43,
    kOnPageContentChanged = 44,
    kGetFontHost = 47,
    kSetModified = 48,
    kIsModified = 49,
    kIsCloud = 50,
    kIsTempFile = 51,
    kOnModifiedChanged = 52,
    kOnSaved = 55,
    kCreateImageXObjectElement = 58,
    kGetLockedState = 59,
    kLockDocument = 60,
    kUnlockDocument = 61,
    kOnLockedStateChanged = 62,
    // Writes two counts, undo first and then redo. OnCommandsStackSizeChanged delivers the same
    // pair by value in the same order, so a subscriber need not call back for them.
    kGetCommandsStackSize = 65,
    kOnCommandsStackSizeChanged = 66,
    kGetPassword = 69,
    kGetOCConfig = 70,
    kOnOCConfigChanged = 71,
    kOnAttachmentChanged = 74,
    // Operation, page and annotation come in the order in which OnAnnotChanged hands them to its
    // subscribers; keep both signatures alike when either changes.
    kNotifyAnnotChanged = 77,
    kOnAnnotChanged = 78,
    // Takes a form field and writes a new BLSignTrustInfo object. Its answers are fixed at the
    // time of this call, so after the document changes a caller needs a fresh object to learn the
    // new state. A field that holds no signature is reported there as kNotVerified.
    kVerifySignature = 81,
    kNotifyDocumentSigned = 82,
    kOnDocumentSigned = 83,
    kIsDocumentSigned = 86,
    // The last slot, and the check on kTableSize: slots 0 to 87 are 88 pointers of 4 bytes, which
    // gives 352. The same sum from the other side is 52 * 4 + 12 * 12. An entry added behind this
    // one raises the size by 4, an event by 12.
    kGetJavaScriptContext = 87,
};

// The lock flags of LockDocument and UnlockDocument, and the bits of the
// locked state.
enum LockFlags : uint32_t {
    // Each flag is a bit of its own, so both locks together are 3. A reader of the locked state
    // has to mask, since comparing with kWriteLock would miss a document that is locked for
    // reading as well.
    kWriteLock = 1,
    kReadLock = 2,
};

// Events, as subscribers receive them before their user data.
using UndoRedoList = SOEvent::SubscriberList<int32_t /*undo*/>;
using PageLoadedList = SOEvent::SubscriberList<uint32_t /*page*/>;
using PagesChangedList =
    SOEvent::SubscriberList<int32_t /*PDPageOperation*/, const uint32_t* /*pages*/, uint32_t /*count*/>;
using PageContentChangedList = SOEvent::SubscriberList<uint32_t /*page*/, const SLRectF* /*rects*/, uint32_t /*count*/>;
using ModifiedChangedList = SOEvent::SubscriberList<int32_t /*modified*/>;
using SavedList = SOEvent::SubscriberList<const char16_t* /*new path*/>;
using LockedStateChangedList = SOEvent::SubscriberList<uint32_t /*locked state*/>;
using StackSizeChangedList = SOEvent::SubscriberList<uint32_t /*undo*/, uint32_t /*redo*/>;
using OCConfigChangedList = SOEvent::SubscriberList<>;
using AttachmentChangedList = SOEvent::SubscriberList<const char16_t* /*name*/, int32_t /*operation*/>;
using AnnotChangedList = SOEvent::SubscriberList<int32_t /*operation*/, uint32_t /*page*/, PDAnnot /*annot*/>;
using DocumentSignedList = SOEvent::SubscriberList<uintptr_t, uintptr_t>;

using RequestPermissionsFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t type, uint32_t operation, PDBool* out);
using SaveFn = int32_t(SL_STDCALL*)(ServiceObject*, const _PDDocSaveParamsRec* params);
using CountFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t* out);
using GetPageFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t index, PDPage* out);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject*);
using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject** out);
using TextOutFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t** out);
using GetVersionFn = int32_t(SL_STDCALL*)(ServiceObject*, int16_t* version);
using GetInfoFn = int32_t(SL_STDCALL*)(ServiceObject*, _PDDocInfoRec* out);
using GetFileSizeFn = int32_t(SL_STDCALL*)(ServiceObject*, int64_t* out);
using GetPDDocFn = int32_t(SL_STDCALL*)(ServiceObject*, PDDoc* out);
using CreatePageFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t index, const SLRectF* mediaBox, PDPage* out);
using CreatePagesFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t index, int32_t count, const SLRectF* mediaBox);
using DeletePagesFn = int32_t(SL_STDCALL*)(ServiceObject*, const uint32_t* range, void*, void*);
using InsertPagesFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t index, PDDoc source, const uint32_t* range, void*,
    void*);
using DoFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t name, void* userData, ServiceObject** out);
using DoAsyncExFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t name, void* userData, ServiceObject* handler,
    ServiceObject** future);
using ExecuteFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* task);
using ExecuteAsyncFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* task, ServiceObject** future);
using ExecuteAsyncExFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* task, ServiceObject* handler,
    ServiceObject** future);
using NotifyPageContentChangedFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t page, const SLRectF* rects,
    uint32_t count);
using FlagFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t value);
using FlagOutFn = int32_t(SL_STDCALL*)(ServiceObject*, PDBool* out);
using CreateImageXObjectElementFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* image, PDEElement* out);
using LockFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t flags);
using StackSizeFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t* undo, uint32_t* redo);
using GetOCConfigFn = int32_t(SL_STDCALL*)(ServiceObject*, PDOCConfig* out);
using NotifyAnnotChangedFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t operation, uint32_t page, PDAnnot annot);
using VerifySignatureFn = int32_t(SL_STDCALL*)(ServiceObject*, AFPDField field, ServiceObject** out);
using NotifyDocumentSignedFn = int32_t(SL_STDCALL*)(ServiceObject*, uintptr_t first, uintptr_t second);

// Impl is the implementing class. It must offer a member function for each Method and a field for
// each Event, with the exact names used here; event fields start with a small letter, as in
// onSaved. Position in the list decides the slot, as no number is given: an Event stands for three
// slots and a Method for one, which makes the order match the enum. Moving a line here without
// renumbering the enum would send callers to a different entry.
template <class Impl>
using Interface = SOImpl::Interface<"BLDocument", SOImpl::Method<"RequestPermissions", &Impl::RequestPermissions>,
    SOImpl::Method<"Save", &Impl::Save>, SOImpl::Method<"SaveAs", &Impl::SaveAs>,
    SOImpl::Method<"GetNumPages", &Impl::GetNumPages>, SOImpl::Method<"GetPage", &Impl::GetPage>,
    SOImpl::Method<"PurgeCaches", &Impl::PurgeCaches>,
    SOImpl::Method<"GetRenderSharedData", &Impl::GetRenderSharedData>, SOImpl::Method<"GetTitle", &Impl::GetTitle>,
    SOImpl::Method<"GetSearchEngine", &Impl::GetSearchEngine>, SOImpl::Method<"GetVersion", &Impl::GetVersion>,
    SOImpl::Method<"GetInfo", &Impl::GetInfo>, SOImpl::Method<"GetFilePath", &Impl::GetFilePath>,
    SOImpl::Method<"GetFileSize", &Impl::GetFileSize>, SOImpl::Method<"GetPDDoc", &Impl::GetPDDoc>,
    SOImpl::Method<"CreatePage", &Impl::CreatePage>, SOImpl::Method<"CreatePages", &Impl::CreatePages>,
    SOImpl::Method<"DeletePages", &Impl::DeletePages>, SOImpl::Method<"InsertPages", &Impl::InsertPages>,
    SOImpl::Method<"GetCommandStack", &Impl::GetCommandStack>, SOImpl::Method<"Do", &Impl::Do>,
    SOImpl::Method<"DoAsync", &Impl::DoAsync>, SOImpl::Method<"DoAsyncEx", &Impl::DoAsyncEx>,
    SOImpl::Method<"BeginCommandTransaction", &Impl::BeginCommandTransaction>,
    SOImpl::Method<"EndCommandTransaction", &Impl::EndCommandTransaction>, SOImpl::Method<"Undo", &Impl::Undo>,
    SOImpl::Method<"Redo", &Impl::Redo>, SOImpl::Event<"OnUndoRedo", &Impl::onUndoRedo>,
    SOImpl::Method<"ExecuteTask", &Impl::ExecuteTask>, SOImpl::Method<"ExecuteTaskAsync", &Impl::ExecuteTaskAsync>,
    SOImpl::Method<"ExecuteTaskAsyncWithCompletionHandler", &Impl::ExecuteTaskAsyncWithCompletionHandler>,
    SOImpl::Method<"Execute", &Impl::Execute>, SOImpl::Method<"ExecuteAsync", &Impl::ExecuteAsync>,
    SOImpl::Method<"ExecuteAsyncEx", &Impl::ExecuteAsyncEx>, SOImpl::Event<"OnPageLoaded", &Impl::onPageLoaded>,
    SOImpl::Event<"OnPagesChanged", &Impl::onPagesChanged>,
    SOImpl::Method<"SuspendPageContentNotifications", &Impl::SuspendPageContentNotifications>,
    SOImpl::Method<"ResumePageContentNotifications", &Impl::ResumePageContentNotifications>,
    SOImpl::Method<"NotifyPageContentChanged", &Impl::NotifyPageContentChanged>,
    SOImpl::Event<"OnPageContentChanged", &Impl::onPageContentChanged>,
    SOImpl::Method<"GetFontHost", &Impl::GetFontHost>, SOImpl::Method<"SetModified", &Impl::SetModified>,
    SOImpl::Method<"IsModified", &Impl::IsModified>, SOImpl::Method<"IsCloud", &Impl::IsCloud>,
    SOImpl::Method<"IsTempFile", &Impl::IsTempFile>, SOImpl::Event<"OnModifiedChanged", &Impl::onModifiedChanged>,
    SOImpl::Event<"OnSaved", &Impl::onSaved>,
    SOImpl::Method<"CreateImageXObjectElement", &Impl::CreateImageXObjectElement>,
    SOImpl::Method<"GetLockedState", &Impl::GetLockedState>, SOImpl::Method<"LockDocument", &Impl::LockDocument>,
    SOImpl::Method<"UnlockDocument", &Impl::UnlockDocument>,
    SOImpl::Event<"OnLockedStateChanged", &Impl::onLockedStateChanged>,
    SOImpl::Method<"GetCommandsStackSize", &Impl::GetCommandsStackSize>,
    SOImpl::Event<"OnCommandsStackSizeChanged", &Impl::onCommandsStackSizeChanged>,
    SOImpl::Method<"GetPassword", &Impl::GetPassword>, SOImpl::Method<"GetOCConfig", &Impl::GetOCConfig>,
    SOImpl::Event<"OnOCConfigChanged", &Impl::onOCConfigChanged>,
    SOImpl::Event<"OnAttachmentChanged", &Impl::onAttachmentChanged>,
    SOImpl::Method<"NotifyAnnotChanged", &Impl::NotifyAnnotChanged>,
    SOImpl::Event<"OnAnnotChanged", &Impl::onAnnotChanged>, SOImpl::Method<"VerifySignature", &Impl::VerifySignature>,
    SOImpl::Method<"NotifyDocumentSigned", &Impl::NotifyDocumentSigned>,
    SOImpl::Event<"OnDocumentSigned", &Impl::onDocumentSigned>,
    SOImpl::Method<"IsDocumentSigned", &Impl::IsDocumentSigned>,
    SOImpl::Method<"GetJavaScriptContext", &Impl::GetJavaScriptContext>>;

// Function type and slot are given to EntryProxy as separate arguments, so their match is kept by
// hand. A wrong pairing would still name a valid slot but call it with arguments the entry does
// not expect.
inline constexpr auto& RequestPermissions = SODetails::EntryProxy<RequestPermissionsFn, kRequestPermissions>::Call;
inline constexpr auto& Save = SODetails::EntryProxy<SaveFn, kSave>::Call;
// Shares SaveFn with Save, so both take the same save parameter record and only the slot tells
// them apart.
inline constexpr auto& SaveAs = SODetails::EntryProxy<SaveFn, kSaveAs>::Call;
inline constexpr auto& GetNumPages = SODetails::EntryProxy<CountFn, kGetNumPages>::Call;
inline constexpr auto& GetPage = SODetails::EntryProxy<GetPageFn, kGetPage>::Call;
inline constexpr auto& GetTitle = SODetails::EntryProxy<TextOutFn, kGetTitle>::Call;
inline constexpr auto& GetFilePath = SODetails::EntryProxy<TextOutFn, kGetFilePath>::Call;
inline constexpr auto& GetPDDoc = SODetails::EntryProxy<GetPDDocFn, kGetPDDoc>::Call;
inline constexpr auto& GetInfo = SODetails::EntryProxy<GetInfoFn, kGetInfo>::Call;
// The result goes into a PDBool, unlike the uint8_t flags of the notification payloads, so the
// caller's variable must have that type.
inline constexpr auto& IsModified = SODetails::EntryProxy<FlagOutFn, kIsModified>::Call;
inline constexpr auto& IsTempFile = SODetails::EntryProxy<FlagOutFn, kIsTempFile>::Call;
// Borrows CountFn only for its shape, one uint32_t written. The value is a set of LockFlags bits
// and not a number of locks: 3 means write and read lock, not three holders.
inline constexpr auto& GetLockedState = SODetails::EntryProxy<CountFn, kGetLockedState>::Call;
inline constexpr auto& LockDocument = SODetails::EntryProxy<LockFn, kLockDocument>::Call;
inline constexpr auto& UnlockDocument = SODetails::EntryProxy<LockFn, kUnlockDocument>::Call;
// The image goes in as a service object and comes out as a PDEElement, the page content library's
// own handle type, so the result is not called through the service object entries.
inline constexpr auto& CreateImageXObjectElement =
    SODetails::EntryProxy<CreateImageXObjectElementFn, kCreateImageXObjectElement>::Call;

// Typed subscriptions of the events.
namespace Subscriptions {
using OnUndoRedo = SOEvent::EventSubscription<kOnUndoRedo, int32_t>;
using OnPageLoaded = SOEvent::EventSubscription<kOnPageLoaded, uint32_t>;
using OnPagesChanged = SOEvent::EventSubscription<kOnPagesChanged, int32_t, const uint32_t*, uint32_t>;
using OnPageContentChanged = SOEvent::EventSubscription<kOnPageContentChanged, uint32_t, const SLRectF*, uint32_t>;
using OnModifiedChanged = SOEvent::EventSubscription<kOnModifiedChanged, int32_t>;
using OnSaved = SOEvent::EventSubscription<kOnSaved, const char16_t*>;
using OnLockedStateChanged = SOEvent::EventSubscription<kOnLockedStateChanged, uint32_t>;
using OnCommandsStackSizeChanged = SOEvent::EventSubscription<kOnCommandsStackSizeChanged, uint32_t, uint32_t>;
using OnOCConfigChanged = SOEvent::EventSubscription<kOnOCConfigChanged>;
using OnAttachmentChanged = SOEvent::EventSubscription<kOnAttachmentChanged, const char16_t*, int32_t>;
using OnAnnotChanged = SOEvent::EventSubscription<kOnAnnotChanged, int32_t, uint32_t, PDAnnot>;
using OnDocumentSigned = SOEvent::EventSubscription<kOnDocumentSigned, uintptr_t, uintptr_t>;
} // namespace Subscriptions

} // namespace BLDocumentApi
