// The "BLDocument" interface: an open document as other modules reach it.
// 52 entries and 12 events (three slots each). Booleans in are the low byte
// of a 32-bit argument; booleans out are one byte.
#pragma once
#include <ZURA/AcroFormHFT.h>
#include <ZURA/DocgraphHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/EventSubscription.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>
#include <type_traits>

// The events' parameters are what subscribers receive before their user
// data: OnPagesChanged's operation is a PDPageOperation, OnDocumentSigned
// passes NotifyDocumentSigned's two words on.
#define BL_DOCUMENT_SLOTS(X)                                                                                           \
    X(0, RequestPermissions, ENTRY, (uint32_t type, uint32_t operation, PDBool * out))                                 \
    X(1, Save, ENTRY, (const _PDDocSaveParamsRec* params))                                                             \
    X(2, SaveAs, ENTRY, (const _PDDocSaveParamsRec* params))                                                           \
    X(3, GetNumPages, ENTRY, (uint32_t * out))                                                                         \
    X(4, GetPage, ENTRY, (uint32_t index, PDPage * out))                                                               \
    X(5, PurgeCaches, ENTRY, ())                                                                                       \
    X(6, GetRenderSharedData, ENTRY, (ServiceObject * *out))                                                           \
    X(7, GetTitle, ENTRY, (const char16_t** out))                                                                      \
    X(8, GetSearchEngine, ENTRY, (ServiceObject * *out))                                                               \
    X(9, GetVersion, ENTRY, (int16_t * version))                                                                       \
    X(10, GetInfo, ENTRY, (_PDDocInfoRec * out))                                                                       \
    X(11, GetFilePath, ENTRY, (const char16_t** out))                                                                  \
    X(12, GetFileSize, ENTRY, (int64_t * out))                                                                         \
    X(13, GetPDDoc, ENTRY, (PDDoc * out))                                                                              \
    X(14, CreatePage, ENTRY, (int32_t index, const SLRectF* mediaBox, PDPage* out))                                    \
    X(15, CreatePages, ENTRY, (int32_t index, int32_t count, const SLRectF* mediaBox))                                 \
    X(16, DeletePages, ENTRY, (const uint32_t* range, void* first, void* second))                                      \
    X(17, InsertPages, ENTRY, (int32_t index, PDDoc source, const uint32_t* range, void* first, void* second))         \
    X(18, GetCommandStack, ENTRY, (ServiceObject * *out))                                                              \
    X(19, Do, ENTRY, (int32_t name, void* userData, ServiceObject** out))                                              \
    X(20, DoAsync, ENTRY, (int32_t name, void* userData, ServiceObject** out))                                         \
    X(21, DoAsyncEx, ENTRY, (int32_t name, void* userData, ServiceObject* handler, ServiceObject** future))            \
    X(22, BeginCommandTransaction, ENTRY, ())                                                                          \
    X(23, EndCommandTransaction, ENTRY, ())                                                                            \
    X(24, Undo, ENTRY, ())                                                                                             \
    X(25, Redo, ENTRY, ())                                                                                             \
    X(26, OnUndoRedo, EVENT, (int32_t undo))                                                                           \
    X(29, ExecuteTask, ENTRY, (int32_t name, void* userData, ServiceObject** out))                                     \
    X(30, ExecuteTaskAsync, ENTRY, (int32_t name, void* userData, ServiceObject** out))                                \
    X(31, ExecuteTaskAsyncWithCompletionHandler, ENTRY,                                                                \
        (int32_t name, void* userData, ServiceObject* handler, ServiceObject** future))                                \
    X(32, Execute, ENTRY, (ServiceObject * task))                                                                      \
    X(33, ExecuteAsync, ENTRY, (ServiceObject * task, ServiceObject * *future))                                        \
    X(34, ExecuteAsyncEx, ENTRY, (ServiceObject * task, ServiceObject * handler, ServiceObject * *future))             \
    X(35, OnPageLoaded, EVENT, (uint32_t page))                                                                        \
    X(38, OnPagesChanged, EVENT, (int32_t operation, const uint32_t* pages, uint32_t count))                           \
    X(41, SuspendPageContentNotifications, ENTRY, ())                                                                  \
    X(42, ResumePageContentNotifications, ENTRY, ())                                                                   \
    X(43, NotifyPageContentChanged, ENTRY, (uint32_t page, const SLRectF* rects, uint32_t count))                      \
    X(44, OnPageContentChanged, EVENT, (uint32_t page, const SLRectF* rects, uint32_t count))                          \
    X(47, GetFontHost, ENTRY, (ServiceObject * *out))                                                                  \
    X(48, SetModified, ENTRY, (int32_t value))                                                                         \
    X(49, IsModified, ENTRY, (PDBool * out))                                                                           \
    X(50, IsCloud, ENTRY, (PDBool * out))                                                                              \
    X(51, IsTempFile, ENTRY, (PDBool * out))                                                                           \
    X(52, OnModifiedChanged, EVENT, (int32_t modified))                                                                \
    X(55, OnSaved, EVENT, (const char16_t* newPath))                                                                   \
    X(58, CreateImageXObjectElement, ENTRY, (ServiceObject * image, PDEElement * out))                                 \
    X(59, GetLockedState, ENTRY, (uint32_t * out))                                                                     \
    X(60, LockDocument, ENTRY, (uint32_t flags))                                                                       \
    X(61, UnlockDocument, ENTRY, (uint32_t flags))                                                                     \
    X(62, OnLockedStateChanged, EVENT, (uint32_t lockedState))                                                         \
    X(65, GetCommandsStackSize, ENTRY, (uint32_t * undo, uint32_t * redo))                                             \
    X(66, OnCommandsStackSizeChanged, EVENT, (uint32_t undo, uint32_t redo))                                           \
    X(69, GetPassword, ENTRY, (const char16_t** out))                                                                  \
    X(70, GetOCConfig, ENTRY, (PDOCConfig * out))                                                                      \
    X(71, OnOCConfigChanged, EVENT, ())                                                                                \
    X(74, OnAttachmentChanged, EVENT, (const char16_t* name, int32_t operation))                                       \
    X(77, NotifyAnnotChanged, ENTRY, (int32_t operation, uint32_t page, PDAnnot annot))                                \
    X(78, OnAnnotChanged, EVENT, (int32_t operation, uint32_t page, PDAnnot annot))                                    \
    X(81, VerifySignature, ENTRY, (AFPDField field, ServiceObject * *out))                                             \
    X(82, NotifyDocumentSigned, ENTRY, (uintptr_t first, uintptr_t second))                                            \
    X(83, OnDocumentSigned, EVENT, (uintptr_t first, uintptr_t second))                                                \
    X(86, IsDocumentSigned, ENTRY, (PDBool * out))                                                                     \
    X(87, GetJavaScriptContext, ENTRY, (ServiceObject * *out))

namespace BLDocumentApi {

// Must stay equal to the literal given to SO_DECLARE_SLOTS below, as nothing here checks one
// against the other. A mismatch would leave the slot declarations and the code that uses this
// constant naming two different interfaces.
constexpr const char* kInterfaceName = "BLDocument";

// The lock flags of LockDocument and UnlockDocument, and the bits of the
// locked state.
enum LockFlags : uint32_t {
    // Bit 0 of the mask. The enum is unscoped with a uint32_t base, so a flag converts without a
    // cast to the uint32_t parameter of LockDocument and UnlockDocument, and flags can be joined
    // with the | operator.
    kWriteLock = 1,
    // Bit 1, so the two flags can be held at once: 1 | 2 gives a state of 3. Test a state with &,
    // not ==, because 3 & kWriteLock is nonzero while 3 == kWriteLock is false. A further flag
    // would need a bit of its own, the next one being 4; the value 3 would read as both existing
    // locks together.
    kReadLock = 2,
};

// Generates the Slot type, the function types such as GetNumPagesFn, and for events the slot
// constants and parameter lists such as kOnUndoRedo and OnUndoRedoList, which the typed
// subscriptions below are built from. An event fills three slots, so the row after it skips two
// numbers: OnUndoRedo is 26 and ExecuteTask is 29. The last row is 87, which makes 88 slots: 52
// entries plus 12 events times 3. A row added in the middle would shift the later slots away from
// the numbers other modules call by.
SO_DECLARE_SLOTS("BLDocument", BL_DOCUMENT_SLOTS)
using Entry = Slot;

// The types several entries share.
using CountFn = GetNumPagesFn;
using NoArgumentFn = PurgeCachesFn;
using ObjectOutFn = GetRenderSharedDataFn;
using TextOutFn = GetTitleFn;
using FlagOutFn = IsModifiedFn;
using LockFn = LockDocumentFn;
using FlagFn = SetModifiedFn;
// GetNumPages and GetLockedState both write a uint32_t, though one is a count and the other a set
// of LockFlags bits. The shared type says nothing about the meaning of the result, so the slot
// passed with it has to be the right one.
static_assert(std::is_same_v<CountFn, GetLockedStateFn>);
// PurgeCaches gives the type for calls that take just the object. This check covers Undo, so
// giving Undo a parameter such as a step count would stop the build here instead of leaving
// callers that pass too few arguments.
static_assert(std::is_same_v<NoArgumentFn, UndoFn>);
// Redo is checked separately from Undo because their rows are independent; changing one does not
// change the other. BeginCommandTransaction and EndCommandTransaction have the same empty
// parameter list in the table.
static_assert(std::is_same_v<NoArgumentFn, RedoFn>);
// ObjectOutFn passes the address of a ServiceObject pointer. The result is untyped at this level,
// so the caller must follow up with the interface that belongs to the slot it called; a search
// engine and the render data look the same to the compiler.
static_assert(std::is_same_v<ObjectOutFn, GetSearchEngineFn>);
// GetCommandStack returns its object in the same way. Do and DoAsync also end in a ServiceObject**
// but take a name and user data first, so they need their own function types and cannot be called
// through ObjectOutFn.
static_assert(std::is_same_v<ObjectOutFn, GetCommandStackFn>);
// GetJavaScriptContext sits in the last slot, 87, so it is the first entry to be lost on an object
// whose table is shorter than this one. The check covers its parameters, not whether a given table
// reaches that far.
static_assert(std::is_same_v<ObjectOutFn, GetJavaScriptContextFn>);
// Both entries set a pointer to UTF-16 text and give no length. The caller supplies room for a
// pointer, not a character buffer, so a call through TextOutFn with an array of char16_t would be
// wrong.
static_assert(std::is_same_v<TextOutFn, GetFilePathFn>);
// FlagOutFn writes a PDBool, unlike the uint8_t form of the same alias name in
// BLDocManagerNotificationApi. FlagFn goes the other way and takes an int32_t by value, so reading
// with IsModified and writing with SetModified need different types.
static_assert(std::is_same_v<FlagOutFn, IsTempFileFn>);
// SaveFn has no alias of its own, and the check lets one code path call Save or SaveAs by choosing
// the slot, 1 or 2. Both take a pointer to the same parameter record, so a change to that argument
// has to be made in both rows together.
static_assert(std::is_same_v<SaveFn, SaveAsFn>);

// Typed subscriptions of the events.
namespace Subscriptions {
using OnUndoRedo = SOEvent::EventSubscriptionTo<kOnUndoRedo, OnUndoRedoList>;
using OnPageLoaded = SOEvent::EventSubscriptionTo<kOnPageLoaded, OnPageLoadedList>;
using OnPagesChanged = SOEvent::EventSubscriptionTo<kOnPagesChanged, OnPagesChangedList>;
using OnPageContentChanged = SOEvent::EventSubscriptionTo<kOnPageContentChanged, OnPageContentChangedList>;
using OnModifiedChanged = SOEvent::EventSubscriptionTo<kOnModifiedChanged, OnModifiedChangedList>;
using OnSaved = SOEvent::EventSubscriptionTo<kOnSaved, OnSavedList>;
using OnLockedStateChanged = SOEvent::EventSubscriptionTo<kOnLockedStateChanged, OnLockedStateChangedList>;
using OnCommandsStackSizeChanged =
    SOEvent::EventSubscriptionTo<kOnCommandsStackSizeChanged, OnCommandsStackSizeChangedList>;
using OnOCConfigChanged = SOEvent::EventSubscriptionTo<kOnOCConfigChanged, OnOCConfigChangedList>;
using OnAttachmentChanged = SOEvent::EventSubscriptionTo<kOnAttachmentChanged, OnAttachmentChangedList>;
using OnAnnotChanged = SOEvent::EventSubscriptionTo<kOnAnnotChanged, OnAnnotChangedList>;
using OnDocumentSigned = SOEvent::EventSubscriptionTo<kOnDocumentSigned, OnDocumentSignedList>;
} // namespace Subscriptions

} // namespace BLDocumentApi
