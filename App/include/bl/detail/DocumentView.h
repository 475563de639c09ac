// The user interface's document view ("BLDocumentView"), the application
// service ("BLService") and the UI host, as the controllers reach them: entry
// k stands at table word 9 + k and is called only when the table covers it.
// Points in view pixels are two 32-bit integers, page points two floats in
// page space (y up).
#pragma once
#include <ZURA/DocgraphHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>

#include <service-common/EntryCall.h>
#include <bl/BLServiceSlots.h>
#include <bl/detail/ApplicationCursor.h>
#include <service-common/EventSubscription.h>
#include <support-proxy/UIHostSlots.h>

#include <cstdint>

namespace SL {
// The view's entries read and write this record through pointers, so its layout is part of the
// binary interface: x then y, eight bytes without padding. Reordering or widening a field would
// shift what the other side of the call sees.
struct PointI {
    int32_t x;
    int32_t y;
};
// It has the same size as PointI but is a distinct type, so the compiler rejects a pixel point
// passed where a page point is expected. Converting between the two takes a page index, because
// page space belongs to one page.
struct PointF {
    float x;
    float y;
};
} // namespace SL

namespace BLDocumentViewApi {

constexpr const char* kInterfaceName = "BLDocumentView";

// The values are table positions, so the gaps matter and an entry cannot be renumbered to close
// them. For example, kGetDocument is 1 and stands at word 10, while kGetUIHost is 176 and stands
// at word 185. A wrong number would call a different entry through the wrong signature.
enum Entry : uint32_t {
    kGetDocument = 1,
    kScrollToRect = 15,
    kGoToDestination = 21,
    kGetPageAtPoint = 30,
    kDeviceToPagePoint = 31,
    kPageToDevicePoint = 32,
    kDeviceToPageRect = 33,
    kPageToDeviceRect = 34,
    kSetSelection = 44,
    kClearSelection = 45,
    kGetSelection = 47,
    kShowContextMenu = 64,
    kTogglePopup = 68,
    kRequestPermission = 72,
    kPanButtonDown = 76,
    kPanButtonUp = 77,
    kPanMouseMove = 78,
    kDrawTo = 89,
    kInvalidate = 90,
    // The two events are numbers for EventSubscription, not for EntryProxy. Entry 100 gives word
    // 109 and entry 103 gives word 112, so three words lie from one event's start to the next.
    kOnDraw = 100,         // event: (GRenderTarget)
    kOnDrawPageView = 103, // event: (page index, GRenderTarget)
    kGetInteractionFlags = 167,
    kGetUIHost = 176,
};

using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject** out);
using ScrollToRectFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t page, const SLRectF* rect, int32_t how);
using GoToDestinationFn = int32_t(SL_STDCALL*)(ServiceObject*, PDDest destination);
using GetPageAtPointFn = int32_t(SL_STDCALL*)(ServiceObject*, const SL::PointI* point, int32_t* page);
using DeviceToPagePointFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t page, const SL::PointI* point,
    SL::PointF* out);
using PageToDevicePointFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t page, const SL::PointF* point,
    SL::PointI* out);
using RectFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t page, const SLRectF* rect, SLRectF* out);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject*);
using ShowContextMenuFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t menu, const SL::PointI* point, int32_t flags);
using ObjectInFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject* object);
using PointFn = int32_t(SL_STDCALL*)(ServiceObject*, const SL::PointI* point);
using IntOutFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t* out);

// Each proxy below ties one signature to one entry number, and this pairing is all the compiler
// has to check callers against. A changed signature must therefore match the table entry exactly.
// Results come back through out pointers, since the return value is the int32_t status.
inline constexpr auto& GetDocument = SODetails::EntryProxy<ObjectOutFn, kGetDocument>::Call;
inline constexpr auto& ScrollToRect = SODetails::EntryProxy<ScrollToRectFn, kScrollToRect>::Call;
inline constexpr auto& GoToDestination = SODetails::EntryProxy<GoToDestinationFn, kGoToDestination>::Call;
// The page is written as a signed integer, while the conversion entries below take an unsigned
// one. Check the sign before passing it on: -1 would turn into 4294967295.
inline constexpr auto& GetPageAtPoint = SODetails::EntryProxy<GetPageAtPointFn, kGetPageAtPoint>::Call;
inline constexpr auto& DeviceToPagePoint = SODetails::EntryProxy<DeviceToPagePointFn, kDeviceToPagePoint>::Call;
inline constexpr auto& PageToDevicePoint = SODetails::EntryProxy<PageToDevicePointFn, kPageToDevicePoint>::Call;
// Both rectangle conversions share RectFn and use SLRectF on either side, so swapping the two
// directions still compiles. The point conversions above do not have this trap, as their input and
// output types differ.
inline constexpr auto& DeviceToPageRect = SODetails::EntryProxy<RectFn, kDeviceToPageRect>::Call;
inline constexpr auto& PageToDeviceRect = SODetails::EntryProxy<RectFn, kPageToDeviceRect>::Call;
inline constexpr auto& ClearSelection = SODetails::EntryProxy<NoArgumentFn, kClearSelection>::Call;
inline constexpr auto& ShowContextMenu = SODetails::EntryProxy<ShowContextMenuFn, kShowContextMenu>::Call;
inline constexpr auto& TogglePopup = SODetails::EntryProxy<ObjectInFn, kTogglePopup>::Call;
// The three pan entries take just the current point, not a distance. A drag from (10, 10) to (14,
// 10) is passed as those two positions, so whatever relates them has to be kept on the view's side
// between calls.
inline constexpr auto& PanButtonDown = SODetails::EntryProxy<PointFn, kPanButtonDown>::Call;
inline constexpr auto& PanButtonUp = SODetails::EntryProxy<PointFn, kPanButtonUp>::Call;
inline constexpr auto& PanMouseMove = SODetails::EntryProxy<PointFn, kPanMouseMove>::Call;
// DrawTo has the same signature as TogglePopup, and both take a plain ServiceObject pointer. The
// compiler cannot tell a render target from a popup object here.
inline constexpr auto& DrawTo = SODetails::EntryProxy<ObjectInFn, kDrawTo>::Call;
inline constexpr auto& Invalidate = SODetails::EntryProxy<NoArgumentFn, kInvalidate>::Call;
inline constexpr auto& GetInteractionFlags = SODetails::EntryProxy<IntOutFn, kGetInteractionFlags>::Call;
inline constexpr auto& GetUIHost = SODetails::EntryProxy<ObjectOutFn, kGetUIHost>::Call;

using DrawList = SOEvent::SubscriberList<ServiceObject* /*target*/>;
using DrawPageViewList = SOEvent::SubscriberList<uint32_t /*page*/, ServiceObject* /*target*/>;
using EventSubscription_OnDraw = SOEvent::EventSubscription<kOnDraw, ServiceObject*>;
using EventSubscription_OnDrawPageView = SOEvent::EventSubscription<kOnDrawPageView, uint32_t, ServiceObject*>;

} // namespace BLDocumentViewApi

// The UI host a view hands out (and the launcher asks).
namespace BLUIHostApi = ui_host;

// "BLService" (bl/BLServiceSlots.h): the annotation service and the
// application's cursor (BLApplicationCursorApi) among others.
namespace BLServiceApi {

// SetCursor below is a second name for entry 0 of the cursor interface, not an entry of this
// service's own table. The object passed to it must therefore be one that carries the cursor's
// table.
constexpr const char* kServiceName = "BLService";

using BLApplicationCursorApi::SetCursor;

} // namespace BLServiceApi
