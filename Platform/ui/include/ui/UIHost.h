// The "UIHost" service: the user interface's host of a document view, as the
// view and the launcher reach it: X(slot, Name, kind, (parameters after the
// object)). ShowMessage answers the button the user chose; AskToOpen
// answers 1 when the user agrees to open the target; ReportOpen tells the
// host whether a target was opened (1) or refused (0).
// support-proxy/UIHostSlots.h makes the typed calls and the host's table.
#pragma once
#include <cstdint>

#define UI_HOST_SLOTS(X)                                                                                               \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, ShowMessage, ENTRY,                                                                                           \
        (const char16_t* text, const char16_t* caption, int32_t buttons, int32_t icon, int32_t* answer))               \
    X(2, PrintDocument, ENTRY, ())                                                                                     \
    X(3, AskToOpen, ENTRY, (const char16_t* target, uint8_t* open))                                                    \
    X(4, ReportOpen, ENTRY, (const char16_t* target, int32_t opened))

namespace ui_host {

constexpr const char* kServiceName = "UIHost";

} // namespace ui_host
