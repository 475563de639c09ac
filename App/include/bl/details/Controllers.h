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

// "PopupAnnotationContext", the popup note of one annotation while it is
// edited: Compare answers whether another context is of the same
// annotation; the texts are UTF-16 and belong to the context; SetContent
// takes a length in units; CommitChanges puts the pending edits on the
// document's stack as one kChangeCommand.
#define POPUP_ANNOTATION_CONTEXT_SLOTS(X)                                                                              \
    X(0, GetDocument, ENTRY, (ServiceObject * *out))                                                                   \
    X(1, GetPageIndex, ENTRY, (uint32_t * out))                                                                        \
    X(2, GetAnnotation, ENTRY, (PDAnnot * out))                                                                        \
    X(3, GetAssociatedPopupAnnotation, ENTRY, (PDAnnot * out))                                                         \
    X(4, Compare, ENTRY, (ServiceObject * other, uint8_t * out))                                                       \
    X(5, SetReadOnly, ENTRY, (int32_t readOnly))                                                                       \
    X(6, IsReadOnly, ENTRY, (uint8_t * out))                                                                           \
    X(7, GetCursorPosition, ENTRY, (SL::PointI * out))                                                                 \
    X(8, GetOpacity, ENTRY, (float* out))                                                                              \
    X(9, GetColor, ENTRY, (int32_t * out))                                                                             \
    X(10, GetRect, ENTRY, (SLRectF * out))                                                                             \
    X(11, GetCreationDate, ENTRY, (PDDateRec * out))                                                                   \
    X(12, GetTitle, ENTRY, (const char16_t** out))                                                                     \
    X(13, GetContent, ENTRY, (const char16_t** out))                                                                   \
    X(14, SetCursorPosition, ENTRY, (SL::PointI point))                                                                \
    X(15, SetRect, ENTRY, (SLRectF rect))                                                                              \
    X(16, SetContent, ENTRY, (const char16_t* text, uint32_t length))                                                  \
    X(17, HasPendingChanges, ENTRY, (uint8_t * out))                                                                   \
    X(18, CommitChanges, ENTRY, ())
namespace PopupAnnotationContextApi {
constexpr const char* kInterfaceName = "PopupAnnotationContext";
// The command that commits a context's edits on the document's stack.
constexpr const char* kChangeCommand = "PopupAnnotationChange";
SO_DECLARE_SLOTS("PopupAnnotationContext", POPUP_ANNOTATION_CONTEXT_SLOTS)
} // namespace PopupAnnotationContextApi

// "BLPDActionService": the action handlers by the atom of the action type's
// name; Execute runs an action on a view through its type's handler.
#define BL_PD_ACTION_SERVICE_SLOTS(X)                                                                                  \
    X(0, RegisterPDActionHandler, ENTRY, (uint32_t type, ServiceObject * handler))                                     \
    X(1, UnregisterPDActionHandler, ENTRY, (uint32_t type))                                                            \
    X(2, Execute, ENTRY, (ServiceObject * view, PDAction action))
namespace BLPDActionServiceApi {
constexpr const char* kServiceName = "BLPDActionService";
SO_DECLARE_SLOTS("BLPDActionService", BL_PD_ACTION_SERVICE_SLOTS)
} // namespace BLPDActionServiceApi

// "BLPDActionHandler": runs an action of the type it is registered for.
#define BL_PD_ACTION_HANDLER_SLOTS(X) X(0, Execute, ENTRY, (ServiceObject * view, PDAction action))
namespace BLPDActionHandlerApi {
SO_DECLARE_SLOTS("BLPDActionHandler", BL_PD_ACTION_HANDLER_SLOTS)
} // namespace BLPDActionHandlerApi

// "BLPropertiesContext", the groups of properties a view shows, and
// "BLPropertiesGroup", one named group: FindGroup answers none for a name it
// does not hold; names are UTF-16 and belong to the group.
#define BL_PROPERTIES_CONTEXT_SLOTS(X)                                                                                 \
    X(0, AddGroup, ENTRY, (ServiceObject * group))                                                                     \
    X(1, GetGroupsCount, ENTRY, (uint32_t * count))                                                                    \
    X(2, GetGroup, ENTRY, (uint32_t index, ServiceObject * *out))                                                      \
    X(3, FindGroup, ENTRY, (const char16_t* name, ServiceObject** out))                                                \
    X(4, CreateGroup, ENTRY, (const char16_t* name, ServiceObject** out))
#define BL_PROPERTIES_GROUP_SLOTS(X)                                                                                   \
    X(0, GetName, ENTRY, (const char16_t** out))                                                                       \
    X(1, AddProperty, ENTRY, (ServiceObject * property))                                                               \
    X(2, GetPropertiesCount, ENTRY, (uint32_t * count))                                                                \
    X(3, GetProperty, ENTRY, (uint32_t index, ServiceObject * *out))
namespace BLPropertiesContextApi {
constexpr const char* kServiceName = "BLPropertiesContext";
SO_DECLARE_SLOTS("BLPropertiesContext", BL_PROPERTIES_CONTEXT_SLOTS)
} // namespace BLPropertiesContextApi
namespace BLPropertiesGroupApi {
SO_DECLARE_SLOTS("BLPropertiesGroup", BL_PROPERTIES_GROUP_SLOTS)
} // namespace BLPropertiesGroupApi
