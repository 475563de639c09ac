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

// "BLPDAnnotService": the annotation handlers by the atom of the subtype's
// name, the drawing every handler shares, and the popup-note context of an
// annotation.
namespace BLPDAnnotServiceApi {
constexpr const char* kServiceName = "BLPDAnnotService";
// Drawing flags of DrawAnnotCommon and the handlers' Draw.
enum DrawFlags : uint8_t { kDrawPrinting = 1, kDrawNoMarkup = 8 };
struct PopupAnnotationContextParams {
    uint32_t pageIndex;
    ServiceObject* document;
    const SL::PointI* cursor;
    PDAnnot annotation;
    PDAnnot popup;
};
} // namespace BLPDAnnotServiceApi

#define BL_PD_ANNOT_SERVICE_SLOTS(X)                                                                                   \
    X(0, RegisterPDAnnotHandler, ENTRY, (uint32_t subtype, ServiceObject * handler))                                   \
    X(1, UnregisterPDAnnotHandler, ENTRY, (uint32_t subtype))                                                          \
    X(2, GetPDAnnotHandler, ENTRY, (uint32_t subtype, ServiceObject * *out))                                           \
    X(3, DrawAnnotCommon, ENTRY,                                                                                       \
        (PDAnnot annot, const BLRenderParams* params, float zoom, int32_t rotation, uint8_t flags))                    \
    X(4, CreatePopupAnnotationContext, ENTRY,                                                                          \
        (const BLPDAnnotServiceApi::PopupAnnotationContextParams* params, ServiceObject** out))
namespace BLPDAnnotServiceApi {
SO_DECLARE_SLOTS("BLPDAnnotService", BL_PD_ANNOT_SERVICE_SLOTS)
} // namespace BLPDAnnotServiceApi

// "BLPDAnnotHandler", the behaviour of one annotation subtype on a view: the
// mouse and key entries answer whether the handler took the event;
// NotifyChanged tells it what changed of an annotation; Draw draws it as
// DrawAnnotCommon does.
#define BL_PD_ANNOT_HANDLER_SLOTS(X)                                                                                   \
    X(0, HitTest, ENTRY, (ServiceObject * view, uint32_t page, const SL::PointI* point, PDAnnot annot, uint8_t* hit))  \
    X(1, Focus, ENTRY, (ServiceObject * view, uint32_t page, PDAnnot annot))                                           \
    X(2, Blur, ENTRY, (ServiceObject * view, uint32_t page, PDAnnot annot))                                            \
    X(3, MouseEnter, ENTRY, (ServiceObject * view, uint32_t page, PDAnnot annot))                                      \
    X(4, MouseExit, ENTRY, (ServiceObject * view, uint32_t page, PDAnnot annot))                                       \
    X(5, MouseDown, ENTRY,                                                                                             \
        (ServiceObject * view, uint32_t page, PDAnnot annot, const SL::PointI* point, uint8_t* handled))               \
    X(6, MouseUp, ENTRY,                                                                                               \
        (ServiceObject * view, uint32_t page, PDAnnot annot, const SL::PointI* point, uint8_t* handled))               \
    X(7, KeyDown, ENTRY, (ServiceObject * view, uint32_t page, PDAnnot annot, int32_t key, uint8_t * handled))         \
    X(8, KeyUp, ENTRY, (ServiceObject * view, uint32_t page, PDAnnot annot, int32_t key, uint8_t * handled))           \
    X(9, NotifyChanged, ENTRY, (ServiceObject * view, int32_t first, int32_t second, PDAnnot annot))                   \
    X(10, Draw, ENTRY, (PDAnnot annot, const BLRenderParams* params, float zoom, int32_t rotation, uint8_t flags))
namespace BLPDAnnotHandlerApi {
SO_DECLARE_SLOTS("BLPDAnnotHandler", BL_PD_ANNOT_HANDLER_SLOTS)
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
