// The user interface's document view ("BLDocumentView"), the application
// service ("BLService") and the UI host, as the controllers reach them; an
// entry is called only when the table covers it. Points in view pixels are
// two 32-bit integers, page points two floats in page space (y up).
#pragma once
#include <ZURA/DocgraphHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>

#include <service-common/EntryCall.h>
#include <bl/BLServiceSlots.h>
#include <bl/details/ApplicationCursor.h>
#include <service-common/EventSubscription.h>
#include <service-common/SlotLists.h>
#include <support-proxy/UIHostSlots.h>

#include <cstdint>

namespace SL {
// A point in view pixels, as GetPageAtPoint, DeviceToPagePoint, ShowContextMenu and the Pan
// entries take it. It crosses the slot table by pointer, so its layout is part of the interface:
// two 32-bit integers, 8 bytes, x first. Adding, widening or reordering members would make code on
// the two sides of a call read different values. As an out parameter of PageToDevicePoint it holds
// whole pixels, so a page point that falls between two pixels loses its fraction, and converting
// it back need not give the starting point.
struct PointI {
    // First in memory, at offset 0. The members have no default values, so a plain local
    // SL::PointI holds indeterminate values until it is set; fill in both before passing its
    // address as an input.
    int32_t x;
    // Second in memory, at offset 4. It is a view coordinate and cannot be compared with
    // PointF::y, which grows upwards in page space; go through DeviceToPagePoint or
    // PageToDevicePoint with the page number instead of copying the value across.
    int32_t y;
};
// A point in the space of one page, so it means nothing without the page index that travels beside
// it in DeviceToPagePoint and PageToDevicePoint. GetPageAtPoint answers with a signed page number
// while these conversions take an unsigned one, so check for a negative number before passing it
// on: -1 would become page 4294967295. PointF has the same size as PointI, 8 bytes, but a cast
// between pointers to them would reinterpret the bits: the integer 1 read as a float is about
// 1.4e-45, not 1.0.
struct PointF {
    // A float, so a position between whole units survives, which PointI cannot hold. Compare
    // converted values with a tolerance, since the trip through a view scale rarely gives exact
    // results.
    float x;
    // Grows upwards, so of two points on a page the one with the larger y is the higher. The
    // rectangle conversions use SLRectF for both view and page space, so there the type does not
    // show which space a value is in, as PointI and PointF do for points; keep track of it in the
    // names of variables.
    float y;
};
} // namespace SL

// "BLDocumentView": X(slot, Name, kind, (parameters after the object)).
// ScrollToRect shows a rectangle of a page; the conversions map points and
// rectangles between view pixels and a page's space; SetSelection makes a
// selection of a type from its data; RequestPermission answers whether an
// operation on an object is allowed; the Pan entries drag the view. OnDraw
// is raised with the render target after the view is drawn, OnDrawPageView
// after each page. The slots between serve nothing here.
#define BL_DOCUMENT_VIEW_SLOTS(X)                                                                                      \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, GetDocument, ENTRY, (ServiceObject * *out))                                                                   \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, Reserved8, RESERVED, ())                                                                                      \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, Reserved12, RESERVED, ())                                                                                    \
    X(13, Reserved13, RESERVED, ())                                                                                    \
    X(14, Reserved14, RESERVED, ())                                                                                    \
    X(15, ScrollToRect, ENTRY, (uint32_t page, const SLRectF* rect, int32_t how))                                      \
    X(16, Reserved16, RESERVED, ())                                                                                    \
    X(17, Reserved17, RESERVED, ())                                                                                    \
    X(18, Reserved18, RESERVED, ())                                                                                    \
    X(19, Reserved19, RESERVED, ())                                                                                    \
    X(20, Reserved20, RESERVED, ())                                                                                    \
    X(21, GoToDestination, ENTRY, (PDDest destination))                                                                \
    X(22, Reserved22, RESERVED, ())                                                                                    \
    X(23, Reserved23, RESERVED, ())                                                                                    \
    X(24, Reserved24, RESERVED, ())                                                                                    \
    X(25, Reserved25, RESERVED, ())                                                                                    \
    X(26, Reserved26, RESERVED, ())                                                                                    \
    X(27, Reserved27, RESERVED, ())                                                                                    \
    X(28, Reserved28, RESERVED, ())                                                                                    \
    X(29, Reserved29, RESERVED, ())                                                                                    \
    X(30, GetPageAtPoint, ENTRY, (const SL::PointI* point, int32_t* page))                                             \
    X(31, DeviceToPagePoint, ENTRY, (uint32_t page, const SL::PointI* point, SL::PointF* out))                         \
    X(32, PageToDevicePoint, ENTRY, (uint32_t page, const SL::PointF* point, SL::PointI* out))                         \
    X(33, DeviceToPageRect, ENTRY, (uint32_t page, const SLRectF* rect, SLRectF* out))                                 \
    X(34, PageToDeviceRect, ENTRY, (uint32_t page, const SLRectF* rect, SLRectF* out))                                 \
    X(35, Reserved35, RESERVED, ())                                                                                    \
    X(36, Reserved36, RESERVED, ())                                                                                    \
    X(37, Reserved37, RESERVED, ())                                                                                    \
    X(38, Reserved38, RESERVED, ())                                                                                    \
    X(39, Reserved39, RESERVED, ())                                                                                    \
    X(40, Reserved40, RESERVED, ())                                                                                    \
    X(41, Reserved41, RESERVED, ())                                                                                    \
    X(42, Reserved42, RESERVED, ())                                                                                    \
    X(43, Reserved43, RESERVED, ())                                                                                    \
    X(44, SetSelection, ENTRY, (int32_t type, void* data, int32_t flags))                                              \
    X(45, ClearSelection, ENTRY, ())                                                                                   \
    X(46, Reserved46, RESERVED, ())                                                                                    \
    X(47, GetSelection, ENTRY, (ServiceObject * *out))                                                                 \
    X(48, Reserved48, RESERVED, ())                                                                                    \
    X(49, Reserved49, RESERVED, ())                                                                                    \
    X(50, Reserved50, RESERVED, ())                                                                                    \
    X(51, Reserved51, RESERVED, ())                                                                                    \
    X(52, Reserved52, RESERVED, ())                                                                                    \
    X(53, Reserved53, RESERVED, ())                                                                                    \
    X(54, Reserved54, RESERVED, ())                                                                                    \
    X(55, Reserved55, RESERVED, ())                                                                                    \
    X(56, Reserved56, RESERVED, ())                                                                                    \
    X(57, Reserved57, RESERVED, ())                                                                                    \
    X(58, Reserved58, RESERVED, ())                                                                                    \
    X(59, Reserved59, RESERVED, ())                                                                                    \
    X(60, Reserved60, RESERVED, ())                                                                                    \
    X(61, Reserved61, RESERVED, ())                                                                                    \
    X(62, Reserved62, RESERVED, ())                                                                                    \
    X(63, Reserved63, RESERVED, ())                                                                                    \
    X(64, ShowContextMenu, ENTRY, (int32_t menu, const SL::PointI* point, int32_t flags))                              \
    X(65, Reserved65, RESERVED, ())                                                                                    \
    X(66, Reserved66, RESERVED, ())                                                                                    \
    X(67, Reserved67, RESERVED, ())                                                                                    \
    X(68, TogglePopup, ENTRY, (ServiceObject * context))                                                               \
    X(69, Reserved69, RESERVED, ())                                                                                    \
    X(70, Reserved70, RESERVED, ())                                                                                    \
    X(71, Reserved71, RESERVED, ())                                                                                    \
    X(72, RequestPermission, ENTRY, (uint32_t object, uint32_t operation, int32_t ask, uint8_t * out))                 \
    X(73, Reserved73, RESERVED, ())                                                                                    \
    X(74, Reserved74, RESERVED, ())                                                                                    \
    X(75, Reserved75, RESERVED, ())                                                                                    \
    X(76, PanButtonDown, ENTRY, (const SL::PointI* point))                                                             \
    X(77, PanButtonUp, ENTRY, (const SL::PointI* point))                                                               \
    X(78, PanMouseMove, ENTRY, (const SL::PointI* point))                                                              \
    X(79, Reserved79, RESERVED, ())                                                                                    \
    X(80, Reserved80, RESERVED, ())                                                                                    \
    X(81, Reserved81, RESERVED, ())                                                                                    \
    X(82, Reserved82, RESERVED, ())                                                                                    \
    X(83, Reserved83, RESERVED, ())                                                                                    \
    X(84, Reserved84, RESERVED, ())                                                                                    \
    X(85, Reserved85, RESERVED, ())                                                                                    \
    X(86, Reserved86, RESERVED, ())                                                                                    \
    X(87, Reserved87, RESERVED, ())                                                                                    \
    X(88, Reserved88, RESERVED, ())                                                                                    \
    X(89, DrawTo, ENTRY, (ServiceObject * target))                                                                     \
    X(90, Invalidate, ENTRY, ())                                                                                       \
    X(91, Reserved91, RESERVED, ())                                                                                    \
    X(92, Reserved92, RESERVED, ())                                                                                    \
    X(93, Reserved93, RESERVED, ())                                                                                    \
    X(94, Reserved94, RESERVED, ())                                                                                    \
    X(95, Reserved95, RESERVED, ())                                                                                    \
    X(96, Reserved96, RESERVED, ())                                                                                    \
    X(97, Reserved97, RESERVED, ())                                                                                    \
    X(98, Reserved98, RESERVED, ())                                                                                    \
    X(99, Reserved99, RESERVED, ())                                                                                    \
    X(100, OnDraw, EVENT, (ServiceObject * target))                                                                    \
    X(103, OnDrawPageView, EVENT, (uint32_t page, ServiceObject * target))                                             \
    X(106, Reserved106, RESERVED, ())                                                                                  \
    X(107, Reserved107, RESERVED, ())                                                                                  \
    X(108, Reserved108, RESERVED, ())                                                                                  \
    X(109, Reserved109, RESERVED, ())                                                                                  \
    X(110, Reserved110, RESERVED, ())                                                                                  \
    X(111, Reserved111, RESERVED, ())                                                                                  \
    X(112, Reserved112, RESERVED, ())                                                                                  \
    X(113, Reserved113, RESERVED, ())                                                                                  \
    X(114, Reserved114, RESERVED, ())                                                                                  \
    X(115, Reserved115, RESERVED, ())                                                                                  \
    X(116, Reserved116, RESERVED, ())                                                                                  \
    X(117, Reserved117, RESERVED, ())                                                                                  \
    X(118, Reserved118, RESERVED, ())                                                                                  \
    X(119, Reserved119, RESERVED, ())                                                                                  \
    X(120, Reserved120, RESERVED, ())                                                                                  \
    X(121, Reserved121, RESERVED, ())                                                                                  \
    X(122, Reserved122, RESERVED, ())                                                                                  \
    X(123, Reserved123, RESERVED, ())                                                                                  \
    X(124, Reserved124, RESERVED, ())                                                                                  \
    X(125, Reserved125, RESERVED, ())                                                                                  \
    X(126, Reserved126, RESERVED, ())                                                                                  \
    X(127, Reserved127, RESERVED, ())                                                                                  \
    X(128, Reserved128, RESERVED, ())                                                                                  \
    X(129, Reserved129, RESERVED, ())                                                                                  \
    X(130, Reserved130, RESERVED, ())                                                                                  \
    X(131, Reserved131, RESERVED, ())                                                                                  \
    X(132, Reserved132, RESERVED, ())                                                                                  \
    X(133, Reserved133, RESERVED, ())                                                                                  \
    X(134, Reserved134, RESERVED, ())                                                                                  \
    X(135, Reserved135, RESERVED, ())                                                                                  \
    X(136, Reserved136, RESERVED, ())                                                                                  \
    X(137, Reserved137, RESERVED, ())                                                                                  \
    X(138, Reserved138, RESERVED, ())                                                                                  \
    X(139, Reserved139, RESERVED, ())                                                                                  \
    X(140, Reserved140, RESERVED, ())                                                                                  \
    X(141, Reserved141, RESERVED, ())                                                                                  \
    X(142, Reserved142, RESERVED, ())                                                                                  \
    X(143, Reserved143, RESERVED, ())                                                                                  \
    X(144, Reserved144, RESERVED, ())                                                                                  \
    X(145, Reserved145, RESERVED, ())                                                                                  \
    X(146, Reserved146, RESERVED, ())                                                                                  \
    X(147, Reserved147, RESERVED, ())                                                                                  \
    X(148, Reserved148, RESERVED, ())                                                                                  \
    X(149, Reserved149, RESERVED, ())                                                                                  \
    X(150, Reserved150, RESERVED, ())                                                                                  \
    X(151, Reserved151, RESERVED, ())                                                                                  \
    X(152, Reserved152, RESERVED, ())                                                                                  \
    X(153, Reserved153, RESERVED, ())                                                                                  \
    X(154, Reserved154, RESERVED, ())                                                                                  \
    X(155, Reserved155, RESERVED, ())                                                                                  \
    X(156, Reserved156, RESERVED, ())                                                                                  \
    X(157, Reserved157, RESERVED, ())                                                                                  \
    X(158, Reserved158, RESERVED, ())                                                                                  \
    X(159, Reserved159, RESERVED, ())                                                                                  \
    X(160, Reserved160, RESERVED, ())                                                                                  \
    X(161, Reserved161, RESERVED, ())                                                                                  \
    X(162, Reserved162, RESERVED, ())                                                                                  \
    X(163, Reserved163, RESERVED, ())                                                                                  \
    X(164, Reserved164, RESERVED, ())                                                                                  \
    X(165, Reserved165, RESERVED, ())                                                                                  \
    X(166, Reserved166, RESERVED, ())                                                                                  \
    X(167, GetInteractionFlags, ENTRY, (int32_t * out))                                                                \
    X(168, Reserved168, RESERVED, ())                                                                                  \
    X(169, Reserved169, RESERVED, ())                                                                                  \
    X(170, Reserved170, RESERVED, ())                                                                                  \
    X(171, Reserved171, RESERVED, ())                                                                                  \
    X(172, Reserved172, RESERVED, ())                                                                                  \
    X(173, Reserved173, RESERVED, ())                                                                                  \
    X(174, Reserved174, RESERVED, ())                                                                                  \
    X(175, Reserved175, RESERVED, ())                                                                                  \
    X(176, GetUIHost, ENTRY, (ServiceObject * *out))

namespace BLDocumentViewApi {

// Has to match the literal in SO_DECLARE_SLOTS below. The name identifies the interface but does
// not tell how long an object's table is, so the coverage check is still needed for a late slot: a
// table of 168 slots, 0 to 167, reaches GetInteractionFlags but not GetUIHost at 176.
constexpr const char* kInterfaceName = "BLDocumentView";

// The reserved rows keep the numbering unbroken, so a slot that comes into use must replace its
// row in place with the same number. An event takes three slots, which is why the rows go 100,
// 103, 106, and turning a reserved slot into an event would use up three reserved rows. The two
// subscription aliases below spell out their parameter types by hand, unlike those of
// BLDocumentApi, which come from the generated lists. A change to the OnDraw or OnDrawPageView row
// must therefore be repeated there, or handlers would receive arguments of other types than they
// declare.
SO_DECLARE_SLOTS("BLDocumentView", BL_DOCUMENT_VIEW_SLOTS)

using EventSubscription_OnDraw = SOEvent::EventSubscription<kOnDraw, ServiceObject*>;
using EventSubscription_OnDrawPageView = SOEvent::EventSubscription<kOnDrawPageView, uint32_t, ServiceObject*>;

} // namespace BLDocumentViewApi

// The UI host a view hands out (and the launcher asks).
namespace BLUIHostApi = ui_host;

// "BLService" (bl/BLServiceSlots.h): the annotation service and the
// application's cursor (BLApplicationCursorApi) among others.
namespace BLServiceApi {

// This is the name of a service, hence kServiceName and not kInterfaceName as in the interface
// namespaces above. No slots are declared here, because the service's table lives in
// bl/BLServiceSlots.h. The using-declaration below makes the cursor setter reachable as
// BLServiceApi::SetCursor as well as under its own namespace; both names mean the same thing, so a
// change to BLApplicationCursorApi::SetCursor also reaches callers that go through this namespace.
constexpr const char* kServiceName = "BLService";

using BLApplicationCursorApi::SetCursor;

} // namespace BLServiceApi
