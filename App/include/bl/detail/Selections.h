// Selections on a document view as their callers reach them: the selection
// service and its factories, a selection ("BLSelection"), and the text
// selection service with its document text selection factories.
#pragma once
#include "DocumentView.h"

#include <ZURA/PDEContentHFT.h>

#include <service-common/EntryCall.h>

#include <cstdint>

namespace BLSelectionServiceApi {
constexpr const char* kServiceName = "BLSelectionService";
// The numbers count up from 0, so the three entries stand at words 9, 10 and 11. Inserting a name
// in the middle would move the later ones onto the wrong words.
enum Entry : uint32_t { kRegisterSelectionFactory = 0, kUnregisterSelectionFactory, kCreateSelection };
using RegisterFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t type, ServiceObject* factory);
using UnregisterFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t type);
using CreateFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t type, ServiceObject** out);
// The type number is the key that links the three calls: a factory is registered under it,
// selections are requested by it, and unregistering needs just the number, not the factory.
inline constexpr auto& RegisterSelectionFactory = SODetails::EntryProxy<RegisterFn, kRegisterSelectionFactory>::Call;
inline constexpr auto& UnregisterSelectionFactory =
    SODetails::EntryProxy<UnregisterFn, kUnregisterSelectionFactory>::Call;
inline constexpr auto& CreateSelection = SODetails::EntryProxy<CreateFn, kCreateSelection>::Call;
} // namespace BLSelectionServiceApi

// "BLSelectionFactory": makes a selection of the type it is registered for.
#define BL_SELECTION_FACTORY_SLOTS(X) X(0, CreateSelection, ENTRY, (ServiceObject * *out))
namespace BLSelectionFactoryApi {
// The macro expands the slot list into the Slot numbers, the function types and the callable
// entries, so the list is the one place to edit. This entry receives no type number, so one
// factory registered for two types could not tell from the call which one is wanted.
SO_DECLARE_SLOTS("BLSelectionFactory", BL_SELECTION_FACTORY_SLOTS)
} // namespace BLSelectionFactoryApi

// A selection: nine entries, three events (table words 18-26, never raised),
// then GetNumQuads and GetQuadPoints.
namespace BLSelectionApi {
// Entries 0 to 8 fill words 9 to 17, and the three events take words 18 to 26, three each. That is
// why numbering resumes at 18, which is word 27. Closing the gap would make GetNumQuads land on an
// event's words.
enum Entry : uint32_t {
    kGetType = 0,
    kInit = 1,
    kDone = 2,
    kGetSelectionData = 3,
    kHitTest = 4,
    kDraw = 5,
    kDrawHighlight = 6,
    kGetDestination = 7,
    kGetProperties = 8,
    kGetNumQuads = 18,
    kGetQuadPoints = 19,
};
using IntOutFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t* out);
using InitFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* document, void* data);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject*);
using HitTestFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t page, const float* point, uint8_t* out);
using DrawFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* target, int32_t page);
using GetDestinationFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t* page, float* rect);
using QuadsOutFn = int32_t(SL_STDCALL*)(ServiceObject*, float* quads);
inline constexpr auto& GetType = SODetails::EntryProxy<IntOutFn, kGetType>::Call;
// The data argument is an untyped pointer, so nothing checks that it suits the selection being
// initialised. The caller has to know what that kind of selection expects.
inline constexpr auto& Init = SODetails::EntryProxy<InitFn, kInit>::Call;
inline constexpr auto& Done = SODetails::EntryProxy<NoArgumentFn, kDone>::Call;
// The answer is a single byte. Pass the address of a uint8_t set aside for it, because a wider
// variable would have just one of its bytes written. The point is a bare float pointer, so a
// PointF does not convert to it by itself.
inline constexpr auto& HitTest = SODetails::EntryProxy<HitTestFn, kHitTest>::Call;
// The target comes before the page here, while the view's OnDrawPageView event delivers the page
// first. A handler that forwards the event has to swap the two, and the page also changes from
// unsigned to signed.
inline constexpr auto& Draw = SODetails::EntryProxy<DrawFn, kDraw>::Call;
// The page and rectangle come back as a signed integer and bare floats, whereas the view's
// ScrollToRect wants an unsigned page and an SLRectF. Passing one on to the other needs a
// conversion of both.
inline constexpr auto& GetDestination = SODetails::EntryProxy<GetDestinationFn, kGetDestination>::Call;
inline constexpr auto& GetNumQuads = SODetails::EntryProxy<IntOutFn, kGetNumQuads>::Call;
// No capacity is passed, so the callee cannot detect a short buffer. Ask GetNumQuads first and
// size the buffer from its count, with the selection unchanged between the two calls.
inline constexpr auto& GetQuadPoints = SODetails::EntryProxy<QuadsOutFn, kGetQuadPoints>::Call;
} // namespace BLSelectionApi

namespace BLTextSelectionServiceApi {
constexpr const char* kServiceName = "BLTextSelectionService";
enum Entry : uint32_t {
    kCreateTextSelection = 0,
    kCreateAndSetDocumentTextSelection,
    kRegisterDocumentTextSelectionFactory,
    kUnregisterDocumentTextSelectionFactory,
};
using CreateTextSelectionFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* document, PDECharIterator first,
    PDECharIterator second, ServiceObject** out);
using CreateAndSetFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t name, ServiceObject* view);
using RegisterFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t name, ServiceObject* factory);
using UnregisterFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t name);
// This entry returns the new selection through out and works on a document. The next one takes a
// view and returns nothing but a status, so its caller gets no selection object back from the
// call.
inline constexpr auto& CreateTextSelection = SODetails::EntryProxy<CreateTextSelectionFn, kCreateTextSelection>::Call;
inline constexpr auto& CreateAndSetDocumentTextSelection =
    SODetails::EntryProxy<CreateAndSetFn, kCreateAndSetDocumentTextSelection>::Call;
// The name given here is the same int32_t key that CreateAndSetDocumentTextSelection and the
// unregister entry take. It is separate from the type numbers of the selection service, although
// both are plain integers and could be mixed up unnoticed.
inline constexpr auto& RegisterDocumentTextSelectionFactory =
    SODetails::EntryProxy<RegisterFn, kRegisterDocumentTextSelectionFactory>::Call;
inline constexpr auto& UnregisterDocumentTextSelectionFactory =
    SODetails::EntryProxy<UnregisterFn, kUnregisterDocumentTextSelectionFactory>::Call;
} // namespace BLTextSelectionServiceApi

// "BLDocumentTextSelectionFactory": selects the text of the view's document.
#define BL_DOCUMENT_TEXT_SELECTION_FACTORY_SLOTS(X)                                                                    \
    X(0, CreateAndSetDocumentTextSelection, ENTRY, (ServiceObject * view))
namespace BLDocumentTextSelectionFactoryApi {
// The factory's entry has the same name as the service's but a shorter argument list: the service
// takes a name and a view, the factory just the view. The name has done its work once the factory
// is chosen.
SO_DECLARE_SLOTS("BLDocumentTextSelectionFactory", BL_DOCUMENT_TEXT_SELECTION_FACTORY_SLOTS)
} // namespace BLDocumentTextSelectionFactoryApi
