// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_controllers_*_reject_* tests, which expect the compiler
// to refuse it: a call with an argument of another type or a missing
// argument, and a service whose member does not take the parameters its
// slot declares, for the application's cursor, the action handlers, the
// input service, its tools' handlers and handler factories, the selection
// factories, the annotation service and its handlers, the popup-note
// context, the action service, the properties context and groups, the
// selection service, a selection, the text selection service and the
// document view.
#include <bl/details/ApplicationCursor.h>
#include <bl/details/Controllers.h>
#include <bl/details/Selections.h>

namespace controller_slots_probe {

#if defined(PLANT_IN_CURSOR) && defined(PLANT_WRONG_SERVER_MEMBER)
using Capacity = int32_t;
#else
using Capacity = uint32_t;
#endif
#if defined(PLANT_IN_ACTION_HANDLER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Action = ServiceObject*;
#else
using Action = PDAction;
#endif
#if defined(PLANT_IN_SELECTION_FACTORY) && defined(PLANT_WRONG_SERVER_MEMBER)
using Made = ServiceObject*;
#else
using Made = ServiceObject**;
#endif
#if defined(PLANT_IN_INPUT_HANDLER_FACTORY) && defined(PLANT_WRONG_SERVER_MEMBER)
using Handler = ServiceObject*;
#else
using Handler = ServiceObject**;
#endif
#if defined(PLANT_IN_TEXT_SELECTION_FACTORY) && defined(PLANT_WRONG_SERVER_MEMBER)
using View = const ServiceObject*;
#else
using View = ServiceObject*;
#endif
#if defined(PLANT_IN_INPUT_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Tool = uint32_t;
#else
using Tool = int32_t;
#endif
#if defined(PLANT_IN_INPUT_HANDLER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Handled = bool*;
#else
using Handled = uint8_t*;
#endif
#if defined(PLANT_IN_ANNOT_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Zoom = double;
#else
using Zoom = float;
#endif
#if defined(PLANT_IN_ANNOT_HANDLER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Key = uint32_t;
#else
using Key = int32_t;
#endif
#if defined(PLANT_IN_POPUP_CONTEXT) && defined(PLANT_WRONG_SERVER_MEMBER)
using Rect = const SLRectF&;
#else
using Rect = SLRectF;
#endif
#if defined(PLANT_IN_ACTION_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using ActionType = int32_t;
#else
using ActionType = uint32_t;
#endif
#if defined(PLANT_IN_PROPERTIES_CONTEXT) && defined(PLANT_WRONG_SERVER_MEMBER)
using GroupName = const char*;
#else
using GroupName = const char16_t*;
#endif
#if defined(PLANT_IN_PROPERTIES_GROUP) && defined(PLANT_WRONG_SERVER_MEMBER)
using PropertyIndex = int32_t;
#else
using PropertyIndex = uint32_t;
#endif
#if defined(PLANT_IN_SELECTION_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using SelectionType = uint32_t;
#else
using SelectionType = int32_t;
#endif
#if defined(PLANT_IN_SELECTION) && defined(PLANT_WRONG_SERVER_MEMBER)
using Changed = SOEvent::SubscriberList<int32_t>;
#else
using Changed = BLSelectionApi::OnChangedList;
#endif
#if defined(PLANT_IN_TEXT_SELECTION_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Second = const PDECharIterator*;
#else
using Second = PDECharIterator;
#endif
#if defined(PLANT_IN_DOCUMENT_VIEW) && defined(PLANT_WRONG_SERVER_MEMBER)
using DevicePoint = const SL::PointF*;
#else
using DevicePoint = const SL::PointI*;
#endif

// Capacity is the planted spot. The fault turns uint32_t into int32_t, which has the same size and
// converts without complaint in an ordinary call, so it is refused only where parameter types are
// compared exactly. The bodies just return 0, because the signatures are what is tested.
struct CursorImpl {
    int32_t SetCursor(int32_t) { return 0; }
    int32_t GetCursor(int32_t*) { return 0; }
    int32_t TakeShapes(int32_t*, Capacity, uint32_t*) { return 0; }
};
// The fault gives the second parameter the type of the first, ServiceObject* in place of PDAction,
// as if the two had been confused.
struct ActionHandlerImpl {
    int32_t Execute(ServiceObject*, Action) { return 0; }
};
// The fault drops one level of indirection: the member would receive an object where the slot
// passes the place to store one.
struct SelectionFactoryImpl {
    int32_t CreateSelection(Made) { return 0; }
};
// Its fault is the same lost level as in the selection factory, but under an alias of its own.
// Planting it leaves the other interface correct, so a refusal shows that this interface is
// checked too.
struct InputHandlerFactoryImpl {
    int32_t CreateInputHandler(Handler) { return 0; }
};
// The fault only adds const to the pointee. A ServiceObject* converts to that freely, so a check
// that merely tried to call the member would let it pass.
struct TextSelectionFactoryImpl {
    int32_t CreateAndSetDocumentTextSelection(View) { return 0; }
};
// The fault sits in the unregister member alone, while the other two spell out int32_t. One wrong
// slot between correct ones has to be enough for the refusal.
struct InputServiceImpl {
    int32_t RegisterInputHandlerFactory(int32_t, ServiceObject*) { return 0; }
    int32_t UnregisterInputHandlerFactory(Tool) { return 0; }
    int32_t CreateInputHandler(int32_t, ServiceObject**) { return 0; }
};
// The fault changes the result pointer of HandleEvent from uint8_t* to bool*. IsFinished and
// FocusAnnot keep uint8_t*, so the members with a similar result stay correct beside it.
struct InputHandlerImpl {
    int32_t Initialize(ServiceObject*, void*) { return 0; }
    int32_t Terminate() { return 0; }
    int32_t GetToolName(int32_t*) { return 0; }
    int32_t IsFinished(uint8_t*) { return 0; }
    int32_t HandleEvent(const BLInputEvent*, Handled) { return 0; }
    int32_t Removed(ServiceObject*) { return 0; }
    int32_t FocusAnnot(uint32_t, PDAnnot, uint8_t*) { return 0; }
    int32_t RestoreSelection() { return 0; }
};
// The fault makes the float of DrawAnnotCommon a double. A float widens to double implicitly, so
// this one too passes unless the types themselves are compared.
struct AnnotServiceImpl {
    int32_t RegisterPDAnnotHandler(uint32_t, ServiceObject*) { return 0; }
    int32_t UnregisterPDAnnotHandler(uint32_t) { return 0; }
    int32_t GetPDAnnotHandler(uint32_t, ServiceObject**) { return 0; }
    int32_t DrawAnnotCommon(PDAnnot, const BLRenderParams*, Zoom, int32_t, uint8_t) { return 0; }
    int32_t CreatePopupAnnotationContext(const BLPDAnnotServiceApi::PopupAnnotationContextParams*, ServiceObject**)
    {
        return 0;
    }
};
// The fault makes the key of KeyDown unsigned, while KeyUp keeps int32_t. The two members
// otherwise have the same parameters, so the pair shows that a slot is checked by itself and not
// by its neighbour.
struct AnnotHandlerImpl {
    int32_t HitTest(ServiceObject*, uint32_t, const SL::PointI*, PDAnnot, uint8_t*) { return 0; }
    int32_t Focus(ServiceObject*, uint32_t, PDAnnot) { return 0; }
    int32_t Blur(ServiceObject*, uint32_t, PDAnnot) { return 0; }
    int32_t MouseEnter(ServiceObject*, uint32_t, PDAnnot) { return 0; }
    int32_t MouseExit(ServiceObject*, uint32_t, PDAnnot) { return 0; }
    int32_t MouseDown(ServiceObject*, uint32_t, PDAnnot, const SL::PointI*, uint8_t*) { return 0; }
    int32_t MouseUp(ServiceObject*, uint32_t, PDAnnot, const SL::PointI*, uint8_t*) { return 0; }
    int32_t KeyDown(ServiceObject*, uint32_t, PDAnnot, Key, uint8_t*) { return 0; }
    int32_t KeyUp(ServiceObject*, uint32_t, PDAnnot, int32_t, uint8_t*) { return 0; }
    int32_t NotifyChanged(ServiceObject*, int32_t, int32_t, PDAnnot) { return 0; }
    int32_t Draw(PDAnnot, const BLRenderParams*, float, int32_t, uint8_t) { return 0; }
};
// The fault makes SetRect take its rectangle by const reference instead of by value. Both look
// alike where they are called, but the slot declares a value, and the two kinds of parameter are
// not interchangeable in a function's type.
struct PopupContextImpl {
    int32_t GetDocument(ServiceObject**) { return 0; }
    int32_t GetPageIndex(uint32_t*) { return 0; }
    int32_t GetAnnotation(PDAnnot*) { return 0; }
    int32_t GetAssociatedPopupAnnotation(PDAnnot*) { return 0; }
    int32_t Compare(ServiceObject*, uint8_t*) { return 0; }
    int32_t SetReadOnly(int32_t) { return 0; }
    int32_t IsReadOnly(uint8_t*) { return 0; }
    int32_t GetCursorPosition(SL::PointI*) { return 0; }
    int32_t GetOpacity(float*) { return 0; }
    int32_t GetColor(int32_t*) { return 0; }
    int32_t GetRect(SLRectF*) { return 0; }
    int32_t GetCreationDate(PDDateRec*) { return 0; }
    int32_t GetTitle(const char16_t**) { return 0; }
    int32_t GetContent(const char16_t**) { return 0; }
    int32_t SetCursorPosition(SL::PointI) { return 0; }
    int32_t SetRect(Rect) { return 0; }
    int32_t SetContent(const char16_t*, uint32_t) { return 0; }
    int32_t HasPendingChanges(uint8_t*) { return 0; }
    int32_t CommitChanges() { return 0; }
};
// The fault makes the action type signed in the register member; the unregister member still takes
// uint32_t.
struct ActionServiceImpl {
    int32_t RegisterPDActionHandler(ActionType, ServiceObject*) { return 0; }
    int32_t UnregisterPDActionHandler(uint32_t) { return 0; }
    int32_t Execute(ServiceObject*, PDAction) { return 0; }
};
// The fault gives FindGroup a name of narrow characters. CreateGroup, which also takes a name,
// keeps const char16_t*, so one of the two string parameters is wrong and the other right.
struct PropertiesContextImpl {
    int32_t AddGroup(ServiceObject*) { return 0; }
    int32_t GetGroupsCount(uint32_t*) { return 0; }
    int32_t GetGroup(uint32_t, ServiceObject**) { return 0; }
    int32_t FindGroup(GroupName, ServiceObject**) { return 0; }
    int32_t CreateGroup(const char16_t*, ServiceObject**) { return 0; }
};
// The fault makes the index signed. BLPropertiesGroupImpl compares its index with the number of
// properties and relies on it being unsigned, so there is no test for a negative one.
struct PropertiesGroupImpl {
    int32_t GetName(const char16_t**) { return 0; }
    int32_t AddProperty(ServiceObject*) { return 0; }
    int32_t GetPropertiesCount(uint32_t*) { return 0; }
    int32_t GetProperty(PropertyIndex, ServiceObject**) { return 0; }
};
// The fault makes the type of CreateSelection unsigned. In BLSelectionServiceImpl types are signed
// and -1 is the value refused as no type.
struct SelectionServiceImpl {
    int32_t RegisterSelectionFactory(int32_t, ServiceObject*) { return 0; }
    int32_t UnregisterSelectionFactory(int32_t) { return 0; }
    int32_t CreateSelection(SelectionType, ServiceObject**) { return 0; }
};
// Here the fault is in a data member, not a method: OnChanged becomes a subscriber list for
// int32_t. Event lists therefore have to be checked against the interface as well as the
// functions.
struct SelectionImpl {
    int32_t GetType(int32_t*) { return 0; }
    int32_t Init(ServiceObject*, void*) { return 0; }
    int32_t Done() { return 0; }
    int32_t GetSelectionData(void*) { return 0; }
    int32_t HitTest(int32_t, const float*, uint8_t*) { return 0; }
    int32_t Draw(ServiceObject*, int32_t) { return 0; }
    int32_t DrawHighlight(void*, void*) { return 0; }
    int32_t GetDestination(int32_t*, float*) { return 0; }
    int32_t GetProperties(void*) { return 0; }
    int32_t GetNumQuads(int32_t*) { return 0; }
    int32_t GetQuadPoints(float*) { return 0; }
    // The three lists are public and carry the same names as those in TextCopySelection; of the
    // three, OnChanged is the one that a fault can alter.
    Changed OnChanged;
    BLSelectionApi::OnShownList OnShown;
    BLSelectionApi::OnHiddenList OnHidden;
};
// The fault replaces the second position by a pointer to one, while the first, declared with the
// same type, stays correct. Two neighbouring parameters of one type must each be checked.
struct TextSelectionServiceImpl {
    int32_t CreateTextSelection(ServiceObject*, PDECharIterator, Second, ServiceObject**) { return 0; }
    int32_t CreateAndSetDocumentTextSelection(int32_t, ServiceObject*) { return 0; }
    int32_t RegisterDocumentTextSelectionFactory(int32_t, ServiceObject*) { return 0; }
    int32_t UnregisterDocumentTextSelectionFactory(int32_t) { return 0; }
};
// The fault swaps the whole-number device point of DeviceToPagePoint for a floating-point one.
// PageToDevicePoint, which converts the other way, is left correct.
struct DocumentViewImpl {
    int32_t GetDocument(ServiceObject**) { return 0; }
    int32_t ScrollToRect(uint32_t, const SLRectF*, int32_t) { return 0; }
    int32_t GoToDestination(PDDest) { return 0; }
    int32_t GetPageAtPoint(const SL::PointI*, int32_t*) { return 0; }
    int32_t DeviceToPagePoint(uint32_t, DevicePoint, SL::PointF*) { return 0; }
    int32_t PageToDevicePoint(uint32_t, const SL::PointF*, SL::PointI*) { return 0; }
    int32_t DeviceToPageRect(uint32_t, const SLRectF*, SLRectF*) { return 0; }
    int32_t PageToDeviceRect(uint32_t, const SLRectF*, SLRectF*) { return 0; }
    int32_t SetSelection(int32_t, void*, int32_t) { return 0; }
    int32_t ClearSelection() { return 0; }
    int32_t GetSelection(ServiceObject**) { return 0; }
    int32_t ShowContextMenu(int32_t, const SL::PointI*, int32_t) { return 0; }
    int32_t TogglePopup(ServiceObject*) { return 0; }
    int32_t RequestPermission(uint32_t, uint32_t, int32_t, uint8_t*) { return 0; }
    int32_t PanButtonDown(const SL::PointI*) { return 0; }
    int32_t PanButtonUp(const SL::PointI*) { return 0; }
    int32_t PanMouseMove(const SL::PointI*) { return 0; }
    int32_t DrawTo(ServiceObject*) { return 0; }
    int32_t Invalidate() { return 0; }
    int32_t GetInteractionFlags(int32_t*) { return 0; }
    int32_t GetUIHost(ServiceObject**) { return 0; }
    int32_t Reserved() { return 1; }
    BLDocumentViewApi::OnDrawList OnDraw;
    BLDocumentViewApi::OnDrawPageViewList OnDrawPageView;
};

using CursorObject = SODetails::ServiceObjectCppTheConcrete<BLApplicationCursorApi::Interface<CursorImpl>, CursorImpl>;
using ActionHandlerObject =
    SODetails::ServiceObjectCppTheConcrete<BLPDActionHandlerApi::Interface<ActionHandlerImpl>, ActionHandlerImpl>;
using SelectionFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<BLSelectionFactoryApi::Interface<SelectionFactoryImpl>,
        SelectionFactoryImpl>;
using InputHandlerFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<BLInputHandlerFactoryApi::Interface<InputHandlerFactoryImpl>,
        InputHandlerFactoryImpl>;
using TextSelectionFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<BLDocumentTextSelectionFactoryApi::Interface<TextSelectionFactoryImpl>,
        TextSelectionFactoryImpl>;
using InputServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLInputServiceApi::Interface<InputServiceImpl>, InputServiceImpl>;
using InputHandlerObject =
    SODetails::ServiceObjectCppTheConcrete<BLInputHandlerApi::Interface<InputHandlerImpl>, InputHandlerImpl>;
// The aliases above do not instantiate anything, since naming a template specialisation does not
// need its definition. Naming tableSize does, and that is when the struct's members are matched
// with their slots. Without an assert like this, a build with a wrong member would compile,
// because MakeAll creates nothing there. The comparison itself also catches a table that has
// gained or lost an entry.
static_assert(InputServiceObject::Interface::tableSize == BLInputServiceApi::kTableSize);
static_assert(InputHandlerObject::Interface::tableSize == BLInputHandlerApi::kTableSize);
using AnnotServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLPDAnnotServiceApi::Interface<AnnotServiceImpl>, AnnotServiceImpl>;
using AnnotHandlerObject =
    SODetails::ServiceObjectCppTheConcrete<BLPDAnnotHandlerApi::Interface<AnnotHandlerImpl>, AnnotHandlerImpl>;
// In a build with a wrong member the calls in Calls take their correct branches, so the refusal
// has to come from the assert of the interface concerned.
static_assert(AnnotServiceObject::Interface::tableSize == BLPDAnnotServiceApi::kTableSize);
static_assert(AnnotHandlerObject::Interface::tableSize == BLPDAnnotHandlerApi::kTableSize);
using PopupContextObject =
    SODetails::ServiceObjectCppTheConcrete<PopupAnnotationContextApi::Interface<PopupContextImpl>, PopupContextImpl>;
using ActionServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLPDActionServiceApi::Interface<ActionServiceImpl>, ActionServiceImpl>;
using PropertiesContextObject =
    SODetails::ServiceObjectCppTheConcrete<BLPropertiesContextApi::Interface<PropertiesContextImpl>,
        PropertiesContextImpl>;
using PropertiesGroupObject =
    SODetails::ServiceObjectCppTheConcrete<BLPropertiesGroupApi::Interface<PropertiesGroupImpl>, PropertiesGroupImpl>;
static_assert(PopupContextObject::Interface::tableSize == PopupAnnotationContextApi::kTableSize);
static_assert(ActionServiceObject::Interface::tableSize == BLPDActionServiceApi::kTableSize);
static_assert(PropertiesContextObject::Interface::tableSize == BLPropertiesContextApi::kTableSize);
// PropertiesContext.cpp has the same assert for the class it ships. This one is for a struct whose
// index type can be spoiled, which shows that the check can fail.
static_assert(PropertiesGroupObject::Interface::tableSize == BLPropertiesGroupApi::kTableSize);
using SelectionServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLSelectionServiceApi::Interface<SelectionServiceImpl>,
        SelectionServiceImpl>;
using SelectionObject = SODetails::ServiceObjectCppTheConcrete<BLSelectionApi::Interface<SelectionImpl>, SelectionImpl>;
using TextSelectionServiceObject =
    SODetails::ServiceObjectCppTheConcrete<BLTextSelectionServiceApi::Interface<TextSelectionServiceImpl>,
        TextSelectionServiceImpl>;
static_assert(SelectionServiceObject::Interface::tableSize == BLSelectionServiceApi::kTableSize);
// A spoiled OnChanged is refused here, as the list is part of what Interface takes from the
// struct.
static_assert(SelectionObject::Interface::tableSize == BLSelectionApi::kTableSize);
static_assert(TextSelectionServiceObject::Interface::tableSize == BLTextSelectionServiceApi::kTableSize);
using DocumentViewObject =
    SODetails::ServiceObjectCppTheConcrete<BLDocumentViewApi::Interface<DocumentViewImpl>, DocumentViewImpl>;
// Without this line the document view's members would go unchecked in all builds, since MakeAll
// never creates that object.
static_assert(DocumentViewObject::Interface::tableSize == BLDocumentViewApi::kTableSize);
static_assert(CursorObject::Interface::tableSize == BLApplicationCursorApi::kTableSize);
static_assert(ActionHandlerObject::Interface::tableSize == BLPDActionHandlerApi::kTableSize);
static_assert(SelectionFactoryObject::Interface::tableSize == BLSelectionFactoryApi::kTableSize);
static_assert(InputHandlerFactoryObject::Interface::tableSize == BLInputHandlerFactoryApi::kTableSize);
// An interface added to this probe needs the whole set: an alias that a macro pair can spoil, a
// struct using it, an object alias, an assert like these and a three-way call in Calls. If the
// assert is missing, the wrong-member build compiles and the test that expects a refusal fails.
static_assert(TextSelectionFactoryObject::Interface::tableSize == BLDocumentTextSelectionFactoryApi::kTableSize);

// Meant to be compiled, not run: one `object` is passed to interfaces of unrelated kinds. It is
// not a template, so its body is checked although nothing here calls it. Each block below picks
// one of three calls: an argument of the wrong type, one argument too few, or the correct call. A
// bad branch needs both the macro naming its interface and the one naming the fault, so the other
// interfaces keep their correct calls and the error can come from one place.
void Calls(ServiceObject* object, ServiceObject* view, PDAction action)
{
    // The length 4 is repeated as the capacity 4u in the TakeShapes calls, so the two change
    // together.
    int32_t shapes[4] = {};
    uint32_t count = 0;
    // A typed variable and not a literal, because the faults below depend on its type: nullptr
    // written in its place would convert to ServiceObject** and be accepted.
    ServiceObject* made = nullptr;
#if defined(PLANT_IN_CURSOR) && defined(PLANT_WRONG_ARGUMENT)
    // Passes int32_t* where uint32_t* is due. The two point to values of the same size but do not
    // convert to each other.
    BLApplicationCursorApi::TakeShapes(object, shapes, 4u, shapes);
#elif defined(PLANT_IN_CURSOR) && defined(PLANT_MISSING_ARGUMENT)
    // Leaves out the place for the count. A call that forwarded whatever it was given would let
    // this through.
    BLApplicationCursorApi::TakeShapes(object, shapes, 4u);
#else
    BLApplicationCursorApi::TakeShapes(object, shapes, 4u, &count);
#endif
#if defined(PLANT_IN_ACTION_HANDLER) && defined(PLANT_WRONG_ARGUMENT)
    // The address of a number stands in for the action.
    BLPDActionHandlerApi::Execute(object, view, &count);
#elif defined(PLANT_IN_ACTION_HANDLER) && defined(PLANT_MISSING_ARGUMENT)
    BLPDActionHandlerApi::Execute(object, view);
#else
    BLPDActionHandlerApi::Execute(object, view, action);
#endif
#if defined(PLANT_IN_SELECTION_FACTORY) && defined(PLANT_WRONG_ARGUMENT)
    // Passes the null object pointer itself instead of its address, one level of indirection
    // short.
    BLSelectionFactoryApi::CreateSelection(object, made);
#elif defined(PLANT_IN_SELECTION_FACTORY) && defined(PLANT_MISSING_ARGUMENT)
    BLSelectionFactoryApi::CreateSelection(object);
#else
    BLSelectionFactoryApi::CreateSelection(object, &made);
#endif
#if defined(PLANT_IN_INPUT_HANDLER_FACTORY) && defined(PLANT_WRONG_ARGUMENT)
    // The same slip as with the selection factory, planted again because each interface declares
    // its own entry and has to refuse it by itself.
    BLInputHandlerFactoryApi::CreateInputHandler(object, made);
#elif defined(PLANT_IN_INPUT_HANDLER_FACTORY) && defined(PLANT_MISSING_ARGUMENT)
    BLInputHandlerFactoryApi::CreateInputHandler(object);
#else
    BLInputHandlerFactoryApi::CreateInputHandler(object, &made);
#endif
#if defined(PLANT_IN_TEXT_SELECTION_FACTORY) && defined(PLANT_WRONG_ARGUMENT)
    // The opposite slip: the address of an object pointer where the object is due, one level too
    // many.
    BLDocumentTextSelectionFactoryApi::CreateAndSetDocumentTextSelection(object, &made);
#elif defined(PLANT_IN_TEXT_SELECTION_FACTORY) && defined(PLANT_MISSING_ARGUMENT)
    BLDocumentTextSelectionFactoryApi::CreateAndSetDocumentTextSelection(object);
#else
    BLDocumentTextSelectionFactoryApi::CreateAndSetDocumentTextSelection(object, view);
#endif
#if defined(PLANT_IN_INPUT_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    // The literal 1 fits the int32_t parameter, so the last argument is the only thing wrong with
    // this call.
    BLInputServiceApi::CreateInputHandler(object, 1, made);
#elif defined(PLANT_IN_INPUT_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    BLInputServiceApi::CreateInputHandler(object, 1);
#else
    BLInputServiceApi::CreateInputHandler(object, 1, &made);
#endif
    // Its address has the type const BLInputEvent*, which is what HandleEvent takes. The
    // annotation handler's fault reuses it as an argument of the wrong type.
    const BLInputEvent event{kBLInputButtonDown, 0, 10, 10};
    uint8_t handled = 0;
#if defined(PLANT_IN_INPUT_HANDLER) && defined(PLANT_WRONG_ARGUMENT)
    // Passes a uint32_t* for the uint8_t* result. If this were accepted, the handler would set one
    // byte of a four-byte number.
    BLInputHandlerApi::HandleEvent(object, &event, &count);
#elif defined(PLANT_IN_INPUT_HANDLER) && defined(PLANT_MISSING_ARGUMENT)
    BLInputHandlerApi::HandleEvent(object, &event);
#else
    BLInputHandlerApi::HandleEvent(object, &event, &handled);
#endif
    const BLRenderParams params{};
#if defined(PLANT_IN_ANNOT_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    // Passes a pointer to the flag instead of the flag. A pointer does not convert to an integer
    // implicitly, so a typed entry refuses it.
    BLPDAnnotServiceApi::DrawAnnotCommon(object, nullptr, &params, 1.0f, 0, &handled);
#elif defined(PLANT_IN_ANNOT_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    BLPDAnnotServiceApi::DrawAnnotCommon(object, nullptr, &params, 1.0f, 0);
#else
    // Written as uint8_t{0} so that the argument has the parameter's own type; a plain 0 would be
    // an int.
    BLPDAnnotServiceApi::DrawAnnotCommon(object, nullptr, &params, 1.0f, 0, uint8_t{0});
#endif
#if defined(PLANT_IN_ANNOT_HANDLER) && defined(PLANT_WRONG_ARGUMENT)
    // The event's address takes the place of the key, as if this call took a whole event like
    // HandleEvent does.
    BLPDAnnotHandlerApi::KeyDown(object, view, 0u, nullptr, &event, &handled);
#elif defined(PLANT_IN_ANNOT_HANDLER) && defined(PLANT_MISSING_ARGUMENT)
    BLPDAnnotHandlerApi::KeyDown(object, view, 0u, nullptr, 13);
#else
    BLPDAnnotHandlerApi::KeyDown(object, view, 0u, nullptr, 13, &handled);
#endif
    // Four characters without the terminator, which is the length 4u passed along with it to
    // SetContent. FindGroup below takes the same text as a group name.
    const char16_t* text = u"note";
#if defined(PLANT_IN_POPUP_CONTEXT) && defined(PLANT_WRONG_ARGUMENT)
    // A narrow literal of the right length, so the character type is the one thing wrong.
    PopupAnnotationContextApi::SetContent(object, "note", 4u);
#elif defined(PLANT_IN_POPUP_CONTEXT) && defined(PLANT_MISSING_ARGUMENT)
    PopupAnnotationContextApi::SetContent(object, text);
#else
    PopupAnnotationContextApi::SetContent(object, text, 4u);
#endif
#if defined(PLANT_IN_ACTION_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    // Repeats the view in the action's place, the caller's side of the mix-up that Action plants
    // in ActionHandlerImpl.
    BLPDActionServiceApi::Execute(object, view, view);
#elif defined(PLANT_IN_ACTION_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    BLPDActionServiceApi::Execute(object, view);
#else
    BLPDActionServiceApi::Execute(object, view, action);
#endif
#if defined(PLANT_IN_PROPERTIES_CONTEXT) && defined(PLANT_WRONG_ARGUMENT)
    // The caller's side of the fault that GroupName plants in PropertiesContextImpl: a narrow name
    // where char16_t is due.
    BLPropertiesContextApi::FindGroup(object, "Page", &made);
#elif defined(PLANT_IN_PROPERTIES_CONTEXT) && defined(PLANT_MISSING_ARGUMENT)
    BLPropertiesContextApi::FindGroup(object, text);
#else
    BLPropertiesContextApi::FindGroup(object, text, &made);
#endif
#if defined(PLANT_IN_PROPERTIES_GROUP) && defined(PLANT_WRONG_ARGUMENT)
    // The index is correct here, so the refusal has to come from the missing level of indirection
    // in the last argument.
    BLPropertiesGroupApi::GetProperty(object, 0u, made);
#elif defined(PLANT_IN_PROPERTIES_GROUP) && defined(PLANT_MISSING_ARGUMENT)
    BLPropertiesGroupApi::GetProperty(object, 0u);
#else
    BLPropertiesGroupApi::GetProperty(object, 0u, &made);
#endif
#if defined(PLANT_IN_SELECTION_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    BLSelectionServiceApi::CreateSelection(object, 1, made);
#elif defined(PLANT_IN_SELECTION_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    // Here the type is left out and not the last argument, so the address of `made` also lands
    // where the number belongs.
    BLSelectionServiceApi::CreateSelection(object, &made);
#else
    BLSelectionServiceApi::CreateSelection(object, 1, &made);
#endif
    // Two floats, x and then y, which is how TextCopySelection::HitTest reads its point.
    const float point[2] = {1.0f, 2.0f};
#if defined(PLANT_IN_SELECTION) && defined(PLANT_WRONG_ARGUMENT)
    // Passes uint32_t* for const float*. Both point to four bytes, so if it were accepted the bits
    // of a count would be read as a coordinate.
    BLSelectionApi::HitTest(object, 0, &count, &handled);
#elif defined(PLANT_IN_SELECTION) && defined(PLANT_MISSING_ARGUMENT)
    BLSelectionApi::HitTest(object, 0, point);
#else
    BLSelectionApi::HitTest(object, 0, point, &handled);
#endif
    // A typed null that serves as both positions in the correct call, which is enough for a call
    // that is compiled and not run.
    PDECharIterator first = nullptr;
#if defined(PLANT_IN_TEXT_SELECTION_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    // Passes the address of the second position, the same extra level that Second plants in
    // TextSelectionServiceImpl.
    BLTextSelectionServiceApi::CreateTextSelection(object, view, first, &first, &made);
#elif defined(PLANT_IN_TEXT_SELECTION_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    BLTextSelectionServiceApi::CreateTextSelection(object, view, first, first);
#else
    BLTextSelectionServiceApi::CreateTextSelection(object, view, first, first, &made);
#endif
    // The device point has whole-number coordinates and the page point floating-point ones; the
    // document view's fault depends on the two being different types.
    const SL::PointI at{1, 2};
    SL::PointF onPage{};
#if defined(PLANT_IN_DOCUMENT_VIEW) && defined(PLANT_WRONG_ARGUMENT)
    // Uses the page point as input as well as output, so the third argument points to floats where
    // whole numbers are due.
    BLDocumentViewApi::DeviceToPagePoint(object, 0u, &onPage, &onPage);
#elif defined(PLANT_IN_DOCUMENT_VIEW) && defined(PLANT_MISSING_ARGUMENT)
    BLDocumentViewApi::DeviceToPagePoint(object, 0u, &at);
#else
    BLDocumentViewApi::DeviceToPagePoint(object, 0u, &at, &onPage);
#endif
}

// Creating an object needs its complete table, so this function makes the compiler build the
// tables as well as check them. Like Calls it is there to be compiled: the detached pointers are
// dropped, except the last, which is the return value.
ServiceObject* MakeAll()
{
#ifdef ZURA_PLANTED_FAULT
    // A planted fault is refused where its call is made or its table's size
    // is named; the tables themselves are built by the probe without one.
    return nullptr;
#else
    CursorObject::Create().Detach();
    ActionHandlerObject::Create().Detach();
    SelectionFactoryObject::Create().Detach();
    InputHandlerFactoryObject::Create().Detach();
    InputServiceObject::Create().Detach();
    InputHandlerObject::Create().Detach();
    AnnotServiceObject::Create().Detach();
    AnnotHandlerObject::Create().Detach();
    PopupContextObject::Create().Detach();
    ActionServiceObject::Create().Detach();
    PropertiesContextObject::Create().Detach();
    PropertiesGroupObject::Create().Detach();
    SelectionServiceObject::Create().Detach();
    SelectionObject::Create().Detach();
    TextSelectionServiceObject::Create().Detach();
    // The document view's table is not built: naming its size already checks
    // every member against its slot, and building its 177 slots took most of
    // each planted fault's compile.
    return TextSelectionFactoryObject::Create().Detach();
#endif
}

} // namespace controller_slots_probe
