// The document controllers' interfaces as their callers reach them: the
// input service and its tools, the annotation service and its handlers, the
// popup-note context, the action service and the properties context.
#pragma once
#include "DocumentView.h"

#include <ZURA/DocgraphAnnotHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// The event a tool receives: kind, code, x, y (see BLInputEventKind).
struct BLInputEvent {
    int32_t kind;
    int32_t code; // button (0 primary, 1 secondary), key code, or command number
    int32_t x;    // view pixels; for key events the modifier bits (4: Shift)
    int32_t y;
};

enum BLInputEventKind : int32_t {
    kBLInputCommand = 0,
    kBLInputButtonDown = 1,
    kBLInputButtonUp = 2,
    kBLInputMouseMove = 3,
    kBLInputKeyDown = 6,
    kBLInputKeyUp = 7,
    kBLInputCancelMode = 10,
};

// What a view hands to an annotation handler's Draw; the renderer's own
// parameter record, passed on unchanged.
struct BLRenderParams {
    ServiceObject* renderTarget;
    int32_t visible[4];
    PDOCConfig ocConfig;
    ServiceObject* renderContext;
    void* shouldStop;
    void* elementDone;
    void* userData;
};

// "BLInputService": the input tools' handler factories by the atom of the
// tool's name; CreateInputHandler asks the tool's factory for a new handler
// (none for a tool without one).
#define BL_INPUT_SERVICE_SLOTS(X)                                                                                      \
    X(0, RegisterInputHandlerFactory, ENTRY, (int32_t tool, ServiceObject * factory))                                  \
    X(1, UnregisterInputHandlerFactory, ENTRY, (int32_t tool))                                                         \
    X(2, CreateInputHandler, ENTRY, (int32_t tool, ServiceObject * *out))
namespace BLInputServiceApi {
constexpr const char* kServiceName = "BLInputService";
SO_DECLARE_SLOTS("BLInputService", BL_INPUT_SERVICE_SLOTS)
} // namespace BLInputServiceApi

// "BLInputHandlerFactory": makes the handler of the tool it is registered
// for.
#define BL_INPUT_HANDLER_FACTORY_SLOTS(X) X(0, CreateInputHandler, ENTRY, (ServiceObject * *out))
namespace BLInputHandlerFactoryApi {
SO_DECLARE_SLOTS("BLInputHandlerFactory", BL_INPUT_HANDLER_FACTORY_SLOTS)
} // namespace BLInputHandlerFactoryApi

// "BLInputHandler", one use of a tool on a view: GetToolName answers the
// atom of the tool's name, IsFinished whether the tool is done, HandleEvent
// whether the tool took the event; Removed tells the handler an object left
// the view; FocusAnnot moves the focus to an annotation of a page.
#define BL_INPUT_HANDLER_SLOTS(X)                                                                                      \
    X(0, Initialize, ENTRY, (ServiceObject * view, void* context))                                                     \
    X(1, Terminate, ENTRY, ())                                                                                         \
    X(2, GetToolName, ENTRY, (int32_t * out))                                                                          \
    X(3, IsFinished, ENTRY, (uint8_t * out))                                                                           \
    X(4, HandleEvent, ENTRY, (const BLInputEvent* event, uint8_t* handled))                                            \
    X(5, Removed, ENTRY, (ServiceObject * object))                                                                     \
    X(6, FocusAnnot, ENTRY, (uint32_t page, PDAnnot annot, uint8_t * out))                                             \
    X(7, RestoreSelection, ENTRY, ())
namespace BLInputHandlerApi {
SO_DECLARE_SLOTS("BLInputHandler", BL_INPUT_HANDLER_SLOTS)
} // namespace BLInputHandlerApi

namespace BLPDAnnotServiceApi {
constexpr const char* kServiceName = "BLPDAnnotService";
enum Entry : uint32_t {
    kRegisterPDAnnotHandler = 0,
    kUnregisterPDAnnotHandler,
    kGetPDAnnotHandler,
    kDrawAnnotCommon,
    kCreatePopupAnnotationContext,
};
// Drawing flags of DrawAnnotCommon and the handlers' Draw.
enum DrawFlags : uint8_t { kDrawPrinting = 1, kDrawNoMarkup = 8 };
struct PopupAnnotationContextParams {
    uint32_t pageIndex;
    ServiceObject* document;
    const SL::PointI* cursor;
    PDAnnot annotation;
    PDAnnot popup;
};
using RegisterFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t subtype, ServiceObject* handler);
using UnregisterFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t subtype);
using GetFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t subtype, ServiceObject** out);
using DrawFn = int32_t(SL_STDCALL*)(ServiceObject*, PDAnnot annot, const BLRenderParams* params, float zoom,
    int32_t rotation, uint8_t flags);
using CreatePopupFn = int32_t(SL_STDCALL*)(ServiceObject*, const PopupAnnotationContextParams* params,
    ServiceObject** out);
inline constexpr auto& RegisterPDAnnotHandler = SODetails::EntryProxy<RegisterFn, kRegisterPDAnnotHandler>::Call;
inline constexpr auto& UnregisterPDAnnotHandler = SODetails::EntryProxy<UnregisterFn, kUnregisterPDAnnotHandler>::Call;
inline constexpr auto& GetPDAnnotHandler = SODetails::EntryProxy<GetFn, kGetPDAnnotHandler>::Call;
inline constexpr auto& DrawAnnotCommon = SODetails::EntryProxy<DrawFn, kDrawAnnotCommon>::Call;
inline constexpr auto& CreatePopupAnnotationContext =
    SODetails::EntryProxy<CreatePopupFn, kCreatePopupAnnotationContext>::Call;
} // namespace BLPDAnnotServiceApi

namespace BLPDAnnotHandlerApi {
enum Entry : uint32_t {
    kHitTest = 0,
    kFocus,
    kBlur,
    kMouseEnter,
    kMouseExit,
    kMouseDown,
    kMouseUp,
    kKeyDown,
    kKeyUp,
    kNotifyChanged,
    kDraw,
};
using HitTestFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* view, uint32_t page, const SL::PointI* point,
    PDAnnot annot, uint8_t* hit);
using AnnotFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* view, uint32_t page, PDAnnot annot);
using MouseFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* view, uint32_t page, PDAnnot annot,
    const SL::PointI* point, uint8_t* handled);
using KeyFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* view, uint32_t page, PDAnnot annot, int32_t key,
    uint8_t* handled);
using NotifyChangedFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* view, int32_t first, int32_t second,
    PDAnnot annot);
using DrawFn = BLPDAnnotServiceApi::DrawFn;
inline constexpr auto& HitTest = SODetails::EntryProxy<HitTestFn, kHitTest>::Call;
inline constexpr auto& Focus = SODetails::EntryProxy<AnnotFn, kFocus>::Call;
inline constexpr auto& Blur = SODetails::EntryProxy<AnnotFn, kBlur>::Call;
inline constexpr auto& MouseEnter = SODetails::EntryProxy<AnnotFn, kMouseEnter>::Call;
inline constexpr auto& MouseExit = SODetails::EntryProxy<AnnotFn, kMouseExit>::Call;
inline constexpr auto& MouseDown = SODetails::EntryProxy<MouseFn, kMouseDown>::Call;
inline constexpr auto& MouseUp = SODetails::EntryProxy<MouseFn, kMouseUp>::Call;
inline constexpr auto& KeyDown = SODetails::EntryProxy<KeyFn, kKeyDown>::Call;
inline constexpr auto& KeyUp = SODetails::EntryProxy<KeyFn, kKeyUp>::Call;
inline constexpr auto& Draw = SODetails::EntryProxy<DrawFn, kDraw>::Call;
} // namespace BLPDAnnotHandlerApi

namespace PopupAnnotationContextApi {
constexpr const char* kInterfaceName = "PopupAnnotationContext";
// The command that commits a context's edits on the document's stack.
constexpr const char* kChangeCommand = "PopupAnnotationChange";
enum Entry : uint32_t {
    kGetDocument = 0,
    kGetPageIndex,
    kGetAnnotation,
    kGetAssociatedPopupAnnotation,
    kCompare,
    kSetReadOnly,
    kIsReadOnly,
    kGetCursorPosition,
    kGetOpacity,
    kGetColor,
    kGetRect,
    kGetCreationDate,
    kGetTitle,
    kGetContent,
    kSetCursorPosition,
    kSetRect,
    kSetContent,
    kHasPendingChanges,
    kCommitChanges,
};
using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject** out);
using UintOutFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t* out);
using AnnotOutFn = int32_t(SL_STDCALL*)(ServiceObject*, PDAnnot* out);
using CompareFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* other, uint8_t* out);
using BoolOutFn = int32_t(SL_STDCALL*)(ServiceObject*, uint8_t* out);
using TextOutFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t** out);
using SetContentFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* text, uint32_t length);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject*);
using RectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, SLRectF* out);
inline constexpr auto& GetDocument = SODetails::EntryProxy<ObjectOutFn, kGetDocument>::Call;
inline constexpr auto& GetPageIndex = SODetails::EntryProxy<UintOutFn, kGetPageIndex>::Call;
inline constexpr auto& GetAnnotation = SODetails::EntryProxy<AnnotOutFn, kGetAnnotation>::Call;
inline constexpr auto& GetAssociatedPopupAnnotation =
    SODetails::EntryProxy<AnnotOutFn, kGetAssociatedPopupAnnotation>::Call;
inline constexpr auto& Compare = SODetails::EntryProxy<CompareFn, kCompare>::Call;
inline constexpr auto& GetRect = SODetails::EntryProxy<RectOutFn, kGetRect>::Call;
inline constexpr auto& GetContent = SODetails::EntryProxy<TextOutFn, kGetContent>::Call;
inline constexpr auto& SetContent = SODetails::EntryProxy<SetContentFn, kSetContent>::Call;
inline constexpr auto& HasPendingChanges = SODetails::EntryProxy<BoolOutFn, kHasPendingChanges>::Call;
inline constexpr auto& CommitChanges = SODetails::EntryProxy<NoArgumentFn, kCommitChanges>::Call;
} // namespace PopupAnnotationContextApi

namespace BLPDActionServiceApi {
constexpr const char* kServiceName = "BLPDActionService";
enum Entry : uint32_t { kRegisterPDActionHandler = 0, kUnregisterPDActionHandler, kExecute };
using RegisterFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t type, ServiceObject* handler);
using UnregisterFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t type);
using ExecuteFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* view, PDAction action);
inline constexpr auto& RegisterPDActionHandler = SODetails::EntryProxy<RegisterFn, kRegisterPDActionHandler>::Call;
inline constexpr auto& UnregisterPDActionHandler =
    SODetails::EntryProxy<UnregisterFn, kUnregisterPDActionHandler>::Call;
inline constexpr auto& Execute = SODetails::EntryProxy<ExecuteFn, kExecute>::Call;
} // namespace BLPDActionServiceApi

// "BLPDActionHandler": runs an action of the type it is registered for.
#define BL_PD_ACTION_HANDLER_SLOTS(X) X(0, Execute, ENTRY, (ServiceObject * view, PDAction action))
namespace BLPDActionHandlerApi {
SO_DECLARE_SLOTS("BLPDActionHandler", BL_PD_ACTION_HANDLER_SLOTS)
} // namespace BLPDActionHandlerApi

namespace BLPropertiesContextApi {
constexpr const char* kServiceName = "BLPropertiesContext";
enum Entry : uint32_t { kAddGroup = 0, kGetGroupsCount, kGetGroup, kFindGroup, kCreateGroup };
enum GroupEntry : uint32_t { kGetName = 0, kAddProperty, kGetPropertiesCount, kGetProperty };
using ObjectInFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* object);
using CountFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t* count);
using IndexOutFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t index, ServiceObject** out);
using NameOutFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* name, ServiceObject** out);
using TextOutFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t** out);
} // namespace BLPropertiesContextApi
