// "HeadlessDocumentView": a document view without a window. Pages are
// stacked top to bottom at one zoom, each turned by its /Rotate, with a gap
// between them; the viewport is as wide as the widest page and as tall as
// the first. Drawing goes through "PaintkitService" and each annotation's
// handler; what a window would show (scrolls, menus, popup notes) goes to
// the journal. Entries a view of this kind does not serve answer 1.
#pragma once
#include <bl/details/DocumentView.h>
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

// The view's table: "BLDocumentView" and the driver's entries after it.
// Open shows a document at a zoom; GetViewSize answers the view's size in
// pixels; ScrollToPage puts a page's top at the viewport's; GetShownPopup
// answers the popup note shown (or null); ReportView journals "view SX SY
// ZOOM"; GetSelectionData points at the view's own shared text range (null
// without one).
#define HEADLESS_VIEW_SLOTS(X)                                                                                         \
    BL_DOCUMENT_VIEW_SLOTS(X)                                                                                          \
    X(177, Open, ENTRY, (ServiceObject * document, float zoom))                                                        \
    X(178, GetViewSize, ENTRY, (int32_t * width, int32_t * height))                                                    \
    X(179, ScrollToPage, ENTRY, (uint32_t page))                                                                       \
    X(180, GetShownPopup, ENTRY, (ServiceObject * *out))                                                               \
    X(181, ReportView, ENTRY, ())                                                                                      \
    X(182, GetSelectionData, ENTRY, (void** out))

namespace headlessview {

namespace host {
SO_DECLARE_SLOTS("UIHost", HEADLESS_UI_HOST_SLOTS)
} // namespace host

namespace view {
SO_DECLARE_SLOTS("BLDocumentView", HEADLESS_VIEW_SLOTS)
} // namespace view

} // namespace headlessview
