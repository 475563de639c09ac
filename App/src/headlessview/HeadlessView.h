// "HeadlessDocumentView": a document view without a window. Pages are
// stacked top to bottom at one zoom, each turned by its /Rotate, with a gap
// between them; the viewport is as wide as the widest page and as tall as
// the first. Drawing goes through "PaintkitService" and each annotation's
// handler; what a window would show (scrolls, menus, popup notes) goes to
// the journal. Entries a view of this kind does not serve answer 1.
#pragma once
#include <support-proxy/UIHostSlots.h>

#include <cstdint>

struct ServiceObject;

// "HeadlessUIHost": the UI host of the headless view, with the driver's
// entries after the host's own: SetJournal names where journal lines go
// (none: standard output), SetUserAnswer the answer every question gets.
#define HEADLESS_UI_HOST_SLOTS(X)                                                                                      \
    UI_HOST_SLOTS(X)                                                                                                   \
    X(5, SetJournal, ENTRY, (void (*sink)(const char* line, void* context), void* context))                            \
    X(6, SetUserAnswer, ENTRY, (int32_t yes))

namespace headlessview {

namespace host {
SO_DECLARE_SLOTS("UIHost", HEADLESS_UI_HOST_SLOTS)
} // namespace host

// The driver's entries, after the view entries.
enum DriverEntry : uint32_t {
    kOpen = 177,          // (BLDocument, float zoom)
    kGetViewSize = 178,   // (out width, out height) in pixels
    kScrollToPage = 179,  // (page index): the page's top at the viewport's
    kGetShownPopup = 180, // (out PopupAnnotationContext or null)
    kReportView = 181,    // (): journals "view SX SY ZOOM"
    // (out pointer to the view's own shared text range, null without one)
    kGetSelectionData = 182,
};

using OpenFn = int32_t (*)(ServiceObject*, ServiceObject* document, float zoom);
using GetViewSizeFn = int32_t (*)(ServiceObject*, int32_t* width, int32_t* height);
using ScrollToPageFn = int32_t (*)(ServiceObject*, uint32_t page);
using GetShownPopupFn = int32_t (*)(ServiceObject*, ServiceObject** out);
using ReportViewFn = int32_t (*)(ServiceObject*);
using GetSelectionDataFn = int32_t (*)(ServiceObject*, void** out);

} // namespace headlessview
